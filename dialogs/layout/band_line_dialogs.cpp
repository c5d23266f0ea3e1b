/*
 * Runs the modal dialogs that create or paste band lines, edit the properties of the selected
 * lines and choose a justification. Controls are found by their template numbers, filled from the
 * band-line models and read back on OK. The models' checks answer 0 or a message number, and a
 * number other than 0 goes through refuse and keeps the dialog open. Handlers capture locals and
 * parameters by reference, which works because exec returns before they go out of scope. A
 * template that can't be loaded gives the same answer as Cancel.
 */
#include "dialogs/layout/band_line_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "dialogs/fields/definition_list_dialog.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list.h"
#include "dialogs/formats/format_pages.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "services/band_colours.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpCreate = 1020, kHelpPaste = 1048, kHelpProperties = 1021, kHelpJustify = 1042;
constexpr unsigned kStrJustifyCaption = 79, kStrInches = 150, kStrCentimeters = 151, kStrNone = 48;

// A refused OK: the message over the dialog, the focus on the control at fault.
void refuse(QDialog* d, unsigned message, int focusId) {
    showMessage(kMsgError, messageText(message));
    // The control is looked up again and may be absent, as the templates differ in what they hold.
    if (QWidget* w = ui::dialogItem(d, focusId)) w->setFocus();
}

}  // namespace

// choice is overwritten from the cursor line at the start and again during OK, even an OK that is
// refused. The caller can therefore use it only when the answer is true.
bool runCreateBandLines(QWidget* owner, const CKzDoc& doc, int cursorLine, bool paste, CreateLinesChoice& choice,
                        bool colouredBands) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate(paste ? "DPaste" : "DLCreate", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    choice = createLinesStart(doc, cursorLine);
    auto* bands = item<QComboBox>(raw, 200);
    for (const std::string& name : bandListNames(doc)) bands->addItem(ui::toQt(name));
    if (colouredBands) {
        // bandListNames walks the same codes in the same order, so list item i stands for
        // kBandListCodes[i].
        for (std::size_t i = 0; i < kBandListCodes.size(); ++i) {
            // The colour keeps red in its lowest byte: 0x00FF80 is red 128, green 255, blue 0. A
            // band without a colour gets white.
            const std::uint32_t rgb = bandColour(kBandListCodes[i]).value_or(0xFFFFFF);
            const QColor fill(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                              static_cast<int>((rgb >> 16) & 0xFF));
            bands->setItemData(static_cast<int>(i), fill, Qt::BackgroundRole);
            // Black is set outright, so the text on the fill doesn't follow the palette's text
            // colour.
            bands->setItemData(static_cast<int>(i), QColor(Qt::black), Qt::ForegroundRole);
        }
    }
    bands->setCurrentIndex(choice.bandItem);
    auto* above = item<QRadioButton>(raw, 203);
    auto* below = item<QRadioButton>(raw, 204);
    auto* select = item<QRadioButton>(raw, 205);
    // Above and Below need a used line under the cursor; without one the dialog starts on the band
    // choice instead.
    above->setEnabled(choice.besideOffered);
    below->setEnabled(choice.besideOffered);
    (choice.besideOffered ? above : select)->setChecked(true);
    // The count and the new-page box may be null, so later uses test them first. Without a count
    // box, choice.count keeps its value from createLinesStart.
    auto* count = item<QSpinBox>(raw, 201);
    auto* newPage = item<QCheckBox>(raw, 206);
    if (count) count->setValue(1);
    // Reaching the band list chooses "Select Band:".
    QObject::connect(bands, QOverload<int>::of(&QComboBox::activated), raw, [select] { select->setChecked(true); });
    // clicked comes from the user and not from setChecked, so choosing a band in the list, which
    // checks this button, doesn't open the list again.
    QObject::connect(select, &QRadioButton::clicked, raw, [bands] {
        bands->setFocus();
        bands->showPopup();
    });
    onClick(raw, 1, raw, [&, raw] {
        // Placement and band are stored first, because bandOfChoice reads both for the new-page
        // check below.
        choice.placement = select->isChecked()  ? LinePlacement::SelectBand
                           : below->isChecked() ? LinePlacement::Below
                                                : LinePlacement::Above;
        choice.bandItem = bands->currentIndex();
        if (count) {
            // The box's text is checked, not its value, so the model's own limits and messages
            // apply.
            if (unsigned m = checkLineCount(count->text().toStdString(), doc, &choice.count))
                return refuse(raw, m, 201);
        }
        choice.newPage = newPage && newPage->isChecked();
        // The band tested is the chosen one for "Select Band:" and the cursor line's for Above or
        // Below.
        if (unsigned m = checkNewPageBand(doc, bandOfChoice(doc, choice, cursorLine), choice.newPage))
            return refuse(raw, m, 206);
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, paste ? kHelpPaste : kHelpCreate);
    return d->exec() == QDialog::Accepted;
}

bool runBandLineProperties(QWidget* owner, CKzDoc& doc, int cursorLine, int tallestTenths, int snapLinesPerInch,
                           const fields::EditorSettings* editor) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DLEdit", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    // props is a working copy. Height changes go into it while the dialog runs, and the line table
    // is written by applyBandLineProps on OK.
    BandLineProps props = bandLinePropsOf(doc, cursorLine);
    props.snapLinesPerInch = snapLinesPerInch;
    item<QLabel>(raw, 209)->setText(ui::toQt(props.lineText));
    item<QLabel>(raw, 210)->setText(ui::toQt(props.bandText));
    auto* newPage = item<QCheckBox>(raw, 213);
    // With several lines selected the box is cleared and disabled; applyBandLineProps then leaves
    // their new-page flags alone.
    newPage->setChecked(props.single && props.newPage);
    newPage->setEnabled(props.single);

    // Height: Automatic or Freeform, and the freeform unit.
    auto* automatic = item<QRadioButton>(raw, 201);
    auto* freeform = item<QRadioButton>(raw, 202);
    auto* inches = item<QRadioButton>(raw, 203);
    auto* points = item<QRadioButton>(raw, 204);
    auto* height = item<QLineEdit>(raw, 205);
    // Unit 2 is inches or centimetres by the report's measuring system, so one button serves both
    // under two captions.
    inches->setText(ui::toQt(messageText(props.metric ? kStrCentimeters : kStrInches)));
    // Redraws the height controls from props, where unit 0 is automatic, 1 points and 2 inches or
    // centimetres. setChecked sends no clicked signal, so this can't call toUnit again.
    const auto showHeight = [&] {
        const bool fixed = props.unit != 0;
        (fixed ? freeform : automatic)->setChecked(true);
        inches->setChecked(props.unit == 2);
        points->setChecked(props.unit == 1);
        for (QWidget* w : {static_cast<QWidget*>(inches), static_cast<QWidget*>(points), static_cast<QWidget*>(height)})
            w->setEnabled(fixed);
        if (QWidget* spin = ui::dialogItem(raw, 206)) spin->setEnabled(fixed);
        // The largest heights stepping can reach are "7199.2" in points, six characters, and
        // "99.99" otherwise, five. The limit is set before the text, since QLineEdit would cut
        // "7199.2" to a former limit of five.
        height->setMaxLength(props.unit == 1 ? 6 : 5);
        height->setText(ui::toQt(props.heightText));
    };
    // The typed text goes into props first, because switchHeightUnit converts that text and not
    // the height last shown.
    const auto toUnit = [&](int unit) {
        props.heightText = ui::fromQt(height->text());
        switchHeightUnit(props, unit, tallestTenths);
        showHeight();
        if (unit != 0) {
            height->setFocus();
            height->selectAll();
        }
    };
    showHeight();
    QObject::connect(automatic, &QRadioButton::clicked, raw, [toUnit] { toUnit(0); });
    // Freeform keeps points if they are already in use; from automatic it starts in unit 2.
    QObject::connect(freeform, &QRadioButton::clicked, raw, [&, toUnit] { toUnit(props.unit == 1 ? 1 : 2); });
    QObject::connect(inches, &QRadioButton::clicked, raw, [toUnit] { toUnit(2); });
    QObject::connect(points, &QRadioButton::clicked, raw, [toUnit] { toUnit(1); });
    // The spin button only gives steps; the height keeps its own limits.
    formats::connectStepSpin(ui::dialogItem(raw, 206), [&](int direction) {
        // What was typed counts as the start of the step. When stepLineHeight answers false, at a
        // limit or on unreadable text, the box keeps its text.
        props.heightText = ui::fromQt(height->text());
        if (stepLineHeight(props, direction)) height->setText(ui::toQt(props.heightText));
        height->setFocus();
    });

    // The condition: " (None)", then the fields that can serve as one.
    auto* condition = item<QComboBox>(raw, 207);
    auto* whenTrue = item<QRadioButton>(raw, 211);
    auto* whenFalse = item<QRadioButton>(raw, 212);
    CKzComposite* model = doc.RecordModel();
    // Rebuilds the list with the field number as each item's data: -1 for " (None)", and for
    // headings a value that applyBandLineProps refuses. A chosen field that is no longer listed
    // falls back to " (None)", as does a negative choice. Without a model " (None)" is the sole
    // item.
    const auto fillConditions = [&](int chosen) {
        condition->clear();
        condition->addItem(ui::toQt(messageText(kStrNone)), -1);
        if (model) {
            fields::FieldList list(*model, editor ? editor->lists : fields::FieldListSettings{},
                                   [model](const FieldEntry& e) {
                                       return doc::isConditionFieldAllowed(*model, model->GetFieldIndex(&e));
                                   });
            list.fill(chosen);
            for (const fields::FieldListLine& line : list.lines())
                condition->addItem(ui::toQt(line.text), line.field < 0 ? kHeadingChosen : line.field);
        }
        const int at = condition->findData(chosen);
        condition->setCurrentIndex(chosen >= 0 && at > 0 ? at : 0);
    };
    fillConditions(props.conditionField);
    const auto showCondition = [=] {
        const int field = condition->currentData().toInt();
        whenTrue->setEnabled(field >= 0);
        whenFalse->setEnabled(field >= 0);
        if (field < 0) {
            // Qt won't uncheck the checked button of an auto-exclusive group, so exclusivity is
            // lifted for the clearing and then restored.
            whenTrue->setAutoExclusive(false);
            whenTrue->setChecked(false);
            whenFalse->setChecked(false);
            whenTrue->setAutoExclusive(true);
        } else if (!whenTrue->isChecked() && !whenFalse->isChecked()) {
            // A field chosen after " (None)" starts with "when true"; moving from one field to
            // another keeps the present choice.
            whenTrue->setChecked(true);
        }
    };
    // Set before showCondition, which would otherwise find neither button checked and choose "when
    // true" for an inverted condition.
    if (props.conditionField >= 0) (props.printWhenFalse ? whenFalse : whenTrue)->setChecked(true);
    showCondition();
    QObject::connect(condition, QOverload<int>::of(&QComboBox::currentIndexChanged), raw, showCondition);
    // Calc. Field...: the report's calculations, then the list again with
    // the choice it had.
    auto* calcField = item<QPushButton>(raw, 1028);
    if (calcField) calcField->setEnabled(model != nullptr);
    onClick(raw, 1028, raw, [&, raw] {
        if (!model) return;
        // Works on a copy, so the caller's settings stay untouched, and falls back to defaults
        // when none were given.
        fields::EditorSettings settings = editor ? *editor : fields::EditorSettings{};
        fields::DefinitionListDialog calculations(raw, doc, *model, fields::DefinitionKind::Calculations, settings);
        calculations.exec();
        const int chosen = condition->currentData().toInt();
        {
            // Refilling passes through " (None)", and its signal would make showCondition clear
            // both buttons, losing a "when false" choice. Signals are held back here and
            // showCondition is run once after the block.
            const QSignalBlocker block(condition);
            fillConditions(chosen);
        }
        showCondition();
    });

    // The scan table: " (None)" and the tables of scan groups. The SQL
    // designer reads its records through one statement: no list at all.
    auto* scan = item<QComboBox>(raw, 208);
    if (doc.edition == Edition::Sql) {
        scan->hide();
        for (QLabel* label : raw->findChildren<QLabel*>())
            if (label->buddy() == scan || label->text() == QStringLiteral("&Scan Table:")) label->hide();
        // This disables the list below, so OK reads 0 from it and applyBandLineProps stores no
        // scan table.
        props.scanTables = false;
    }
    scan->setEnabled(props.scanTables);
    if (props.scanTables && model) {
        std::vector<std::string> aliases;
        std::vector<int> slots;
        // The two lists run in parallel, name and slot; the loop stops at the shorter one. Slot 0
        // stands for " (None)", which is also shown when the stored slot isn't listed.
        model->ListSiblingTables(props.scanTable, aliases, slots);
        scan->addItem(ui::toQt(messageText(kStrNone)), 0);
        for (std::size_t i = 0; i < aliases.size() && i < slots.size(); ++i)
            scan->addItem(ui::toQt(aliases[i]), slots[i]);
        const int s = scan->findData(props.scanTable);
        scan->setCurrentIndex(s < 0 ? 0 : s);
    }

    onClick(raw, 1, raw, [&, raw] {
        props.heightText = ui::fromQt(height->text());
        props.conditionField = condition->currentData().toInt();
        props.printWhenFalse = whenFalse->isChecked();
        props.scanTable = scan->isEnabled() ? scan->currentData().toInt() : 0;
        props.newPage = newPage->isChecked();
        // The model checks before it writes, so a refusal leaves the lines unchanged and the user
        // can mend the entry.
        if (unsigned m = applyBandLineProps(doc, props)) {
            // These numbers must match the models' constants: 629 is a bad height, 631 a heading
            // chosen as condition, and what remains concerns the new-page box.
            const int focus = m == 629 ? 205 : m == 631 ? 207 : 213;
            return refuse(raw, m, focus);
        }
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, kHelpProperties);
    return d->exec() == QDialog::Accepted;
}

bool runBandLineJustify(QWidget* owner, int& choice) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DJLCR", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    raw->setWindowTitle(ui::toQt(messageText(kStrJustifyCaption)));
    if (auto* group = raw->findChild<QGroupBox*>()) group->setTitle(ui::toQt(messageText(kStrJustifyCaption)));
    // Clicks change this copy and choice is written after OK, so Cancel leaves the caller's value
    // alone. Buttons 200 to 202 stand for choices 0 to 2.
    int chosen = choice;
    for (int i = 0; i < 3; ++i) {
        auto* b = item<QRadioButton>(raw, 200 + i);
        b->setChecked(i == chosen);
        QObject::connect(b, &QRadioButton::clicked, raw, [&chosen, i] { chosen = i; });
    }
    onClick(raw, 1, raw, [raw] { raw->accept(); });
    fields::connectCloseAndHelp(raw, kHelpJustify);
    if (d->exec() != QDialog::Accepted) return false;
    choice = chosen;
    return true;
}

}  // namespace kz::layout
