// An index the run names (RI_MINDEX) on a report that stores none takes the
// run's scope (RI_SCOPE O) in its own key type: a Clipper NTX and a FoxPro
// CDX tag of the same 99 people, by a character, a numeric and a date key,
// exported by kzdrun, give the rows a small reader of the table selects and
// orders. A relation whose saved tag is gone from its index ends the run
// with that said in the run status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "document/report_codec.h"
#include "model/field_entry.h"
#include "platform/storage/compound_file.h"
#include "tests/document/report_file.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"

namespace kz::test {
namespace {

std::string program(const char* name) { return (buildFolder() / "bin" / name).string(); }

// The rows' LAST names, by the key field, within the bounds (text, or
// numbers and ISO dates): read from the table by a few lines of Python,
// ordered by key and record number as an index keeps equal keys. Dates
// are bounded as the run writes them, MM/DD/YYYY.
constexpr const char* kReader = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
count, head, size = struct.unpack('<IHH', data[4:12])
fields, at, pos = {}, 1, 32
while data[pos] != 0x0D:
    fields[data[pos:pos + 11].split(b'\0')[0].decode()] = (at, data[pos + 16])
    at += data[pos + 16]
    pos += 32
key, low, high = sys.argv[2], sys.argv[3], sys.argv[4]
def value(rec, name):
    a, n = fields[name]
    return rec[a:a + n].decode('latin-1')
rows = []
for r in range(count):
    rec = data[head + r * size: head + (r + 1) * size]
    if rec[0:1] == b'*':
        continue
    if key == 'RECNO':  # record order, bounds by record number
        rows.append((r, r, value(rec, 'LAST').strip()))
        continue
    k = value(rec, key)
    if key == 'AGE':
        k = float(k)
        inside = float(low) <= k <= float(high)
    elif key == 'HIREDATE':
        ymd = lambda t: t[6:10] + t[0:2] + t[3:5]
        inside = ymd(low) <= k <= ymd(high)
    else:
        inside = low <= k[:len(low)] and k[:len(high)] <= high
    if inside:
        rows.append((k, r, value(rec, 'LAST').strip()))
print('\n'.join(last for _, _, last in sorted(rows)))
)PY";

struct RunIndexScope : ::testing::Test {
    TempDir dir;
    std::string env;
    std::filesystem::path folder;  // the people tables and their indexes
    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        folder = sharedFixture("xbase/openminigui/BASIC/EDIT_EXTENDED");
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() + "' XDG_RUNTIME_DIR='" +
              (dir / "run").string() + "' ";
        writeFile(dir / "reader.py", kReader);
    }
    int shell(const std::string& command) const {
        const int status =
            std::system(("cd '" + dir.path().string() + "' && " + env + command + " > log.txt 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A report of the table's people that stores no index.
    std::string report(const char* table) const {
        const std::string name = (dir / (std::string(table) + ".kzd")).string();
        writeFile(dir / "people.spt", "[Report]\nMasterTable=" + (folder / table).string() +
                                          "\n[Record]\nCharField=LAST,F,0\nNumField=AGE,F,2.5,,,2,0,0\n");
        EXPECT_EQ(shell("'" + program("kzsample") + "' people.spt '" + name + "'"), 0) << readFile(dir / "log.txt");
        return name;
    }
    // The LAST names kzdrun exports with the index (none: the report's
    // own) and the bounds.
    std::string exported(const std::string& report, const std::string& index, const std::string& low,
                         const std::string& high) const {
        const std::filesystem::path csv = dir / "people.csv";
        std::filesystem::remove(csv);
        const std::string mindex = index.empty() ? std::string() : "RI_MINDEX=" + index + "\n";
        writeFile(dir / "keys.txt", "RI_REPORT=" + report + "\n" + mindex + "RI_SCOPE=O\nRI_LOSCOPE=" + low +
                                        "\nRI_HISCOPE=" + high + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv.string() +
                                        "\nRI_DISPERR=N\n");
        EXPECT_EQ(shell(program("kzdrun") + " keys.txt"), 0)
            << readFile(dir / "kzdrun.out") << readFile(dir / "log.txt");
        std::istringstream lines(readFile(csv));
        std::string line, names;
        std::getline(lines, line);  // the field names
        while (std::getline(lines, line)) {
            std::string last = line.substr(0, line.find(','));
            std::erase(last, '"');
            while (!last.empty() && (last.back() == ' ' || last.back() == '\r')) last.pop_back();
            names += (names.empty() ? "" : "\n") + last;
        }
        return names;
    }
    std::string wanted(const char* table, const char* key, const std::string& low, const std::string& high) const {
        std::string rows = commandOutput("/usr/bin/python3 '" + (dir / "reader.py").string() + "' '" +
                                         (folder / table).string() + "' " + key + " '" + low + "' '" + high + "'");
        while (!rows.empty() && rows.back() == '\n') rows.pop_back();
        return rows;
    }
};

TEST_F(RunIndexScope, AnIndexTheRunNamesTakesTheBoundsInItsOwnKeyType) {
    struct Case {
        const char* table;
        std::string index;  // RI_MINDEX
        const char* key;
        const char* low;
        const char* high;
    };
    const std::string ntx = folder.string() + "/";
    const std::string cdx = (folder / "TEST1.CDX").string();
    const Case cases[] = {
        {"Test2.dbf", ntx + "test2las.ntx", "LAST", "B", "D"},
        {"Test2.dbf", ntx + "test2las.ntx,C", "LAST", "B", "D"},
        {"Test2.dbf", ntx + "test2age.ntx", "AGE", "30", "40"},
        // The NTX keeps the age as two-digit text: typed bounds are
        // written as such keys, or "5" would sort above "33".
        {"Test2.dbf", ntx + "test2age.ntx,N", "AGE", "5", "33"},
        {"Test2.dbf", ntx + "test2age.ntx,N", "AGE", "+25", " 33"},
        {"Test2.dbf", ntx + "test2hir.ntx,D", "HIREDATE", "01/01/1990", "12/31/1995"},
        {"Test1.dbf", cdx + ",C,LAST NAME", "LAST", "B", "D"},
        {"Test1.dbf", cdx + ",N,AGE", "AGE", "30", "40"},
        {"Test1.dbf", cdx + ",D,HIRE DATE", "HIREDATE", "01/01/1990", "12/31/1995"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index + " " + c.low + " to " + c.high);
        const std::string want = wanted(c.table, c.key, c.low, c.high);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(exported(report(c.table), c.index, c.low, c.high), want);
    }
}

// Order letter R names the index but reads the master table in record
// order: the rows come as the table holds them, not by the index's key.
TEST_F(RunIndexScope, OrderLetterRReadsTheTableInRecordOrder) {
    const std::string index = (folder / "test2las.ntx").string();
    const std::string people = report("Test2.dbf");
    const std::string byRecord = wanted("Test2.dbf", "RECNO", "", "");
    ASSERT_NE(byRecord, wanted("Test2.dbf", "LAST", "", ""));
    EXPECT_EQ(exported(people, index + ", r", "", ""), byRecord);
    EXPECT_EQ(exported(people, index + ",R", "", ""), byRecord);
}

// A report that stores its index, as the designer keeps it (the key's type
// and its own length), takes the run's bounds as the key holds them: over
// the one-character MARRIED key of an NTX and of a CDX tag, "T" to "T"
// gives the married people, not everyone; over the two-digit AGE text keys
// of an NTX, 5 to 33 is sought as 05 to 33.
TEST_F(RunIndexScope, AReportsOwnIndexTakesBoundsAsItsKeyHoldsThem) {
    struct Case {
        const char* table;
        std::string index;
        std::optional<std::string> tag;
        std::uint8_t keyType;
        std::uint16_t keyLength;
        const char* key;
        const char* low;
        const char* high;
    };
    const Case cases[] = {
        {"Test2.dbf", (folder / "test2mar.ntx").string(), std::nullopt, 'C', 1, "MARRIED", "T", "T"},
        {"Test1.dbf", (folder / "TEST1.CDX").string(), "MARRIED", 'C', 1, "MARRIED", "T", "T"},
        {"Test2.dbf", (folder / "test2age.ntx").string(), std::nullopt, 'N', 2, "AGE", "5", "33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::string name = report(c.table);
        doc::ReportContent content;
        {
            std::string why;
            auto root = storage::readCompoundFile(name, &why);
            ASSERT_TRUE(root) << why;
            const storage::Element* contents = root->find("Contents");
            ASSERT_NE(contents, nullptr);
            doc::MemoryRecordSource src(contents->data.data(), contents->data.size());
            ASSERT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &content).status, doc::DecodeStatus::Ok);
        }
        content.index.path = c.index;
        content.index.tag = c.tag;
        content.index.keyType = c.keyType;
        content.index.keyLength = c.keyLength;
        ASSERT_NO_FATAL_FAILURE(writeReportFile(name, content));
        const std::string want = wanted(c.table, c.key, c.low, c.high);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(exported(name, "", c.low, c.high), want);
    }
}

// The students with their enrolments related through ENROLL.CDX: a tag the
// index has runs; a saved tag the index no longer has ends the run with
// that said in the status, in place of an earlier run's.
TEST_F(RunIndexScope, ARelationsMissingTagIsSaidInTheRunStatus) {
    const std::filesystem::path data = sharedFixture("xbase/codebase/DATA");
    const std::string name = (dir / "students.kzd").string();
    writeFile(dir / "students.spt", "[Report]\nMasterTable=" + (data / "STUDENT.DBF").string() +
                                        "\n[Record]\nNumField=ID,F,0,,,8,0,0\nCharField=L_NAME,F,1.0\n");
    ASSERT_EQ(shell("'" + program("kzsample") + "' students.spt '" + name + "'"), 0) << readFile(dir / "log.txt");
    doc::ReportContent content;
    {
        std::string why;
        auto root = storage::readCompoundFile(name, &why);
        ASSERT_TRUE(root) << why;
        const storage::Element* contents = root->find("Contents");
        ASSERT_NE(contents, nullptr);
        doc::MemoryRecordSource src(contents->data.data(), contents->data.size());
        ASSERT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &content).status, doc::DecodeStatus::Ok);
    }
    doc::RelatedTableItem relation;
    relation.table = 1;
    relation.flags = 0x80 | 0x20;  // scan, blank on no match
    relation.linkType = kFfNumeric;
    relation.linkField = "ID";
    relation.path = (data / "ENROLL.DBF").string();
    relation.indexPath = (data / "ENROLL.CDX").string();
    relation.alias = "ENROLL";
    const std::filesystem::path csv = dir / "students.csv";
    writeFile(dir / "keys.txt",
              "RI_REPORT=" + name + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv.string() + "\nRI_DISPERR=N\n");
    for (const char* tag : {"ENR_ID", "GONE_TAG"}) {
        SCOPED_TRACE(tag);
        doc::ReportContent related = content;
        relation.tag = tag;
        related.items.push_back({relation});
        ASSERT_NO_FATAL_FAILURE(writeReportFile(name, related));
        std::filesystem::remove(csv);
        const int status = shell(program("kzdrun") + " keys.txt");
        const std::string out = readFile(dir / "kzdrun.out");
        if (std::string(tag) == "ENR_ID") {
            EXPECT_EQ(status, 0) << out << readFile(dir / "log.txt");
            EXPECT_NE(out.find("RO_ECODE=N"), std::string::npos) << out;
            EXPECT_TRUE(std::filesystem::exists(csv));
        } else {
            EXPECT_EQ(status, 2);
            EXPECT_NE(out.find("RO_ECODE=R\r\nRO_EMSG=Saved tag name is missing: 'GONE_TAG' of 'ENROLL.CDX'\r\n"),
                      std::string::npos)
                << out;
            EXPECT_FALSE(std::filesystem::exists(csv));
        }
    }
}

// A number link into a Clipper index of text keys finds its key as the
// index writes it, by the index's own width and decimals: ages 23.0 and
// 97.0 of a one-decimal field, related to the people through the
// two-digit test2age.ntx, find a person for 23 (key "23") and none for 97;
// the run's filter keeps the ages that found one.
TEST_F(RunIndexScope, ANumberLinkIsSoughtAsTheTextKeyTheIndexKeeps) {
    DbfBuilder ages;
    ages.fields = {{"AGE", 'N', 5, 1}};
    ages.records = {ages.record({" 23.0"}), ages.record({" 97.0"})};
    writeFile(dir / "AGES.DBF", ages.bytes());
    const std::string name = (dir / "ages.kzd").string();
    writeFile(dir / "ages.spt", "[Report]\nMasterTable=AGES.DBF\n[Record]\nNumField=AGE,F,0,,,5,1,0\n");
    ASSERT_EQ(shell("'" + program("kzsample") + "' ages.spt '" + name + "'"), 0) << readFile(dir / "log.txt");
    doc::ReportContent content;
    {
        std::string why;
        auto root = storage::readCompoundFile(name, &why);
        ASSERT_TRUE(root) << why;
        const storage::Element* contents = root->find("Contents");
        ASSERT_NE(contents, nullptr);
        doc::MemoryRecordSource src(contents->data.data(), contents->data.size());
        ASSERT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &content).status, doc::DecodeStatus::Ok);
    }
    doc::RelatedTableItem relation;
    relation.table = 1;
    relation.flags = 0x20;  // look-up, blank fields without a match
    relation.linkType = kFfNumeric;
    relation.linkField = "AGE";
    relation.path = (folder / "Test2.dbf").string();
    relation.indexPath = (folder / "test2age.ntx").string();
    relation.alias = "PEOPLE";
    content.items.push_back({relation});
    ASSERT_NO_FATAL_FAILURE(writeReportFile(name, content));
    const std::filesystem::path csv = dir / "ages.csv";
    writeFile(dir / "keys.txt", "RI_REPORT=" + name + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + csv.string() +
                                    "\nRI_DISPERR=N\nRI_QUERY=O\nRI_FILTER=PEOPLE->AGE>0\n");
    EXPECT_EQ(shell(program("kzdrun") + " keys.txt"), 0) << readFile(dir / "kzdrun.out") << readFile(dir / "log.txt");
    std::string rows = readFile(csv);
    std::erase(rows, '\r');
    EXPECT_EQ(rows, "\"AGE\"\n23.0\n");
}

}  // namespace
}  // namespace kz::test
