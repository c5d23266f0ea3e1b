/*
 * Shows the list of a report's joins and the editor for one join, and passes the user's changes to
 * the join functions and the JoinEditor. In the editor, control handlers change the JoinEditor
 * first and refresh then redraws the controls from it, so the widgets hold no join state of their
 * own apart from the alias being typed. OK sends the form to applyJoin, and a refusal keeps the
 * dialog open. The list dialog opens the editor for New and Edit, then reads the joins again from
 * the model. Positions of joins count from 1, list rows from 0.
 */
#include "dialogs/sql/join_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <memory>
#include <string>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list.h"
#include "dialogs/fields/qt_calc_prompts.h"
#include "dialogs/sql/join_editor.h"
#include "dialogs/sql/joins.h"
#include "dialogs/sql/sql_dialog_strings.h"
#include "dialogs/sql/table_list_dialog.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/data_dictionary.h"
#include "model/table_slot.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "sql/sql_tables.h"

namespace kz::sqldlg {

namespace {

using fields::item;
using fields::onClick;

// Item numbers of the "SqlDRelate" template; a control is found by its number, so these must agree
// with the template.
enum JoinEditorItem : int {
    kIdFromField = 201,
    kIdFromTable = 202,
    kIdTable = 203,
    kIdAlias = 204,
    kIdToField = 205,
    kIdExact = 206,
    kIdApproximate = 207,
    kIdHigh = 208,
    kIdLow = 209,
    kIdLeft = 210,
    kIdNoneUnmatched = 211,
    kIdRight = 212,
    kIdTableName = 213,
    kIdOptions = 214,
    kIdFromPairs = 215,
    kIdToPairs = 216,
    kIdDeletePair = 217,
    kIdJoinFields = 218,
    kIdFromAlias = 219,
    kIdFromAliasLabel = 220,
    kIdJoinHelp = 301,
};

// Item numbers of "SqlDRel". Some repeat numbers of the join editor, which is a separate dialog.
enum JoinsListItem : int { kIdJoins = 200, kIdDelete = 201, kIdNew = 202, kIdEdit = 203, kIdDescription = 205 };

constexpr int kAliasLimit = 8;
constexpr int kHelpJoins = 1029;
constexpr int kHelpNewJoin = 1030;
constexpr int kHelpEditJoin = 1049;
constexpr const char* kNewJoinCaption = "New Join";
constexpr const char* kEditJoinCaption = "Edit Join";
constexpr const char* kFromFieldMissing = "From-field is no longer in table";
constexpr const char* kJoinHelpQuestion =
    "Do you want to view a report showing how these tables have been linked in other reports?";
constexpr const char* kJoinHelpCaption = "Join Help";

// The message of an id the join editor answers (2550 is the SQL edition's
// own text there).
std::string messageOf(unsigned id) { return id == 2550 ? kFromFieldMissing : stringTableString(id); }

// Lets the join functions report errors and ask questions without knowing about windows. The owner
// is the dialog in front, so messages appear over it.
class QtJoinPrompts : public JoinPrompts {
public:
    explicit QtJoinPrompts(QWidget* owner) : owner_(owner), calc_(owner) {}
    void error(std::string_view message) override { calc_.error(message); }
    bool confirmDependents(const fields::DependencyQuestion& question) override {
        return fields::runDependencyDialog(owner_, question);
    }
    bool confirmDelete(std::string_view caption, std::string_view question) override {
        // Only Yes confirms; any other answer leaves the join alone.
        return showMessageCaptioned(kMsgQuestionNo, question, caption) == kIdYes;
    }

private:
    QWidget* owner_;
    fields::QtCalcPrompts calc_;
};

// ---- the join editor

class JoinEditorDialog {
public:
    // prompts_ takes its owner from dialog_, so dialog_ must stay declared before it: members are
    // built in the order of declaration. A position of 0 means a new join, a higher one an
    // existing join.
    JoinEditorDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, int position)
        : doc_(doc),
          model_(model),
          tables_(tables),
          editor_(model, tables, position),
          dialog_(ui::loadDialogTemplate("SqlDRelate", owner)),
          prompts_(dialog_.get()) {}

    // True only when the join was stored. A missing template and a refusal by the editor both
    // return false before anything is shown.
    bool exec() {
        if (!dialog_) return false;
        QDialog* d = dialog_.get();
        // begin must come first: the title, alias and field lists below are read from the state it
        // prepares.
        if (const unsigned refused = editor_.begin(); refused != 0) {
            prompts_.error(messageOf(refused));
            return false;
        }
        const bool editing = editor_.position() > 0;
        d->setWindowTitle(editing ? kEditJoinCaption : kNewJoinCaption);
        help_ = editing ? kHelpEditJoin : kHelpNewJoin;
        item<QLineEdit>(d, kIdAlias)->setMaxLength(kAliasLimit);
        item<QLineEdit>(d, kIdAlias)->setText(ui::toQt(editor_.form().alias));
        item<QLineEdit>(d, kIdTableName)->setText(ui::toQt(editor_.relatedTableName()));
        // The from-fields are filled before the first refresh, which looks up the current field in
        // that list.
        fillFromFields();
        connectCommands();
        refresh();
        d->adjustSize();
        if (QWidget* owner = d->parentWidget()) ui::centerOnFrame(d, owner);
        return d->exec() == QDialog::Accepted;
    }
    const std::string& alias() const { return editor_.form().alias; }

private:
    QDialog* d() const { return dialog_.get(); }
    QComboBox* combo(int id) const { return item<QComboBox>(d(), id); }
    QListWidget* list(int id) const { return item<QListWidget>(d(), id); }
    QRadioButton* radio(int id) const { return item<QRadioButton>(d(), id); }
    void enable(int id, bool on) const {
        if (QWidget* w = ui::dialogItem(d(), id)) w->setEnabled(on);
    }

    // The from-fields of every table already in the report but the
    // related one, A to Z.
    void fillFromFields() {
        // The related table is left out because a join must not start from the table it leads to.
        const int related = editor_.editedSlot();
        fields::FieldList fields(model_, {}, [related](const FieldEntry& e) {
            return isJoinFromField(e) && static_cast<int>(e.tableSlot) != related;
        });
        fields.setArrangement(fields::Arrangement::AtoZ);
        fields.fill(-1);
        QComboBox* box = combo(kIdFromField);
        // Held until the function ends, so filling the box is not reported as a change.
        const QSignalBlocker quiet(box);
        box->clear();
        for (const auto& line : fields.lines()) {
            const FieldEntry* e = model_.GetFieldEntry(line.field);
            // Checked again on the entry itself, which also skips a line whose field the model
            // does not find.
            if (!e || !isJoinFromField(*e) || static_cast<int>(e->tableSlot) == related) continue;
            // The slot number is checked against the limit before it is used; a field without a
            // table gets no alias added.
            const TableSlot* t = e->tableSlot < kMaxTables ? model_.Slot(e->tableSlot) : nullptr;
            // Each field with its table once: the A to Z list names it already.
            std::string text = line.text.substr(2);
            // With alias ORD, "Amount" becomes "Amount (ORD)", while a text that already ends in "
            // (ORD)" stays as it is.
            const std::string table = t ? " (" + t->alias + ")" : std::string();
            if (!table.empty() && !text.ends_with(table)) text += table;
            // The field's index goes along as item data; the choice handler and refresh identify
            // the field by it, not by the text.
            box->addItem(ui::toQt(text), line.field);
        }
    }

    void connectCommands() {
        QDialog* dd = d();
        // The activated signal comes only from a choice by the user, so refresh can set the index
        // without starting this handler.
        QObject::connect(combo(kIdFromField), &QComboBox::activated, dd, [this] {
            const QVariant field = combo(kIdFromField)->currentData();
            if (!field.isValid()) return;
            if (const unsigned refused = editor_.chooseFrom(field.toInt()); refused != 0)
                prompts_.error(messageOf(refused));
            // Also after a refusal, so that the box goes back to the field the editor still holds.
            refresh();
        });
        QObject::connect(combo(kIdToField), &QComboBox::activated, dd, [this] {
            const QVariant name = combo(kIdToField)->currentData();
            // The line saying that no field type matches carries no data and cannot be chosen.
            if (!name.isValid()) return;
            if (const unsigned refused = editor_.chooseTo(ui::fromQt(name.toString())); refused != 0)
                prompts_.error(messageOf(refused));
            refresh();
        });
        // The two lists are two columns of the same pairs: a row picked in either one selects the
        // pair in both through refresh.
        for (int id : {int(kIdFromPairs), int(kIdToPairs)})
            QObject::connect(list(id), &QListWidget::currentRowChanged, dd, [this](int row) {
                // refresh rebuilds these lists, which moves their current row; without the flag it
                // would call itself from here. Row -1 means that no row is current.
                if (updating_ || row < 0) return;
                editor_.selectLine(row);
                refresh();
            });
        QObject::connect(radio(kIdExact), &QRadioButton::clicked, dd, [this] { match(kMatchExact); });
        // Low is kept if it is checked; otherwise High is used. After an exact match neither is
        // checked, so a click on Approximate starts with High.
        QObject::connect(radio(kIdApproximate), &QRadioButton::clicked, dd,
                         [this] { match(radio(kIdLow)->isChecked() ? kMatchLow : kMatchHigh); });
        QObject::connect(radio(kIdHigh), &QRadioButton::clicked, dd, [this] { match(kMatchHigh); });
        QObject::connect(radio(kIdLow), &QRadioButton::clicked, dd, [this] { match(kMatchLow); });
        // The three buttons share one handler, each bound to its own value. The clicked signal is
        // not sent by setChecked, so refresh does not set it off.
        for (const auto& [id, choice] :
             {std::pair{int(kIdLeft), int(kUnmatchedLeft)}, std::pair{int(kIdNoneUnmatched), int(kUnmatchedNone)},
              std::pair{int(kIdRight), int(kUnmatchedRight)}})
            QObject::connect(radio(id), &QRadioButton::clicked, dd, [this, unmatched = choice] {
                editor_.setUnmatched(unmatched);
                refresh();
            });
        onClick(dd, kIdTable, dd, [this] { chooseTable(); });
        onClick(dd, kIdOptions, dd, [this] {
            editor_.expand();
            refresh();
            // The size is fitted after refresh has made the join fields visible, and the position
            // is corrected last, once the new height is known.
            d()->adjustSize();
            // The join fields make it taller: it stays on the screen.
            ui::keepOnScreen(d());
        });
        onClick(dd, kIdDeletePair, dd, [this] {
            editor_.deletePair();
            refresh();
            // The list is rebuilt by refresh, so the focus is set after it.
            list(kIdFromPairs)->setFocus();
        });
        onClick(dd, kIdJoinHelp, dd, [this] { joinHelp(); });
        onClick(dd, fields::kIdOk, dd, [this] { accept(); });
        onClick(dd, fields::kIdCancel, dd, [dd] { dd->reject(); });
        onClick(dd, fields::kIdHelp, dd, [this] { ui::showDialogHelp(d(), help_); });
    }

    void match(int choice) {
        editor_.setMatch(choice);
        refresh();
    }

    // The table list starts from the form's present table and returns the choice in name. The
    // editor takes it over only if setTable accepts it; otherwise its message is shown and the
    // controls stay as they were.
    void chooseTable() {
        std::string name = editor_.form().table;
        const TableListMode mode = editor_.position() > 0 ? TableListMode::EditJoin : TableListMode::NewJoin;
        if (runTableList(d(), tables_.session(), mode, name) != kTableChosen || name.empty()) return;
        if (const std::string why = editor_.setTable(name); !why.empty()) {
            prompts_.error(why);
            return;
        }
        item<QLineEdit>(d(), kIdTableName)->setText(ui::toQt(editor_.relatedTableName()));
        auto* alias = item<QLineEdit>(d(), kIdAlias);
        // The editor's alias replaces what was typed, and is selected below so that typing
        // overwrites it.
        alias->setText(ui::toQt(editor_.form().alias));
        refresh();
        alias->setFocus();
        alias->selectAll();
    }

    // Join Help: the dictionary's table-links viewer on the two tables.
    bool joinHelpOffered() const {
        return doc_.dataDictionary && doc_.dataDictionary->settings().dictionaryOption && editor_.joinHelpReady();
    }
    void joinHelp() {
        if (!joinHelpOffered()) return;
        if (showMessageCaptioned(kMsgOkCancel, kJoinHelpQuestion, kJoinHelpCaption) != kIdOk) return;
        doc_.dataDictionary->StartTableLinksViewer(editor_.fromTableName(), editor_.form().table);
    }

    // Reads the alias from its field only now, since typing does not update the form. The
    // remaining choices are already there.
    void accept() {
        JoinForm& form = editor_.form();
        auto* alias = item<QLineEdit>(d(), kIdAlias);
        // Blanks at both ends go before the cut to eight: " ORDERLINES " becomes "ORDERLIN".
        form.alias = ui::fromQt(alias->text().trimmed()).substr(0, kAliasLimit);
        const JoinOkResult r = applyJoin(doc_, model_, tables_, editor_.position(), form, prompts_);
        // The form is passed by reference, so the field shows the alias as it stands after the
        // check, accepted or not.
        alias->setText(ui::toQt(form.alias));
        if (r.accepted) {
            d()->accept();
            return;
        }
        // The dialog stays open and the focus goes to the item the refusal concerns; without a
        // particular one it goes to the Table button.
        switch (r.focus) {
        case JoinFocus::Alias:
            alias->setFocus();
            alias->selectAll();
            break;
        case JoinFocus::FromField: combo(kIdFromField)->setFocus(); break;
        case JoinFocus::None: item<QWidget>(d(), kIdTable)->setFocus(); break;
        case JoinFocus::Ok: item<QWidget>(d(), fields::kIdOk)->setFocus(); break;
        }
    }

    // Shows the editor's state.
    void refresh() {
        // Set for the whole redraw and cleared at its end. An early return added in between would
        // leave the pair lists deaf to the user.
        updating_ = true;
        QDialog* dd = d();
        const std::string fromAlias = editor_.fromTableAlias();
        item<QLabel>(dd, kIdFromTable)->setText(ui::toQt(editor_.fromTableName()));
        item<QLabel>(dd, kIdFromAlias)->setText(ui::toQt(fromAlias));
        ui::dialogItem(dd, kIdFromAliasLabel)->setVisible(!fromAlias.empty());

        QComboBox* from = combo(kIdFromField);
        {
            const QSignalBlocker quiet(from);
            // A field that is not in the list gives index -1, which leaves the box blank.
            from->setCurrentIndex(from->findData(model_.GetFieldIndex(editor_.currentFrom())));
        }
        QComboBox* to = combo(kIdToField);
        {
            const QSignalBlocker quiet(to);
            to->clear();
            const std::vector<std::string> names = editor_.toChoices();
            // An empty list has two meanings: before a table is chosen the box stays empty,
            // afterwards a line explains that no field fits.
            if (editor_.tableChosen() && names.empty()) {
                to->addItem(ui::toQt(stringTableString(kStrNoMatchingTypes)));
                to->setCurrentIndex(0);
            } else {
                // The label is for reading; the bare name in the item data is what chooseTo
                // receives.
                for (const std::string& n : names) to->addItem(ui::toQt(editor_.toLabel(n)), ui::toQt(n));
                // MatchFixedString compares without regard to case, so the current field is found
                // even if its name is written differently.
                to->setCurrentIndex(to->findData(ui::toQt(editor_.currentTo()), Qt::UserRole, Qt::MatchFixedString));
            }
            to->setEnabled(editor_.tableChosen() && !names.empty());
        }
        enable(kIdAlias, editor_.tableChosen());

        const bool expanded = editor_.expanded();
        // The parent is switched rather than the two lists, so that everything placed with them
        // appears or hides together.
        ui::dialogItem(dd, kIdFromPairs)->parentWidget()->setVisible(expanded);
        enable(kIdOptions, !expanded);
        if (expanded) {
            for (const auto& [id, lines] :
                 {std::pair{int(kIdFromPairs), editor_.fromLines()}, std::pair{int(kIdToPairs), editor_.toLines()}}) {
                QListWidget* l = list(id);
                l->clear();
                for (const std::string& line : lines) l->addItem(ui::toQt(line));
                // Both lists get the same row, which keeps the two halves of a pair side by side.
                l->setCurrentRow(editor_.line());
            }
        }
        const JoinForm& form = editor_.form();
        // High and Low both count as approximate here; the pair of buttons below tells them apart.
        radio(form.match == kMatchExact ? kIdExact : kIdApproximate)->setChecked(true);
        enable(kIdApproximate, editor_.approximateEnabled());
        // An exact match can be picked only once there is at least one field pair.
        enable(kIdExact, !form.pairs.empty());
        const bool approximate = form.match != kMatchExact;
        // The kind is open to choice only while an approximate match is both set and possible.
        for (int id : {int(kIdHigh), int(kIdLow)}) enable(id, approximate && editor_.approximateEnabled());
        if (approximate) {
            radio(form.match == kMatchLow ? kIdLow : kIdHigh)->setChecked(true);
        } else {
            // An exact join has no approximate kind: neither is checked.
            for (int id : {int(kIdHigh), int(kIdLow)}) {
                // Qt does not let the checked button of an exclusive group be unchecked, so
                // exclusiveness is lifted for the moment and then restored.
                QRadioButton* r = radio(id);
                r->setAutoExclusive(false);
                r->setChecked(false);
                r->setAutoExclusive(true);
            }
        }
        // Any value other than left or right shows as the middle button.
        const int unmatchedId = form.unmatched == kUnmatchedLeft    ? kIdLeft
                                : form.unmatched == kUnmatchedRight ? kIdRight
                                                                    : kIdNoneUnmatched;
        radio(unmatchedId)->setChecked(true);
        enable(kIdNoneUnmatched, editor_.unmatchedEnabled());
        for (int id : {int(kIdLeft), int(kIdRight)}) enable(id, editor_.outerEnabled());
        enable(kIdDeletePair, editor_.deleteEnabled());
        enable(fields::kIdOk, editor_.okEnabled());
        // Depends on the chosen tables, so it is worked out at every redraw.
        enable(kIdJoinHelp, joinHelpOffered());
        updating_ = false;
    }

    CKzDoc& doc_;
    CKzComposite& model_;
    sql::SqlTables& tables_;
    JoinEditor editor_;
    std::unique_ptr<QDialog> dialog_;
    QtJoinPrompts prompts_;
    int help_ = kHelpNewJoin;
    // True while refresh rewrites the controls, so that list signals are not taken for clicks.
    bool updating_ = false;
};

// ---- the joins list

class JoinsDialog {
public:
    JoinsDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables)
        : doc_(doc),
          model_(model),
          tables_(tables),
          dialog_(ui::loadDialogTemplate("SqlDRel", owner)),
          prompts_(dialog_.get()) {}

    // Returns whether a join was stored or deleted, not how the dialog was closed: changes take
    // effect at once and closing does not undo them.
    bool exec() {
        if (!dialog_) return false;
        QDialog* dd = dialog_.get();
        // The count is kept because a report without joins opens the editor as soon as the
        // dialog's event loop runs.
        const int count = fill();
        select(0);
        onClick(dd, kIdNew, dd, [this] { edit(true); });
        onClick(dd, kIdEdit, dd, [this] { edit(false); });
        onClick(dd, kIdDelete, dd, [this] { remove(); });
        QObject::connect(list(), &QListWidget::currentRowChanged, dd, [this](int row) { describe(row); });
        QObject::connect(list(), &QListWidget::itemDoubleClicked, dd, [this] { edit(false); });
        fields::connectCloseAndHelp(dd, kHelpJoins);
        // A report without joins starts with New.
        if (count == 0) QTimer::singleShot(0, dd, [this] { edit(true); });
        // The description of a join of several field pairs takes lines: room
        // for them from the top, whether or not a join is described yet.
        auto* description = item<QLabel>(dd, kIdDescription);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        description->setMinimumHeight(description->fontMetrics().lineSpacing() * 6);
        dd->adjustSize();
        if (QWidget* owner = dd->parentWidget()) ui::centerOnFrame(dd, owner);
        dd->exec();
        return changed_;
    }

private:
    QListWidget* list() const { return item<QListWidget>(dialog_.get(), kIdJoins); }
    void enable(int id, bool on) const { item<QWidget>(dialog_.get(), id)->setEnabled(on); }
    // Each join brings in one table, and slot 0 holds the table they start from: slot 0 with two
    // joins makes three tables.
    int tableCount() const { return static_cast<int>(joinSlots(model_).size()) + (model_.Slot(0) ? 1 : 0); }

    // Rebuilds the rows from the model and returns the number of joins. It sets no row, so callers
    // follow it with select or describe.
    int fill() {
        // Keeps the description handler from running while rows disappear.
        const QSignalBlocker quiet(list());
        list()->clear();
        const int joins = static_cast<int>(joinSlots(model_).size());
        for (int n = 1; n <= joins; ++n) list()->addItem(ui::toQt(formatJoin(model_, tables_, n)));
        enable(kIdEdit, joins > 0);
        enable(kIdDelete, joins > 0);
        // A new join needs a free table slot.
        enable(kIdNew, tableCount() < kMaxTables);
        return joins;
    }

    // The list's signal is held back and the description set directly, so it is updated even when
    // the row number is the same but the join behind it has changed.
    void select(int row) {
        if (list()->count() == 0) row = -1;
        {
            const QSignalBlocker quiet(list());
            list()->setCurrentRow(row);
        }
        describe(row);
    }

    void describe(int row) {
        // Row 0 is join 1; a negative row empties the description.
        const std::string text = row >= 0 ? describeJoin(model_, tables_, row + 1) : std::string();
        item<QLabel>(dialog_.get(), kIdDescription)->setText(ui::toQt(text));
    }

    // New ignores the selected row; Edit does nothing without one.
    void edit(bool isNew) {
        const int row = list()->currentRow();
        if (!isNew && row < 0) return;
        JoinEditorDialog editor(dialog_.get(), doc_, model_, tables_, isNew ? 0 : row + 1);
        if (editor.exec()) {
            changed_ = true;
            fill();
            // The join is looked up by its alias, because its position in the list may differ from
            // the row edited. If it is not found, the first row is selected.
            const int n = joinPositionOf(model_, editor.alias());
            select(n > 0 ? n - 1 : 0);
        } else if (isNew && tableCount() <= 1) {
            // Cancelling New in a report with one table or none leaves nothing to list, so this
            // dialog closes as well.
            dialog_->reject();
            return;
        }
        list()->setFocus();
    }

    // The row is read before the deletion, because fill clears the selection.
    void remove() {
        const int row = list()->currentRow();
        list()->setFocus();
        if (row < 0 || !deleteJoin(doc_, model_, tables_, row + 1, prompts_)) return;
        changed_ = true;
        const int count = fill();
        if (count == 0) {
            // An empty list has no row to select, so the old description is removed here and New
            // gets the focus.
            describe(-1);
            item<QWidget>(dialog_.get(), kIdNew)->setFocus();
        } else {
            // The selection stays at the same height: deleting row 2 of three leaves two joins,
            // and min(2, 1) selects row 1.
            select(std::min(row, count - 1));
        }
    }

    CKzDoc& doc_;
    CKzComposite& model_;
    sql::SqlTables& tables_;
    std::unique_ptr<QDialog> dialog_;
    QtJoinPrompts prompts_;
    bool changed_ = false;
};

}  // namespace

bool runJoinsDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables) {
    JoinsDialog dialog(owner, doc, model, tables);
    return dialog.exec();
}

// Opens the editor without the list, at position 0 for a new join. *alias is written only when the
// join was stored; after a cancel it keeps the caller's value.
bool runJoinEditor(QWidget* owner, CKzDoc& doc, CKzComposite& model, sql::SqlTables& tables, int position,
                   std::string* alias) {
    JoinEditorDialog editor(owner, doc, model, tables, position);
    const bool stored = editor.exec();
    if (stored && alias) *alias = editor.alias();
    return stored;
}

}  // namespace kz::sqldlg
