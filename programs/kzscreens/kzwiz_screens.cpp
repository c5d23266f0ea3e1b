// kzscreens --kzwiz: pictures of the report wizard's windows, each shown as
// the user reaches it, on an input file of the sample orders table with a
// few fields placed so that the steps show their contents.
#include "programs/kzscreens/kzwiz_screens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "platform/dialogs/message_sink.h"
#include "programs/kzwiz/wizard_windows.h"

namespace kz {

namespace {

// Walks the report wizard through three kinds of report and saves a PNG of each step's form, then
// does the same for three sample windows opened from the start page. Every wizard is a new object
// on an input file rewritten just before it. Forms and buttons are found by object name, and a
// picture that fails is counted while the run goes on. A wizard that does not start ends the run
// at once with 1.
constexpr const char* kInput =
    "[System]\r\nProduct=0\r\nPitch=12\r\nPageWidth=7.50\r\nWindow=0\r\n\r\n[TableDef]\r\nCUSTOMER=0,20\r\n"
    "CITY=0,14\r\nORDERED=2,8\r\nQTY=1,5,0\r\nAMOUNT=1,8,2\r\n\r\n[Row1]\r\nCUSTOMER=Greenfield Farms\r\nCITY=Ashby\r\n"
    "ORDERED=01/11/2026\r\nQTY=3\r\nAMOUNT=310.00\r\n\r\n[Row2]\r\nCUSTOMER=Harbour Cafe\r\nCITY=Bexley\r\n"
    "ORDERED=03/02/2026\r\nQTY=4\r\nAMOUNT=99.50\r\n";

// Pending events are handled first so that the grab shows the window as laid out and painted.
// False stands for a null window as well as for a file that could not be saved.
bool picture(QWidget* w, const std::filesystem::path& file) {
    if (!w) return false;
    QApplication::processEvents();
    return w->grab().save(QString::fromStdString(file.string()), "PNG");
}

// A null form or an unknown button name is passed over without a message.
void click(QDialog* form, const char* name) {
    if (auto* b = form ? form->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr) b->click();
}

// A field of the step's list put into its first free slot (a double click).
void placeField(QDialog* form, const char* field) {
    auto* list = form->findChild<QListWidget*>(QStringLiteral("lstFields"));
    const auto items = list->findItems(QString::fromLatin1(field), Qt::MatchExactly);
    if (items.isEmpty()) return;
    list->setCurrentItem(items.front());
    // Making an item current does not activate it, so the signal is emitted by hand.
    Q_EMIT list->itemActivated(items.front());
}

}  // namespace

int runKzwizScreens(const std::filesystem::path& folder) {
    const std::filesystem::path input = folder / "kzwiz-input.ini";
    std::ofstream(input, std::ios::binary) << kInput;
    // Message boxes are answered Yes from here on, so none waits for a user. The handler is still
    // installed after the return.
    setMessageHandler([](int, std::string_view) { return kIdYes; });
    wiz::StartupEnvironment env;
    env.appDir = QCoreApplication::applicationDirPath().toStdString();
    env.labelsFile = env.appDir + "/kzlabels.ini";
    int failures = 0;
    // The form name makes the file name: frmS4 goes to kzwiz-frmS4.png.
    auto shoot = [&](kzwiz::WizardWindows& w, const char* name) {
        if (!picture(w.form(name), folder / (std::string("kzwiz-") + name + ".png"))) {
            std::fprintf(stderr, "kzscreens: %s did not come up\n", name);
            ++failures;
        }
    };
    // One wizard a kind, each step pictured as Next reaches it.
    const std::pair<const char*, std::vector<const char*>> kinds[] = {
        {"cmdBasic", {"frmS2IR", "frmS3IR", "frmBCSort", "frmS4IR"}},
        {"cmdGrouped", {"frmS2GC", "frmGCTotals", "frmGCSort", "frmGCLayout"}},
        {"cmdLabels", {"frmS2", "frmS3", "frmS4"}}};
    // Three wizards are started, but the start page is pictured for the first one only.
    bool startPage = false;
    for (const auto& [button, steps] : kinds) {
        // Written again for each wizard, so that it reads the same fields and rows whatever
        // happened to the file before.
        std::ofstream(input, std::ios::binary) << kInput;
        kzwiz::WizardWindows wizard({input.string(), (folder / "kzwiz-script.spt").string(), "/data/ORDERS.DBF"}, env);
        if (!wizard.start()) return 1;
        if (!startPage) shoot(wizard, "frmStart");
        startPage = true;
        click(wizard.form("frmStart"), button);
        for (const char* step : steps) {
            QDialog* f = wizard.form(step);
            // The contents must be in place before the shot below.
            if (std::string(step) == "frmS2IR" || std::string(step) == "frmS2GC") {
                placeField(f, "CUSTOMER");
                placeField(f, "AMOUNT");
                if (auto* gh = f->findChild<QLabel*>(QStringLiteral("lblGH"))) gh->setText(QStringLiteral("CITY"));
            }
            // Set by property name, so the box's class need not be known here.
            if (std::string(step) == "frmS2")
                if (auto* box = f->findChild<QWidget*>(QStringLiteral("txtF0")))
                    box->setProperty("text", QStringLiteral("CUSTOMER"));
            shoot(wizard, step);
            // Comes after the shot, since Next leaves the step.
            click(f, "cmdNext");
        }
    }
    // The sample windows, opened modally by a right click on the start page.
    for (const char* sample : {"frmInstSam", "frmGrpSam", "frmLabSam"}) {
        std::ofstream(input, std::ios::binary) << kInput;
        kzwiz::WizardWindows wizard({input.string(), (folder / "kzwiz-script.spt").string(), "/data/ORDERS.DBF"}, env);
        if (!wizard.start()) return 1;
        bool grabbed = false;
        // Queued before the press, because the modal window holds up sendEvent until it closes.
        // The timer fires inside that window's own event loop.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                grabbed = picture(modal, folder / (std::string("kzwiz-") + sample + ".png"));
                // Closing the window lets sendEvent return, after which grabbed is read.
                if (auto* d = qobject_cast<QDialog*>(modal)) d->accept();
            }
        });
        const char* button = std::string(sample) == "frmInstSam"  ? "cmdBasic"
                             : std::string(sample) == "frmGrpSam" ? "cmdGrouped"
                                                                  : "cmdLabels";
        QWidget* b = wizard.form("frmStart")->findChild<QWidget*>(QString::fromLatin1(button));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(b, &press);
        if (!grabbed) {
            std::fprintf(stderr, "kzscreens: %s did not come up\n", sample);
            ++failures;
        }
    }
    // With an error code, a file that cannot be removed raises no exception and does not change
    // the result.
    std::error_code ec;
    std::filesystem::remove(input, ec);
    std::filesystem::remove(folder / "kzwiz-script.spt", ec);
    return failures == 0 ? 0 : 1;
}

}  // namespace kz
