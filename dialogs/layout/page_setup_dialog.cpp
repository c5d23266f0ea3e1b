/*
 * Fills the page setup dialog from a model built on the report and gives the entries back to that
 * model on OK. The dialog itself judges nothing: the model either refuses, naming a message and a
 * control, or writes the report and lets the dialog close. Margins travel as text in both
 * directions, and the paper as its position in the model's list.
 */
#include "dialogs/layout/page_setup_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/layout/page_setup_model.h"
#include "document/kz_doc.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::layout {

namespace {

using fields::item;
using fields::onClick;

constexpr int kIdPaper = 200, kIdUserPaper = 210, kIdMargins = 209, kIdPortrait = 220, kIdLandscape = 221;
constexpr int kHelpPageSetup = 0;
constexpr unsigned kStrMarginsInches = 152, kStrMarginsCentimeters = 153;

}  // namespace

bool runPageSetup(QWidget* owner, CKzDoc& doc, const PaperList& papers) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("CommonPageSetupDlg", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    PageSetupModel model(doc, papers);
    // A snapshot of the report's values; the margin table below points into it, so it must stay
    // alive until the fields are filled.
    const PageSetupValues start = model.start();

    auto* paper = item<QComboBox>(raw, kIdPaper);
    auto* userPaper = item<QLabel>(raw, kIdUserPaper);
    item<QGroupBox>(raw, kIdMargins)
        ->setTitle(ui::toQt(messageText(model.metric() ? kStrMarginsCentimeters : kStrMarginsInches)));
    // Each line carries its paper code: the list is read back by code.
    for (const PaperLine& line : model.papers().lines()) paper->addItem(ui::toQt(line.name), line.code);
    paper->setEnabled(model.papers().enabled());
    paper->setCurrentIndex(start.paper);
    const auto showUserPaper = [&](int line) {
        userPaper->setText(ui::toQt(model.papers().ShowUserPaperSize(line, model.metric())));
    };
    // The paper was selected before the signal is connected, so the size text for the opening
    // paper has to be set by hand.
    showUserPaper(start.paper);
    QObject::connect(paper, QOverload<int>::of(&QComboBox::currentIndexChanged), raw, showUserPaper);
    item<QRadioButton>(raw, start.landscape ? kIdLandscape : kIdPortrait)->setChecked(true);
    const std::pair<int, const std::string*> margins[] = {{kIdTopMargin, &start.top},
                                                          {kIdBottomMargin, &start.bottom},
                                                          {kIdLeftMargin, &start.left},
                                                          {kIdRightMargin, &start.right}};
    for (const auto& [id, text] : margins) item<QLineEdit>(raw, id)->setText(ui::toQt(*text));

    onClick(raw, fields::kIdOk, raw, [&, raw] {
        PageSetupValues v;
        v.paper = paper->currentIndex();
        v.landscape = item<QRadioButton>(raw, kIdLandscape)->isChecked();
        v.top = ui::fromQt(item<QLineEdit>(raw, kIdTopMargin)->text());
        v.bottom = ui::fromQt(item<QLineEdit>(raw, kIdBottomMargin)->text());
        v.left = ui::fromQt(item<QLineEdit>(raw, kIdLeftMargin)->text());
        v.right = ui::fromQt(item<QLineEdit>(raw, kIdRightMargin)->text());
        // The model checks everything before it writes, so after a refusal the report is untouched
        // and the user can correct the entry and press OK again.
        if (std::optional<LayoutRefusal> refused = model.apply(v)) {
            showMessage(kMsgError, messageText(refused->message));
            if (QWidget* w = ui::dialogItem(raw, refused->control)) w->setFocus();
            return;
        }
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, kHelpPageSetup);
    // OK on unchanged values also closes the dialog as accepted, so the model's flag is needed to
    // tell the caller whether there is anything to work out again.
    return d->exec() == QDialog::Accepted && model.changed();
}

}  // namespace kz::layout
