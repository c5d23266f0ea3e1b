/*
 * Runs the dialog that edits one query condition in place. The constructor loads the template, and
 * start() fills the lists and shows the line's present state. From then on the user's choices
 * drive it: a subject decides the operators, an operator decides the value controls, and the
 * compared-to field and the typed value push each other out. The handlers share subject_, op_ and
 * the caller's line, and must set them before refilling a list that depends on them. At OK the
 * controls are read into plain values for storeQueryLine, and a refusal keeps the dialog open.
 */
#include "dialogs/data/query_editor_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <initializer_list>
#include <memory>

#include "dialogs/data/number_list_keys.h"
#include "dialogs/fields/dialog_items.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::data {

namespace {

using fields::item;
using fields::onClick;

// These are item ids of the dialog template. Both templates, the month-first one and the other,
// are read through the same ids.
enum QueryEditItem : int {
    kIdPrompt = 200,
    kIdConnective = 201,
    kIdOpen = 202,
    kIdSubject = 214,
    kIdOperator = 204,
    kIdClose = 206,
    kIdCompared = 215,
    kIdValue = 1079,
    kIdTrue = 1080,
    kIdFalse = 1081,
    kIdFrom = 1016,
    kIdTo = 1015,
    kIdList = 1100,
    kIdAdd = 1027,
    kIdEdit = 1028,
    kIdDelete = 1029,
};
constexpr int kHelpQueryEditor = 1045;
constexpr unsigned kStrAnd = 118, kStrOr = 223, kStrSelectConnector = 238, kStrBracketsPrompt = 239,
                   kStrSelectField = 240, kStrSelectOperator = 241, kStrOperatorBase = 249, kStrListPrompt = 2667;
constexpr int kValueLimit = 52;

// A date row's lists: month, day, year; a time row's: hour, minute, second.
using RowIds = std::array<int, 3>;
constexpr RowIds kValueDate = {1084, 1085, 1105}, kValueTime = {1086, 1089, 1090};
// The FROM rows serve twice: as the start of a range and as the entry row of a value list.
constexpr RowIds kFromDate = {1115, 1116, 1117}, kFromTime = {1121, 1122, 1123};
constexpr RowIds kToDate = {1087, 1088, 1106}, kToTime = {1091, 1095, 1113};
// The labels of the rows, in the same order.
constexpr RowIds kValueDateLabels = {1096, 1097, 1098}, kValueTimeLabels = {1103, 1104, 1114};
constexpr RowIds kFromDateLabels = {1099, 1101, 1102}, kFromTimeLabels = {1107, 1108, 1109};
constexpr RowIds kToDateLabels = {1110, 1111, 1112}, kToTimeLabels = {1118, 1119, 1120};

// The controls of each group of QueryControlGroup.
std::vector<int> groupItems(unsigned group) {
    const auto row = [](const RowIds& lists, const RowIds& labels) {
        return std::vector<int>{lists[0], lists[1], lists[2], labels[0], labels[1], labels[2]};
    };
    const auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Some items belong to more than one group: 1093 to the value box and to the label alone,
    // kIdFrom and the FROM rows to a range and to a list's entry. showGroups has to allow for this
    // overlap.
    switch (group) {
    case kShowComparedTo: return {1092};
    case kShowField: return {1094, kIdCompared};
    case kShowOr: return {1159};
    case kShowValueBox: return {1093, kIdValue};
    case kShowValueLabel: return {1093};
    case kShowTrueFalse: return {kIdTrue, kIdFalse};
    case kShowValueDate: return row(kValueDate, kValueDateLabels);
    case kShowValueTime: return row(kValueTime, kValueTimeLabels);
    case kShowFromTo: return {1157, 1158};
    case kShowFromToBoxes: return {kIdFrom, kIdTo};
    case kShowFromToDates: return join(row(kFromDate, kFromDateLabels), row(kToDate, kToDateLabels));
    case kShowFromToTimes: return join(row(kFromTime, kFromTimeLabels), row(kToTime, kToTimeLabels));
    case kShowEntryBox: return {kIdFrom};
    case kShowEntryDate: return row(kFromDate, kFromDateLabels);
    case kShowEntryTime: return row(kFromTime, kFromTimeLabels);
    case kShowList: return {kIdList, kIdAdd, kIdEdit, kIdDelete};
    default: return {};
    }
}

// One bit for each group up to kShowList, the highest: (1 << 16) - 1. A group added above
// kShowList must replace it here, or the loops in showGroups stop before reaching it.
constexpr unsigned kAllGroups = (kShowList << 1) - 1;

// One run of the editor over one line. The model, environment, request and line are held by
// reference and must outlive the object; the context is copied. The line is written while the
// dialog is open, not just at OK, so a cancelled run can leave it changed.
class QueryEditorDialog : public QObject {
public:
    // The list filters look at the members when they are called: the compared-to filter needs
    // subject_ and op_ to be current by then, and offers nothing without a subject. If the
    // template cannot be loaded, dialog_ is null, start() is skipped and exec() returns false.
    QueryEditorDialog(QWidget* owner, CKzComposite& model, const expr::QueryEnvironment& env,
                      const QueryEditorContext& context, const QueryEditorRequest& request, expr::QueryLine& line)
        : model_(model),
          env_(env),
          context_(context),
          request_(request),
          line_(line),
          dialog_(ui::loadDialogTemplate(context.clock.monthFirst ? "DQEdit" : "DQEdit_UK", owner)),
          subjects_(model, request.lists,
                    [this](const FieldEntry& e) {
                        return isOfferedToQueries(e, context_) && isQueryFieldCandidate(model_, e, context_.totalLevel);
                    }),
          compared_(model, request.lists, [this](const FieldEntry& e) {
              return subject_ && isComparedFieldCandidate(model_, e, *subject_, op_, context_);
          }) {
        if (!dialog_) return;
        start();
    }

    bool exec() {
        if (!dialog_) return false;
        QDialog* d = dialog_.get();
        // The size has to be settled before centring. A requested top then replaces the centred
        // height and keeps the horizontal position.
        d->adjustSize();
        if (QWidget* owner = d->parentWidget()) {
            ui::centerOnFrame(d, owner);
            if (owner->isVisible() && request_.top >= 0) d->move(d->x(), request_.top);
        }
        return d->exec() == QDialog::Accepted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter just changes the prompt. It returns false on every path, so the control still
        // receives its focus event.
        if (event->type() != QEvent::FocusIn) return false;
        if (watched == widget(kIdConnective))
            prompt(kStrSelectConnector);
        else if (watched == widget(kIdOpen) || watched == widget(kIdClose))
            prompt(kStrBracketsPrompt);
        else if (watched == widget(kIdSubject))
            prompt(kStrSelectField);
        else if (watched == widget(kIdOperator))
            prompt(kStrSelectOperator);
        else if (watched == widget(kIdValue))
            prompt(queryValuePrompt(subjectType()));
        else if (watched == widget(kIdList))
            prompt(kStrListPrompt);
        return false;
    }

private:
    QWidget* widget(int id) const { return ui::dialogItem(dialog_.get(), id); }
    QComboBox* combo(int id) const { return item<QComboBox>(dialog_.get(), id); }
    QLineEdit* edit(int id) const { return item<QLineEdit>(dialog_.get(), id); }

    // Empty without a subject, so the callers that dereference the result check subject_ first.
    std::optional<QueryValueType> subjectType() const {
        if (!subject_) return std::nullopt;
        return queryValueTypeOf(subject_->fieldFlags);
    }

    void prompt(unsigned id) {
        if (auto* label = item<QLabel>(dialog_.get(), kIdPrompt))
            label->setText(id ? ui::toQt(stringTableString(id)) : QString());
        if (request_.status) request_.status({});
    }

    void start() {
        QDialog* d = dialog_.get();
        d->setWindowTitle(ui::toQt(stringTableString(request_.title)));
        edit(kIdValue)->setMaxLength(kValueLimit);
        combo(kIdConnective)->addItem(ui::toQt(stringTableString(kStrAnd)));
        combo(kIdConnective)->addItem(ui::toQt(stringTableString(kStrOr)));
        for (const int id : {kIdConnective, kIdOpen, kIdSubject, kIdOperator, kIdClose, kIdValue, kIdList})
            widget(id)->installEventFilter(this);

        // An operator code of 0 marks a line not filled in yet; storeQueryLine writes the same 0
        // when no operator is chosen.
        const bool existing = line_.op != 0;
        // The subject comes first because the operators, the reading of the value text and the
        // compared-to filter all depend on it.
        fillFieldList(kIdSubject, subjects_, existing ? line_.fieldId : -1);
        subject_ = selectedField(kIdSubject);
        prompt(request_.currentLine != 0 ? kStrSelectConnector : kStrSelectField);
        // The lists need their items before setValues can pick positions in them further down.
        fillDateLists();
        showGroups(0);

        if (request_.connectiveAllowed) {
            combo(kIdConnective)->setCurrentIndex(existing && line_.connective == 2 ? 1 : 0);
            combo(kIdConnective)->setFocus();
        } else {
            combo(kIdConnective)->setEnabled(false);
            combo(kIdSubject)->setFocus();
        }
        if (existing) {
            // The line keeps bracket counts and the boxes show them as characters: 2 becomes "((".
            edit(kIdOpen)->setText(QString(line_.openBrackets, '('));
            edit(kIdClose)->setText(QString(line_.closeBrackets, ')'));
            // op_ has to be set before the call, since fillOperators looks it up in the new list
            // and drops it to -1 when the subject's type does not offer it.
            op_ = line_.op;
            fillOperators();
            // A typed value is taken apart into the controls here. A compared field needs no step
            // of its own: showValueControls selects it from line_.comparedField when it fills that
            // list.
            if (line_.comparedField == -2 && subject_)
                setValues(loadQueryValues(*subjectType(), op_, expr::QueryValueTextWithFullYears(env_, line_),
                                          context_.clock));
            // Without a usable subject the value area stays closed and OK stays off until the user
            // chooses a field.
            if (line_.fieldId == -1 || !subject_) {
                compact(true);
                enableOk(false);
            } else {
                showValueControls();
            }
        } else {
            compact(true);
            op_ = -1;
            fillOperators();
            line_.comparedField = -2;
            // Nothing is chosen yet, so OK is available just where the request accepts having no
            // line.
            enableOk(request_.noLineAllowed);
        }
        connectControls();
    }

    void connectControls() {
        // Qt emits activated and textEdited for the user's actions, not for setCurrentIndex or
        // setText, so setValues and the clearing handlers do not set each other off.
        // NumberListKeys emits activated itself, which makes a number typed into a closed list
        // count as a choice.
        QDialog* d = dialog_.get();
        QObject::connect(combo(kIdSubject), QOverload<int>::of(&QComboBox::activated), d,
                         [this](int) { subjectChosen(); });
        QObject::connect(combo(kIdOperator), QOverload<int>::of(&QComboBox::activated), d,
                         [this](int) { showValueControls(); });
        QObject::connect(combo(kIdCompared), QOverload<int>::of(&QComboBox::activated), d,
                         [this](int) { comparedChosen(); });
        QObject::connect(edit(kIdValue), &QLineEdit::textEdited, d, [this](const QString& t) {
            // Emptying the box by hand leaves the compared-to choice alone; the first character
            // typed removes it.
            if (!t.isEmpty()) clearCompared();
        });
        if (auto* r = item<QRadioButton>(d, kIdTrue))
            QObject::connect(r, &QRadioButton::clicked, d, [this] { clearCompared(); });
        if (auto* r = item<QRadioButton>(d, kIdFalse))
            QObject::connect(r, &QRadioButton::clicked, d, [this] { clearCompared(); });
        for (const int id : {kValueDate[0], kValueDate[1], kToDate[0], kToDate[1]})
            QObject::connect(combo(id), QOverload<int>::of(&QComboBox::activated), d, [this, id](int at) {
                if (at > kDateBlank) {
                    clearCompared();
                    return;
                }
                // The blank item means no date: the other lists of the two
                // rows go blank too (the chosen one stays on its blank item,
                // so the arrow keys can go on from it).
                for (const int other : {kValueDate[0], kValueDate[1], kToDate[0], kToDate[1]})
                    if (other != id) combo(other)->setCurrentIndex(-1);
            });
        onClick(d, kIdAdd, d, [this] { listButton(kIdAdd); });
        onClick(d, kIdEdit, d, [this] { listButton(kIdEdit); });
        onClick(d, kIdDelete, d, [this] { listButton(kIdDelete); });
        onClick(d, fields::kIdOk, d, [this] { ok(); });
        fields::connectCloseAndHelp(d, kHelpQueryEditor);
    }

    // ---- field lists

    void fillFieldList(int id, fields::FieldList& list, int selected) {
        // The selection is a field index, not a row. The lines can include table headings, so the
        // row is looked up by item data, and -1 leaves the box without a choice.
        list.fill(selected);
        QComboBox* box = combo(id);
        // Signals are off during the refill so that the passing positions do not reach a listener.
        box->blockSignals(true);
        box->clear();
        for (const fields::FieldListLine& l : list.lines()) box->addItem(ui::toQt(l.text), l.field);
        box->setCurrentIndex(selected >= 0 ? box->findData(selected) : -1);
        box->blockSignals(false);
    }

    // Null both for an empty choice and for a row whose item data is negative, so callers can
    // treat the two alike as no field.
    FieldEntry* selectedField(int id) const {
        const int at = combo(id)->currentIndex();
        const int field = at >= 0 ? combo(id)->itemData(at).toInt() : -1;
        return field >= 0 ? model_.GetFieldEntry(field) : nullptr;
    }

    void subjectChosen() {
        // A table heading names no field: the state stays as it was, and
        // OK asks for a field while the heading shows.
        FieldEntry* chosen = selectedField(kIdSubject);
        if (!chosen) return;
        // No earlier subject is given as ~0u, so that a first choice goes through the
        // change-of-type branch.
        const std::uint32_t before = subject_ ? subject_->valueType() : ~0u;
        subject_ = chosen;
        line_.fieldId = model_.GetFieldIndex(chosen);
        // A value of one type cannot be carried over to another, so a new type empties the
        // controls and the compared field. Going from one text field to another keeps them.
        if (chosen->valueType() != before) {
            setValues(emptyValues());
            line_.comparedField = -2;
            combo(kIdCompared)->setCurrentIndex(-1);
        }
        // The operator survives when the new type offers it. Going from a number with operator 5
        // to a logical field, which offers 1 and 2, turns op_ into -1: the value area closes and
        // OK waits for a new operator.
        fillOperators();
        if (op_ < 0) {
            compact(true);
            prompt(kStrSelectOperator);
        } else {
            showValueControls();
        }
        enableOk(op_ >= 0);
    }

    void comparedChosen() {
        FieldEntry* chosen = selectedField(kIdCompared);
        if (!chosen) {
            line_.comparedField = -2;
            return;
        }
        line_.comparedField = model_.GetFieldIndex(chosen);
        // A field compared with replaces the typed value.
        switch (subjectType().value_or(QueryValueType::Character)) {
        case QueryValueType::Logical: setRadio(false, false); break;
        case QueryValueType::Date:
        case QueryValueType::DateTime:
            combo(kValueDate[0])->setCurrentIndex(-1);
            combo(kValueDate[1])->setCurrentIndex(-1);
            break;
        // clear() emits no textEdited, so clearCompared is not called back and the field just
        // chosen stays.
        default: edit(kIdValue)->clear(); break;
        }
    }

    // The counterpart of comparedChosen, for a typed or clicked value. The -2 also makes the next
    // showValueControls leave the compared-to list without a choice.
    void clearCompared() {
        combo(kIdCompared)->setCurrentIndex(-1);
        line_.comparedField = -2;
    }

    // ---- operators and value controls

    void fillOperators() {
        QComboBox* box = combo(kIdOperator);
        box->blockSignals(true);
        box->clear();
        box->setEnabled(subject_ != nullptr);
        if (subject_) {
            // The text sits at kStrOperatorBase plus the code, so operator 1 reads string 250 and
            // 14 reads 263. The code is kept as item data, because rows and codes differ: a memo's
            // third row holds code 9.
            for (const int code : queryOperatorsFor(*subjectType(), context_.sqlEdition))
                box->addItem(ui::toQt(stringTableString(kStrOperatorBase + unsigned(code))), code);
            const int at = box->findData(op_);
            box->setCurrentIndex(at);
            if (at < 0) op_ = -1;
        }
        box->blockSignals(false);
    }

    void showValueControls() {
        // The box decides op_ here, whether the user chose the row or fillOperators restored it.
        // This must precede the refill of the compared-to list, whose filter depends on the
        // operator: a memo is offered text fields for equal but none for a value list.
        const int at = combo(kIdOperator)->currentIndex();
        op_ = at >= 0 ? combo(kIdOperator)->itemData(at).toInt() : -1;
        if (!subject_ || op_ < 0) return;
        enableOk(true);
        compact(false);
        showGroups(0);
        // A field that the operator no longer admits is missing from the refilled list, and the
        // box then shows no choice.
        fillFieldList(kIdCompared, compared_, line_.comparedField >= 0 ? line_.comparedField : -1);
        const QueryValueLayout layout = queryValueLayout(*subjectType(), op_, context_.sqlEdition);
        showGroups(layout.groups);
        // The hidden list may still hold a choice; ok() takes it into account just while this is
        // true.
        comparedShown_ = (layout.groups & kShowField) != 0;
        prompt(layout.prompt);
        switch (layout.focus) {
        case QueryFocus::TrueButton: widget(kIdTrue)->setFocus(); break;
        case QueryFocus::Month: combo(kValueDate[0])->setFocus(); break;
        case QueryFocus::ValueBox: edit(kIdValue)->setFocus(); break;
        default: break;
        }
        dialog_->adjustSize();
    }

    void showGroups(unsigned groups) {
        // Hiding is a full pass before showing because groups share items. A single text value
        // shows kShowValueBox without kShowValueLabel, and both hold 1093: in one combined pass
        // the label would be shown at bit 3 and hidden again at bit 4.
        for (unsigned g = 1; g & kAllGroups; g <<= 1)
            if (!(groups & g))
                for (const int id : groupItems(g)) widget(id)->hide();
        for (unsigned g = 1; g & kAllGroups; g <<= 1)
            if (groups & g)
                for (const int id : groupItems(g)) widget(id)->show();
    }

    void compact(bool on) {
        if (QWidget* area = dialog_->findChild<QWidget*>("valueArea")) area->setVisible(!on);
        dialog_->adjustSize();
    }

    void enableOk(bool on) {
        if (auto* b = item<QPushButton>(dialog_.get(), fields::kIdOk)) b->setEnabled(on);
    }

    // ---- the value controls as plain values

    void fillDateLists() {
        const auto fill = [this](int id, const std::vector<std::string>& items) {
            QComboBox* box = combo(id);
            box->clear();
            for (const std::string& t : items) box->addItem(ui::toQt(t));
            // Qt makes the first item added to an empty box current, so the choice is taken back
            // to none.
            box->setCurrentIndex(-1);
        };
        for (const RowIds* row : {&kValueDate, &kFromDate, &kToDate}) {
            fill((*row)[0], monthListItems());
            fill((*row)[1], dayListItems());
            // Their numbers after the blank, "Any" and "This".
            new NumberListKeys(combo((*row)[0]), 12, 2);
            // With offset 2 the number 1 is at position 3 and day 31 at position 33, behind the
            // leading items at 0 to 2. The helper is a child object of its list and is deleted
            // with it.
            new NumberListKeys(combo((*row)[1]), 31, 2);
            fill((*row)[2], yearListItems());
            combo((*row)[2])->setCurrentIndex(kYearBlankPosition);
        }
        for (const RowIds* row : {&kValueTime, &kFromTime, &kToTime}) {
            fill((*row)[0], hourListItems(context_.clock.hours24));
            fill((*row)[1], sixtyListItems());
            fill((*row)[2], sixtyListItems());
        }
    }

    static QueryValues emptyValues() {
        QueryValues v;
        clearQueryValues(v);
        return v;
    }

    DateRow readDate(const RowIds& ids) const {
        // Month and day travel as list positions, -1 for no choice. The year travels as text,
        // since it can be one that its list does not hold.
        return DateRow{combo(ids[0])->currentIndex(), combo(ids[1])->currentIndex(),
                       ui::fromQt(combo(ids[2])->currentText())};
    }
    TimeRow readTime(const RowIds& ids) const {
        return TimeRow{combo(ids[0])->currentIndex(), combo(ids[1])->currentIndex(), combo(ids[2])->currentIndex()};
    }
    void setDate(const RowIds& ids, const DateRow& row) {
        combo(ids[0])->setCurrentIndex(row.month);
        combo(ids[1])->setCurrentIndex(row.day);
        // A listed year is chosen as an item; another one goes into the edit field as text, so it
        // is not lost on the way from the line to the controls.
        const int at = combo(ids[2])->findText(ui::toQt(row.year));
        if (at >= 0)
            combo(ids[2])->setCurrentIndex(at);
        else
            combo(ids[2])->setEditText(ui::toQt(row.year));
    }
    void setTime(const RowIds& ids, const TimeRow& row) {
        combo(ids[0])->setCurrentIndex(row.hour);
        combo(ids[1])->setCurrentIndex(row.minute);
        combo(ids[2])->setCurrentIndex(row.second);
    }
    void setRadio(bool t, bool f) {
        auto* yes = item<QRadioButton>(dialog_.get(), kIdTrue);
        auto* no = item<QRadioButton>(dialog_.get(), kIdFalse);
        // Both may be off: neither is chosen yet.
        yes->setAutoExclusive(false);
        // In an exclusive group Qt keeps the checked button checked when code asks to uncheck it.
        // Exclusivity is therefore off during the change and on again afterwards, so that the
        // user's clicks still switch between the two.
        no->setAutoExclusive(false);
        yes->setChecked(t);
        no->setChecked(f);
        yes->setAutoExclusive(true);
        no->setAutoExclusive(true);
    }

    QueryValues readValues() const {
        // Hidden controls are read as well. Which of the values count is settled later from the
        // subject's type and the operator, so callers need not know what is showing.
        QueryValues v;
        v.trueChecked = item<QRadioButton>(dialog_.get(), kIdTrue)->isChecked();
        v.falseChecked = item<QRadioButton>(dialog_.get(), kIdFalse)->isChecked();
        v.value = ui::fromQt(edit(kIdValue)->text());
        v.from = ui::fromQt(edit(kIdFrom)->text());
        v.to = ui::fromQt(edit(kIdTo)->text());
        v.valueDate = readDate(kValueDate);
        v.fromDate = readDate(kFromDate);
        v.toDate = readDate(kToDate);
        v.valueTime = readTime(kValueTime);
        v.fromTime = readTime(kFromTime);
        v.toTime = readTime(kToTime);
        auto* list = item<QListWidget>(dialog_.get(), kIdList);
        for (int i = 0; i < list->count(); ++i) v.list.push_back(ui::fromQt(list->item(i)->text()));
        return v;
    }

    void setValues(const QueryValues& v) {
        setRadio(v.trueChecked, v.falseChecked);
        edit(kIdValue)->setText(ui::toQt(v.value));
        edit(kIdFrom)->setText(ui::toQt(v.from));
        edit(kIdTo)->setText(ui::toQt(v.to));
        setDate(kValueDate, v.valueDate);
        setDate(kFromDate, v.fromDate);
        setDate(kToDate, v.toDate);
        setTime(kValueTime, v.valueTime);
        setTime(kFromTime, v.fromTime);
        setTime(kToTime, v.toTime);
        auto* list = item<QListWidget>(dialog_.get(), kIdList);
        // The list is rebuilt from the values, which loses its current row; listButton takes the
        // row before it gets here.
        list->clear();
        for (const std::string& t : v.list) list->addItem(ui::toQt(t));
    }

    void listButton(int id) {
        if (!subject_) return;
        const QueryValueType type = *subjectType();
        auto* list = item<QListWidget>(dialog_.get(), kIdList);
        // -1 when no row is current. Edit and Delete hand it on unchanged.
        const int selected = list->currentRow();
        // The list helpers work on a plain copy of the controls. Writing the whole copy back shows
        // what they did to the entry fields as well as to the list.
        QueryValues v = readValues();
        if (id == kIdAdd)
            addQueryListItem(type, v, context_.clock);
        else if (id == kIdEdit)
            editQueryListItem(type, v, selected, context_.clock);
        else
            deleteQueryListItem(v, selected);
        setValues(v);
        // After an added number or text the entry box takes the focus, ready for the next one. The
        // date types are entered through the FROM row instead and keep the focus where it is.
        if (id == kIdAdd && type != QueryValueType::Date && type != QueryValueType::DateTime) edit(kIdFrom)->setFocus();
    }

    // ---- OK

    void ok() {
        // The box is asked, not subject_, which still holds the earlier field while a table
        // heading shows. In that case -1 goes on to storeQueryLine, which answers with the request
        // to select a field.
        const FieldEntry* shown = selectedField(kIdSubject);
        // With no subject and none required, the dialog ends as accepted without storeQueryLine,
        // so this press writes nothing to the line.
        if (!shown && request_.noLineAllowed) {
            dialog_->accept();
            return;
        }
        QueryEditorInput in;
        in.subjectField = shown ? model_.GetFieldIndex(shown) : -1;
        const FieldEntry* compared = comparedShown_ ? selectedField(kIdCompared) : nullptr;
        in.comparedField = compared ? model_.GetFieldIndex(compared) : -1;
        in.op = op_;
        in.connectiveAllowed = request_.connectiveAllowed;
        in.orChosen = combo(kIdConnective)->currentIndex() == 1;
        in.openBrackets = ui::fromQt(edit(kIdOpen)->text());
        in.closeBrackets = ui::fromQt(edit(kIdClose)->text());
        in.values = readValues();
        const QueryOkResult r = storeQueryLine(model_, env_, context_, in, line_);
        // The message is shown before the focus moves, so that closing its box does not take the
        // focus away from the control chosen below. A warning shows its text and the dialog closes
        // all the same.
        if (r.message) showMessage(r.warning ? kMsgWarning : kMsgError, stringTableString(r.message));
        if (r.accepted) {
            dialog_->accept();
            return;
        }
        switch (r.focus) {
        case QueryOkFocus::Subject: combo(kIdSubject)->setFocus(); break;
        case QueryOkFocus::OpenBrackets: edit(kIdOpen)->setFocus(); break;
        case QueryOkFocus::CloseBrackets: edit(kIdClose)->setFocus(); break;
        case QueryOkFocus::ValueBox:
            edit(kIdValue)->setFocus();
            // A position of -1 means that the refusal points to no place in the text, and the
            // cursor stays where it was.
            if (r.errorPosition >= 0) edit(kIdValue)->setCursorPosition(r.errorPosition);
            break;
        default: break;
        }
    }

    CKzComposite& model_;
    const expr::QueryEnvironment& env_;
    QueryEditorContext context_;
    const QueryEditorRequest& request_;
    expr::QueryLine& line_;
    std::unique_ptr<QDialog> dialog_;
    fields::FieldList subjects_;
    fields::FieldList compared_;
    // Points to an entry obtained from the model, not owned here; null until a subject is known.
    FieldEntry* subject_ = nullptr;
    int op_ = -1;
    bool comparedShown_ = false;
};

}  // namespace

// The result is true after OK, which includes an OK without a subject where the request allows it,
// and false after Cancel or when no template was loaded.
bool runQueryEditor(QWidget* owner, CKzComposite& model, const expr::QueryEnvironment& env,
                    const QueryEditorContext& context, const QueryEditorRequest& request, expr::QueryLine& line) {
    QueryEditorDialog dialog(owner, model, env, context, request, line);
    return dialog.exec();
}

}  // namespace kz::data
