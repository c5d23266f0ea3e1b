// The record model's own evaluation services: look-ups through real NTX
// indexes (read in place from the shared fixtures), table names and the
// day of a table's last write.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "services/calendar.h"
#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/interpreter.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "tests/support/test_support.h"
#include "tests/xbase/ndx_builder.h"
#include "model/table_slot.h"
#include "xbase/xbase_tables.h"

namespace kz::expr {
namespace {

struct Result {
    int rc = -1;
    std::uint32_t flags = 0;
    std::uint8_t dest[600] = {};
    double number() const { return readDouble(dest); }
    std::string text() const { return reinterpret_cast<const char*>(dest); }
};

class ModelServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        // Look-ups go through the model's xBase engine.
        XbaseTables::attach(model);
        int i = model.AddTableSlot();
        TableSlot* s = model.Slot(i);
        s->alias = "T";
        folder = kz::test::sharedFixture("xbase/openminigui/BASIC/EDIT_EXTENDED");
        // Names without a folder are found beside the master table.
        s->path = (folder / "master.dbf").string();
    }
    Result eval(const std::string& text) {
        Result r;
        CompileOutput out;
        EXPECT_EQ(compileExpression(model, text, out), 0) << text;
        std::vector<std::uint8_t> code(codeArea(model), codeArea(model) + out.codeLength);
        r.rc = evaluateCode(model, code.data(), r.dest, 0, &r.flags, nullptr);
        return r;
    }
    CKzComposite model;
    std::filesystem::path folder;
};

TEST_F(ModelServicesTest, LookupsThroughNtxIndexes) {
    auto r = eval("NLOOKUP(96, \"SALARY\", \"Test2\", \"test2age.ntx\")");
    EXPECT_EQ(r.rc, 0);
    EXPECT_DOUBLE_EQ(r.number(), 241);
    // A return field kept as text gives the number it reads as.
    EXPECT_DOUBLE_EQ(eval("NLOOKUP(96, \"ZIP\", \"Test2\", \"test2age.ntx\")").number(),
                     std::stod(eval("CLOOKUP(96, \"ZIP\", \"Test2\", \"test2age.ntx\")").text()));
    r = eval("TRIM(CLOOKUP(96, \"CITY\", \"Test2.dbf\", \"test2age.ntx\"))");
    EXPECT_EQ(r.text(), "Wellesley Hills");
    EXPECT_EQ(eval("LLOOKUP(96, \"MARRIED\", \"Test2\", \"test2age.ntx\")").dest[0], 0);
    EXPECT_EQ(eval("LLOOKUP(46, \"MARRIED\", \"Test2\", \"test2age.ntx\")").dest[0], 1);
    EXPECT_EQ(readI32(eval("DLOOKUP(96, \"HIREDATE\", \"Test2\", \"test2age.ntx\")").dest),
              kz::dayFromYmd(1981, 12, 8));
    // A date key through a Clipper index of dates.
    r = eval("TRIM(CLOOKUP({03/30/1990}, \"LAST\", \"Test2\", \"test2hir.ntx\"))");
    EXPECT_EQ(r.text(), "LaFarge");
    // A date-time key looks up its day there.
    r = eval("TRIM(CLOOKUP(CTDT(\"03/30/1990 10:30\"), \"LAST\", \"Test2\", \"test2hir.ntx\"))");
    EXPECT_EQ(r.text(), "LaFarge");
    // The default index extension completes a bare index name.
    model.settings.indExt = "NTX";
    EXPECT_DOUBLE_EQ(eval("NLOOKUP(96, \"SALARY\", \"Test2\", \"test2age\")").number(), 241);
    // Not found: the blank number for NLOOKUP, an empty text for CLOOKUP.
    EXPECT_EQ(eval("ISBLANK(NLOOKUP(97, \"SALARY\", \"Test2\", \"test2age.ntx\"))").dest[0], 1);
    r = eval("CLOOKUP(97, \"CITY\", \"Test2\", \"test2age.ntx\")");
    EXPECT_EQ(r.text(), "");
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(eval("CLOOKUP(96, \"CITY\", \"Nowhere\", \"test2age.ntx\")").text(), "");
}

std::size_t openFileCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// A pass has one look-up table for each used calculation that calls a
// look-up function, and its end closes them all; a look-up outside a pass
// (a value shown while designing) leaves no file open either.
TEST_F(ModelServicesTest, LookupTablesLiveForOnePass) {
    XbaseTables& tables = *XbaseTables::of(model);
    const char* calcs[][2] = {{"PAY", "NLOOKUP(96, \"SALARY\", \"Test2\", \"test2age.ntx\")"},
                              {"TOWN", "TRIM(CLOOKUP(96, \"CITY\", \"Test2\", \"test2age.ntx\"))"},
                              {"IDLE", "CLOOKUP(46, \"CITY\", \"Test2\", \"test2age.ntx\")"},
                              {"PLAIN", "1 + 2"}};
    for (const auto& c : calcs) {
        FieldDefinitionRequest req;
        req.name = c[0];
        req.expression = c[1];
        int affected = 0;
        ASSERT_EQ(prepareFieldDefinition(model, req, affected), 0) << c[1];
        applyFieldDefinition(model, req);
        if (std::string(c[0]) != "IDLE") req.entry->fieldFlags |= kFfUsed;
    }
    const std::size_t before = openFileCount();
    EXPECT_EQ(eval("TRIM(CLOOKUP(96, \"CITY\", \"Test2\", \"test2age.ntx\"))").text(), "Wellesley Hills");
    EXPECT_EQ(openFileCount(), before);
    EXPECT_EQ(tables.lookupTables().entryCount(), 0);

    ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
    EXPECT_EQ(tables.lookupTables().entryCount(), 2);  // PAY and TOWN; IDLE is not used
    EXPECT_DOUBLE_EQ(eval("NLOOKUP(96, \"SALARY\", \"Test2\", \"test2age.ntx\")").number(), 241);
    EXPECT_EQ(eval("TRIM(CLOOKUP(96, \"LAST\", \"Test2\", \"test2com.ntx\"))").rc, 0);
    EXPECT_EQ(tables.lookupTables().openCount(), 2);
    EXPECT_GT(openFileCount(), before);
    model.EndRecordAccess();
    EXPECT_EQ(tables.lookupTables().entryCount(), 0);
    EXPECT_EQ(openFileCount(), before);
}

// A look-up table's text is read in the code page its own header names
// (byte 29), as the master table's is; without a mark the settings decide.
TEST_F(ModelServicesTest, LookupTextInTheTablesOwnCodePage) {
    struct Case {
        char mark;
        const char* city;
    };
    // The stored byte 0x94: a closing quote in Windows ANSI, "\xf6" in DOS 437.
    const Case cases[] = {{'\x03', "W\x94llesley Hills"}, {'\x01', "W\xf6llesley Hills"}, {'\0', "W\xf6llesley Hills"}};
    for (const Case& c : cases) {
        kz::test::TempDir dir;
        for (const char* f : {"Test2.dbf", "Test2.dbt", "test2age.ntx"})
            std::filesystem::copy_file(folder / f, dir / f);
        std::string table = kz::test::readFile(dir / "Test2.dbf");
        const std::size_t at = table.find("Wellesley Hills");
        ASSERT_NE(at, std::string::npos);
        table[at + 1] = '\x94';
        table[29] = c.mark;
        kz::test::writeFile(dir / "Test2.dbf", table);
        model.Slot(0)->path = (dir / "master.dbf").string();
        EXPECT_EQ(eval("TRIM(CLOOKUP(96, \"CITY\", \"Test2\", \"test2age.ntx\"))").text(), c.city)
            << "mark " << static_cast<int>(c.mark);
    }
}

// A date-time field holds a julian day and milliseconds as binary words:
// they reach DTLOOKUP as stored, whatever code page the table is marked
// with (bytes of 0x80 and above included); both words zero are an empty
// field.
TEST_F(ModelServicesTest, DateTimeLookupReadsTheStoredWords) {
    kz::test::TempDir dir;
    auto le32 = [](std::string& s, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    };
    // A Visual FoxPro table: KEY C(4), STAMP T(8); no code page mark.
    const std::size_t headerLength = 32 + 2 * 32 + 1 + 263, recordLength = 13;
    std::string table(headerLength, '\0');
    table[0] = '\x30';
    le32(table, 4, 3);
    table[8] = static_cast<char>(headerLength & 0xFF);
    table[9] = static_cast<char>(headerLength >> 8);
    table[10] = static_cast<char>(recordLength);
    std::memcpy(table.data() + 32, "KEY", 3);
    table[32 + 11] = 'C';
    table[32 + 16] = 4;
    std::memcpy(table.data() + 64, "STAMP", 5);
    table[64 + 11] = 'T';
    table[64 + 16] = 8;
    table[96] = '\x0D';
    const std::int32_t day = kz::dayFromYmd(2021, 3, 14);
    const std::int32_t words[][2] = {
        {kz::julianFromDay(day), (15 * 3600 + 9 * 60 + 26) * 1000}, {kz::julianFromDay(day), 999}, {0, 0}};
    const char* keys[] = {"A1  ", "B2  ", "C3  "};
    for (int r = 0; r < 3; ++r) {
        std::string record(recordLength, ' ');
        std::memcpy(record.data() + 1, keys[r], 4);
        le32(record, 5, words[r][0]);
        le32(record, 9, words[r][1]);
        table += record;
    }
    table += '\x1A';
    kz::test::writeFile(dir / "stamps.dbf", table);
    kz::test::writeFile(dir / "stampkey.ndx", kz::test::buildNdx({{"A1", 0, 1}, {"B2", 0, 2}, {"C3", 0, 3}}, 4, false));
    model.Slot(0)->path = (dir / "master.dbf").string();

    Result r = eval("DTLOOKUP(\"A1\", \"STAMP\", \"stamps\", \"stampkey.ndx\")");
    EXPECT_EQ(readI32(r.dest), day);
    EXPECT_DOUBLE_EQ(readDouble(r.dest + 4), (15 * 3600 + 9 * 60 + 26) * 1e6);
    r = eval("DTLOOKUP(\"B2\", \"STAMP\", \"stamps\", \"stampkey.ndx\")");
    EXPECT_EQ(readI32(r.dest), day);
    EXPECT_DOUBLE_EQ(readDouble(r.dest + 4), 1e6);  // 999 ms round up to a second
    EXPECT_EQ(eval("ISBLANK(DTLOOKUP(\"C3\", \"STAMP\", \"stamps\", \"stampkey.ndx\"))").dest[0], 1);
    EXPECT_EQ(eval("ISBLANK(DTLOOKUP(\"ZZ\", \"STAMP\", \"stamps\", \"stampkey.ndx\"))").dest[0], 1);
    // The words are no number text.
    EXPECT_DOUBLE_EQ(eval("NLOOKUP(\"A1\", \"STAMP\", \"stamps\", \"stampkey.ndx\")").number(), 0);
}

TEST_F(ModelServicesTest, TableNamesAndLastWrite) {
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "m.dbf", "x");
    model.Slot(0)->path = (dir / "m.dbf").string();
    EXPECT_EQ(eval("DBF()").text(), (dir / "m.dbf").string());
    EXPECT_EQ(eval("DBF(T)").text(), (dir / "m.dbf").string());
    // Written just now: today's date.
    DateRecord d;
    todayDate(d);
    std::int32_t today = 0;
    ASSERT_EQ(dateToDayNumber(d, today), 0);
    auto r = eval("LUPDATE()");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(readI32(r.dest), today);
    model.Slot(0)->path = (dir / "gone.dbf").string();
    EXPECT_EQ(eval("LUPDATE(T)").rc, EvalDateFailed);
    model.Slot(0)->path.clear();
    EXPECT_EQ(readI32(eval("LUPDATE()").dest), kz::kBlankDate);
}

// LOSCOPE() and HISCOPE() give the master table's scope as text: the
// record numbers of a closed range, nothing for an open side.
TEST_F(ModelServicesTest, ScopeTextsOfTheMasterTable) {
    model.Slot(0)->recordCount = 12;
    EXPECT_EQ(eval("LOSCOPE()").text(), "");
    EXPECT_EQ(eval("HISCOPE()").text(), "");
    model.scope.lowRecord = 5;
    model.scope.highRecord = 7;
    const Result low = eval("LOSCOPE()");
    EXPECT_EQ(low.rc, 0);
    EXPECT_EQ(low.text(), "5");
    EXPECT_EQ(eval("HISCOPE()").text(), "7");
    // A high end at the last record is the table's end.
    model.scope.highRecord = 12;
    EXPECT_EQ(eval("HISCOPE()").text(), "");
}

}  // namespace
}  // namespace kz::expr
