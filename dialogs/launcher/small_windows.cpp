// The instructions window, the splash and the About box.
#include "dialogs/launcher/small_windows.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/launcher_form.h"

namespace kz::launcher {
namespace {

// The search goes on behind the inserted text, so a replacement is never replaced again: "|||"
// with "||" turned into a line break gives a line break and one "|". An empty search text would
// match at every position without end, hence the early return.
std::string replaceAll(std::string text, const std::string& find, const std::string& with) {
    if (find.empty()) return {};
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + with.size()))
        text.replace(at, find.size(), with);
    return text;
}

constexpr int kPawStep = 20;  // 300 twips

// Shared by the About box and the splash, whose forms must both have the labels named here; only
// the logo label is optional.
void fillAbout(QWidget* form) {
    const AboutInfo info = launcherAboutInfo();
    control<QLabel>(form, "lblApplication")->setText(qt(info.application));
    control<QLabel>(form, "lblVersion")->setText(qt(info.version));
    control<QLabel>(form, "lblPlatform")->setText(qt(info.platform));
    auto* notice = control<QLabel>(form, "lblNotice");
    notice->setText(qt(info.notice));
    // A wrapped label asks for little width: the notice gets room for a
    // few lines of the width of the name above it.
    notice->setMinimumWidth(notice->fontMetrics().horizontalAdvance(notice->text()) / 3 + 40);
    QFont big = control<QLabel>(form, "lblApplication")->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    control<QLabel>(form, "lblApplication")->setFont(big);
    if (auto* logo = control<QLabel>(form, "imgLogo")) {
        QPixmap picture(48, 48);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0, 0, 160));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(4, 10, 40, 34, 6, 6);
        p.setBrush(Qt::white);
        for (int row = 0; row < 3; ++row) p.drawRect(10, 17 + row * 8, 28, 4);
        logo->setPixmap(picture);
    }
}

// The form was sized for its empty labels: laid out and sized again for
// the texts and the larger font, so that every label shows whole, and
// centred again.
void fitToLabels(QDialog* form) {
    // The layout caches its size hints, so they are dropped first; adjustSize would otherwise work
    // from the empty labels. Centring comes last because it depends on the final size.
    form->layout()->invalidate();
    form->layout()->activate();
    form->adjustSize();
    centerForm(form);
}

QPixmap pawPicture() {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 40, 20));
    p.drawEllipse(6, 11, 12, 11);
    p.drawEllipse(2, 5, 5, 6);
    p.drawEllipse(8, 1, 5, 6);
    p.drawEllipse(14, 2, 5, 6);
    p.drawEllipse(19, 7, 4, 6);
    return picture;
}

}  // namespace

// Line breaks are kept as "||" in the set: "Load paper||Start" shows as two lines.
std::string instructionsText(const std::string& stored) { return replaceAll(trimmedText(stored), "||", "\n"); }

std::string storedInstructions(const std::string& text) {
    // The pairs of carriage return and line feed go first; replacing the line feeds alone would
    // leave a carriage return before each "||". Both "a\r\nb" and "a\nb" become "a||b".
    return replaceAll(replaceAll(text, "\r\n", "\n"), "\n", "||");
}

// Edits the set's own instructions rather than those of an item, so no current item is needed.
// Nothing is written to the set before OK.
bool runInstructionsDialog(QWidget* owner, ReportSet& set) {
    std::unique_ptr<QDialog> form = loadLauncherForm("frmInstructions", owner);
    if (!form) return false;
    QDialog* d = form.get();
    auto* text = control<QPlainTextEdit>(d, "txtInstructions");
    auto* display = control<QCheckBox>(d, "chkDisplayInstOnOpen");
    text->setPlainText(qt(instructionsText(set.Instructions)));
    // Any value other than 'Y' shows as unchecked, and OK then writes 'N' in its place.
    display->setChecked(set.DisplayInstructions == 'Y');
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        set.Instructions = storedInstructions(std8(text->toPlainText()));
        set.DisplayInstructions = display->isChecked() ? 'Y' : 'N';
        set.Changed = true;
        d->accept();
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    text->setFocus();
    return d->exec() == QDialog::Accepted;
}

// The application name is not assigned here and keeps the default of AboutInfo.
AboutInfo launcherAboutInfo() {
    AboutInfo info;
    info.version = "Version 0.1.0000";
    info.platform = "For K&Z\xAE 10.0";  // the report writer's version, in Windows-1252 as every text here
    info.notice = "Runs sets of reports through the report viewers, one by one or at a set time.";
    return info;
}

void runAboutDialog(QWidget* owner) {
    std::unique_ptr<QDialog> form = loadLauncherForm("frmAbout", owner);
    if (!form) return;
    QDialog* d = form.get();
    // A single fixed border: no minimise or maximise button, no resizing.
    d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    fillAbout(d);
    d->setWindowTitle(QStringLiteral("About Batchstart Launcher"));
    fitToLabels(d);
    // Ties the dialog to the size its layout asks for, so it is set once the texts and the larger
    // font are in place.
    d->layout()->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, &QDialog::accept);
    d->exec();
}

// Each step climbs 20 pixels, and odd steps lean a further 20 to the right, like left and right
// feet. From (8, 172) the places are (8, 172), (48, 152), (48, 132) and (88, 112).
std::pair<int, int> pawPlace(int startLeft, int startTop, int step) {
    return {startLeft + kPawStep * step + (step % 2 == 1 ? kPawStep : 0), startTop - kPawStep * step};
}

// Tells whether the paw is still inside: it leaves by the top edge or past the right one.
bool pawWalks(int left, int top, int frameWidth) { return top >= 0 && left <= frameWidth; }

// Shows the splash without blocking and calls done after it closes itself. When the form does not
// load, done runs at once, so start-up still goes on, and the result is null.
QDialog* showLauncherSplash(std::function<void()> done) {
    std::unique_ptr<QDialog> form = loadLauncherForm("frmSplash", nullptr);
    if (!form) {
        if (done) done();
        return nullptr;
    }
    // Ownership passes to the window, which deletes itself on closing. The caller must not delete
    // the returned pointer or use it after that.
    QDialog* d = form.release();
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the splash hands over to the main window; it never ends the program.
    d->setAttribute(Qt::WA_QuitOnClose, false);
    d->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    d->setStyleSheet(QStringLiteral("QDialog { background: #0000a0; } QGroupBox { background: #c0c0c0; }"));
    fillAbout(d);
    auto* frame = control<QWidget>(d, "fraSplash");
    auto* paw = new QLabel(frame);
    paw->setObjectName(QStringLiteral("imgPaw"));
    paw->setPixmap(pawPicture());
    paw->resize(24, 24);
    fitToLabels(d);
    d->show();
    d->setCursor(Qt::WaitCursor);
    // Read after the form was fitted and shown, when the frame has its final height. The paw is 24
    // pixels high, so 28 leaves 4 below it.
    const QPoint start(8, frame->height() - 28);
    paw->move(start);
    paw->show();
    auto* walk = new QTimer(d);
    // The handler captures by copy, so the step count is shared to live on from one tick to the
    // next.
    auto step = std::make_shared<int>(0);
    QObject::connect(walk, &QTimer::timeout, d, [=] {
        const auto [left, top] = pawPlace(start.x(), start.y(), *step);
        paw->move(left, top);
        // Tested after the move: the first place outside is still taken, and then the timer stops.
        if (!pawWalks(left, top, frame->width()))
            walk->stop();
        else
            ++*step;
    });
    walk->start(100);
    // At one step every 100 ms, the paw gets about 15 steps before the splash closes. done is
    // copied into the handler because this function has long returned by then, and it may be
    // empty.
    QTimer::singleShot(1500, d, [d, done] {
        d->close();
        if (done) done();
    });
    return d;
}

}  // namespace kz::launcher
