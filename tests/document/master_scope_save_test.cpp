// The master index and scope that the master table dialog applies through
// the record model are saved with the report: applied, saved through the
// file's record stream, reopened into a fresh model and scanned, they give
// the records the applied scope gave.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/kz_doc.h"
#include "document/model_load.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/master_change.h"
#include "model/master_request.h"
#include "model/table_slot.h"
#include "services/calendar.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "tests/xbase/cdx_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;
using namespace kz::doc;

namespace {

// The records a pass reads, in order.
std::vector<std::uint32_t> scan(kz::CKzComposite& model) {
    // Runs one complete pass, from preparing access to ending it, so the same model can be used
    // again afterwards. The limit of 50 is far above the five records of the table and stops a
    // scope that never ends.
    std::vector<std::uint32_t> out;
    EXPECT_EQ(model.PrepareRecordAccess(1), kz::EngineError::Ok);
    EXPECT_EQ(model.RewindToScopeStart(), 0);
    while (out.size() < 50 && model.GetNextRecord(nullptr) == kz::EngineError::Ok)
        out.push_back(model.Slot(0)->recordNumber);
    model.EndRecordAccess();
    return out;
}

// The table with its records after the header.
std::string withRecords(std::string table, const std::vector<std::string>& records) {
    table.pop_back();  // the end mark goes after the records
    const auto n = static_cast<std::uint32_t>(records.size());
    // A DBF header keeps the record count in bytes 4 to 7, low byte first, so five records are
    // stored as 5, 0, 0, 0. Without it the table would still count as empty.
    for (int i = 0; i < 4; ++i) table[4 + static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    for (const std::string& r : records) table += r;
    return table + "\x1A";
}

// Makes a report item for the field with the given number, marked as used in the form the file
// stores.
PlacedEntry placed(std::uint32_t number) {
    PlacedEntry e;
    e.field.number = number;
    e.field.flags = fieldFlagsToStored(kz::kFfUsed);
    return e;
}

// Returns a position in the model's field list, or -1 when the name isn't there. Duplicates share
// a name with their original, so they are skipped.
int fieldNamed(const kz::CKzComposite& m, const std::string& name) {
    for (std::size_t i = 0; i < m.fields.size(); ++i)
        if (m.fields[i]->name == name && !m.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

TEST(MasterScopeSave, AppliedIndexAndScopeSurviveSaveAndReopen) {
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder recorder;
    // N N4, NAME C6, D D8: five records.
    const struct {
        const char *n, *name, *date;
    } rows[] = {{"5", "bob", "20200102"},
                {"-9", "ann", "20200105"},
                {"7", "cy", "20200103"},
                {"12", "dee", "20200101"},
                {"3", "eve", "20200104"}};
    std::string dbf = kz::doctest::dbfTable({{"N", 'N', 4, 0}, {"NAME", 'C', 6, 0}, {"D", 'D', 8, 0}});
    std::vector<kz::test::NdxKey> byNumber, byName, byDate;
    std::vector<kz::test::BuiltKey> ntx;
    std::vector<std::string> records;
    for (std::uint32_t i = 0; i < 5; ++i) {
        // Each record begins with its deletion mark, a blank for a record in use. Numbers are set
        // to the right and names to the left, so the second record is " ", "  -9", "ann   " and
        // its date.
        std::string r = " ";
        r += std::string(4 - std::strlen(rows[i].n), ' ') + rows[i].n;
        r += std::string(rows[i].name) + std::string(6 - std::strlen(rows[i].name), ' ');
        r += rows[i].date;
        records.push_back(r);
        const double n = std::atof(rows[i].n);
        // NDX keys for numbers and dates are doubles, so their text stays empty; the name index
        // does the reverse. Record numbers begin at 1, hence i + 1.
        byNumber.push_back({"", n, i + 1});
        byName.push_back({rows[i].name, 0, i + 1});
        const int y = std::atoi(std::string(rows[i].date, 4).c_str());
        const int m = std::atoi(std::string(rows[i].date + 4, 2).c_str());
        const int d = std::atoi(rows[i].date + 6);
        // NDX files keep a date as its Julian day number, so the calendar's day count is shifted
        // by the offset.
        byDate.push_back({"", static_cast<double>(kz::dayFromYmd(y, m, d)) + kz::kJulianOffset, i + 1});
    }
    // NTX text keys in ascending order: -009 0003 0005 0007 0012.
    for (std::uint32_t r : {2u, 5u, 1u, 3u, 4u}) {
        const int n = std::atoi(rows[r - 1].n);
        char key[8];
        // Every key is four characters wide, with the sign taking the place of one digit: -9 gives
        // "-009" and 12 gives "0012". As text, '-' sorts before '0', so the negative number comes
        // first.
        std::snprintf(key, sizeof key, n < 0 ? "-%03d" : "%04d", n < 0 ? -n : n);
        ntx.push_back({key, r});
    }
    kz::test::writeFile(dir / "M.DBF", withRecords(dbf, records));
    kz::test::writeFile(dir / "N.NDX", kz::test::buildNdx(byNumber, 8, true, "N"));
    kz::test::writeFile(dir / "NAME.NDX", kz::test::buildNdx(byName, 6, false, "NAME"));
    kz::test::writeFile(dir / "D.NDX", kz::test::buildNdx(byDate, 8, true, "D"));
    kz::test::writeFile(dir / "N.NTX", kz::test::buildNtx(ntx, 4, 4, false));
    // A compound index: the scope names one of its two tags.
    {
        // DTOS writes a date as year, month and day in eight digits, just as the rows have it, so
        // the date text is used as the key without conversion.
        kz::test::CdxTagSpec byName{"BYNAME", "NAME", 6, {}}, byDate{"BYDATE", "DTOS(D)", 8, {}};
        for (std::uint32_t i = 0; i < 5; ++i) {
            byName.keys.emplace_back(rows[i].name, i + 1);
            byDate.keys.emplace_back(rows[i].date, i + 1);
        }
        kz::test::writeFile(dir / "M.CDX", kz::test::CdxBuilder().bytes({byDate, byName}));
    }

    // Each scope covers some of the five records but not all. Numbers from 3 to 7 give records 5,
    // 1 and 3; from -1 with no upper bound only the -9 of record 2 is left out; the dates give
    // records 1, 3 and 5.
    struct Case {
        const char* what;
        const char* index;  // empty: record numbers
        const char* tag;    // of a compound index
        std::uint32_t keyType;
        const char *low, *high;
        bool linkedLow;  // the low bound is taken from the field LOW
    } const cases[] = {
        {"character", "NAME.NDX", "", kz::kKeyCharacter, "b", "d", false},
        {"numeric NDX", "N.NDX", "", kz::kKeyNumeric, "3", "7", false},
        {"numeric NDX open high", "N.NDX", "", kz::kKeyNumeric, "-1", "", false},
        {"numeric text keys", "N.NTX", "", kz::kKeyNumeric, "-9", "5", false},
        {"date", "D.NDX", "", kz::kKeyDate, "01/02/2020", "01/04/2020", false},
        {"record numbers", "", "", 0, "2", "4", false},
        {"field-linked", "N.NDX", "", kz::kKeyNumeric, "", "7", true},
        {"a compound index's tag", "M.CDX", "BYNAME", kz::kKeyCharacter, "b", "d", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CKzDoc doc;
        doc.NewEmptyReport();
        doc.content.masterPath = (dir / "M.DBF").string();
        doc.content.masterInReportDir = false;
        // Only NAME is placed on the report, so a scope on N or D must work without that field
        // being printed.
        doc.content.items.push_back({DataFieldItem{placed(0), "NAME"}});
        kz::CKzComposite model;
        // The table support has to be attached before the content is loaded, because loading opens
        // the master table.
        kz::XbaseTables::attach(model);
        ASSERT_EQ(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);

        kz::MasterTableRequest r;
        // The request starts from the current settings, and only what the case changes is written
        // over them.
        model.GetMasterTableSettings(r);
        r.indexPath = *k.index ? (dir / k.index).string() : std::string();
        r.tag = k.tag;
        r.keyType = k.keyType;
        r.lowText = k.low;
        r.highText = k.high;
        // The low bound is the field N itself instead of a text, so the saved report must keep a
        // link to a field and not a value.
        if (k.linkedLow) r.startParameter = model.GetFieldEntry(fieldNamed(model, "N"));
        ASSERT_EQ(model.CheckMasterTableChange(r), kz::EngineError::Ok);
        model.ApplyMasterTableChange(r);
        const std::vector<std::uint32_t> applied = scan(model);
        // A result with no records, or with all five, could not show that the scope was lost on
        // the way, so both are ruled out before the comparison.
        ASSERT_FALSE(applied.empty());
        ASSERT_LT(applied.size(), 5u);

        // The encoder writes the document's content and not the model. Without this step the index
        // and scope just applied would be missing from the bytes.
        storeModelIntoContent(doc, model);
        const Bytes bytes = encodeReport(doc.content, Encoding::Storage, nullptr);
        MemoryRecordSource src(bytes.data(), bytes.size());
        // A new document and a new model make sure that whatever is found below came from the
        // bytes.
        CKzDoc reopened;
        reopened.NewEmptyReport();
        ASSERT_EQ(decodeReport(src, Encoding::Storage, &reopened.content).status, DecodeStatus::Ok);
        kz::CKzComposite again;
        kz::XbaseTables::attach(again);
        ASSERT_EQ(loadContentIntoModel(reopened, again).outcome, kz::Outcome::Done);
        EXPECT_EQ(again.scope.type, model.scope.type);
        EXPECT_EQ(again.Slot(0)->indexPath, model.Slot(0)->indexPath);
        EXPECT_EQ(again.Slot(0)->tagName, k.tag);
        if (k.linkedLow) {
            // The field is given by position, and it must be checked for not being negative before
            // it is used to fetch the entry.
            ASSERT_GE(again.scopeLowField, 0);
            EXPECT_EQ(again.GetFieldEntry(again.scopeLowField)->name, "N");
        }
        EXPECT_EQ(scan(again), applied);
        // The recorder covers all cases, so a single message raised in an earlier one would fail
        // here too. The first text is read only when the check fails, which is when there is one.
        EXPECT_TRUE(recorder.texts.empty()) << recorder.texts.front();
    }
}

// A master index that is there but damaged is reported for what it is, not
// as a file that may be in use: the user is told that locating it again
// would not help.
TEST(MasterScopeSave, ADamagedMasterIndexIsNamedForWhatIsWrong) {
    kz::test::TempDir dir;
    std::string dbf = kz::doctest::dbfTable({{"N", 'N', 4, 0}});
    kz::test::writeFile(dir / "M.DBF", withRecords(dbf, {"    5", "    7"}));
    const std::string ndx = kz::test::buildNdx({{"", 5, 1}, {"", 7, 2}}, 8, true, "N");
    // An MDX header that names three tags in 512-byte blocks.
    std::string mdx(2048, '\0');
    // The block size stands in bytes 22 and 23, low byte first, so 0 and 2 make 512; the number of
    // tags is in byte 28.
    mdx[0] = 2;
    mdx[22] = 0;
    mdx[23] = 2;
    mdx[28] = 3;
    const struct {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"two bytes past its last page", ndx + "xx", "N.NDX: Invalid index file"},
        {"a block size other than 1024", mdx, "N.NDX: Index block size not supported"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Both contents are written under the same name, so the second is recognised by its bytes
        // and not by the ending of its file name, and the message still names N.NDX.
        kz::test::writeFile(dir / "N.NDX", k.bytes);
        // A new recorder for each case makes the count of exactly one message hold for that case
        // alone.
        kz::doctest::MessageRecorder recorder;
        CKzDoc doc;
        doc.NewEmptyReport();
        doc.content.masterPath = (dir / "M.DBF").string();
        doc.content.masterInReportDir = false;
        doc.content.items.push_back({DataFieldItem{placed(0), "N"}});
        // The index goes straight into the content, as if it had been read from a saved report, so
        // it is loading the report that meets the damaged file and not a change of the master
        // table.
        doc.content.index.path = (dir / "N.NDX").string();
        doc.content.index.keyType = static_cast<std::uint8_t>('N');
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        EXPECT_NE(loadContentIntoModel(doc, model).outcome, kz::Outcome::Done);
        ASSERT_EQ(recorder.texts.size(), 1u);
        EXPECT_EQ(recorder.texts.front(), k.text);
    }
}

}  // namespace
