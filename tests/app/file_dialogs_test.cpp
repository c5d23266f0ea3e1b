// The file and folder dialogs as the user works them: the master-table
// dialog takes a new name while its check box is ticked (and only then),
// the folder browser answers a folder, and a Browse button's field gets
// the folder or file chosen from where the field pointed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "dialogs/export/option_dialogs.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/path_names.h"
#include "platform/ui/file_dialog.h"
#include "tests/dialogs/scripted_dialog_host.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Presses Enter in the name box; looked at once Enter is handled, a dialog
// that did not take the name is closed all the same, after the message it
// brings over itself (Enter waits in it), and *stayedOpen (when given) says
// it stayed.
void pressEnterThenClose(QFileDialog* dlg, QLineEdit* edit, bool* stayedOpen) {
    QTimer::singleShot(0, dlg, [dlg, stayedOpen] {
        if (!dlg->isVisible()) return;
        if (stayedOpen) *stayedOpen = true;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QTest::keyClick(box, Qt::Key_Return);
            QTimer::singleShot(0, dlg, [dlg] { QTest::keyClick(dlg, Qt::Key_Escape); });
        } else {
            QTest::keyClick(dlg, Qt::Key_Escape);
        }
    });
    QTest::keyClick(edit, Qt::Key_Return);
}

// Works the dialog once it is up: ticks the box when asked, types the
// name, presses Enter; a dialog still open after that is cancelled with
// Escape, and *stayedOpen (false before) says so.
void typeIntoDialog(const std::string& name, bool tick, bool* stayedOpen) {
    QTimer::singleShot(0, [=] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no file dialog is up";
            if (QWidget* w = QApplication::activeModalWidget()) QTest::keyClick(w, Qt::Key_Escape);
            return;
        }
        if (tick) {
            auto* box = dlg->findChild<QCheckBox*>("id200");
            ASSERT_NE(box, nullptr);
            // On its square, at the left: the box spans the dialog's width.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            EXPECT_TRUE(box->isChecked());
        }
        auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->clear();
        if (!name.empty()) QTest::keyClicks(edit, QString::fromStdString(name));
        // Bound to the dialog: a dialog that took the name and is gone
        // leaves *stayedOpen false.
        pressEnterThenClose(dlg, edit, stayedOpen);
    });
}

kz::FileDialogRequest masterRequest(const fs::path& folder) {
    kz::FileDialogRequest r;
    r.title = "Master  Table";
    r.filter = "Xbase (*.DBF)|*.DBF|";
    r.defaultExtension = "DBF";
    r.initialDirectory = folder.string();
    r.checkBoxText = "&Create report without master table";
    r.templateName = "DMasterOpen";
    return r;
}

TEST(MasterTableDialog, ANewNameIsTakenOnlyWithTheBoxTicked) {
    kz::test::TempDir dir;
    kz::ui::QtFileDialogs dialogs({});
    bool stayedOpen = false;

    // Unticked: a name that does not exist is refused and the dialog stays.
    typeIntoDialog("NEWTABLE.DBF", false, &stayedOpen);
    kz::FileDialogAnswer a = dialogs.ask(masterRequest(dir.path()));
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(a.path);
    EXPECT_FALSE(a.checkBoxChecked);

    // Ticked: the same name is taken, with the box's state.
    stayedOpen = false;
    typeIntoDialog("NEWTABLE.DBF", true, &stayedOpen);
    a = dialogs.ask(masterRequest(dir.path()));
    EXPECT_FALSE(stayedOpen);
    ASSERT_TRUE(a.path);
    EXPECT_EQ(fs::path(*a.path).filename(), "NEWTABLE.DBF");
    EXPECT_TRUE(a.checkBoxChecked);
}

TEST(MasterTableDialog, TheFolderBrowserAnswersAFolder) {
    kz::test::TempDir dir;
    fs::create_directories(dir / "reports");
    kz::ui::QtFileDialogs dialogs({});
    kz::FileDialogs* old = kz::setFileDialogs(&dialogs);
    bool stayedOpen = false;
    // Enter chooses the folder the browser starts in.
    typeIntoDialog("", false, &stayedOpen);
    const auto chosen = kz::browseForFolder("Select Directory", (dir / "reports").string() + "/");
    kz::setFileDialogs(old);
    EXPECT_FALSE(stayedOpen);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(fs::path(*chosen), dir / "reports");
}

// The programs name files in ANSI, the dialog in the file system's UTF-8:
// a report with accents in its folder and name is offered by its name, the
// Open button takes it, and the answer is ANSI again.
TEST(OpenDialog, AnAccentedNameIsOfferedAndAnsweredAsTheProgramsKeepIt) {
    kz::test::TempDir dir;
    const fs::path folder = dir / "Zürich";
    fs::create_directories(folder);
    const fs::path report = folder / "Ünïcödé.kzd";
    std::ofstream(report) << "x";
    kz::FileDialogRequest r;
    r.title = "Open Report";
    r.filter = "Report Files (*.KZD)|*.KZD|";
    r.defaultExtension = "KZD";
    r.initialDirectory = kz::files::fromNativePath(folder);
    r.initialName = kz::files::fromNativePath(report);
    QString offered;
    bool openEnabled = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = dlg->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_TRUE(edit && buttons);
        offered = edit->text();
        openEnabled = buttons->button(QDialogButtonBox::Open)->isEnabled();
        pressEnterThenClose(dlg, edit, nullptr);
    });
    const kz::FileDialogAnswer a = kz::ui::QtFileDialogs({}).ask(r);
    EXPECT_EQ(offered, QString::fromUtf8("Ünïcödé.kzd"));
    EXPECT_TRUE(openEnabled);
    EXPECT_EQ(a.path, kz::files::fromNativePath(report));
}

// A file dialog that records the request and answers a given path.
struct Scripted : kz::FileDialogs {
    std::optional<std::string> answer;
    kz::FileDialogRequest seen;
    kz::FileDialogAnswer ask(const kz::FileDialogRequest& r) override {
        seen = r;
        kz::FileDialogAnswer a;
        a.shown = true;
        a.path = answer;
        return a;
    }
};

TEST(BrowseButton, TheFieldStartsTheDialogAndTakesItsAnswer) {
    kz::test::TempDir dir;
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "orders.dbf") << "x";
    const std::string data = (dir / "data").string();
    Scripted scripted;
    kz::FileDialogs* old = kz::setFileDialogs(&scripted);
    struct Case {
        std::string field, stored;
        bool fileMode;
        std::optional<std::string> answer;
        std::string startFolder, startName;
        std::optional<std::string> result;
        const char* what;
    };
    const Case cases[] = {
        {data + "/", "", false, data + "/", data, "", data, "a folder's final separator goes both ways"},
        {"", data, false, "/", data, "", "/", "an empty field starts at the stored default; a root keeps its /"},
        {data, "", false, data + "/orders.dbf", data, "", data, "a file chosen gives its folder"},
        {data + "/orders.dbf", "", true, data + "/x.dbf", data, "orders.dbf", data + "/x.dbf",
         "file mode offers the field's name"},
        {data, "", false, std::nullopt, data, "", std::nullopt, "Cancel keeps the field"},
    };
    for (const Case& c : cases) {
        scripted.answer = c.answer;
        kz::DirectoryFieldRequest r;
        r.fieldText = c.field;
        r.storedDefault = c.stored;
        r.fileMode = c.fileMode;
        EXPECT_EQ(kz::browseForDirectoryField(r), c.result) << c.what;
        EXPECT_EQ(scripted.seen.initialDirectory, c.startFolder) << c.what;
        EXPECT_EQ(scripted.seen.initialName, c.startName) << c.what;
        EXPECT_EQ(scripted.seen.mode,
                  c.fileMode ? kz::FileDialogRequest::Mode::Open : kz::FileDialogRequest::Mode::Folder)
            << c.what;
    }
    kz::setFileDialogs(old);
}

// "..." of every export option dialog takes a file that does not exist
// yet, the usual output of an export, into the dialog's file name.
TEST(ExportOptionDialogs, TheBrowseButtonTakesANewFileName) {
    kz::test::TempDir dir;
    kz::ui::QtFileDialogs dialogs({});
    kz::FileDialogs* old = kz::setFileDialogs(&dialogs);
    kz::CKzDoc doc;
    kz::CKzExport x{&doc};
    x.ResetToDefaults();
    // The dialog starts in the folder of the name shown (of the last file
    // chosen, in the Xbase dialog).
    const std::string shown = (dir / "old.out").string();
    x.xbaseChosenFile = shown;
    for (int type : {0, 1, 2, 5, 6, 7, 10}) {
        SCOPED_TRACE(type);
        const auto d = kz::exportdlg::optionDialogFor(x, type);
        ASSERT_TRUE(d);
        kz::test::ScriptedDialogHost h;
        d->proc(h, kz::DialogEvent::Init, 0, 0);
        h.setItemText(kz::exportdlg::kIdFileName, shown);
        bool stayedOpen = false;
        typeIntoDialog("new.out", false, &stayedOpen);
        d->proc(h, kz::DialogEvent::Command, kz::exportdlg::kIdBrowse, 0);
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(h.itemText(kz::exportdlg::kIdFileName), (dir / "new.out").string());
    }
    kz::setFileDialogs(old);
}

}  // namespace

// Where a dialog starts: the folder of an initial name that names one (the
// open report's, for File > Open), else the initial directory.
TEST(FileDialogStart, TheInitialNamesFolderElseTheInitialDirectory) {
    kz::test::TempDir dir;
    fs::create_directories(dir / "reports");
    fs::create_directories(dir / "library");
    kz::ui::QtFileDialogs dialogs({});
    struct Case {
        std::string name;
        fs::path start;
    };
    const Case cases[] = {
        {(dir / "reports" / "orders.kzd").string(), dir / "reports"},
        {"orders.kzd", dir / "library"},
        {(dir / "gone" / "orders.kzd").string(), dir / "library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string startedIn;
        QTimer::singleShot(0, [&startedIn] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no file dialog is up";
                return;
            }
            startedIn = dlg->directory().absolutePath().toStdString();
            dlg->reject();
        });
        kz::FileDialogRequest r;
        r.title = "Open Report";
        r.initialDirectory = (dir / "library").string();
        r.initialName = c.name;
        EXPECT_FALSE(dialogs.ask(r).path);
        EXPECT_EQ(fs::path(startedIn), c.start);
    }
}
