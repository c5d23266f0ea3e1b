/*
 * Runs three modal pickers for the expression editor and the report reader: each loads a dialog
 * template, fills its list and hands the picked text back to the caller. The OK handler writes
 * that text into a local optional and then closes the dialog, so an optional still empty after
 * exec() means Cancel; a template that cannot be loaded gives the same empty answer. The handlers
 * capture locals by reference, which holds because exec() returns only once the dialog is closed.
 * A show-event filter moves the dialogs to the corner, except in the File Open form.
 */
#include "dialogs/fields/calc_insert_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <algorithm>
#include <filesystem>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QEvent>

#include "dialogs/fields/definition_list.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/expression_insert.h"
#include "dialogs/fields/field_list_control.h"
#include "dialogs/fields/field_strings.h"
#include "dialogs/fields/udf_list.h"
#include "expr/definitions/udf.h"
#include "expr/run/interpreter_model.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::fields {

namespace {

// Applied to the converted string when OK is clicked, so a longer tag comes back cut to its first
// 32 chars.
constexpr std::size_t kMaxTagLength = 32;

// The editor's helpers stand in the work area's lower right corner, out of
// the editor's way: the left edge on a multiple of 8 pixels, the bottom 4
// pixels (and raise) above the area's; placed as it is shown, at its
// final size.
class CornerPlacement : public QObject {
public:
    // As the dialog's child the filter is deleted with it and needs no other owner.
    CornerPlacement(QDialog* d, int raise) : QObject(d), dialog_(d), raise_(raise) { d->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            // With a work area of 1920 by 1080, a frame of 410 by 300 and no raise, x is 1506 / 8
            // * 8 = 1504 and y is 1080 - 300 - 4 = 776. A dialog larger than the area stops at 0
            // instead of going negative.
            const QSize area = ui::workAreaSize();
            const QSize size = dialog_->frameGeometry().size();
            dialog_->move(std::max(0, (area.width() - size.width() - 4) / 8 * 8),
                          std::max(0, area.height() - size.height() - 4 - raise_));
        }
        // The event is only watched: false lets the dialog go on to handle its own show.
        return false;
    }

private:
    QDialog* dialog_;
    int raise_;
};

void placeInCorner(QDialog* d, int raise = 0) { new CornerPlacement(d, raise); }

}  // namespace

std::optional<std::string> runCalcInsertDialog(QWidget* owner, CKzComposite& model, const FieldListSettings& settings) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DCalcIns", owner);
    if (!d) return std::nullopt;
    QDialog* raw = d.get();
    FieldList list(model, settings, isCalcInsertChoice);
    auto* widget = qobject_cast<QListWidget*>(ui::dialogItem(raw, 200));
    auto* control = new FieldListControl(widget, list);
    auto* text = qobject_cast<QLabel*>(ui::dialogItem(raw, 201));
    const auto show = [&] { text->setText(ui::toQt(definitionText(model, list.selectedField()))); };
    control->refill(-1);
    // The selection signal is connected only after this, so the first text has to be set by hand.
    show();
    QObject::connect(control, &FieldListControl::selectionChanged, raw, show);
    std::optional<std::string> chosen;
    const auto accept = [&] {
        const FieldEntry* f = list.selectedField();
        // OK with nothing selected tells the user so and leaves the dialog open, the focus back in
        // the list.
        if (!f) {
            showMessage(kMsgError, stringTableString(kStrSelectAField));
            widget->setFocus();
            return;
        }
        chosen = definitionInsertText(*f);
        raw->accept();
    };
    QObject::connect(control, &FieldListControl::activated, raw, accept);
    QObject::connect(qobject_cast<QPushButton*>(ui::dialogItem(raw, 1)), &QPushButton::clicked, raw, accept);
    QObject::connect(qobject_cast<QPushButton*>(ui::dialogItem(raw, 2)), &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(qobject_cast<QPushButton*>(ui::dialogItem(raw, 300)), &QPushButton::clicked, raw,
                     [raw] { ui::showDialogHelp(raw, 1005); });
    widget->setFocus();
    placeInCorner(raw);
    d->exec();
    return chosen;
}

std::optional<std::string> runUdfInsertDialog(QWidget* owner, CKzComposite& model) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DUDFIns", owner);
    if (!d) return std::nullopt;
    QDialog* raw = d.get();
    expr::UdfList& udfs = expr::modelUdfs(model);
    auto* list = qobject_cast<QListWidget*>(ui::dialogItem(raw, 200));
    auto* text = qobject_cast<QLabel*>(ui::dialogItem(raw, 201));
    const std::vector<std::string> lines = udfLines(udfs);
    for (const auto& line : lines) list->addItem(ui::toQt(line));
    list->setCurrentRow(udfLineFor(lines, {}));
    // The entry is looked up by the line's text, not by its row; null while no line is current.
    const auto selected = [&]() -> expr::UdfEntry* {
        return list->currentItem() ? udfOfLine(udfs, ui::fromQt(list->currentItem()->text())) : nullptr;
    };
    const auto show = [&] { text->setText(ui::toQt(udfDefinitionText(selected()))); };
    show();
    QObject::connect(list, &QListWidget::currentRowChanged, raw, show);
    std::optional<std::string> chosen;
    // A function whose body did not compile may be chosen too: its text
    // is what the user corrects.
    const auto accept = [&] {
        // Without a selected function OK still closes the dialog, and the caller gets the same
        // empty answer as after Cancel.
        if (const expr::UdfEntry* f = selected()) {
            // The cut comes before the trimming, so blanks that become last through the cut go
            // too. The text may keep one character more than kMaxExpressionLength.
            std::string body = f->body.substr(0, kMaxExpressionLength + 1);
            while (!body.empty() && body.back() == ' ') body.pop_back();
            chosen = body;
        }
        raw->accept();
    };
    QObject::connect(list, &QListWidget::itemDoubleClicked, raw, accept);
    QObject::connect(qobject_cast<QPushButton*>(ui::dialogItem(raw, 1)), &QPushButton::clicked, raw, accept);
    QObject::connect(qobject_cast<QPushButton*>(ui::dialogItem(raw, 2)), &QPushButton::clicked, raw, &QDialog::reject);
    QObject::connect(qobject_cast<QPushButton*>(ui::dialogItem(raw, 300)), &QPushButton::clicked, raw,
                     [raw] { ui::showDialogHelp(raw, 1041); });
    list->setFocus();
    placeInCorner(raw);
    d->exec();
    return chosen;
}

std::optional<std::string> runGetTagDialog(QWidget* owner, const std::string& path,
                                           const std::vector<std::string>& tags, bool readable, TagDialogForm form) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DGetTag", owner);
    if (!d) return std::nullopt;
    QDialog* raw = d.get();
    const bool fileOpen = form == TagDialogForm::FileOpen;
    if (fileOpen) raw->setWindowTitle(ui::toQt(stringTableString(kStrFileOpenCaption)));
    item<QLabel>(raw, 201)->setText(ui::toQt(std::filesystem::path(path).filename().string()));
    auto* box = item<QComboBox>(raw, 200);
    for (const auto& tag : tags) box->addItem(ui::toQt(tag));
    box->setCurrentIndex(tags.empty() ? -1 : 0);
    box->setEnabled(readable);
    std::optional<std::string> chosen;
    onClick(raw, kIdOk, raw, [&] {
        // With unreadable tags OK gives an empty string, which the caller can tell from Cancel
        // because the optional then holds a value.
        chosen = readable ? ui::fromQt(box->currentText()).substr(0, kMaxTagLength) : std::string();
        raw->accept();
    });
    connectCloseAndHelp(raw, fileOpen ? 1007 : 1015);
    box->setFocus();
    // The size is settled before the dialog is centred. A File Open form without an owner takes
    // neither branch and gets no placement here.
    if (fileOpen && owner) {
        raw->adjustSize();
        ui::centerOnFrame(raw, owner);
    } else if (!fileOpen) {
        // An inch higher than the insert dialogs.
        placeInCorner(raw, raw->logicalDpiY());
    }
    d->exec();
    return chosen;
}

}  // namespace kz::fields
