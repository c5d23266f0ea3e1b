// A report of an older revision, in a library of the previous format,
// opens, is converted and runs as the same report saved today: its field,
// duplicate, calculation and total records of the oldest form are read, its
// page measures in their old units and its paper are recognised.
#include <gtest/gtest.h>

#include <regex>

#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/report_codec.h"
#include "document/report_script.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/printers/paper_sizes.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "services/library_engine.h"
#include "services/work_blocks.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::run::test {
namespace {

using doc::Bytes;

// CITY C8, AMOUNT N8.2.
std::string cityTable() {
    std::string b = kz::doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();
    b[4] = 3;
    b += " Oslo       12.50";
    b += " Lima       99.00";
    b += " Rome        5.25";
    return b + "\x1A";
}

// CITY placed twice (the second a duplicate), AMOUNT, a calculation and a
// grand total.
constexpr const char* kScript =
    "[Report]\nMasterTable=CITY.DBF\n\n"
    "[Record]\nCharField=CITY,F,0\nNumField=AMOUNT,F,1.5,,,8,2,0\nCharField=CITY,F,3.0\n"
    "CalcNum=TWICE,F,4.5,0,,,,0,\"AMOUNT*2\"\n\n"
    "[Summary]\nCalcNum=ALL,F,1.5,0,,,,0,1,AMOUNT,G,E,T\n";

struct Records {
    std::vector<std::pair<std::uint16_t, Bytes>> list;
    static Records of(const Bytes& b) {
        Records r;
        for (std::size_t at = 0; at + 4 <= b.size();) {
            const auto type = static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
            const std::size_t length = b[at + 2] | (b[at + 3] << 8);
            r.list.emplace_back(type, Bytes(b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                            b.begin() + static_cast<std::ptrdiff_t>(at + 4 + length)));
            at += 4 + length;
        }
        return r;
    }
    Bytes bytes() const {
        Bytes b;
        for (const auto& [type, data] : list) {
            b.push_back(static_cast<std::uint8_t>(type));
            b.push_back(static_cast<std::uint8_t>(type >> 8));
            b.push_back(static_cast<std::uint8_t>(data.size()));
            b.push_back(static_cast<std::uint8_t>(data.size() >> 8));
            b.insert(b.end(), data.begin(), data.end());
        }
        return b;
    }
};

// The library field header of today (15 bytes) in its oldest form (13
// bytes): the flags word's high half left out, and no alignment in the
// picture word (old revisions implied it).
Bytes oldestHeader(const Bytes& data) {
    Bytes out(data.begin(), data.begin() + 4);
    out.insert(out.end(), data.begin() + 6, data.end());
    out[7] &= 0x0F;
    return out;
}

// The old page records: the unit bytes of record 39 (the first, the page
// length's, named the paper), the page length and the printed line's width
// in characters.
struct OldPage {
    Bytes units{1, 1, 1, 0, 0, 0};
    std::uint8_t pageLength = 66;
    std::uint8_t lineWidth = 80;
};

// Today's library-form records as revision 6.0 wrote them.
Bytes asRevision6(const Bytes& today, const OldPage& page = {}) {
    Records in = Records::of(today), out;
    for (auto [type, data] : in.list) {
        const std::uint16_t plain = type & 0x3FFF, chain = type & 0xC000;
        switch (plain) {
        case 1: data[0] = 6, data[1] = 0; break;
        case 113: type = chain | 9, data = oldestHeader(data); break;
        case 116: type = chain | 5, data = oldestHeader(data); break;
        case 109: type = chain | 6, data = oldestHeader(data); break;
        case 110: {
            // No reset frequency of its own.
            type = chain | 7;
            data = oldestHeader(data);
            data.erase(data.begin() + 13 + 2 + 2);
            break;
        }
        case 40: continue;
        case 90: continue;  // the measures came with record 39
        case 69:
            // The byte-sized page: 66 lines of 6 an inch, margins of 3 lines
            // and 5 characters, a line 80 characters wide; then the units.
            out.list.emplace_back(14, Bytes{6, page.pageLength});
            out.list.emplace_back(15, Bytes{3, 3, 5, page.lineWidth});
            out.list.emplace_back(39, page.units);
            continue;
        default: break;
        }
        out.list.emplace_back(type, std::move(data));
    }
    return out.bytes();
}

struct Ran {
    std::string cells;
    doc::ReportSettings settings;
};

// Opens the report and runs it to the recording output; the composed lines.
Ran run(CKzDoc& doc, kz::CKzComposite& model) {
    Ran r;
    r.settings = doc.settings;
    kz::expr::exprState(model);
    DocumentRun prepared;
    std::string error;
    EXPECT_TRUE(prepareDocumentRun(doc, model, prepared, &error)) << error;
    if (!prepared.source) return r;
    RecordingOutput out(7920);
    struct Host : RunHost {
    } host;
    ReportRun pass(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings, host);
    EXPECT_EQ(pass.RunReport(), kRunning);
    out.endOutput(kRunning);
    // The texts of the composed lines, without their positions: the old
    // report right-aligns its numbers, as old revisions did.
    static const std::regex text("\\}([^{}\\]]+)");
    for (const std::string& l : out.log()) {
        if (l.rfind("14 ", 0) != 0) continue;
        for (std::sregex_iterator it(l.begin(), l.end(), text), end; it != end; ++it) r.cells += (*it)[1].str() + "|";
        r.cells += "\n";
    }
    return r;
}

// The report saved today into new.qv5 in the folder; its records in the
// library form.
void todaysReport(const std::filesystem::path& dir, Bytes& today) {
    kz::test::writeFile(dir / "CITY.DBF", cityTable());
    kz::test::writeFile(dir / "city.spt", kScript);
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        std::string table = (dir / "CITY.DBF").string();
        int slot = -1;
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
        doc.paths.set(kz::kPathMasterTable, table);
        doc::ModelScriptHost host(doc, model);
        doc::ScriptResult result;
        ASSERT_EQ(doc::ReadReportScript(doc, dir / "city.spt", host, &result), kz::Outcome::Done);
        doc.UpdateLastBandLine();
        doc.reportOpen = true;
        doc.settings[kz::kRsRecordOptions] = 4;  // the paper bin: manual feed
        ASSERT_EQ(doc.SaveLibraryReport(dir / "new.qv5", "City"), kz::Outcome::Done);
        doc::storeModelIntoContent(doc, model);
        today = doc::encodeReport(doc.content, doc::Encoding::Library, nullptr);
    }
}

// The records as the entry "City" of a library of the previous format.
void writeOldLibrary(const std::filesystem::path& library, const Bytes& records) {
    CKzDoc writer;
    kz::LibraryEngine& engine = writer.Library();
    kz::LibraryFile* lib = engine.OpenOrCreateLibraryFile(library, kz::LibraryShare::DenyWrite, nullptr, 0, 512);
    ASSERT_NE(lib, nullptr);
    kz::LibraryDirNode node;
    node.name = "City";
    node.firstCell = engine.NewLibraryChain(lib);
    ASSERT_EQ(engine.WriteLibraryStream(lib, records.size(), records.data(), true, false), kz::LibraryError::None);
    ASSERT_EQ(engine.AddLibraryEntry(lib, node), kz::LibraryError::None);
    engine.CloseLibraryFile(lib);
}

// The old report's fonts are converted with a mapping file that is not
// there: its objects take the report's default face.
struct NoMappingFile : doc::OldReportFontSource {
    std::filesystem::path at;
    std::filesystem::path mappingFile() const override { return at; }
    std::vector<std::string> installedFaces() const override { return {"Arial"}; }
};

void openReport(const std::filesystem::path& library, kz::CKzComposite& model, CKzDoc& doc) {
    kz::XbaseTables::attach(model);
    doc.SetRecordModel(&model, nullptr);
    EXPECT_EQ(doc.OpenLibraryReport(library, "City"), kz::Outcome::Done) << library;
}

TEST(OldReportRun, ARevision6ReportRunsAsTodaysDoes) {
    kz::test::TempDir dir;
    kz::MessageHandler old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    Bytes today;
    todaysReport(dir.path(), today);
    ASSERT_FALSE(today.empty());
    writeOldLibrary(dir / "old.qv1", asRevision6(today));

    kz::CKzComposite newModel, oldModel;
    CKzDoc newDoc, oldDoc;
    NoMappingFile fonts;
    fonts.at = dir / "kzdfif.ini";
    oldDoc.oldReportFonts = &fonts;
    openReport(dir / "new.qv5", newModel, newDoc);
    openReport(dir / "old.qv1", oldModel, oldDoc);
    const Ran now = run(newDoc, newModel), before = run(oldDoc, oldModel);
    EXPECT_NE(now.cells.find("Oslo"), std::string::npos) << now.cells;
    EXPECT_NE(now.cells.find("116.75"), std::string::npos) << now.cells;  // the grand total
    EXPECT_NE(now.cells.find("198.00"), std::string::npos) << now.cells;  // Lima's AMOUNT*2
    EXPECT_EQ(before.cells, now.cells);

    // 66 lines are 11 inches: letter, kept in tenths of a millimetre; the
    // margins in hundredths; the right margin was the line's width.
    EXPECT_EQ(before.settings[kz::kRsPageLength], 2794);
    EXPECT_EQ(before.settings[kz::kRsPageWidth], 2159);
    EXPECT_EQ(before.settings[kz::kRsTopMargin], 50);
    EXPECT_EQ(before.settings[kz::kRsLeftMargin], 50);
    EXPECT_EQ(before.settings[kz::kRsRightMargin], 0);
    // Old revisions chose no paper bin: the first one; today's keeps its own.
    EXPECT_EQ(before.settings[kz::kRsRecordOptions], 1);
    EXPECT_EQ(now.settings[kz::kRsRecordOptions], 4);
    kz::setMessageHandler(old);
}

// The unit of an old report's page length named its paper: codes 3 to 6
// give the paper and its size whatever the length, and the right margin is
// what a line of 70 characters (50 + 700 hundredths of an inch) leaves of
// the paper's width; codes 0 to 2 named none: the paper is recognised from
// the length, and the line's width was the page's.
TEST(OldReportRun, TheOldPaperCodeNamesThePaper) {
    kz::test::TempDir dir;
    kz::MessageHandler old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    Bytes today;
    todaysReport(dir.path(), today);
    ASSERT_FALSE(today.empty());
    struct Case {
        std::uint8_t oldCode, pageLength;
        int paper, length, width, rightMargin;
    };
    const Case cases[] = {
        {3, 66, 1, 2794, 2159, 850 - 750},  // letter
        {4, 66, 5, 3556, 2159, 850 - 750},  // legal
        {5, 66, 7, 2670, 1840, 0},          // executive: 725 is narrower than the line
        {6, 66, 9, 2970, 2100, 830 - 750},  // A4
        {0, 110, 1, 2794, 2159, 0},         // tenths of an inch: 11 inches
        {0, 140, 5, 3556, 2159, 0},         // 14 inches: legal
        {1, 84, 5, 3556, 2159, 0},          // 84 lines of 6 an inch
        {2, 200, 1, 2794, 2159, 0},         // 200 mm: no paper, letter
    };
    for (const Case& k : cases) {
        const std::string name = std::to_string(k.oldCode) + "-" + std::to_string(k.pageLength);
        const auto library = dir / ("paper" + name + ".qv1");
        writeOldLibrary(library, asRevision6(today, {Bytes{k.oldCode, 1, 1, 0, 0, 0}, k.pageLength, 70}));
        kz::CKzComposite model;
        CKzDoc doc;
        NoMappingFile fonts;
        fonts.at = dir / "kzdfif.ini";
        doc.oldReportFonts = &fonts;
        openReport(library, model, doc);
        const auto& w = doc.settings;
        EXPECT_EQ(kz::printers::paperCodeOfSize(w[kz::kRsPageWidth], w[kz::kRsPageLength]), k.paper) << name;
        EXPECT_EQ(w[kz::kRsPageLength], k.length) << name;
        EXPECT_EQ(w[kz::kRsPageWidth], k.width) << name;
        EXPECT_EQ(w[kz::kRsLeftMargin], 50) << name;
        EXPECT_EQ(w[kz::kRsRightMargin], k.rightMargin) << name;
    }
    kz::setMessageHandler(old);
}

}  // namespace
}  // namespace kz::run::test
