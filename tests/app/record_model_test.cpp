// The document's record model at start-up: the engine's settings from the
// settings file, reports named on the command line opened into it, new
// reports on a table; and the small document services beside it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/preview_window.h"
#include "app/record_model_setup.h"
#include "model/parameter_order.h"
#include "services/doc_services.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"
#include "model/field_entry.h"
#include "xbase/xbase_tables.h"

using kz::CKzApp;
using kz::CKzDoc;
using kz::setActiveDocument;

namespace {

using kz::ui::TestHook;

// A small table of four fields written by another program.
std::string citiesTable() { return kz::test::sharedFixture("xbase/codebase/DATA/CITIES.DBF").string(); }

// Keeps the order in which the hook recorded the messages. The tests stream shownTexts(hook)[0]
// after EXPECT_TRUE(hook.shown().empty()); gtest evaluates that operand only when the check fails,
// so element 0 exists whenever it is read.
std::vector<std::string> shownTexts(const TestHook& hook) {
    std::vector<std::string> out;
    for (const auto& w : hook.shown()) out.push_back(w.text);
    return out;
}

bool hasField(const kz::CKzComposite& model, const std::string& name) {
    for (const auto& f : model.fields)
        if (f->name == name) return true;
    return false;
}

TEST(RecordModel, EngineSettingsComeFromTheSettingsFile) {
    kz::test::ProgramFolder folder;
    TestHook hook;
    {
        // This app runs before the test writes kzd.ini, and the block ends it before the second
        // app starts, so the settings checked further down come from a fresh start.
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/G"}));
        kz::CKzComposite* model = app.document()->RecordModel();
        ASSERT_NE(model, nullptr);
        // No keys: the engine's defaults, 55 handles, 39 open files.
        EXPECT_EQ(model->settings.kzdHandles, 55);
        EXPECT_EQ(model->engine.maxOpenFiles, 39);
        EXPECT_EQ(model->settings.longCharLimit, 80);
        EXPECT_TRUE(model->settings.allowW);
        EXPECT_EQ(model->compare.floatTolerance, 3);
        EXPECT_EQ(model->compare.oemCodePage, 437);  // the OEM page of Windows-1252
    }
    // The sort-order file beside the program reaches the record model too.
    kz::test::writeFile(folder.bin / "KZD.SRT", "SPACEDOT=126\r\n");
    // Where a key is also checked above, its value differs from the default (LongCharLimit 50
    // against 80, AllowW 0 against 1, KZDHANDLES 40 against 55), so a key that was not read would
    // leave the default and fail its check.
    kz::test::writeFile(
        folder.bin / "kzd.ini",
        "[Defaults]\nCharFldWidthSize=2\nIgnoreU=1\nAllowW=0\nIndExt=ntxx\nFloatCompTolerance=-12\n"
        "LogT=Yes\nSoftenDBFields=0\n[Database]\nLongCharLimit=50\nLongCharWrap=1\nMemoLimit=20\n"
        "MemoWrap=0\nBlankThruDBFieldsOnly=0\n[Special]\nKZDHANDLES=40\nSortPoolSize=4096\nOEMCodePage=850\n"
        "[Preferences]\nMemoEd=0\n");
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    const kz::CKzComposite& m = *app.document()->RecordModel();
    EXPECT_EQ(m.settings.charFldWidthSize, 2);
    EXPECT_TRUE(m.settings.ignoreU);
    EXPECT_FALSE(m.settings.allowW);
    // IndExt holds "ntxx"; the fourth letter is dropped, since the setting keeps three characters.
    EXPECT_EQ(m.settings.indExt, "ntx");
    EXPECT_FALSE(m.settings.softenDbFields);
    EXPECT_EQ(m.settings.longCharLimit, 50);
    EXPECT_TRUE(m.settings.longCharWrap);
    EXPECT_EQ(m.settings.memoLimit, 20);
    EXPECT_FALSE(m.settings.memoWrap);
    EXPECT_FALSE(m.settings.blankThruDbFieldsOnly);
    EXPECT_EQ(m.settings.sortPoolSize, 4096);
    EXPECT_FALSE(m.settings.memoEd);
    EXPECT_EQ(m.settings.logicalDisplayWidth, 3);
    EXPECT_EQ(app.document()->newReportDefaults.trueText, "Yes");
    // The granted handles less 16.
    EXPECT_EQ(m.settings.kzdHandles, 40);
    EXPECT_EQ(m.engine.maxOpenFiles, 24);
    EXPECT_EQ(m.compare.floatTolerance, -12);
    // A negative tolerance is taken as a power of ten for a relative comparison: -12 gives 1e-12.
    EXPECT_DOUBLE_EQ(m.compare.floatRelTolerance, 1e-12);
    EXPECT_EQ(m.compare.spaceDotChar, 126);
    EXPECT_EQ(m.compare.oemCodePage, 850);
}

TEST(RecordModel, ReportNamedOnTheCommandLineOpensIntoTheModel) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string kCities = citiesTable();
    kz::test::ProgramFolder folder;
    TestHook hook;
    const auto report = folder.root / "cities.kzd";
    {
        // A second document, with a model of its own, writes the report. Declaring the model
        // before the maker matters: locals are destroyed in reverse order, so the maker, which was
        // given a pointer to the model, goes first.
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc maker;
        maker.SetRecordModel(&model, nullptr);
        maker.NewEmptyReport();
        std::string path = kCities;
        int slot = -1;
        ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
        ASSERT_EQ(maker.BuildInstantReport(), kz::Outcome::Done);
        ASSERT_EQ(maker.SaveReportFile(report), kz::Outcome::Done);
    }
    setActiveDocument(nullptr);
    CKzApp app({}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({report.string()}));
    EXPECT_TRUE(hook.shown().empty()) << shownTexts(hook)[0];
    EXPECT_TRUE(app.reportOpen);
    const kz::CKzComposite& m = *app.document()->RecordModel();
    ASSERT_NE(m.Slot(0), nullptr);
    for (const char* name : {"COUNTRY", "STATE", "CITY", "POPULATION", "Date_kz"})
        EXPECT_TRUE(hasField(m, name)) << name;
    EXPECT_EQ(app.document()->paths.get(kz::kPathMasterTable), kCities);
}

// What tells an instant report from a blank one is fieldPlacements: filled for /I and for a plain
// table argument, empty for /T, though the model has fields in either case. The switch and its
// path form one argument with no space between them.
TEST(RecordModel, NewReportOnATable) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string kCities = citiesTable();
    kz::test::ProgramFolder folder;
    TestHook hook;
    {
        // /I: an instant report with the table's fields placed.
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/I" + kCities}));
        EXPECT_TRUE(hook.shown().empty()) << shownTexts(hook)[0];
        EXPECT_TRUE(app.reportOpen);
        EXPECT_TRUE(app.document()->reportOpen);
        EXPECT_FALSE(app.splashPhase());
        EXPECT_TRUE(hasField(*app.document()->RecordModel(), "CITY"));
        EXPECT_FALSE(app.document()->fieldPlacements.empty());
        EXPECT_EQ(app.document()->paths.get(kz::kPathMasterTable), kCities);
    }
    {
        // A plain table argument is an instant report too; /X leaves the
        // classification to the path alone.
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/X", kCities}));
        EXPECT_TRUE(app.reportOpen);
        EXPECT_FALSE(app.document()->fieldPlacements.empty());
    }
    {
        // /T: a blank report, the system fields defined but not placed.
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/T" + kCities}));
        EXPECT_TRUE(app.reportOpen);
        EXPECT_TRUE(hasField(*app.document()->RecordModel(), "Page_kz"));
        EXPECT_TRUE(app.document()->fieldPlacements.empty());
    }
    {
        // A table that cannot be opened: the engine's message, no report,
        // and the program runs on.
        hook.clear();
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/I" + (folder.root / "missing.dbf").string()}));
        // The hook outlives the blocks, so it was cleared above; the count is then of this app's
        // messages alone. InitInstance still returns true, as a table that fails to open does not
        // stop the start.
        EXPECT_EQ(hook.shown().size(), 1u);
        EXPECT_FALSE(app.reportOpen);
        EXPECT_FALSE(app.document()->reportOpen);
        EXPECT_EQ(app.document()->RecordModel()->tableCount, 0);
    }
}

TEST(RecordModel, ReportFromAWizardScript) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string kCities = citiesTable();
    kz::test::ProgramFolder folder;
    TestHook hook;
    const auto script = folder.root / "kzscript.spt";
    {
        kz::test::writeFile(script, "[Report]\nMasterTable=" + kCities + "\n[Record]\nCharField=CITY\n");
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/S" + script.string()}));
        EXPECT_TRUE(hook.shown().empty()) << shownTexts(hook)[0];
        EXPECT_TRUE(app.reportOpen);
        EXPECT_TRUE(hasField(*app.document()->RecordModel(), "CITY"));
        EXPECT_EQ(app.document()->paths.get(kz::kPathWizardScript), script.string());
    }
    {
        // A script without a master table: message 677, no report.
        kz::test::writeFile(script, "[Report]\nTitle=x\n");
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/S" + script.string()}));
        // The hook is not cleared before this block. The comparison with a list of exactly one
        // text therefore also depends on the first script having shown no message.
        EXPECT_EQ(shownTexts(hook), std::vector<std::string>{"No master table specified"});
        EXPECT_FALSE(app.reportOpen);
    }
    {
        // A missing script: the document says it cannot open it.
        hook.clear();
        CKzApp app({}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({"/S" + (folder.root / "none.spt").string()}));
        ASSERT_EQ(hook.shown().size(), 1u);
        EXPECT_EQ(hook.shown()[0].text.rfind("Cannot open script file", 0), 0u);
        EXPECT_FALSE(app.reportOpen);
    }
}

// The Menu key of the definition's [Actions]: FilePrintPreview shows the
// new report's print preview once the designer is up.
TEST(RecordModel, AScriptsMenuActionShowsThePreview) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string kCities = citiesTable();
    kz::test::ProgramFolder folder;
    TestHook hook;
    const auto script = folder.root / "kzscript.spt";
    kz::test::writeFile(
        script, "[Report]\nMasterTable=" + kCities + "\n[Actions]\nMenu=FilePrintPreview\n[Record]\nCharField=CITY\n");
    CKzApp app({}, folder.binFolder());
    bool previewSeen = false;
    // Polls every 10 ms: it looks through the top-level widgets for a visible preview, closes it
    // by its own command and then stops; otherwise it arms the timer again. It is a std::function
    // captured by reference so that the lambda can name itself.
    std::function<void()> whilePreviewing = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<kz::PreviewWindow*>(w); p && p->isVisible()) {
                previewSeen = true;
                p->action(kz::kCmdClosePreview)->trigger();
                return;
            }
        QTimer::singleShot(10, whilePreviewing);
    };
    // Armed before InitInstance, so the preview is caught whether it comes up inside that call or
    // later, in the event loop that qWaitFor runs.
    QTimer::singleShot(0, whilePreviewing);
    ASSERT_TRUE(app.InitInstance({"/S" + script.string()}));
    ASSERT_TRUE(app.reportOpen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return previewSeen; }, 20000));
    EXPECT_TRUE(app.document()->reportOpen);
}

// bottom counts downwards and height reaches back up from it: {10, 30} covers 20 to 30, {15, 55}
// covers 40 to 55.
struct Line {
    int height, bottom;
};

TEST(DocServices, BandLineAtY) {
    // The last entry has no height and a bottom of 0, and none of these cases picks it: y = 56
    // lies below 55 and gives 255, the answer for no line, not 3.
    const std::vector<Line> lines = {{10, 30}, {10, 40}, {15, 55}, {0, 0}};
    const struct {
        int y, line;
    } cases[] = {
        {20, 0},   {30, 0},                            // exactly on a bottom: that line
        {31, 1},   {40, 1}, {41, 2}, {55, 2}, {5, 0},  // above line 0's top: still 0
        {56, 255},                                     // below the last line
    };
    for (const auto& c : cases) EXPECT_EQ(kz::bandLineAtY(lines, c.y), c.line) << c.y;
    EXPECT_EQ(kz::bandLineAtY(std::vector<Line>{}, 3), 255);
}

TEST(DocServices, LookupPrinterPaper) {
    std::string name;
    std::int32_t length = 0, width = 0;
    // The result is 1 when the number is found and 0 when it is not. Sizes are in tenths of a
    // millimetre: A4 is 297 by 210 mm, hence 2970 and 2100. An output that is not wanted may be
    // null.
    ASSERT_EQ(kz::lookupPrinterPaper(9, &name, &length, &width), 1);
    EXPECT_EQ(name, "A4");
    EXPECT_EQ(length, 2970);
    EXPECT_EQ(width, 2100);
    EXPECT_EQ(kz::lookupPrinterPaper(1, nullptr, &length, &width), 1);
    EXPECT_EQ(length, 2794);
    EXPECT_EQ(width, 2159);
    EXPECT_EQ(kz::lookupPrinterPaper(9999, &name, &length, &width), 0);
    // Compared as 16-bit numbers.
    EXPECT_EQ(kz::lookupPrinterPaper(65536 + 5, nullptr, &length, nullptr), 1);
    EXPECT_EQ(length, 3556);

    // A printer reporting 68 papers is asked; one reporting 69 is not.
    for (std::size_t count : {std::size_t{68}, std::size_t{69}, std::size_t{0}}) {
        // Papers are numbered from 1 here, so number 1 is in both non-empty lists and the count
        // alone decides. Once a source is set, the sizes known without one no longer answer: paper
        // 1, found above, gives 0 when the printer reports 69 papers or none.
        kz::setPrinterPaperSource([count] {
            std::vector<kz::PrinterPaper> papers(count);
            for (std::size_t i = 0; i < count; ++i) papers[i] = {static_cast<std::uint16_t>(i + 1), "P", 100, 200};
            return papers;
        });
        EXPECT_EQ(kz::lookupPrinterPaper(1, nullptr, nullptr, nullptr), count == 68 ? 1 : 0) << count;
    }
    // The source stays set for later lookups in the process, so it is emptied again for the tests
    // that follow.
    kz::setPrinterPaperSource({});
}

TEST(DocServices, RenumberParameterOrder) {
    kz::CKzComposite model;
    // Each entry is a calculation; the 0x10 option bit alone marks it as a parameter. The returned
    // pointers are read after more entries were added, so the test relies on AddFieldEntry leaving
    // earlier entries where they are.
    auto add = [&](const char* name, bool parameter, int order) {
        kz::FieldEntry* e = model.AddFieldEntry();
        e->name = name;
        e->fieldFlags |= kz::kFfCalculation;
        if (parameter) e->optionFlags |= 0x10;
        e->promptOrder = order;
        return e;
    };
    kz::FieldEntry* a = add("A", true, 7);
    kz::FieldEntry* calc = add("CALC", false, 9);
    kz::FieldEntry* b = add("B", true, 2);
    kz::FieldEntry* c = add("C", true, 5);
    // The parameters are ranked by their old numbers and renumbered from 0 without gaps: 2, 5, 7
    // for B, C, A become 0, 1, 2, whatever the order they were added in.
    kz::renumberParameterOrder(model);
    EXPECT_EQ(b->promptOrder, 0);
    EXPECT_EQ(c->promptOrder, 1);
    EXPECT_EQ(a->promptOrder, 2);
    EXPECT_EQ(calc->promptOrder, 9);  // not a parameter: untouched
    kz::CKzComposite empty;
    kz::renumberParameterOrder(empty);  // nothing to do
}

}  // namespace
