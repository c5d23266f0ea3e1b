/*
 * Runs one modal dialog per value type to edit the format of a single parameter field. Each
 * function loads its template, fills a local model from the entry, connects the controls to that
 * model and blocks in exec; the entry is written only after OK. The numeric dialog has a model of
 * its own, while the date, date-time and time dialogs use page models on a selection of one field.
 * The handlers capture locals by reference, which holds because exec runs inside the same
 * function.
 */
#include "dialogs/formats/param_picture_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "dialogs/formats/date_time_models.h"
#include "dialogs/formats/format_pages.h"
#include "dialogs/formats/numeric_param_model.h"
#include "model/field_entry.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::formats {

namespace {

// Loads the dialog, shows the entry's name, wires Cancel and Help; OK runs
// `accept` (which ends the dialog with OK when it stores).
std::unique_ptr<QDialog> load(QWidget* owner, const char* name, const FieldEntry& entry, int help) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate(name, owner);
    // A null result makes each caller return false, as after Cancel.
    if (!d) return nullptr;
    QDialog* raw = d.get();
    if (auto* l = qobject_cast<QLabel*>(ui::dialogItem(raw, 310))) l->setText(ui::toQt(entry.name));
    if (auto* b = qobject_cast<QPushButton*>(ui::dialogItem(raw, 2)))
        QObject::connect(b, &QPushButton::clicked, raw, &QDialog::reject);
    if (auto* b = qobject_cast<QPushButton*>(ui::dialogItem(raw, 300)))
        QObject::connect(b, &QPushButton::clicked, raw, [raw, help] { ui::showDialogHelp(raw, help); });
    // OK only ends exec with Accepted; storing is left to the caller once exec has returned.
    if (auto* b = qobject_cast<QPushButton*>(ui::dialogItem(raw, 1)))
        QObject::connect(b, &QPushButton::clicked, raw, &QDialog::accept);
    return d;
}

template <typename T>
T* item(QDialog* d, int id) {
    // Null when the id is absent or belongs to another type of control, so callers test the result
    // before using it.
    return qobject_cast<T*>(ui::dialogItem(d, id));
}

// A one-field selection for the page models the dialogs share.
PropertySelection single(FieldEntry& entry, const FormatContext& context) {
    PropertySelection s;
    s.context = context;
    // The selection points at the caller's entry, so a model's apply writes straight into it.
    // There is no layout block, so fitFieldToText returns at once for this target.
    s.objects.push_back({&entry, nullptr, nullptr, -1});
    return s;
}

void selectRow(QListWidget* list, int row) {
    if (!list) return;
    // Setting the row would emit currentRowChanged, whose handler sets the row again through show.
    // The blocker keeps program changes apart from the user's choices.
    const QSignalBlocker block(list);
    list->setCurrentRow(row);
    // Removes the highlight as well, so that a list without a choice does not look as if it had
    // one.
    if (row < 0) list->clearSelection();
}

}  // namespace

bool runParamNumericPicture(QWidget* owner, FieldEntry& entry, const FormatContext& context) {
    std::unique_ptr<QDialog> d = load(owner, "PARAMNUMPIC", entry, 1128);
    if (!d) return false;
    QDialog* raw = d.get();
    NumericParamModel m(entry);
    auto* integers = item<QLineEdit>(raw, 200);
    auto* decimals = item<QLineEdit>(raw, 202);
    auto* styles = item<QListWidget>(raw, 207);
    auto* leading = item<QCheckBox>(raw, 204);
    fillStyleList(styles);
    filterNumberEdit(integers);
    filterNumberEdit(decimals);
    // Brings the controls in line with the model. The boxes are rewritten only when the model
    // holds other numbers than were typed; doing it on each key would move the cursor while the
    // user types.
    auto show = [&](bool boxes) {
        if (boxes) {
            if (integers) integers->setText(QString::number(m.integers()));
            if (decimals) decimals->setText(QString::number(m.decimals()));
        }
        selectRow(styles, m.style());
        if (leading) {
            leading->setEnabled(m.leadingZerosAvailable());
            leading->setChecked(m.leadingZeros());
        }
        setSampleText(raw, 208, numericSample(m.integers(), m.decimals(), m.style(), context));
    };
    show(true);
    auto number = [](QLineEdit* e) {
        bool ok = false;
        const long v = e->text().trimmed().toLong(&ok);
        // An empty or unreadable box counts as 0. The model then decides: with 0 decimals the
        // integers go back to 1 and the box is rewritten, while an emptied decimals box can stay
        // empty as 0.
        return ok ? v : 0L;
    };
    if (integers)
        QObject::connect(integers, &QLineEdit::textEdited, raw, [&] { show(m.setIntegers(number(integers))); });
    if (decimals)
        QObject::connect(decimals, &QLineEdit::textEdited, raw, [&] { show(m.setDecimals(number(decimals))); });
    if (styles) QObject::connect(styles, &QListWidget::currentRowChanged, raw, [&](int row) { show(m.setStyle(row)); });
    // clicked is not emitted by setChecked, so only the user gets here. The sample is not
    // refreshed because numericSample takes no leading zeros option.
    if (leading) QObject::connect(leading, &QCheckBox::clicked, raw, [&](bool on) { m.setLeadingZeros(on); });
    // A step the entries cannot take leaves both boxes as they are.
    connectStepSpin(ui::dialogItem(raw, 201), [&](int step) { show(m.stepIntegers(step)); });
    connectStepSpin(ui::dialogItem(raw, 203), [&](int step) { show(m.stepDecimals(step)); });
    if (d->exec() != QDialog::Accepted) return false;
    m.store(entry);
    return true;
}

bool runParamCharacterPicture(QWidget* owner, FieldEntry& entry) {
    std::unique_ptr<QDialog> d = load(owner, "PARAMCHARPIC", entry, 1129);
    if (!d) return false;
    auto* width = item<QSpinBox>(d.get(), 1060);
    // Without the width box there is nothing to edit, so the dialog is not shown and the answer is
    // false.
    if (!width) return false;
    // Must come before setValue: a QSpinBox starts with the range 0 to 99 and would cut a stored
    // width of 200 to 99. A stored width of 0 shows as 1.
    width->setRange(1, 254);
    width->setValue(entry.displayWidth);
    if (d->exec() != QDialog::Accepted || !parameterWidthValid(width->value())) return false;
    entry.displayWidth = width->value();
    // For a character parameter the shown width and the field's own width change together.
    entry.width = width->value();
    return true;
}

bool runParamDatePicture(QWidget* owner, FieldEntry& entry, const FormatContext& context) {
    std::unique_ptr<QDialog> d = load(owner, "PARAMDATEPIC", entry, 1126);
    if (!d) return false;
    PropertySelection s = single(entry, context);
    DatePageModel m;
    m.load(s);
    auto* list = item<QListWidget>(d.get(), 200);
    fillDateList(list);
    // The first row is set before the handler is connected, and with signals blocked, so opening
    // the dialog does not count as a choice.
    selectRow(list, m.position());
    setSampleText(d.get(), 201, dateSample(m.position(), context));
    if (list)
        QObject::connect(list, &QListWidget::currentRowChanged, d.get(), [&](int row) {
            m.setPosition(row);
            setSampleText(d.get(), 201, dateSample(m.position(), context));
        });
    if (d->exec() != QDialog::Accepted) return false;
    // Sets the shown position once more, so that OK stores it even when the user never touched the
    // list.
    m.setPosition(m.position());
    m.apply(s);
    return true;
}

bool runParamDateTimePicture(QWidget* owner, FieldEntry& entry, const FormatContext& context) {
    std::unique_ptr<QDialog> d = load(owner, "PARAMDATETIMEPIC", entry, 1127);
    if (!d) return false;
    QDialog* raw = d.get();
    PropertySelection s = single(entry, context);
    DateTimePageModel m;
    m.load(s);
    auto* dates = item<QListWidget>(raw, 200);
    auto* times = item<QListWidget>(raw, 202);
    auto* showDate = item<QCheckBox>(raw, 203);
    auto* showTime = item<QCheckBox>(raw, 204);
    auto* ok = item<QPushButton>(raw, 1);
    fillDateList(dates);
    fillTimeList(times);
    // Redraws every control from the model after each change. A part that is switched off has its
    // list disabled and without a row, but the model is still asked for its position when the part
    // is shown again.
    auto show = [&] {
        if (showDate) showDate->setChecked(m.showDate());
        if (showTime) showTime->setChecked(m.showTime());
        if (dates) dates->setEnabled(m.showDate());
        if (times) times->setEnabled(m.showTime());
        // selectRow blocks the list's signal; otherwise the -1 for a hidden part would reach the
        // model as a chosen position.
        selectRow(dates, m.showDate() ? m.datePosition() : -1);
        selectRow(times, m.showTime() ? m.timePosition() : -1);
        // A date-time that shows nothing cannot be stored.
        if (ok) ok->setEnabled(m.canLeave());
        setSampleText(raw, 201,
                      dateTimeSample(m.datePosition(), m.timePosition(), m.showDate(), m.showTime(), context));
    };
    show();
    if (dates)
        QObject::connect(dates, &QListWidget::currentRowChanged, raw, [&](int row) {
            m.setDatePosition(row);
            show();
        });
    if (times)
        QObject::connect(times, &QListWidget::currentRowChanged, raw, [&](int row) {
            m.setTimePosition(row);
            show();
        });
    // A box switched off holds the other one as it is until it is on again.
    if (showDate)
        QObject::connect(showDate, &QCheckBox::clicked, raw, [&] {
            // The model changes first and show then sets the boxes from it, so the model's answer
            // wins over the state the click gave the box.
            m.clickShowDate();
            show();
            if (showTime) showTime->setEnabled(m.showDate());
        });
    if (showTime)
        QObject::connect(showTime, &QCheckBox::clicked, raw, [&] {
            m.clickShowTime();
            show();
            if (showDate) showDate->setEnabled(m.showTime());
        });
    // Asked again after OK because disabling the button in show depends on the template having
    // that button.
    if (d->exec() != QDialog::Accepted || !m.canLeave()) return false;
    // The dialog stores what it shows: the codes of the parts shown.
    m.setDatePosition(m.datePosition());
    m.setTimePosition(m.timePosition());
    // Two clicks cancel out: the date stays shown or hidden as it was, but the option counts as
    // set by the user when apply runs.
    m.clickShowDate();
    m.clickShowDate();
    m.apply(s);
    return true;
}

bool runParamTimePicture(QWidget* owner, FieldEntry& entry, const FormatContext& context) {
    std::unique_ptr<QDialog> d = load(owner, "PARAMTIMEPIC", entry, 1105);
    if (!d) return false;
    PropertySelection s = single(entry, context);
    TimePageModel m;
    m.load(s);
    auto* list = item<QListWidget>(d.get(), 202);
    fillTimeList(list);
    // As in the date dialog, the list gets its row before the handler is connected.
    selectRow(list, m.position());
    setSampleText(d.get(), 201, timeSample(m.position(), context));
    if (list)
        QObject::connect(list, &QListWidget::currentRowChanged, d.get(), [&](int row) {
            m.setPosition(row);
            setSampleText(d.get(), 201, timeSample(m.position(), context));
        });
    if (d->exec() != QDialog::Accepted) return false;
    // Confirms the shown time layout as chosen, so that OK without a click stores it too.
    m.setPosition(m.position());
    m.apply(s);
    return true;
}

// The first matching type bit decides, in the same order in which the property sheet picks its
// kind. An entry with none of the four bits gets the character width dialog, which needs no
// context.
bool runParamPicture(QWidget* owner, FieldEntry& entry, const FormatContext& context) {
    if (entry.fieldFlags & kFfNumeric) return runParamNumericPicture(owner, entry, context);
    if (entry.fieldFlags & kFfDate) return runParamDatePicture(owner, entry, context);
    if (entry.fieldFlags & kFfDateTime) return runParamDateTimePicture(owner, entry, context);
    if (entry.fieldFlags & kFfTime) return runParamTimePicture(owner, entry, context);
    return runParamCharacterPicture(owner, entry);
}

}  // namespace kz::formats
