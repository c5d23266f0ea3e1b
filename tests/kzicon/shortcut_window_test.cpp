// The shortcut maker's window offscreen, as a user works it: the sample
// report chosen in the run-time library's file dialog, test-run in the
// real viewer, and made a shortcut whose desktop entry, launched as the
// desktop launches it, prints the report's PDF again.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "document/report_codec.h"
#include "platform/files/path_names.h"
#include "platform/storage/compound_file.h"
#include "programs/kzicon/shortcut_window.h"
#include "tests/kzicon/kzicon_fixture.h"

namespace kz::kzicon {
namespace {

// The sample report, printing to the PDF printer into a file of the folder.
void makeSampleReport(const test::TempDir& dir, const std::filesystem::path& pdf) {
    const std::filesystem::path source = test::sourceFolder();
    std::filesystem::copy_file(source / "samples" / "orders.dbf", dir / "orders.dbf");
    ASSERT_EQ(std::system(("'" + (test::buildFolder() / "bin" / "kzsample").string() + "' '" +
                           (source / "samples" / "orders.spt").string() + "' '" + (dir / "orders.kzd").string() +
                           "' > /dev/null")
                              .c_str()),
              0);
    auto root = storage::readCompoundFile(dir / "orders.kzd");
    ASSERT_TRUE(root);
    storage::Element* contents = root->find("Contents");
    ASSERT_NE(contents, nullptr);
    doc::MemoryRecordSource src(contents->data.data(), contents->data.size());
    doc::ReportContent content;
    ASSERT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &content).status, doc::DecodeStatus::Ok);
    content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
    content.page.words[15] = 2;
    content.page.outputFile = files::fromNativePath(pdf);
    contents->data = doc::encodeReport(content, doc::Encoding::Storage, nullptr);
    ASSERT_TRUE(storage::writeCompoundFile(dir / "orders.kzd", *root));
}

template <typename T>
T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

std::string pdfText(const std::filesystem::path& pdf) {
    return test::commandOutput("pdftotext -layout '" + pdf.string() + "' - 2>&1");
}

struct ShortcutWindowTest : test::KziconFixture {
    std::filesystem::path before;
    void SetUp() override {
        KziconFixture::SetUp();
        // The viewer's run status goes to the folder it starts in.
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(before); }

    // "Select Report...": the library's own file dialog, answered as a user.
    static void chooseReport(ShortcutWindow& window, const QString& report) {
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->selectFile(report);
            static_cast<QDialog*>(d)->accept();  // as OK does
        });
        QTest::mouseClick(child<QPushButton>(window, "ReportCommand"), Qt::LeftButton);
    }
    // "R&un Report" prints the PDF through the viewer, with no box.
    void testRun(ShortcutWindow& window, const std::filesystem::path& pdf) {
        QTest::mouseClick(child<QPushButton>(window, "RunReport"), Qt::LeftButton);
        EXPECT_TRUE(hook.shown().empty()) << hook.shown().front().text;
        EXPECT_NE(pdfText(pdf).find("Orders by city"), std::string::npos) << pdfText(pdf);
        std::filesystem::remove(pdf);
    }
    // The control file typed into its box key by key (keyClicks takes
    // ASCII alone), then "&Create Shortcut", which says nothing.
    void createShortcut(ShortcutWindow& window, const std::filesystem::path& controlFile) {
        QLineEdit* control = child<QLineEdit>(window, "Text4");
        control->clear();
        for (const QChar c : QString::fromStdString(controlFile.string()))
            QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::mouseClick(child<QPushButton>(window, "CreateIcon"), Qt::LeftButton);
        EXPECT_TRUE(hook.shown().empty()) << hook.shown().front().text;
    }
    // Launched as the desktop launches it: gio reads the entry and starts
    // the viewer, which this process then waits for as their reaper.
    void launch(const std::filesystem::path& entry) {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        ASSERT_EQ(std::system(("gio launch '" + entry.string() + "' > gio.log 2>&1").c_str()), 0)
            << test::readFile(dir / "gio.log");
        while (::waitpid(-1, nullptr, 0) > 0) {}
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
};

TEST_F(ShortcutWindowTest, ChooseTestRunAndMakeAShortcutThatRunsTheReport) {
    const std::filesystem::path pdf = dir / "orders.pdf";
    makeSampleReport(dir, pdf);
    ShortcutMaker maker(bin());
    maker.start();
    ShortcutWindow window(maker);
    window.show();
    ASSERT_TRUE(maker.runtimeReady());
    EXPECT_TRUE(child<QCheckBox>(window, "Check3")->isEnabled());

    const std::string report = (dir / "orders.kzd").string();
    chooseReport(window, QString::fromStdString(report));
    EXPECT_EQ(child<QLineEdit>(window, "RepDisp")->text().toStdString(), report);
    EXPECT_EQ(child<QLineEdit>(window, "Text3")->text(), QStringLiteral("orders"));
    EXPECT_EQ(child<QLineEdit>(window, "Text2")->text(), QStringLiteral("orders"));
    EXPECT_EQ(child<QLineEdit>(window, "Text4")->text(), QStringLiteral("ORDERS.KZS"));

    testRun(window, pdf);
    // The control file beside the report, then the shortcut.
    createShortcut(window, dir / "orders.kzs");
    const std::filesystem::path entry = maker.lastEntry();
    ASSERT_EQ(entry, dir / "data" / "applications" / "KZD_Reports" / "orders.desktop");
    EXPECT_EQ(test::commandOutput("desktop-file-validate '" + entry.string() + "' 2>&1; echo $?"), "0\n");
    const std::string keys = test::readFile(dir / "orders.kzs");
    EXPECT_NE(keys.find("RI_REPORT=" + report + "\r\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("RI_Scope=\r\nRI_DISPERR=T\r\n"), std::string::npos) << keys;

    ASSERT_NO_FATAL_FAILURE(launch(entry));
    EXPECT_NE(pdfText(pdf).find("Orders by city"), std::string::npos) << test::readFile(dir / "gio.log");
}

// A report in a folder named Zürich printing into a folder named Ünïcödé:
// the box shows the name as the user sees it, the test run prints, and
// the shortcut's control file names the report so that the viewer it
// starts finds it.
TEST_F(ShortcutWindowTest, AReportNamedInAnyLanguageRunsAndMakesItsShortcut) {
    const std::filesystem::path zurich = dir / "Z\u00FCrich", unicode = dir / "\u00DCn\u00EFc\u00F6d\u00E9";
    std::filesystem::create_directories(zurich);
    std::filesystem::create_directories(unicode);
    const std::filesystem::path pdf = unicode / "z\u00FC.pdf";
    makeSampleReport(dir, pdf);
    std::filesystem::copy_file(dir / "orders.kzd", zurich / "orders.kzd");
    ShortcutMaker maker(bin());
    maker.start();
    ShortcutWindow window(maker);
    window.show();
    ASSERT_TRUE(maker.runtimeReady());

    const QString report = QString::fromStdString((zurich / "orders.kzd").string());
    chooseReport(window, report);
    EXPECT_EQ(child<QLineEdit>(window, "RepDisp")->text(), report);
    testRun(window, pdf);
    createShortcut(window, zurich / "z\u00FCrich.kzs");
    const std::filesystem::path entry = maker.lastEntry();
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(test::commandOutput("desktop-file-validate '" + entry.string() + "' 2>&1; echo $?"), "0\n");
    // The control file is the viewer's ANSI text.
    const std::string keys = test::readFile(zurich / "z\u00FCrich.kzs");
    EXPECT_NE(keys.find("RI_REPORT=" + files::fromNativePath(zurich / "orders.kzd") + "\r\n"), std::string::npos)
        << keys;

    ASSERT_NO_FATAL_FAILURE(launch(entry));
    EXPECT_NE(pdfText(pdf).find("Orders by city"), std::string::npos) << test::readFile(dir / "gio.log");
}

TEST_F(ShortcutWindowTest, TheSqlEditionHasNoScopePrompt) {
    ShortcutMaker maker(bin());
    maker.start();
    ShortcutWindow window(maker);
    window.show();
    // On the button's circle, where a user clicks it.
    QRadioButton* sql = child<QRadioButton>(window, "VersionSql");
    QTest::mouseClick(sql, Qt::LeftButton, {}, QPoint(8, sql->height() / 2));
    EXPECT_FALSE(child<QCheckBox>(window, "Check3")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(window, "Text1")->text(), QStringLiteral("KQD Reports"));
    EXPECT_FALSE(maker.values().xbase);
    // A report that cannot be opened in the run: one box, and the
    // instance stays usable.
    QTest::keyClicks(child<QLineEdit>(window, "RepDisp"), QStringLiteral("missing.kqd"));
    QTest::mouseClick(child<QPushButton>(window, "RunReport"), Qt::LeftButton);
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown()[0].caption, "K&Z SQL");
    EXPECT_TRUE(maker.runtimeReady());
}

}  // namespace
}  // namespace kz::kzicon
