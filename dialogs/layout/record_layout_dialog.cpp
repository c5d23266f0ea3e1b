/*
 * Runs the record layout dialog over one set of values, v, taken from the model at the start and
 * handed back to it on OK. Label stock and copies choices update v at once and redraw their
 * controls from it; the rest is collected from the controls when OK is pressed. The handlers hold
 * v and the model by reference, which works because exec() does not return until the dialog has
 * ended.
 */
#include "dialogs/layout/record_layout_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <tuple>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list.h"
#include "dialogs/formats/format_pages.h"
#include "dialogs/layout/record_layout_model.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kHelpRecordLayout = 1028;
constexpr unsigned kStrUserDefined = 1095, kStrNoLabelsFile = 1114, kStrInches = 221, kStrCentimeters = 222;

// The labels file's warning shows once while the program runs.
bool labelsWarned = false;

}  // namespace

bool runRecordLayout(QWidget* owner, CKzDoc& doc, const std::function<void(const std::string&)>& status) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DRecOpts", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    std::vector<doc::LabelStock> stocks = doc::ReadLabelStocks();
    if (stocks.empty() && !labelsWarned) {
        labelsWarned = true;
        showMessage(kMsgWarning, messageText(kStrNoLabelsFile));
    }
    // The stocks are moved into the model here, so the list below is filled from model.stocks().
    RecordLayoutModel model(doc, std::move(stocks));
    RecordLayoutValues v = model.start();
    const auto show = [&](const std::string& text) {
        if (status) status(text);
    };

    auto* columns = item<QSpinBox>(raw, 203);
    auto* stock = item<QComboBox>(raw, 220);
    auto* width = item<QLineEdit>(raw, 205);
    auto* height = item<QLineEdit>(raw, 207);
    auto* across = item<QRadioButton>(raw, 221);
    auto* down = item<QRadioButton>(raw, 222);
    auto* byNumber = item<QRadioButton>(raw, 216);
    auto* copies = item<QSpinBox>(raw, 218);
    auto* byField = item<QRadioButton>(raw, 217);
    auto* copiesField = item<QComboBox>(raw, 209);
    item<QGroupBox>(raw, 215)->setTitle(ui::toQt(messageText(model.metric() ? kStrCentimeters : kStrInches)));

    // Row 0 is the user-defined size, so row i of the list is stocks()[i - 1], the same numbering
    // as v.stock.
    stock->addItem(ui::toQt(messageText(kStrUserDefined)));
    for (const doc::LabelStock& s : model.stocks()) stock->addItem(ui::toQt(s.name));
    const auto showMeasures = [&] {
        columns->setValue(std::atoi(v.columns.c_str()));
        width->setText(ui::toQt(v.width));
        height->setText(ui::toQt(v.height));
        (v.orderDown ? down : across)->setChecked(true);
        // A stock's measures are its own.
        for (QWidget* w : {static_cast<QWidget*>(columns), static_cast<QWidget*>(width), static_cast<QWidget*>(height),
                           ui::dialogItem(raw, 206), ui::dialogItem(raw, 208)})
            if (w) w->setEnabled(v.stock == 0);
    };
    // The up-downs beside width and height only give steps of 0.10.
    for (const auto& [spin, edit, lowest] : {std::tuple{206, width, 10}, std::tuple{208, height, 0}}) {
        // Plain copies for the handler, which outlives this turn of the loop; structured bindings
        // can't be captured before C++20.
        QLineEdit* e = edit;
        const int low = lowest;
        // stepMeasure() gives nothing for unreadable text or at a limit, and the edit's text is
        // then left alone. The width goes down to 0.10, the height to 0.00.
        formats::connectStepSpin(ui::dialogItem(raw, spin), [e, low](int direction) {
            if (std::optional<std::string> next = stepMeasure(ui::fromQt(e->text()), direction, low))
                e->setText(ui::toQt(*next));
            e->deselect();
        });
    }
    // Set before the handler is connected: otherwise opening the dialog would run chooseStock()
    // and replace the report's columns and measures with the stock's own.
    stock->setCurrentIndex(v.stock);
    showMeasures();
    QObject::connect(stock, QOverload<int>::of(&QComboBox::currentIndexChanged), raw, [&](int i) {
        // The typed measures go into v first because showMeasures() writes them all back; going to
        // the user-defined row thus keeps the present numbers as a starting point.
        v.columns = std::to_string(columns->value());
        v.width = ui::fromQt(width->text());
        v.height = ui::fromQt(height->text());
        model.chooseStock(v, i);
        showMeasures();
        // The choice is made: its measures stand in the dialog now.
        show({});
    });
    // A stock's description is shown while the open list goes over it.
    QObject::connect(stock, QOverload<int>::of(&QComboBox::highlighted), raw,
                     [&](int i) { show(i > 0 ? model.describe(i) : std::string{}); });

    // Copies: numeric fields only.
    CKzComposite* records = doc.RecordModel();
    if (records) {
        // Lists only fields that the model's check accepts. Each row carries its field number as
        // data, since leaving fields out makes row and field number differ.
        fields::FieldList list(*records, fields::FieldListSettings{}, [records](const FieldEntry& e) {
            return doc::isPlainNumericField(*records, records->GetFieldIndex(&e));
        });
        list.fill(v.copiesField);
        for (const fields::FieldListLine& line : list.lines()) copiesField->addItem(ui::toQt(line.text), line.field);
    }
    copies->setValue(std::atoi(v.copies.c_str()));
    const auto showCopies = [&] {
        byField->setChecked(v.copiesByField);
        byNumber->setChecked(!v.copiesByField);
        copies->setEnabled(!v.copiesByField);
        copiesField->setEnabled(v.copiesByField);
        const int at = copiesField->findData(v.copiesField);
        // No row is selected while copies go by number, or when the stored field is not in the
        // list, where findData() gives -1.
        copiesField->setCurrentIndex(v.copiesByField && v.copiesField >= 0 ? at : -1);
    };
    showCopies();
    // clicked comes from the user and not from setChecked(), so showCopies() does not set off
    // these handlers again.
    QObject::connect(byNumber, &QRadioButton::clicked, raw, [&] {
        v.copiesByField = false;
        showCopies();
        copies->setFocus();
        copies->selectAll();
    });
    QObject::connect(byField, &QRadioButton::clicked, raw, [&] {
        v.copiesByField = true;
        showCopies();
        copiesField->setFocus();
    });

    // Boxes 210 to 214 stand for formatting[0] to [4], and buttons 200 to 202 for printRecords 0
    // to 2.
    for (int i = 0; i < 5; ++i) item<QCheckBox>(raw, 210 + i)->setChecked(v.formatting[static_cast<std::size_t>(i)]);
    item<QRadioButton>(raw, 200 + v.printRecords)->setChecked(true);
    // The SQL designer reads its records through a statement: there are
    // no deleted records to choose among and no semicolon breaks, so those
    // controls go and OK leaves the report's values of them alone.
    const bool sql = doc.edition == Edition::Sql;
    if (sql) {
        item<QCheckBox>(raw, 212)->hide();
        // The radio button's parent is taken as its group; were it the dialog itself, hiding it
        // would hide everything.
        if (QWidget* group = item<QRadioButton>(raw, 200)->parentWidget(); group && group != raw) group->hide();
    }

    onClick(raw, 1, raw, [&, raw] {
        v.columns = std::to_string(columns->value());
        v.width = ui::fromQt(width->text());
        v.height = ui::fromQt(height->text());
        v.orderDown = down->isChecked();
        v.copies = std::to_string(copies->value());
        // With no row selected there is no data to read; -1 makes the check refuse when copies go
        // by field.
        v.copiesField = copiesField->currentIndex() >= 0 ? copiesField->currentData().toInt() : -1;
        for (int i = 0; i < 5; ++i)
            if (!sql || i != 2) v.formatting[static_cast<std::size_t>(i)] = item<QCheckBox>(raw, 210 + i)->isChecked();
        for (int i = 0; i < 3 && !sql; ++i)
            if (item<QRadioButton>(raw, 200 + i)->isChecked()) v.printRecords = i;
        if (std::optional<LayoutRefusal> refused = model.apply(v)) {
            showMessage(kMsgError, messageText(refused->message));
            if (QWidget* w = ui::dialogItem(raw, refused->control)) w->setFocus();
            return;
        }
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, kHelpRecordLayout);
    const bool ok = d->exec() == QDialog::Accepted;
    // Clears a description left in the status by the last highlighted stock, however the dialog
    // ended.
    show({});
    return ok && model.changed();
}

}  // namespace kz::layout
