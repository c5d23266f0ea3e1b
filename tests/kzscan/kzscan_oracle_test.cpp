// kzscan over report files written by our own writer, against the rows
// sqlite3 computes from the same tables read by dbfread: a LEFT JOIN where
// a relation leaves blank fields, a JOIN where it skips, the rows up to the
// first missing match where it terminates (the scan then fails naming the
// table), records in record order and related records in index order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "programs/kzscan/scan_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        std::string c = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        while (!c.empty() && c.back() == ' ') c.pop_back();
        out.push_back(c);
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

// Equal as texts, or as numbers written two ways (654321 and 654321.00).
bool sameCell(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return true;
    char* e1 = nullptr;
    char* e2 = nullptr;
    const double a = std::strtod(ours.c_str(), &e1);
    const double b = std::strtod(theirs.c_str(), &e2);
    return !ours.empty() && !theirs.empty() && *e1 == 0 && *e2 == 0 && std::fabs(a - b) < 1e-6;
}

struct Relation {
    const char* table;
    const char* parent;  // the table of the link field
    const char* link;
    const char* index;
    const char* tag;
    int kind;  // 0 exact look-up, 2 scan
    int action;
};

struct Oracle : ::testing::Test {
    test::TempDir dir;
    std::filesystem::path data;
    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        data = test::sharedFixture("xbase/codebase/DATA");
    }

    // Writes a report on the master table with the relations; answers the
    // SQL select list of every table field in slot order.
    std::string writeReport(const char* master, const std::vector<Relation>& relations,
                            const std::filesystem::path& report) {
        CKzComposite model;
        XbaseTables& tables = XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        doc.NewEmptyReport();
        std::vector<std::string> names{master};
        auto open = [&](const char* table) {
            std::string path = (data / (std::string(table) + ".DBF")).string();
            int slot = -1;
            EXPECT_EQ(tables.mfopen(path, slot, true, table), EngineError::Ok) << table;
            // The relation records name tables by these numbers.
            if (slot >= 0) model.Slot(slot)->tableNumber = static_cast<std::uint8_t>(slot);
            return slot;
        };
        open(master);
        for (const Relation& r : relations) {
            const int slot = open(r.table);
            names.push_back(r.table);
            int parent = -1, link = -1;
            for (int i = 0; i < kMaxTables; ++i)
                if (model.Slot(i) && model.Slot(i)->alias == r.parent) parent = i;
            for (std::size_t i = 0; i < model.fields.size(); ++i)
                if (model.fields[i]->tableSlot == parent && model.fields[i]->name == r.link) link = static_cast<int>(i);
            EXPECT_EQ(tables.SetTableIndex(parent, slot, link, (data / r.index).string(), r.kind, r.action, r.tag),
                      EngineError::Ok)
                << r.table;
        }
        EXPECT_EQ(doc.SaveReportFile(report), Outcome::Done);
        std::string select;
        for (int slot = 0; slot < kMaxTables; ++slot)
            for (auto& f : model.fields)
                if (f->tableSlot == slot && !(f->fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)))
                    select +=
                        (select.empty() ? "" : ", ") + names[static_cast<std::size_t>(slot)] + ".\"" + f->name + "\"";
        doc.SetRecordModel(nullptr, nullptr);
        return select;
    }

    std::vector<std::string> oracle(const std::string& sql, const std::vector<std::string>& tables) {
        const auto out = dir / "oracle.txt";
        std::string cmd = "/usr/bin/python3 '" + test::sourceFile("tests/kzscan/scan_oracle.py").string() + "' '" +
                          data.string() + "' \"" + sql + "\"";
        for (const auto& t : tables) cmd += " " + t;
        cmd += " > '" + out.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return lines(test::readFile(out));
    }
};

TEST_F(Oracle, StudentsTheirEnrolmentsAndClasses) {
    struct Case {
        const char* what;
        int scanAction, lookupAction;  // lookupAction 0: no look-up
        const char* joins;             // the FROM clause after STUDENT
        const char* cutAt;             // terminate: the rows end before the first where this is NULL
        const char* failing;           // the table the error names
    };
    const char* kClass = "CLASSES.RN = (SELECT MIN(RN) FROM CLASSES WHERE CODE = ENROLL.C_CODE_TAG)";
    const std::string leftEnroll = " LEFT JOIN ENROLL ON ENROLL.STU_ID_TAG = STUDENT.ID";
    const std::string joinEnroll = " JOIN ENROLL ON ENROLL.STU_ID_TAG = STUDENT.ID";
    const std::string leftClass = std::string(" LEFT JOIN CLASSES ON ") + kClass;
    const std::string joinClass = std::string(" JOIN CLASSES ON ") + kClass;
    const std::vector<Case> cases = {
        {"scan, blank", kRelNoMatchBlank, 0, "", nullptr, nullptr},
        {"scan, skip", kRelNoMatchSkip, 0, "", nullptr, nullptr},
        {"scan, terminate", kRelNoMatchTerminate, 0, "", "ENROLL.RN", "ENROLL"},
        {"look-up, blank", kRelNoMatchBlank, kRelNoMatchBlank, "", nullptr, nullptr},
        {"look-up, skip", kRelNoMatchSkip, kRelNoMatchSkip, "", nullptr, nullptr},
        // A look-up under a blank enrolment finds its empty record.
        {"look-up, terminate", kRelNoMatchBlank, kRelNoMatchTerminate, "",
         "CASE WHEN ENROLL.RN IS NULL THEN 0 ELSE CLASSES.RN END", "CLASSES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Relation> relations{{"ENROLL", "STUDENT", "ID", "ENROLL.CDX", "ENR_ID", 2, c.scanAction}};
        std::vector<std::string> tables{"STUDENT", "ENROLL"};
        std::string from = "STUDENT" + (c.scanAction == kRelNoMatchSkip ? joinEnroll : leftEnroll);
        if (c.lookupAction) {
            relations.push_back({"CLASSES", "ENROLL", "C_CODE_TAG", "CLASSES.CDX", "CODE_TAG", 0, c.lookupAction});
            tables.push_back("CLASSES");
            from += c.lookupAction == kRelNoMatchSkip ? joinClass : leftClass;
        }
        const auto report = dir / "scan.kzd";
        const std::string select = writeReport("STUDENT", relations, report);
        // A terminating relation: the rows before the first that misses it.
        auto expected = oracle("SELECT " + select + (c.cutAt ? std::string(", ") + c.cutAt : "") + " FROM " + from +
                                   " ORDER BY STUDENT.RN, ENROLL.RN",
                               tables);
        // The scan fails, naming the table, only where the oracle cut rows.
        bool fails = false;
        if (c.cutAt) {
            std::size_t keep = 0;
            while (keep < expected.size() && expected[keep].back() != '|') ++keep;
            fails = keep < expected.size();
            expected.resize(keep);
            for (auto& row : expected) row.erase(row.rfind('|'));
        }
        std::ostringstream out, errors;
        const int code = scanReport(report, ScanOptions{}, out, errors);
        EXPECT_EQ(code, fails ? 1 : 0) << errors.str();
        if (fails) {
            EXPECT_NE(errors.str().find(std::string("(") + c.failing + ")"), std::string::npos) << errors.str();
        }
        const auto ours = lines(out.str());
        ASSERT_EQ(ours.size(), expected.size()) << out.str();
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const auto a = cells(ours[i]), b = cells(expected[i]);
            ASSERT_EQ(a.size(), b.size()) << ours[i] << "\n" << expected[i];
            for (std::size_t k = 0; k < a.size(); ++k)
                EXPECT_TRUE(sameCell(a[k], b[k])) << "row " << i << ": " << ours[i] << "\n       " << expected[i];
        }
    }
}

// A scan group: two scan relations under one parent take their turns under
// each master record, each member's records with the other member blank
// (a member without a match gives one blank row, or none when it skips).
TEST_F(Oracle, AScanGroupTakesItsMembersInTurn) {
    for (const int action : {kRelNoMatchBlank, kRelNoMatchSkip}) {
        SCOPED_TRACE(action == kRelNoMatchBlank ? "blank" : "skip");
        const std::vector<Relation> relations{
            {"EMPLOYEE", "OFFICE", "OFFICE_NO", "EMPLOYEE.CDX", "EMP_OFFC", 2, action},
            {"BUILDING", "OFFICE", "BUILD_NO", "BUILDING.CDX", "BUILD_NO", 2, action}};
        const auto report = dir / "group.kzd";
        const std::string select = writeReport("OFFICE", relations, report);
        const char* join = action == kRelNoMatchSkip ? " JOIN " : " LEFT JOIN ";
        const std::string turns =
            std::string("(SELECT OFFICE.RN AS ORN, 1 AS TURN, EMPLOYEE.RN AS ERN, NULL AS BRN FROM OFFICE") + join +
            "EMPLOYEE ON EMPLOYEE.OFFICE_NO = OFFICE.OFFICE_NO UNION ALL SELECT OFFICE.RN, 2, NULL, BUILDING.RN "
            "FROM OFFICE" +
            join + "BUILDING ON BUILDING.BUILD_NO = OFFICE.BUILD_NO) G";
        const auto expected =
            oracle("SELECT " + select + " FROM " + turns +
                       " JOIN OFFICE ON OFFICE.RN = G.ORN LEFT JOIN EMPLOYEE ON EMPLOYEE.RN = G.ERN"
                       " LEFT JOIN BUILDING ON BUILDING.RN = G.BRN ORDER BY G.ORN, G.TURN, G.ERN, G.BRN",
                   {"OFFICE", "EMPLOYEE", "BUILDING"});
        ASSERT_FALSE(expected.empty());
        std::ostringstream out, errors;
        EXPECT_EQ(scanReport(report, ScanOptions{}, out, errors), 0) << errors.str();
        const auto ours = lines(out.str());
        ASSERT_EQ(ours.size(), expected.size()) << out.str();
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const auto a = cells(ours[i]), b = cells(expected[i]);
            ASSERT_EQ(a.size(), b.size()) << ours[i] << "\n" << expected[i];
            for (std::size_t k = 0; k < a.size(); ++k)
                EXPECT_TRUE(sameCell(a[k], b[k])) << "row " << i << ": " << ours[i] << "\n       " << expected[i];
        }
    }
}

TEST_F(Oracle, RelationsAreListedWithTheirSentences) {
    const auto report = dir / "relations.kzd";
    writeReport("STUDENT",
                {{"ENROLL", "STUDENT", "ID", "ENROLL.CDX", "ENR_ID", 2, kRelNoMatchSkip},
                 {"CLASSES", "ENROLL", "C_CODE_TAG", "CLASSES.CDX", "CODE_TAG", 0, kRelNoMatchBlank}},
                report);
    ScanOptions options;
    options.relations = true;
    std::ostringstream out, errors;
    ASSERT_EQ(scanReport(report, options, out, errors), 0) << errors.str();
    const auto got = lines(out.str());
    ASSERT_EQ(got.size(), 4u) << out.str();
    EXPECT_EQ(got[0], "1 scan(STUDENT-->ID, ENROLL : ENR_ID, skip)");
    EXPECT_EQ(got[1].rfind("  For each STUDENT record, use the ID field to scan the matching ENROLL table records "
                           "using the ENR_ID index tag. If no record is found,\tskip the STUDENT table record. ",
                           0),
              0u)
        << got[1];
    EXPECT_EQ(got[2], "2 lookup(ENROLL-->C_CODE_TAG, CLASSES : CODE_TAG, full,\tblank)");
    EXPECT_EQ(got[3],
              "  For each ENROLL record, use the C_CODE_TAG field to look up the matching CLASSES table record using "
              "the CODE_TAG index tag. If no record is found,\tuse one blank CLASSES table record. ");
}

}  // namespace
}  // namespace kz
