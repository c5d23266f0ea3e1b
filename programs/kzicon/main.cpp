// kzicon: the shortcut maker. Its window picks a report through the
// run-time API library of the chosen edition, test-runs it in the viewer
// and writes a control file with a desktop entry that runs the report.
#include <QApplication>

#include "platform/process/process.h"
#include "platform/ui/message_dialog.h"
#include "programs/kzicon/shortcut_maker.h"
#include "programs/kzicon/shortcut_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kz::kzicon::ShortcutMaker maker(kz::process::programFolder());
    kz::kzicon::ShortcutWindow* window = nullptr;
    kz::ui::installMessageHandler([&window] { return static_cast<QWidget*>(window); },
                                  [] { return std::string("K&Z Report Shortcut Maker"); });
    maker.start();
    kz::kzicon::ShortcutWindow shown(maker);
    window = &shown;
    shown.show();
    return app.exec();
}
