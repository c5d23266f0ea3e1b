// The Picture Properties dialogs reached in the running design view: a
// double-click on a picture, or Format > Properties, opens the dialog of a
// picture file or of a picture field; Cancel leaves the report's bytes as
// they were, OK resizes the picture on the layout. The same for an
// embedded document's Object Properties. A pasted picture is given its
// file by the clipboard-picture dialog when the report is saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/format_dialogs.h"
#include "app/layout_dialogs.h"
#include "design/view/design_view.h"
#include "document/embedded_item_record.h"
#include "document/pasted_pictures.h"
#include "document/report_codec.h"
#include "platform/files/path_names.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/city_report_test.h"
#include "tests/support/embedded_storage.h"

namespace kz {
namespace {

using test::reportBytes;
using test::whenUp;

// Drives the picture and embedded-object dialogs of a live design view, with each test starting
// from a report that holds one file picture and one field picture. An answer to a dialog is handed
// to whenUp before the call that opens it, and the result is checked in the document, the layout
// or the saved file once that call returns. The fixture's view works on the same report.doc the
// tests read, so edits made through a dialog show there directly. A document changed behind the
// view's back needs openReport() or a new view.
class PictureDialogsTest : public test::CityReportTest {
protected:
    // Each city with a picture file's name.
    std::string table() const override { return doctest::dbfTable({{"CITY", 'C', 8, 0}, {"PIC", 'C', 12, 0}}); }
    // Fixed-width records: 8 characters of CITY, then 12 of PIC, padded with spaces to match
    // table().
    std::vector<std::string> rows() const override { return {"Oslo    oslo.png    ", "Rome    rome.png    "}; }

    void SetUp() override {
        CityReportTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be tested here before its report is used.
        if (HasFatalFailure()) return;
        const std::string file = (dir.path() / "logo.png").string();
        QImage image(96, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QString::fromStdString(file)));
        // An inch by half an inch on the first line, and a picture field beside it.
        doc::PictureObject p;
        p.line = 0;
        p.left = 20;
        p.xinch = 100;
        p.yinch = 50;
        p.source = {0, 0, 96, 48};
        p.path = file;
        report.doc.pictures.push_back(p);
        // push_back copied p, so the second picture keeps the size, line and path of the first and
        // differs only in its left edge and its field.
        p.left = 300;
        for (std::size_t i = 0; i < report.model.fields.size(); ++i)
            if (report.model.fields[i]->name == "PIC") p.field = static_cast<int>(i);
        ASSERT_TRUE(p.field.has_value());
        report.doc.pictures.push_back(p);
        // Made after both pictures are in the document, so that its layout can find them.
        view = std::make_unique<design::DesignView>(report.doc, nullptr, dialogs);
        view->resize(900, 500);
        // Cleared last, so that a flag found set later comes from the test's own steps.
        report.doc.modified = false;
    }
    // Takes the picture's index in report.doc.pictures and looks it up in the current layout at
    // each call, so it can be used again after a resize. The rectangle is returned by value.
    design::Rect rectOf(int picture) const {
        const design::DesignLayout& l = view->session().layout();
        return l.object(l.find({design::Source::Picture, picture})).rect;
    }
    // Clicks 10 layout pixels inside the top left corner, so the picture must be larger than that
    // both ways. toViewport turns the layout point into the one the mouse event needs.
    void doubleClick(int picture) {
        const design::Rect r = rectOf(picture);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->toViewport(r.left + 10, r.top + 10));
    }

    // The order of these three matters: dialogs is built on format and view is given dialogs, and
    // destruction runs the other way, view first.
    FormatDialogs format{nullptr};
    LayoutDialogs dialogs{nullptr, format};
    std::unique_ptr<design::DesignView> view;
};

TEST_F(PictureDialogsTest, ADoubleClickOpensTheDialogWhoseCancelChangesNothingAndWhoseOkResizes) {
    const doc::Bytes before = reportBytes(report.doc);
    std::string opened;
    whenUp([&](QDialog* d) {
        opened = d->objectName().toStdString();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    doubleClick(0);
    EXPECT_EQ(opened, "DImgMod");
    EXPECT_EQ(reportBytes(report.doc), before);
    EXPECT_FALSE(report.doc.modified);

    whenUp([&](QDialog* d) {
        opened = d->objectName().toStdString();
        auto* width = qobject_cast<QLineEdit*>(ui::dialogItem(d, 206));
        // Selecting the old text first makes the typed number replace it instead of being added to
        // it.
        width->selectAll();
        QTest::keyClicks(width, "2.00");
        auto* stretch = qobject_cast<QRadioButton*>(ui::dialogItem(d, 204));
        // Clicked near the left edge, on the button's mark: Qt ignores a click on a radio button
        // beyond its mark and label, where the middle of a wide one may lie.
        QTest::mouseClick(stretch, Qt::LeftButton, {}, QPoint(6, stretch->height() / 2));
        QTest::mouseClick(qobject_cast<QAbstractButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    doubleClick(0);
    EXPECT_EQ(opened, "DImgMod");
    EXPECT_TRUE(report.doc.modified);
    // 2.00 inches at 96 pixels an inch is 192. The height was not typed, and stretching does not
    // tie it to the width, so it stays at half an inch, 48.
    EXPECT_EQ(rectOf(0).width(), 192);
    EXPECT_EQ(rectOf(0).height(), 48);

    // Format > Properties on the picture field: the field's dialog.
    design::DesignSession& s = view->session();
    s.deselectAll();
    // Picture 1 is the field picture that SetUp added second.
    s.select(s.layout().find({design::Source::Picture, 1}), true);
    whenUp([&](QDialog* d) {
        opened = d->objectName().toStdString();
        EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(d, 201))->text(), "PIC");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    ASSERT_TRUE(view->runCommand(design::kCmdProperties));
    EXPECT_EQ(opened, "DFieldImgMod");
}

TEST_F(PictureDialogsTest, APastedPictureIsGivenItsFileBeforeTheReportIsSaved) {
    const std::filesystem::path folder = dir.path() / "pictures";
    std::filesystem::create_directories(folder);
    report.doc.imageDirectory = folder.string();
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    ASSERT_TRUE(view->runCommand(design::kCmdPasteClipboardImage));
    // Emptied before the save, so the bitmap written later has to come from what the paste kept.
    QGuiApplication::clipboard()->clear();
    // Two from SetUp and the pasted one, which is therefore index 2.
    ASSERT_EQ(report.doc.pictures.size(), 3u);
    EXPECT_TRUE(doc::isPastedPicturePath(report.doc.pictures[2].path));
    const std::filesystem::path city = dir.path() / "city.kzd";
    // Reads the file anew at each call, so calls before and after a save can be compared.
    const auto bytes = [&] { return test::readFile(city); };
    const std::string before = bytes();

    // Cancelled: nothing is saved.
    std::string opened;
    whenUp([&](QDialog* d) {
        opened = d->objectName().toStdString();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(report.doc.OnSaveReport(), Outcome::Declined);
    EXPECT_EQ(opened, "DClipImg");
    EXPECT_EQ(bytes(), before);

    // A bare name: a bitmap in the picture folder, which the saved report names.
    whenUp([&](QDialog* d) {
        auto* path = qobject_cast<QLineEdit*>(ui::dialogItem(d, 200));
        path->selectAll();
        QTest::keyClicks(path, "clip");
        QTest::mouseClick(qobject_cast<QAbstractButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    // The declined save left the picture without a file, so saving again brings the same dialog
    // up.
    EXPECT_EQ(report.doc.OnSaveReport(), Outcome::Done);
    const std::string file = (folder / "clip.BMP").string();
    EXPECT_EQ(report.doc.pictures[2].path, file);
    EXPECT_EQ(QImage(QString::fromStdString(file), "BMP").pixel(3, 3), qRgb(255, 0, 0));
    // The saved report holds the full path as plain text, not the bare name that was typed.
    EXPECT_NE(bytes().find(file), std::string::npos);
    EXPECT_FALSE(report.doc.modified);
}

TEST_F(PictureDialogsTest, APastedPictureNamedBareGoesBesideAReportOpenedByARelativeName) {
    // Opened as the command line names it: relative to the working folder.
    struct InFolder {
        explicit InFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
        ~InFolder() { std::filesystem::current_path(here); }
        // A member initializer runs before the constructor's body, so this holds the old working
        // folder before it is changed. The destructor goes back to it even when an ASSERT leaves
        // the test early.
        std::filesystem::path here = std::filesystem::current_path();
    } inFolder(dir.path());
    report.doc.CloseReport(true);
    ASSERT_EQ(report.doc.OpenReportFile(files::resolvePath("city.kzd")), Outcome::Done);
    // With neither folder set, the bare name can only be placed by where the report is.
    report.doc.imageDirectory.clear();
    report.doc.libraryDirectory.clear();
    view = std::make_unique<design::DesignView>(report.doc, nullptr, dialogs);

    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    ASSERT_TRUE(view->runCommand(design::kCmdPasteClipboardImage));
    QGuiApplication::clipboard()->clear();
    whenUp([&](QDialog* d) {
        auto* path = qobject_cast<QLineEdit*>(ui::dialogItem(d, 200));
        path->selectAll();
        QTest::keyClicks(path, "bare");
        QTest::mouseClick(qobject_cast<QAbstractButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    EXPECT_EQ(report.doc.OnSaveReport(), Outcome::Done);
    // The report's own folder, not the program's.
    const std::filesystem::path file = dir.path() / "bare.BMP";
    EXPECT_EQ(report.doc.pictures.back().path, file.string());
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(PictureDialogsTest, ObjectPropertiesSizeAnEmbeddedDocumentByItsModeAndCancelChangesNothing) {
    // 80 x 40 pixels stretched over an object of 40 x 20.
    doc::EmbeddedItemRecord record;
    record.line = 0;
    // 80 pixels wide, and clear of the field picture, which runs from 300 to 396.
    record.left = 500, record.right = 580;
    record.top = 0, record.bottom = 40, record.height = 41;
    record.extentX = 40, record.extentY = 20;
    record.displayMode = 2;
    report.doc.embedded.push_back({test::embeddedObjectStorage(), record});
    // The object was added straight to the document, so the view has to read the report again
    // before find can give its index.
    ASSERT_TRUE(view->openReport());
    design::DesignSession& s = view->session();
    const int at = s.layout().find({design::Source::Embedded, 0});
    ASSERT_GE(at, 0);
    s.select(at, true);
    // Encodes the record as it stands at each call, so one comparison covers all that the encoding
    // holds.
    const auto itemBytes = [&] { return doc::encodeItemRecord(*report.doc.embedded[0].record); };
    const doc::Bytes before = itemBytes();
    std::string opened;
    whenUp([&](QDialog* d) {
        opened = d->objectName().toStdString();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    ASSERT_TRUE(view->runCommand(design::kCmdProperties));
    EXPECT_EQ(opened, "7000");
    EXPECT_EQ(itemBytes(), before);

    // An inch square, zoomed: the object's shape, an inch wide.
    whenUp([&](QDialog* d) {
        for (int id : {1001, 1002}) {
            auto* edit = qobject_cast<QLineEdit*>(ui::dialogItem(d, id));
            edit->selectAll();
            QTest::keyClicks(edit, "1.00");
        }
        auto* zoom = qobject_cast<QRadioButton*>(ui::dialogItem(d, 1008));
        QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(6, zoom->height() / 2));
        QTest::mouseClick(qobject_cast<QAbstractButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    ASSERT_TRUE(view->runCommand(design::kCmdProperties));
    // Looked up again, since the index and rectangle from before the dialog may no longer hold.
    const design::Rect r = s.layout().object(s.layout().find({design::Source::Embedded, 0})).rect;
    // Zoom keeps the 40 x 20 shape inside 96 x 96: the scale is the smaller of 96/40 = 2.4 and
    // 96/20 = 4.8, which gives 96 x 48.
    EXPECT_EQ(r.width(), 96);
    EXPECT_EQ(r.height(), 48);
    EXPECT_EQ(report.doc.embedded[0].record->displayMode, 0);
    EXPECT_TRUE(report.doc.modified);
    // A single undo has to bring back both the size and the display mode, as OK changed them in
    // one step.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(itemBytes(), before);
}

}  // namespace
}  // namespace kz
