// The start page, where the user picks the kind of report, and the sample
// windows that show a page of each kind.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "programs/kzwiz/wizard_forms.h"
#include "programs/kzwiz/wizard_windows.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "wizard/label_lines.h"

namespace kz::kzwiz {

namespace {

// Picks both the picture drawn and, on the start page, the first step of the report.
enum class Kind { Labels, Columnar, Grouped };

// A small page of the kind: label blocks, or rows under headings.
QPixmap pagePicture(Kind kind, QSize size) {
    QPixmap p(size);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(QPen(Qt::darkGray, 1));
    // A one pixel outline is drawn one pixel past the given width and height, so both are reduced
    // to keep it on the picture.
    g.drawRect(0, 0, size.width() - 1, size.height() - 1);
    const int w = size.width(), h = size.height();
    if (kind == Kind::Labels) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 2; ++c) {
                // The offsets multiply before dividing, so rounding does not add up over the rows.
                // At 361 by 230 a cell is 349 / 2 - 6 = 168 wide and 218 / 4 - 6 = 48 high, with
                // rows starting 0, 54, 109 and 163 below the margin. Its three lines end 126, 84
                // and 42 from the left edge.
                const QRect cell(6 + c * (w - 12) / 2, 6 + r * (h - 12) / 4, (w - 12) / 2 - 6, (h - 12) / 4 - 6);
                g.drawRoundedRect(cell, 3, 3);
                for (int line = 0; line < 3; ++line)
                    g.drawLine(cell.left() + 4, cell.top() + 5 + line * cell.height() / 4,
                               cell.left() + cell.width() * (3 - line) / 4, cell.top() + 5 + line * cell.height() / 4);
            }
        return p;
    }
    g.fillRect(6, 6, w / 3, 4, Qt::black);
    int y = 18;
    const int columns = 3;
    for (int group = 0; group < (kind == Kind::Grouped ? 2 : 1); ++group) {
        if (kind == Kind::Grouped) {
            g.fillRect(6, y, w / 4, 3, Qt::darkBlue);
            y += 8;
        }
        for (int c = 0; c < columns; ++c) g.drawLine(6 + c * (w - 12) / columns, y, 6 + c * (w - 12) / columns + 20, y);
        y += 6;
        // A grouped page 238 high gets 198 / 16 = 12 rows in each group, and a columnar one 291
        // high gets 261 / 6 = 43.
        const int rows = kind == Kind::Grouped ? (h - 40) / 16 : (h - 30) / 6;
        // The test on y keeps rows off the bottom margin. In the 60 high icon the second group's
        // rows would start at 57, past the limit of 54, so just its headings are drawn.
        for (int r = 0; r < rows && y < h - 6; ++r, y += 5)
            for (int c = 0; c < columns; ++c)
                g.fillRect(6 + c * (w - 12) / columns, y, (w - 12) / columns - 10, 2, Qt::gray);
        y += 6;
    }
    return p;
}

}  // namespace

void WizardWindows::loadStartPage() {
    auto loaded = ui::loadDialogTemplate("frmStart", nullptr);
    if (!loaded) return;
    QDialog* f = loaded.get();
    // The map takes over the dialog; f still points to it and stays valid while the map keeps it.
    forms_["frmStart"] = std::move(loaded);
    f->installEventFilter(this);
    // Events go to the child under the mouse first, so the filter is set on the children as well
    // as on the dialog.
    for (QWidget* c : f->findChildren<QWidget*>()) c->installEventFilter(this);
    f->setWindowTitle(qt(state_.wizardTitle));
    f->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (auto* l = child<QLabel>(f, "lblInst"))
        l->setText(
            QStringLiteral("Which type of report would you like?\n\nTIP: You can right-click to see a sample report."));
    const std::pair<const char*, Kind> buttons[] = {
        {"cmdLabels", Kind::Labels}, {"cmdBasic", Kind::Columnar}, {"cmdGrouped", Kind::Grouped}};
    for (const auto& [name, kind] : buttons) {
        auto* b = child<QPushButton>(f, name);
        if (!b) continue;
        b->setIcon(QIcon(pagePicture(kind, QSize(44, 60))));
        b->setIconSize(QSize(44, 60));
        const std::string first = kind == Kind::Labels ? "frmS2" : kind == Kind::Columnar ? "frmS2IR" : "frmS2GC";
        connect(b, &QPushButton::clicked, this, [this, first] { chooseKind(first); });
    }
    // Cancel ends the wizard at once, without asking.
    if (auto* b = child<QPushButton>(f, "cmdCancel")) connect(b, &QPushButton::clicked, this, [this] { endWizard(); });
    if (auto* b = child<QPushButton>(f, "cmdHelp"))
        connect(b, &QPushButton::clicked, this, [] { ui::showHelp(helpTopic("frmStart")); });
}

// Prepares the state for a new report before the step opens. The order matters: activateLabelStep
// reads newReportKind to decide whether to empty its boxes.
void WizardWindows::chooseKind(const std::string& firstStep) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    wiz::ClearLabelItems(state_.label);
    showingFieldData_ = false;
    state_.newReportKind = true;
    goTo("frmStart", firstStep);
}

// Shows a sample page and waits until it is closed; the dialog is deleted on return. A form name
// other than the label's or the grouped one's gets the columnar picture.
void WizardWindows::showSample(const std::string& formName) {
    auto sample = ui::loadDialogTemplate(formName, form("frmStart"));
    if (!sample) return;
    const Kind kind = formName == "frmLabSam" ? Kind::Labels : formName == "frmGrpSam" ? Kind::Grouped : Kind::Columnar;
    if (auto* picture = child<QLabel>(sample.get(), "picture"))
        picture->setPixmap(pagePicture(kind, kind == Kind::Labels    ? QSize(361, 230)
                                             : kind == Kind::Grouped ? QSize(326, 238)
                                                                     : QSize(242, 291)));
    if (auto* ok = child<QPushButton>(sample.get(), "cmdOK"))
        connect(ok, &QPushButton::clicked, sample.get(), &QDialog::accept);
    // Done after the picture is set, so that the window takes the picture's size into account.
    sample->adjustSize();
    sample->exec();
}

}  // namespace kz::kzwiz
