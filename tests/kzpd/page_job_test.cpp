// A report job through the page driver: a report saved by the document and
// opened again, run over its table. To PDF the job's events hear every page
// and the records processed; in a preview each held page goes to the
// preview, whose user may end it in the middle of the run - a good end that
// stops the run there.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/drivers/driver_module.h"
#include "run/job/page_job.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::run {
namespace {

const drivers::DriverModule& pageDriver() {
    static const drivers::DriverModule module = [] {
        const char* dir = std::getenv("KZ_MODULE_DIR");
        const std::string path = std::string(dir ? dir : ".") + "/kzpd.so";
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(::dlerror());
        auto m = drivers::DriverModule::fromExport(reinterpret_cast<KzDriverTableFn>(::dlsym(handle, "kzDriverTable")),
                                                   kKzPageDriver);
        if (!m) throw std::runtime_error("kzpd's table was refused");
        return *m;
    }();
    return module;
}

std::string command(const std::string& cmd) {
    std::string text;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

// CITY C8, AMOUNT N8.2: 600 records.
std::string cityTable() {
    std::string b = doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();
    b[4] = static_cast<char>(600 & 0xFF);
    b[5] = static_cast<char>(600 >> 8);
    for (int i = 0; i < 600; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, " City%-4d%8.2f", i, i * 1.25);
        b += row;
    }
    return b + "\x1A";
}

struct Events : PageJobEvents {
    std::vector<int> pages, records;
    int held = 0, shown = 0;
    int endAt = -1;  // the held page at which the user ends the preview
    bool pageEnded(int n) override {
        pages.push_back(n);
        return true;
    }
    void recordsProcessed(int n) override { records.push_back(n); }
    PreviewEnd showPreview(PageOutput&, KzPageContext&) override {
        ++shown;
        return PreviewEnd::Closed;
    }
    bool previewPageHeld(PageOutput&, KzPageContext& ctx, PreviewEnd& end) override {
        EXPECT_EQ(ctx.heldPages, held + 1);
        if (++held != endAt) return true;
        end = PreviewEnd::Restart;
        return false;
    }
};

// The report's own paper is kept in tenths of a millimetre in either
// measuring system; the page is measured in hundredths of an inch.
TEST(PageJob, TheReportsOwnPaperSize) {
    struct Case {
        std::int32_t width, length;
        bool landscape;
        int wantWidth, wantHeight;
    } const cases[] = {{2159, 2794, false, 850, 1100},  // Letter
                       {2100, 2970, false, 827, 1169},  // A4
                       {2970, 2100, false, 827, 1169},  // stored the other way round
                       {2100, 2970, true, 1169, 827}};
    for (const Case& c : cases)
        for (const int system : {1, 2}) {
            CKzDoc doc;
            doc.measuringSystem = static_cast<std::uint8_t>(system);
            doc.settings[kRsPageWidth] = c.width;
            doc.settings[kRsPageLength] = c.length;
            doc.settings[kRsLandscape] = c.landscape ? 1 : 0;
            const PageJobSetup s = pageJobSetup(doc, PageJobRequest{});
            EXPECT_EQ(s.widthHundredths, c.wantWidth) << c.width << "x" << c.length << " system " << system;
            EXPECT_EQ(s.heightHundredths, c.wantHeight) << c.width << "x" << c.length << " system " << system;
        }
}

TEST(PageJob, EventsAndThePreviewsPageWait) {
    test::TempDir dir;
    MessageHandler old = setMessageHandler([](int, std::string_view) { return kIdOk; });
    test::writeFile(dir / "CITY.DBF", cityTable());
    {
        CKzComposite model;
        XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        int slot = -1;
        std::string table = (dir / "CITY.DBF").string();
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), EngineError::Ok);
        ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
        ASSERT_EQ(doc.SaveReportFile(dir / "city.kzd"), Outcome::Done);
    }
    auto runJob = [&](const PageJobRequest& request, Events& events, RunHost& host = noRunHost()) {
        CKzComposite model;
        XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        EXPECT_EQ(doc.OpenReportFile(dir / "city.kzd"), Outcome::Done);
        expr::exprState(model);
        return RunPageJob(doc, model, pageDriver(), request, host, events);
    };

    PageJobRequest pdf;
    pdf.outputFile = (dir / "city.pdf").string();
    Events toPdf;
    const PageJobResult printed = runJob(pdf, toPdf);
    ASSERT_EQ(printed.runState, kRunning) << printed.error;
    EXPECT_TRUE(printed.written);
    ASSERT_GE(printed.pages, 3);
    EXPECT_EQ(command("pdfinfo '" + pdf.outputFile + "' | sed -n 's/^Pages: *//p'"),
              std::to_string(printed.pages) + "\n");
    EXPECT_EQ(static_cast<int>(toPdf.pages.size()), printed.pages);
    ASSERT_FALSE(toPdf.records.empty());
    EXPECT_EQ(toPdf.records.back(), 600);
    EXPECT_TRUE(std::is_sorted(toPdf.records.begin(), toPdf.records.end()));
    EXPECT_LT(toPdf.records.front(), 600);
    EXPECT_EQ(toPdf.held, 0);

    // The preview sees every page as it is held, then shows the whole.
    PageJobRequest preview;
    preview.preview = true;
    Events all;
    const PageJobResult whole = runJob(preview, all);
    EXPECT_EQ(whole.runState, kRunning);
    EXPECT_EQ(all.held, printed.pages);
    EXPECT_EQ(all.shown, 1);

    // Restart at the second page: the run stops there, as a good end.
    Events stopped;
    stopped.endAt = 2;
    const PageJobResult restarted = runJob(preview, stopped);
    EXPECT_EQ(restarted.runState, kRunning);
    EXPECT_EQ(restarted.preview, PreviewEnd::Restart);
    EXPECT_EQ(stopped.held, 2);
    EXPECT_EQ(stopped.shown, 0);
    EXPECT_LT(stopped.records.back(), 600);

    // Copies the run makes itself: each one's start is told (the
    // "Printing" dialog's copy line), and the PDF holds them all.
    struct Copies : RunHost {
        std::vector<std::pair<int, int>> started;
        void copyStarted(int copy, int copies) override { started.emplace_back(copy, copies); }
    } copies;
    PageJobRequest three = pdf;
    three.copies = 3;
    Events toPdf3;
    const PageJobResult thrice = runJob(three, toPdf3, copies);
    ASSERT_EQ(thrice.runState, kRunning) << thrice.error;
    EXPECT_EQ(copies.started, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(command("pdfinfo '" + pdf.outputFile + "' | sed -n 's/^Pages: *//p'"),
              std::to_string(3 * printed.pages) + "\n");
    Copies one;
    EXPECT_EQ(runJob(pdf, toPdf3, one).runState, kRunning);
    EXPECT_TRUE(one.started.empty());  // a single copy has no copy line
    setMessageHandler(old);
}

}  // namespace
}  // namespace kz::run
