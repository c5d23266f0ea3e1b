/*
 * Runs the expression editor, one dialog template that serves all the editor modes. The two run
 * functions at the end build the prompts, the definition and the dialog, in that order, and hand
 * results back only after OK. The dialog is filled first and its signals are connected afterwards;
 * from then on the buttons and lists put text into the expression box through insertText. Verify
 * and OK pass the box's text to CalcDefinition::run, except that an index key is only tested for
 * being empty and stored. A null fieldControl_ marks the index key case, in which the caller
 * supplies the field lines.
 */
#include "dialogs/fields/calc_editor_dialog.h"

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <filesystem>

#include "dialogs/fields/calc_insert_dialog.h"
#include "dialogs/fields/expression_insert.h"
#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list_control.h"
#include "dialogs/fields/field_strings.h"
#include "dialogs/fields/key_expression.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "expr/builtins/builtin_table.h"
#include "expr/compile/compile.h"
#include "expr/definitions/udf.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/text_limit.h"
#include "platform/ui/window_services.h"

namespace kz::fields {

namespace {

// These numbers have to agree with the controls of the DCalcUDF template, since item finds each
// control by its number.
enum : int {
    kIdFields = 200,
    kIdFunctions = 201,
    kIdExpression = 202,
    kIdVerify = 204,
    kIdInsert = 206,
    kIdName = 208,
    kIdCalcInsert = 209,
    kIdKeyInsert = 210,
    kIdUdfInsert = 211,
    kIdNameLabel = 212,
    kIdFieldsLabel = 213,
    kIdTrue = 214,
    kIdFalse = 215,
    kIdPasteArguments = 216,
    kIdPrototype = 217,
    kIdHints = 218,
    kIdTypeOrder = 1074,
    kIdAtoZ = 1075,
    kIdTableOrder = 1076,
};

// The operator buttons insert their caption, blanks included.
constexpr int kOperatorIds[] = {221, 222, 223, 225, 226, 227, 229, 220, 231, 224, 228, 232, 233, 234, 235, 236};

// An edited field is looked at before a copied one, so if both are set the caption is that of a
// change.
unsigned captionOf(EditorMode mode, const CalcDefinition& def) {
    switch (mode) {
    case EditorMode::Calculation:
        return def.editedField ? kStrEditCalculation : def.copiedField ? kStrCopyOfCalculation : kStrNewCalculation;
    case EditorMode::UserFunction: return def.editedFunction ? kStrEditUserFunction : kStrNewUserFunction;
    case EditorMode::TotalCondition: return kStrTotalConditionCaption;
    case EditorMode::IndexExpression: return kStrDefineIndexExpression;
    case EditorMode::ParameterValidation: return kStrEditValidation;
    }
    return kStrNewCalculation;
}

// Unlike the caption, the help topic makes no difference between changing a calculation and
// copying one.
int helpContextOf(EditorMode mode, const CalcDefinition& def) {
    switch (mode) {
    case EditorMode::Calculation: return def.editedField || def.copiedField ? 1046 : 1004;
    case EditorMode::UserFunction: return def.editedFunction ? 1047 : 1040;
    default: return 1004;
    }
}

// Enter in the expression box is OK, as in the rest of the dialog.
class EnterIsOk : public QObject {
public:
    // The filter only clicks the button, so Enter takes the same way as a mouse click on OK, with
    // the same checks.
    explicit EnterIsOk(QPushButton* ok, QObject* parent) : QObject(parent), ok_(ok) {}
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Modifiers are not looked at, so Shift+Enter is OK too. Returning true swallows the key;
        // otherwise the box would also put a line break into the expression.
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        ok_->click();
        return true;
    }

private:
    QPushButton* ok_;
};

// While the focus is elsewhere (in a list, on a button) the expression box
// shows where an insertion goes: a black mark two pixels wide and an
// eighth of an inch high at the caret, when no text is selected.
class InsertionMark : public QObject {
public:
    // The mark is a child of the viewport because cursorRect is given in viewport coordinates. It
    // lets mouse events through, so that a click on it still reaches the text beneath.
    explicit InsertionMark(QPlainTextEdit* box) : QObject(box), box_(box), mark_(new QFrame(box->viewport())) {
        mark_->setObjectName("insertionMark");
        mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark_->setAutoFillBackground(true);
        QPalette palette = mark_->palette();
        palette.setColor(QPalette::Window, Qt::black);
        mark_->setPalette(palette);
        mark_->hide();
        box->installEventFilter(this);
    }
    // Only watches the focus change and returns false, so that the box still handles the event
    // itself.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) mark_->hide();
        if (event->type() == QEvent::FocusOut && !box_->textCursor().hasSelection()) {
            const QRect caret = box_->cursorRect();
            // At 96 dots per inch the mark is 12 pixels high; beside a caret of 16 pixels it
            // starts (16 - 12) / 2 = 2 pixels lower. Beside a caret shorter than the mark the
            // offset stays 0.
            const int height = std::max(1, box_->logicalDpiY() / 8);
            mark_->setGeometry(caret.left(), caret.top() + std::max(0, (caret.height() - height) / 2), 2, height);
            mark_->show();
        }
        return false;
    }

private:
    QPlainTextEdit* box_;
    QFrame* mark_;
};

}  // namespace

CalcEditorDialog::CalcEditorDialog(QWidget* parent, CalcDefinition& definition, EditorMode mode,
                                   EditorSettings& settings, CKzComposite& model)
    : definition_(definition),
      mode_(mode),
      settings_(settings),
      model_(model),
      dialog_(ui::loadDialogTemplate("DCalcUDF", parent)),
      fields_(model, settings.lists, [](const FieldEntry& e) { return !isMissingField(e); }) {
    // Without the template no control pointer is set, so nothing may be filled or connected; exec
    // then answers -1. Otherwise the filling comes first, so that the values set there do not run
    // the handlers connected by wire.
    if (!dialog_) return;
    initialise();
    wire();
}

CalcEditorDialog::~CalcEditorDialog() = default;

// Puts the dialog into its starting state for the mode: captions, limits, which buttons can be
// used, the texts and the two lists. Nothing is written to the settings or the definition here.
void CalcEditorDialog::initialise() {
    QDialog* d = dialog_.get();
    expression_ = item<QPlainTextEdit>(d, kIdExpression);
    functions_ = item<QListWidget>(d, kIdFunctions);
    auto* name = item<QLineEdit>(d, kIdName);
    d->setWindowTitle(ui::toQt(stringTableString(captionOf(mode_, definition_))));
    // Ten characters hold a field name; a user function's box needs more room, since it takes the
    // whole declaration with its arguments.
    name->setMaxLength(mode_ == EditorMode::Calculation || mode_ == EditorMode::TotalCondition ? 10 : 256);
    // The box takes no more than a definition holds, so what is checked is
    // what the user sees.
    ui::limitPlainText(expression_, int(kMaxExpressionLength));
    const QString reminder = ui::toQt(stringTableString(kStrLiteralsReminder));
    item<QLabel>(d, kIdHints)->setText(reminder);

    // Calc insert is offered only if there is something to pick: a plain calculation, or a total
    // that has a condition text. Copies made by reference do not count.
    bool anyCalc = false;
    for (const auto& up : model_.fields)
        if (!isReferenceCopy(*up) && (isPlainCalculation(*up) || (isTotal(*up) && !up->totalCondText.empty())))
            anyCalc = true;
    item<QWidget>(d, kIdCalcInsert)->setEnabled(anyCalc);
    item<QWidget>(d, kIdUdfInsert)->setEnabled(expr::modelUdfs(model_).size() > 0);
    // Key Expression reads index files, which only Xbase tables have.
    item<QWidget>(d, kIdKeyInsert)->setVisible(hasIndexFiles(model_));
    // Has to follow the line above, which would otherwise show the key button again for a model
    // with index files.
    if (mode_ == EditorMode::IndexExpression || mode_ == EditorMode::ParameterValidation)
        for (int id : {kIdCalcInsert, kIdUdfInsert, kIdKeyInsert}) item<QWidget>(d, id)->setVisible(false);

    // A field's name is short (ten characters): its box takes a third of
    // the row's room; a function's declaration takes all of it.
    if (mode_ == EditorMode::Calculation || mode_ == EditorMode::ParameterValidation)
        if (auto* row = d->findChild<QHBoxLayout*>("nameRow")) {
            row->setStretchFactor(name, 1);
            row->insertStretch(row->indexOf(name) + 1, 2);
        }

    // Each mode only picks its starting text; trimming, date literals and the box itself are dealt
    // with once, after the switch.
    std::string text;
    switch (mode_) {
    case EditorMode::Calculation:
        item<QLabel>(d, kIdNameLabel)->setText(ui::toQt(stringTableString(kStrCalcNameLabel)));
        if (definition_.editedField) {
            name->setText(ui::toQt(definition_.editedField->name));
            text = definition_.editedField->exprText;
        } else if (definition_.copiedField) {
            // The name box stays empty for a copy, so the user has to give the new calculation its
            // own name before OK accepts it.
            text = definition_.copiedField->exprText;
        }
        break;
    case EditorMode::UserFunction:
        item<QLabel>(d, kIdNameLabel)->setText(ui::toQt(stringTableString(kStrUdfDeclarationLabel)));
        item<QWidget>(d, kIdHints)->hide();
        // A user function is written without the report's fields: the list loses its label, is
        // disabled and is not filled further down either.
        item<QLabel>(d, kIdFieldsLabel)->setText({});
        item<QWidget>(d, kIdFields)->setEnabled(false);
        if (const expr::UdfEntry* f = definition_.editedFunction) {
            name->setText(ui::toQt(f->declaration));
            text = f->body;
        }
        break;
    case EditorMode::TotalCondition:
    case EditorMode::IndexExpression:
    case EditorMode::ParameterValidation:
        name->setEnabled(false);
        if (mode_ != EditorMode::ParameterValidation) {
            name->hide();
            item<QWidget>(d, kIdNameLabel)->hide();
        } else if (definition_.editedField) {
            name->setText(ui::toQt(definition_.editedField->name));
        }
        // Verify has no use here, because accept stores an index key without passing it to the
        // definition's run.
        if (mode_ == EditorMode::IndexExpression) item<QWidget>(d, kIdVerify)->hide();
        text = definition_.conditionBuffer;
        break;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // The same widening as in run, done before the text is shown, so that the first check need not
    // change what the user sees. Braces in an index key are left alone in both places.
    if (mode_ != EditorMode::IndexExpression && text.find('{') != std::string::npos)
        expr::expandDateLiterals(model_, text);
    expression_->setPlainText(ui::toQt(text));
    // With the caret at the end, a first insertion continues the existing expression instead of
    // going in front of it.
    expression_->moveCursor(QTextCursor::End);

    // Replaces the filter given in the constructor, and has to do so before the list is filled
    // below: a validation is offered parameters only.
    if (mode_ == EditorMode::ParameterValidation) fields_.setFilter([](const FieldEntry& e) { return isParameter(e); });
    if (mode_ == EditorMode::IndexExpression) {
        // An index key reads the fields of the table file it indexes, which
        // need not be one of the report's tables yet: their lines come from
        // the caller, in table order (no other arrangement).
        auto* list = item<QListWidget>(d, kIdFields);
        for (const std::string& line : definition_.indexedFields) list->addItem(ui::toQt(line));
        for (int id : {kIdAtoZ, kIdTableOrder, kIdTypeOrder}) item<QWidget>(d, id)->setEnabled(false);
    } else {
        // Built only in this branch; wire and insertSelectedLine test the pointer to tell a
        // managed field list from the plain lines of an index key.
        fieldControl_ = new FieldListControl(item<QListWidget>(d, kIdFields), fields_);
        fieldControl_->setFieldViewer(settings_.fieldViewer);
        if (mode_ != EditorMode::UserFunction) fieldControl_->refill(-1);
    }
    fillFunctions();

    // A definition that still needs a name starts in the name box, and that includes a copied
    // calculation. In the other cases the user goes on with the expression.
    const bool newNamed = (mode_ == EditorMode::Calculation && !definition_.editedField) ||
                          (mode_ == EditorMode::UserFunction && !definition_.editedFunction);
    (newNamed ? static_cast<QWidget*>(name) : expression_)->setFocus();
    item<QCheckBox>(d, kIdPasteArguments)->setChecked(settings_.pasteArguments);
    // Only marks the button that matches the stored order. Its toggled signal is not connected
    // yet, so the list is not arranged a second time.
    const int arrangementButton = settings_.lists.sortNames ? kIdAtoZ : kIdTableOrder;
    item<QRadioButton>(d, arrangementButton)->setChecked(true);
    // Gives Insert a list to read even if neither list has had the focus yet.
    lastList_ = item<QListWidget>(d, kIdFields);
}

// Keeps functionHelp_ in step with the rows of the list: each added row gets one entry, and
// showHelp uses the row number as the index. Sorting the list or adding a row without an entry
// would open the wrong topics.
void CalcEditorDialog::fillFunctions() {
    const Edition edition = expr::compileState(model_).sqlEdition ? Edition::Sql : Edition::Xbase;
    const expr::UdfList& udfs = expr::modelUdfs(model_);
    // A null name ends the table, while a row with an empty name is merely skipped. For an index
    // key only the functions flagged for it are listed.
    for (const expr::BuiltinFuncEntry* row = expr::builtinTable(edition); row->name; ++row) {
        if (!*row->name || (mode_ == EditorMode::IndexExpression && !row->indexFlag)) continue;
        functions_->addItem(ui::toQt(expr::formatFunctionPrototype(row->name, udfs, edition)));
        functionHelp_.push_back(row->helpId);
    }
    // User functions are not offered for an index key, so its list ends with the built-in ones.
    if (mode_ == EditorMode::IndexExpression) return;
    for (std::size_t i = 0; i < udfs.size(); ++i)
        if (!udfs.at(i).argumentTypes.empty()) {
            functions_->addItem(ui::toQt(expr::formatFunctionPrototype(udfs.at(i).name, udfs, edition)));
            // User functions have no help topic; the 0 makes showHelp fall back to the dialog's
            // own.
            functionHelp_.push_back(0);
        }
}

// Opens the topic of the current function only while the function list has the focus and that
// row's topic number is above 0. In other cases the topic depends on the mode.
void CalcEditorDialog::showHelp() {
    const int row = functions_->currentRow();
    if (functions_->hasFocus() && row >= 0 && std::size_t(row) < functionHelp_.size() &&
        functionHelp_[std::size_t(row)] > 0) {
        ui::showHelp(functionHelp_[std::size_t(row)]);
        functions_->setFocus();
        return;
    }
    ui::showDialogHelp(dialog_.get(), helpContextOf(mode_, definition_));
}

// Also runs when the list has no current row, and then empties the label instead of leaving the
// last prototype standing.
void CalcEditorDialog::showPrototype() {
    auto* prototype = item<QLabel>(dialog_.get(), kIdPrototype);
    prototype->setText(functions_->currentItem() ? functions_->currentItem()->text() : QString());
}

// Relies on initialise having set the control pointers and, except for an index key, the field
// control. The connections use this object as their context, so they end with it; Cancel's hangs
// on the dialog.
void CalcEditorDialog::wire() {
    QDialog* d = dialog_.get();
    auto* ok = item<QPushButton>(d, kIdOk);
    auto* verifyButton = item<QPushButton>(d, kIdVerify);
    // The dialog closes only if accept agrees; after a failure it stays open with the user's text.
    QObject::connect(ok, &QPushButton::clicked, this, [this] {
        if (accept()) dialog_->done(1);
    });
    QObject::connect(verifyButton, &QPushButton::clicked, this, [this, ok, verifyButton] {
        verify();
        // A clicked button can become the dialog's default button, so the role is handed back and
        // Enter goes on meaning OK.
        verifyButton->setDefault(false);
        ok->setDefault(true);
    });
    // A cancelled choice returns no text. The focus still goes back to the expression, as
    // insertText does after an insertion.
    QObject::connect(item<QPushButton>(d, kIdCalcInsert), &QPushButton::clicked, this, [this] {
        if (auto text = runCalcInsertDialog(dialog_.get(), model_, settings_.lists))
            insertText(*text);
        else
            expression_->setFocus();
    });
    QObject::connect(item<QPushButton>(d, kIdUdfInsert), &QPushButton::clicked, this, [this] {
        if (auto text = runUdfInsertDialog(dialog_.get(), model_))
            insertText(*text);
        else
            expression_->setFocus();
    });
    onClick(d, kIdKeyInsert, this, [this] { insertKeyExpression(); });
    QObject::connect(item<QPushButton>(d, kIdInsert), &QPushButton::clicked, this,
                     &CalcEditorDialog::insertSelectedLine);
    onClick(d, kIdCancel, d, [d] { d->reject(); });
    onClick(d, kIdHelp, this, [this] { showHelp(); });
    // The caption is read at the click, so the template alone decides what an operator button
    // inserts.
    for (int id : kOperatorIds) {
        auto* b = item<QPushButton>(d, id);
        QObject::connect(b, &QPushButton::clicked, this, [this, b] { insertText(ui::fromQt(b->text())); });
    }
    // The blanks around the word keep it from running into the text beside the caret.
    QObject::connect(item<QPushButton>(d, kIdTrue), &QPushButton::clicked, this,
                     [this] { insertText(" " + stringTableString(kStrTrueWord) + " "); });
    QObject::connect(item<QPushButton>(d, kIdFalse), &QPushButton::clicked, this,
                     [this] { insertText(" " + stringTableString(kStrFalseWord) + " "); });
    // The settings belong to the caller, so the choice outlasts this dialog. It takes effect from
    // the next function inserted.
    QObject::connect(item<QCheckBox>(d, kIdPasteArguments), &QCheckBox::toggled, this,
                     [this](bool on) { settings_.pasteArguments = on; });
    const std::pair<int, Arrangement> arrangements[] = {
        {kIdAtoZ, Arrangement::AtoZ}, {kIdTableOrder, Arrangement::ByTable}, {kIdTypeOrder, Arrangement::ByType}};
    for (const auto& [id, arrangement] : arrangements) {
        // The signal comes for the button going off as well as for the one going on, so only the
        // latter arranges the list. The copy is there because a lambda cannot portably capture a
        // structured binding.
        const Arrangement a = arrangement;
        QObject::connect(item<QRadioButton>(d, id), &QRadioButton::toggled, this, [this, a](bool on) {
            if (on && fieldControl_) fieldControl_->arrange(a);
        });
    }
    auto* fieldsWidget = item<QListWidget>(d, kIdFields);
    if (fieldControl_) {
        QObject::connect(fieldControl_, &FieldListControl::activated, this, &CalcEditorDialog::insertSelectedLine);
        // The selected field is described on the status bar while the
        // editor is open.
        QObject::connect(fieldControl_, &FieldListControl::selectionChanged, this, [this] {
            // The callback is optional. The flag is set only after a call, which lets exec clear
            // the status bar without testing the callback again.
            if (!settings_.fieldPrompt) return;
            settings_.fieldPrompt(fields_.selectedFieldIndex());
            fieldPromptShown_ = true;
        });
    } else {
        QObject::connect(fieldsWidget, &QListWidget::itemDoubleClicked, this, &CalcEditorDialog::insertSelectedLine);
        // The selected field's line, type and width, shows in the status bar.
        QObject::connect(fieldsWidget, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* now) {
            // The current item is null when the list loses its current row, and the status bar
            // then keeps its text.
            if (settings_.status && now) settings_.status(ui::fromQt(now->text()));
        });
    }
    QObject::connect(functions_, &QListWidget::itemDoubleClicked, this, &CalcEditorDialog::insertSelectedLine);
    QObject::connect(functions_, &QListWidget::currentRowChanged, this, &CalcEditorDialog::showPrototype);
    // The list that last had the focus is the one Insert reads; the other
    // list's selection is cleared so that it is plain which one that is.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this, fieldsWidget](QWidget*, QWidget* now) {
        // Moving to a button, such as Insert itself, matches neither list and leaves lastList_
        // alone; that is how Insert still knows its list once it has been clicked.
        if (now == functions_) {
            lastList_ = functions_;
            fieldsWidget->clearSelection();
            item<QLabel>(dialog_.get(), kIdHints)->setText(ui::toQt(stringTableString(kStrFunctionsHint)));
            showPrototype();
        } else if (now == fieldsWidget) {
            lastList_ = fieldsWidget;
            functions_->clearSelection();
        }
        if (now == expression_ || (now == fieldsWidget && lastList_ == fieldsWidget))
            item<QLabel>(dialog_.get(), kIdHints)->setText(ui::toQt(stringTableString(kStrLiteralsReminder)));
    });
    expression_->installEventFilter(new EnterIsOk(ok, this));
    // The box is the mark's parent and deletes it, so no pointer is kept.
    new InsertionMark(expression_);
    // F1 presses Help, which on the Functions list opens the function's topic.
    ui::installHelpKey(d);
}

// Works out the insertion on an ExpressionBox holding the text and selection, then copies the
// result back. The function flag picks how the text is pasted, depending on whether arguments are
// wanted.
void CalcEditorDialog::insertText(const std::string& text, bool function) {
    ExpressionBox box;
    box.setText(ui::fromQt(expression_->toPlainText()));
    const QTextCursor cursor = expression_->textCursor();
    box.setSelection(std::size_t(cursor.selectionStart()), std::size_t(cursor.selectionEnd()));
    ExpressionBox::Pasted pasted = ExpressionBox::Pasted::Text;
    if (function)
        pasted = settings_.pasteArguments ? ExpressionBox::Pasted::FunctionWithArguments
                                          : ExpressionBox::Pasted::FunctionWithoutArguments;
    // If the insertion is refused, the box keeps its text and selection. After a successful one
    // the selection is set last, because setPlainText resets the cursor; the first setPosition
    // places the anchor and the second stretches the selection from it.
    if (box.insert(text, pasted)) {
        expression_->setPlainText(ui::toQt(box.text()));
        QTextCursor c = expression_->textCursor();
        c.setPosition(int(box.selectionStart()));
        c.setPosition(int(box.selectionEnd()), QTextCursor::KeepAnchor);
        expression_->setTextCursor(c);
    }
    expression_->setFocus();
}

// Serves the Insert button and a double click in either list. It goes by lastList_ and not by the
// current items, because clearing a list's selection does not take away its current item.
void CalcEditorDialog::insertSelectedLine() {
    if (lastList_ == functions_) {
        if (QListWidgetItem* it = functions_->currentItem())
            insertText(functionInsertText(ui::fromQt(it->text()), settings_.pasteArguments), true);
        return;
    }
    if (!fieldControl_) {
        // An index key's field line: the name before its first blank.
        const QListWidgetItem* line = item<QListWidget>(dialog_.get(), kIdFields)->currentItem();
        // From a line such as "NAME (Char/ 20)" the section before the first blank is NAME.
        if (line) insertText(ui::fromQt(line->text().section(QLatin1Char(' '), 0, 0)));
        return;
    }
    const FieldEntry* f = fieldControl_->selectedField();
    if (f) insertText(fieldInsertText(model_, *f));
}

// Takes a key expression from an index file: ask for the file, settle on a tag, read the tag's key
// and insert it. Cancelling either question changes nothing and returns to the expression.
void CalcEditorDialog::insertKeyExpression() {
    FileDialogRequest request = keyExpressionFileRequest(settings_.reportPath, model_.settings.indExt);
    const FileDialogAnswer answer = fileDialogs().ask(request);
    if (!answer.path) {
        expression_->setFocus();
        return;
    }
    std::string path = *answer.path;
    // A typed name without an extension gets the request's default: "orders" with the default
    // "idx" becomes "orders.idx". A name that has one is kept.
    if (std::filesystem::path(path).extension().empty() && !request.defaultExtension.empty())
        path += "." + request.defaultExtension;
    std::vector<std::string> tags;
    const bool readable = indexTagNames(model_, path, tags);
    // A single tag is taken without asking, and several open the tag dialog. With none the tag
    // stays empty and indexKeyExpression decides, its error text being shown if it returns no key.
    std::string tag = tags.size() == 1 ? tags[0] : std::string();
    if (tags.size() > 1) {
        const auto chosen = runGetTagDialog(dialog_.get(), path, tags, readable);
        if (!chosen) {
            expression_->setFocus();
            return;
        }
        tag = *chosen;
    }
    std::string error;
    if (const auto key = indexKeyExpression(model_, path, tag, &error))
        insertText(*key);
    else
        showMessage(kMsgError, error);
}

bool CalcEditorDialog::verify() {
    std::string text = ui::fromQt(expression_->toPlainText());
    const std::string before = text;
    const bool ok = definition_.run(false, ui::fromQt(item<QLineEdit>(dialog_.get(), kIdName)->text()), text);
    // The run may have shortened the text or widened its dates. The box is rewritten only if so,
    // since setPlainText would lose the caret and selection.
    if (text != before) expression_->setPlainText(ui::toQt(text));
    return ok;
}

// Decides whether OK may close the dialog. Here the definition runs in earnest, so true means that
// a named definition has been applied to the model, or that a condition was handed back.
bool CalcEditorDialog::accept() {
    std::string text = ui::fromQt(expression_->toPlainText());
    if (mode_ == EditorMode::IndexExpression) {
        if (text.find_first_not_of(' ') == std::string::npos) {
            showMessage(kMsgError, stringTableString(kStrNoIndexExpression));
            return false;
        }
        // The key is stored as typed; runCalcEditor passes it on to its caller.
        definition_.conditionBuffer = text;
        return true;
    }
    auto* name = item<QLineEdit>(dialog_.get(), kIdName);
    const std::string before = text;
    const bool ok = definition_.run(true, ui::fromQt(name->text()), text);
    if (text != before) expression_->setPlainText(ui::toQt(text));
    // Has to come after the run, which sets the focus wish anew each time. Failures that concern
    // the expression are not given the focus here.
    if (!ok && definition_.focus() == EditorFocus::Name) name->setFocus();
    return ok;
}

// Selects the one character at the error: position 2 in a text of 5 selects from 2 to 3. At
// position 5 both ends are held at 5, so only the caret moves to the end.
void CalcEditorDialog::showErrorAt(int position) {
    QTextCursor c = expression_->textCursor();
    const int length = int(expression_->toPlainText().size());
    c.setPosition(std::clamp(position, 0, length));
    c.setPosition(std::clamp(position + 1, 0, length), QTextCursor::KeepAnchor);
    expression_->setTextCursor(c);
    expression_->setFocus();
}

// Answers 1 after OK, 0 after any other way of closing and -1 if the template could not be loaded.
int CalcEditorDialog::exec() {
    if (!dialog_) return -1;
    const int result = dialog_->exec() == 1 ? 1 : 0;
    // A field's description goes with the list that selected it.
    if (fieldPromptShown_) settings_.fieldPrompt(-1);
    return result;
}

// The order of the locals matters: the definition and the editor hold references to what is built
// before them, and are destroyed first. The prompts can learn of the editor only once it exists.
// The result is written only after OK.
int runUdfEditor(QWidget* parent, CKzComposite& model, EditorSettings& settings, expr::UdfEntry* edited,
                 expr::UdfEntry** result) {
    QtCalcPrompts prompts(parent);
    CalcDefinition definition(model, EditorMode::UserFunction, prompts);
    definition.editedFunction = edited;
    CalcEditorDialog editor(parent, definition, EditorMode::UserFunction, settings, model);
    prompts.setEditor(&editor);
    const int rc = editor.exec();
    if (rc == 1 && result) *result = definition.resultFunction();
    return rc;
}

// The condition serves both ways: its text fills the buffer before the editor opens and is
// replaced only after OK, so Cancel leaves the caller's string as it was. An OK on an emptied
// total condition hands back an empty string.
int runCalcEditor(QWidget* parent, CKzComposite& model, EditorMode mode, EditorSettings& settings, FieldEntry* edited,
                  std::string* condition, const FieldEntry* copied, FieldEntry** resultField) {
    QtCalcPrompts prompts(parent);
    CalcDefinition definition(model, mode, prompts);
    definition.editedField = edited;
    definition.copiedField = copied;
    if (condition) definition.conditionBuffer = *condition;
    CalcEditorDialog editor(parent, definition, mode, settings, model);
    prompts.setEditor(&editor);
    const int result = editor.exec();
    if (result == 1 && condition) *condition = definition.conditionBuffer;
    if (result == 1 && resultField) *resultField = definition.result();
    return result;
}

}  // namespace kz::fields
