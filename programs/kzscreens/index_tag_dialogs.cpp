// kzscreens entries: the index tag question ("DGetTag") in both its forms,
// over a two-tag index of the sample's table written for the purpose: the
// expression editor's Key Expression button, and the question a report
// read asks when its saved tag is gone ("File Open").
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <functional>
#include <string>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "dialogs/fields/tag_asking_locator.h"
#include "document/kz_doc.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/ui/template_dialog.h"
#include "programs/kzscreens/modal_steps.h"
#include "programs/kzscreens/screen_registry.h"
#include "tests/xbase/cdx_builder.h"

namespace {

// ORDERS.CDX with the tags CITY and CUSTOMER (no keys: only the tag names
// and their expressions are read); its path, empty when it could not be
// written.
std::string writeSampleIndex(const std::string& folder) {
    const std::string bytes =
        kz::test::CdxBuilder().bytes({{"CITY", "CITY", 20, {}}, {"CUSTOMER", "CUSTOMER", 30, {}}});
    const std::string path = folder + "/ORDERS.CDX";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? path : std::string();
}

// Answers every file dialog with one path.
struct OnePath : kz::FileDialogs {
    std::string path;
    kz::FileDialogAnswer ask(const kz::FileDialogRequest&) override { return {true, path, false}; }
};

// Takes the picture of the dialog of the template once it is up, then
// cancels every dialog up; before that, acts once on each other dialog
// that comes up on the way.
void pictureActingOnTheWay(kz::ScreenContext& c, const char* name, std::function<void(QDialog*)> onTheWay = {}) {
    QTimer::singleShot(0, [&c, name, onTheWay] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d->objectName() != name) {
            // The next dialog opens inside the action: watch for it first.
            pictureActingOnTheWay(c, name, onTheWay);
            if (d && d->isVisible() && onTheWay && !d->property("kzscreensActed").toBool()) {
                d->setProperty("kzscreensActed", true);
                onTheWay(d);
            }
            return;
        }
        c.grabModal();
        kz::cancelEveryDialog();
    });
}

const kz::ScreenRegistrar keyExpressionTag("DGetTag", [](kz::ScreenContext& c) {
    OnePath files;
    files.path = writeSampleIndex(c.workFolder);
    if (files.path.empty()) return;
    kz::FileDialogs* old = kz::setFileDialogs(&files);
    c.manual = true;
    // The Calculated Fields list (unless the report has no calculation and
    // the editor opens at once), New, then Key Expression.
    pictureActingOnTheWay(c, "DGetTag", [](QDialog* d) {
        if (d->objectName() == "DEdFld") kz::pressButton(d, 202);
        if (d->objectName() == "DCalcUDF") kz::pressButton(d, 210);
    });
    c.command(30700);
    kz::setFileDialogs(old);
});

// The reader's question, asked through the designer's file locator as a
// report read asks it.
const kz::ScreenRegistrar fileOpenTag("DGetTag-FileOpen", [](kz::ScreenContext& c) {
    kz::CKzDoc* doc = c.app.document();
    const std::string index = writeSampleIndex(c.workFolder);
    if (!doc || !doc->RecordModel() || index.empty()) return;
    kz::fields::TagAskingFileLocator locator(*doc->RecordModel());
    locator.setOwner(&c.frame);
    c.manual = true;
    pictureActingOnTheWay(c, "DGetTag");
    locator.chooseIndexTag(index, "ORDNO", "ORDNO is no tag of ORDERS.CDX");
});

}  // namespace
