// The page output seam end to end: the adapter calls a driver table by
// ordinal, the table made over a PageOutput calls it back, and the
// recording output logs and checks what arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drivers/driver_module.h"
#include "run/output/driver_page_output.h"
#include "run/output/output_text_measure.h"
#include "run/output/page_output_table.h"
#include "run/output/recording_output.h"
#include "run/page_record.h"

namespace kz::run {
namespace {

using drivers::DriverModule;
using drivers::DriverTableError;

// A recording output reached through a real driver table and the adapter.
struct ThroughTable {
    // The recorder's ordinal set is read here, once, so a test must call remove() before it builds
    // this struct. The context ends up holding the address of the state member, so an instance has
    // to stay where it was built, and the recorder must outlive it.
    explicit ThroughTable(RecordingOutput& rec) : table(rec.ordinals()), state{&rec} {
        ctx.size = sizeof ctx;
        ctx.driverState = &state;
        module = DriverModule::fromTable(table.table(), kKzPageDriver);
    }
    PageOutputTable table;
    KzDriverState state;
    KzPageContext ctx{};
    std::optional<DriverModule> module;
};

// Gives a position of 96, font 2 with style 1 at size 100, then the text, which the recorder logs
// as [{1 96}{3 2,1,100}Total]. The string is built with an explicit length while the local buffer
// is still alive, so a zero byte in the data would not cut it short.
std::string lineData() {
    char buf[64];
    LineWriter w(buf, sizeof buf);
    w.position(96);
    w.font(2, 1, 100);
    w.text("Total");
    return std::string(w.data(), w.size());
}

TEST(PageOutputSeam, EveryOrdinalArrivesWithItsArgumentsAndResult) {
    RecordingOutput rec(7920);
    ThroughTable t(rec);
    ASSERT_TRUE(t.module);
    DriverPageOutput out(*t.module, t.ctx);
    EXPECT_EQ(out.ordinals(), OrdinalSet::all());

    // The style goes in and out through the same variable: 31 is passed and 15 comes back, so one
    // bit is cleared on the way.
    std::uint32_t style = 0x1F;
    out.adjustStyle(3, style);
    EXPECT_EQ(style, 0x0Fu);
    EXPECT_EQ(out.lineHeight(1, 0, 100, true), 120);
    EXPECT_EQ(out.charWidth('x', 1, 0, 100), 60);
    EXPECT_EQ(out.widthToUnits(100), 720);
    KzJobStart job{};
    std::snprintf(job.outputName, sizeof job.outputName, "%s", "sales");
    EXPECT_TRUE(out.startJob(job));
    EXPECT_TRUE(out.startPage(720, true));
    // The same bytes are measured and then written. The measured height of 100 is what openLine is
    // given and the descent of 20 is what closeLine is given.
    std::string data = lineData();
    auto m = out.measureLine(data, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->height, 100);
    EXPECT_EQ(m->descent, 20);
    EXPECT_TRUE(out.openLine(100, true));
    EXPECT_TRUE(out.copyCell(data));
    EXPECT_TRUE(out.closeLine(20, true));
    // The page started at 720 and the closed line added its height and its descent: 720 + 100 + 20
    // = 840.
    EXPECT_EQ(out.position(), 840);
    EXPECT_TRUE(out.advance(100, true));
    // The advance of 100 moved the position from 840 to 940, so with a bottom margin of 720 there
    // is 7920 - 720 - 940 = 6260 left.
    EXPECT_EQ(out.spaceLeft(720), 7920 - 720 - 940);
    EXPECT_TRUE(out.bandDone(60, true));
    KzLineBoxRecord box{};
    box.x1 = 10, box.x2 = 200, box.y1 = 800, box.y2 = 960, box.edges = 0x0F;
    EXPECT_TRUE(out.box(box));
    // Equal top and bottom make the same record a horizontal line at 960.
    box.y1 = box.y2;
    EXPECT_TRUE(out.line(box));
    KzPictureRecord pic{};
    pic.image = 4, pic.x = 12, pic.y = 900, pic.width = 50, pic.height = 100, pic.fileName = "logo.bmp";
    EXPECT_TRUE(out.picture(pic));
    EXPECT_TRUE(out.realizePalette(4));
    EXPECT_EQ(out.endPage(true), 1);
    out.endOutput(0);

    // One entry for each call, in call order. The leading number is the ordinal, so the numbers
    // follow the order of the calls above and do not ascend.
    const std::vector<std::string> want = {
        "1 adjustStyle font=3 style=31 -> 15",
        "2 lineHeight font=1 style=0 size=100 notMapped=1 -> 120",
        "3 charWidth ch=120 font=1 style=0 size=100 -> 60",
        "4 widthToUnits 100 -> 720",
        "9 startJob name=sales -> 1",
        "12 startPage top=720 visible=1 -> 1",
        "8 measureLine notMapped=0 [{1 96}{3 2,1,100}Total] -> 100,20",
        "5 openLine y=720 height=100 visible=1 -> 1",
        "14 copyCell [{1 96}{3 2,1,100}Total] -> 1",
        "6 closeLine descent=20 visible=1 -> 1",
        "22 position -> 840",
        "13 advance 100 visible=1 -> 1",
        "10 spaceLeft bottom=720 -> 6260",
        "18 bandDone band=60 visible=1 -> 1",
        "19 box x=10..200 y=800..960 pen=0 edges=0xf colour=000000",
        "23 line x=10..200 y=960..960 pen=0 edges=0xf colour=000000",
        "20 picture image=4 x=12 y=900 w=50 h=100 crop=0x0 file=logo.bmp -> 1",
        "17 realizePalette image=4 -> 1",
        "7 endPage visible=1 -> 1",
        "11 endOutput status=0",
    };
    // Taken as a copy because entries are shortened below. The five characters cut are a result
    // such as " -> 1"; the results of box and line were already checked at their calls.
    std::vector<std::string> got = rec.log();
    // Box and line lines end with their results.
    for (std::string& l : got)
        if (l.rfind("19 ", 0) == 0 || l.rfind("23 ", 0) == 0) l = l.substr(0, l.size() - 5);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(rec.breaches().empty());
}

TEST(PageOutputSeam, MissingOrdinalsAreSkippedNotCalled) {
    RecordingOutput rec;
    // Removal has to come before the table is built, since the table takes its ordinals from the
    // recorder at that moment.
    rec.remove(Ordinal::OpenLine);
    rec.remove(Ordinal::CharWidth);
    ThroughTable t(rec);
    DriverPageOutput out(*t.module, t.ctx);
    EXPECT_FALSE(out.ordinals().has(Ordinal::OpenLine));
    EXPECT_TRUE(out.ordinals().has(Ordinal::CloseLine));
    // Without its ordinal a call yields false or 0. The empty log then proves that neither call
    // got as far as the recorder.
    EXPECT_FALSE(out.openLine(100, true));
    EXPECT_EQ(out.charWidth('a', 0, 0, 100), 0);
    EXPECT_TRUE(rec.log().empty());
    // Text measuring is reported as unavailable with these ordinals gone, while the conversion to
    // units, which was not removed, still is available.
    OutputTextMeasure measure(out);
    EXPECT_FALSE(measure.measuresText());
    EXPECT_TRUE(measure.hasWidthToUnits());
}

TEST(PageOutputSeam, ForcedResultsPassThroughTheTable) {
    RecordingOutput rec;
    // The last argument picks the call the result applies to: the first startPage succeeds and the
    // second returns 0.
    rec.force(Ordinal::StartPage, 0, 2);
    rec.force(Ordinal::EndPage, -3);
    rec.force(Ordinal::MeasureLine, 0);
    ThroughTable t(rec);
    DriverPageOutput out(*t.module, t.ctx);
    EXPECT_TRUE(out.startPage(0, true));
    EXPECT_EQ(out.endPage(true), -3);
    EXPECT_FALSE(out.startPage(0, true));  // the second call fails
    // A driver result of 0 reaches the caller as an empty optional, not as a measure of zero
    // height.
    EXPECT_FALSE(out.measureLine("x", false));
}

TEST(PageOutputSeam, EndOfOutputMayComeTwice) {
    RecordingOutput rec;
    ThroughTable t(rec);
    DriverPageOutput out(*t.module, t.ctx);
    out.endOutput(-1);
    out.endOutput(-1);
    EXPECT_TRUE(rec.breaches().empty());
    // The repeated call is still counted and logged. It is no breach, unlike a startPage after the
    // end.
    EXPECT_EQ(rec.calls(Ordinal::EndOutput), 2);
    EXPECT_EQ(rec.log().back(), "11 endOutput status=-1 (again, nothing done)");
}

TEST(PageOutputSeam, BandCodesGoToTheContext) {
    RecordingOutput rec;
    ThroughTable t(rec);
    DriverPageOutput out(*t.module, t.ctx);
    // The codes are read back from the test's own context, so the adapter must write to the
    // caller's object and not to a copy.
    out.bandStarted(70, 60, 3);
    EXPECT_EQ(t.ctx.bandCode, 70);
    EXPECT_EQ(t.ctx.previousBand, 60);
    EXPECT_EQ(t.ctx.bandColour, 3);
}

TEST(DriverTable, RefusedUnlessMagicVersionSizeAndKindAreTheHosts) {
    PageOutputTable good(OrdinalSet::all());
    struct Case {
        const char* name;
        void (*spoil)(KzDriverTable&);
        KzDriverKind kind;
        DriverTableError want;
    };
    // Each refused case departs from the good one in a single respect. The kind case leaves the
    // table intact and asks for another kind. The version case holds only while the host's own
    // version is not 2.
    const Case cases[] = {
        {"good", [](KzDriverTable&) {}, kKzPageDriver, DriverTableError::None},
        {"magic", [](KzDriverTable& t) { t.magic ^= 1; }, kKzPageDriver, DriverTableError::BadMagic},
        {"version", [](KzDriverTable& t) { t.abiVersion = 2; }, kKzPageDriver, DriverTableError::BadVersion},
        {"size", [](KzDriverTable& t) { t.size = sizeof(KzDriverTable) - 8; }, kKzPageDriver,
         DriverTableError::TooSmall},
        {"kind", [](KzDriverTable&) {}, kKzRecordDriver, DriverTableError::WrongKind},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next.
        KzDriverTable t = *good.table();
        c.spoil(t);
        DriverTableError error = DriverTableError::None;
        auto m = DriverModule::fromTable(&t, c.kind, &error);
        EXPECT_EQ(error, c.want) << c.name;
        EXPECT_EQ(m.has_value(), c.want == DriverTableError::None) << c.name;
    }
    EXPECT_FALSE(DriverModule::fromTable(nullptr, kKzPageDriver));
    EXPECT_FALSE(DriverModule::fromExport(nullptr, kKzPageDriver));
    // A bigger table of a later build is taken.
    struct Bigger {
        // The table comes first, so the extra data lies beyond the part the host knows.
        KzDriverTable table;
        int extra[4];
    } bigger{*good.table(), {}};
    // A size above the host's own is accepted, so the size check is a lower bound and not a test
    // for equality.
    bigger.table.size = sizeof bigger;
    EXPECT_TRUE(DriverModule::fromTable(&bigger.table, kKzPageDriver));
}

TEST(DriverTable, PageOrdinalsAreNeverCalledOnARecordDriver) {
    PageOutputTable page(OrdinalSet::all());
    KzDriverTable t = *page.table();
    // The page entries stay filled in; only the kind changes. The module loads as a record driver,
    // yet the adapter reports no ordinals and startPage fails.
    t.kind = kKzRecordDriver;
    auto m = DriverModule::fromTable(&t, kKzRecordDriver);
    ASSERT_TRUE(m);
    KzPageContext ctx{};
    DriverPageOutput out(*m, ctx);
    EXPECT_TRUE(out.ordinals().empty());
    EXPECT_FALSE(out.startPage(0, true));
}

TEST(RecordingOutput, ContractBreachesAreCollected) {
    struct Case {
        const char* name;
        void (*calls)(RecordingOutput&);
        const char* breach;
    };
    // These sequences call the recorder directly, without a table. Each does just enough valid
    // setup for the named breach to be the first one recorded.
    const Case cases[] = {
        {"cell outside a line",
         [](RecordingOutput& r) {
             r.startPage(0, true);
             r.copyCell("x");
         },
         "copyCell outside a line"},
        {"line opened twice",
         [](RecordingOutput& r) {
             r.startPage(0, true);
             r.openLine(100, true);
             r.openLine(100, true);
         },
         "openLine with a line open"},
        {"line outside a page", [](RecordingOutput& r) { r.openLine(100, true); }, "openLine outside a page"},
        {"close without open",
         [](RecordingOutput& r) {
             r.startPage(0, true);
             r.closeLine(0, true);
         },
         "closeLine without an open line"},
        {"after the end",
         [](RecordingOutput& r) {
             r.endOutput(0);
             r.startPage(0, true);
         },
         "ordinal 12 after the end of the output"},
        {"malformed data",
         [](RecordingOutput& r) {
             r.startPage(0, true);
             r.openLine(100, true);
             // The line is opened first so that the data itself is at fault and not the place of
             // the call.
             r.copyCell("\x1b\x63");
         },
         "copyCell: malformed line data"},
    };
    for (const Case& c : cases) {
        RecordingOutput r;
        c.calls(r);
        // A fatal check, because front() on an empty list is undefined. Only the first breach is
        // compared.
        ASSERT_FALSE(r.breaches().empty()) << c.name;
        EXPECT_EQ(r.breaches().front(), c.breach) << c.name;
    }
}

TEST(RecordingOutput, StartPageOnAnOpenPageKeepsThePosition) {
    RecordingOutput r;
    r.startPage(720, true);
    r.advance(300, true);
    EXPECT_TRUE(r.startPage(720, true));
    // The second startPage does not go back to its top of 720: 720 + 300 = 1020 stands. Its entry
    // is the third in the log, index 2.
    EXPECT_EQ(r.position(), 1020);
    EXPECT_NE(r.log()[2].find("(page open: position kept)"), std::string::npos);
    EXPECT_TRUE(r.breaches().empty());
}

}  // namespace
}  // namespace kz::run
