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
    const char* index;  // "\xFF": by record number
    const char* tag;
    int kind;    // 0 exact look-up, 1 approximate look-up, 2 scan
    int action;  // no-match action, with the group terminate bit
    int partial = 0;
};

// kzscan's rows equal the oracle's, cell by cell.
void expectRows(const std::string& printed, const std::vector<std::string>& expected) {
    const auto ours = lines(printed);
    ASSERT_EQ(ours.size(), expected.size()) << printed;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const auto a = cells(ours[i]), b = cells(expected[i]);
        ASSERT_EQ(a.size(), b.size()) << ours[i] << "\n" << expected[i];
        for (std::size_t k = 0; k < a.size(); ++k)
            EXPECT_TRUE(sameCell(a[k], b[k])) << "row " << i << ": " << ours[i] << "\n       " << expected[i];
    }
}

// Rows up to the first whose last cell (the oracle's marker) is empty,
// without that cell; whether any row was cut.
bool cutAtMarker(std::vector<std::string>& rows) {
    std::size_t keep = 0;
    while (keep < rows.size() && rows[keep].back() != '|') ++keep;
    const bool cut = keep < rows.size();
    rows.resize(keep);
    for (auto& row : rows) row.erase(row.rfind('|'));
    return cut;
}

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
            const std::string index = r.index[0] == '\xFF' ? std::string(r.index) : (data / r.index).string();
            EXPECT_EQ(tables.SetTableIndex(parent, slot, link, index, r.kind, r.action, r.tag), EngineError::Ok)
                << r.table;
            if (slot >= 0) model.Slot(slot)->partialMatchLength = r.partial;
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
        const bool fails = c.cutAt && cutAtMarker(expected);
        std::ostringstream out, errors;
        const int code = scanReport(report, ScanOptions{}, out, errors);
        EXPECT_EQ(code, fails ? 1 : 0) << errors.str();
        if (fails) {
            EXPECT_NE(errors.str().find(std::string("(") + c.failing + ")"), std::string::npos) << errors.str();
        }
        expectRows(out.str(), expected);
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
        expectRows(out.str(), expected);
    }
}

// The other link kinds, each against its own reading in SQL: an
// approximate look-up takes the first key at or after the link value, a
// partial link compares the first characters only (a look-up takes the
// first such key, a scan all of them in index order), a record-number link
// takes the record the value names.
TEST_F(Oracle, LinkKindsFindWhatSqliteFinds) {
    struct Case {
        const char* what;
        Relation relation;
        const char* master;
        const char* from;  // after the master table
        const char* order;
    };
    const std::vector<Case> cases = {
        {"exact look-up",
         {"STUDENT", "ENROLL", "STU_ID_TAG", "STUDENT.CDX", "STU_ID", 0, kRelNoMatchBlank},
         "ENROLL",
         " LEFT JOIN STUDENT ON STUDENT.RN = (SELECT MIN(RN) FROM STUDENT S WHERE S.ID = ENROLL.STU_ID_TAG)",
         "ENROLL.RN"},
        // 534455 has no student: the next number's student is taken.
        {"approximate look-up",
         {"STUDENT", "ENROLL", "STU_ID_TAG", "STUDENT.CDX", "STU_ID", 1, kRelNoMatchBlank},
         "ENROLL",
         " LEFT JOIN STUDENT ON STUDENT.RN = (SELECT RN FROM STUDENT S WHERE S.ID >= ENROLL.STU_ID_TAG"
         " ORDER BY S.ID, S.RN LIMIT 1)",
         "ENROLL.RN"},
        {"partial look-up",
         {"CLASSES", "ENROLL", "C_CODE_TAG", "CLASSES.CDX", "CODE_TAG", 0, kRelNoMatchBlank, 4},
         "ENROLL",
         " LEFT JOIN CLASSES ON CLASSES.RN = (SELECT RN FROM CLASSES C WHERE substr(C.CODE, 1, 4) ="
         " substr(ENROLL.C_CODE_TAG, 1, 4) ORDER BY C.CODE, C.RN LIMIT 1)",
         "ENROLL.RN"},
        {"partial scan",
         {"CLASSES", "ENROLL", "C_CODE_TAG", "CLASSES.CDX", "CODE_TAG", 2, kRelNoMatchBlank, 4},
         "ENROLL",
         " LEFT JOIN CLASSES ON substr(CLASSES.CODE, 1, 4) = substr(ENROLL.C_CODE_TAG, 1, 4)",
         "ENROLL.RN, CLASSES.CODE, CLASSES.RN"},
        // Buildings 6 and 4 name no office record: blank, or left out.
        {"record number, blank",
         {"OFFICE", "BUILDING", "BUILD_NO", "\xFF", "", 0, kRelNoMatchBlank},
         "BUILDING",
         " LEFT JOIN OFFICE ON OFFICE.RN = BUILDING.BUILD_NO",
         "BUILDING.RN"},
        {"record number, skip",
         {"OFFICE", "BUILDING", "BUILD_NO", "\xFF", "", 0, kRelNoMatchSkip},
         "BUILDING",
         " JOIN OFFICE ON OFFICE.RN = BUILDING.BUILD_NO",
         "BUILDING.RN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto report = dir / "link.kzd";
        const std::string select = writeReport(c.master, {c.relation}, report);
        const auto expected = oracle("SELECT " + select + " FROM " + c.master + c.from + " ORDER BY " + c.order,
                                     {c.master, c.relation.table});
        ASSERT_FALSE(expected.empty());
        std::ostringstream out, errors;
        EXPECT_EQ(scanReport(report, ScanOptions{}, out, errors), 0) << errors.str();
        expectRows(out.str(), expected);
    }
}

// A scan group of three under each master record, the middle member with
// a scan of its own below it: each member takes its turn, the others
// blank; a member without a match gives a blank row, none when it skips,
// and ends the scan naming it when it terminates.
TEST_F(Oracle, AScanGroupOfThreeWithEachAction) {
    for (const int action : {kRelNoMatchBlank, kRelNoMatchSkip, kRelNoMatchTerminate}) {
        SCOPED_TRACE(action);
        const std::vector<Relation> relations{{"SL1", "M1", "TOSL1", "SL1.CDX", "FRM", 2, action},
                                              {"SL2", "M1", "TOSL2", "SL2.CDX", "FRM", 2, action},
                                              {"SL4", "M1", "TOSL4", "SL4.CDX", "FRM", 2, action},
                                              {"SL3", "SL2", "TOSL3", "SL3.CDX", "FRMSL2", 2, kRelNoMatchBlank}};
        const auto report = dir / "group3.kzd";
        const std::string select = writeReport("M1", relations, report);
        const std::string join = action == kRelNoMatchSkip ? " JOIN " : " LEFT JOIN ";
        const std::string turns =
            "(SELECT M1.RN AS ORN, 1 AS TURN, SL1.RN AS R1, NULL AS R2, NULL AS R3, NULL AS R4 FROM M1" + join +
            "SL1 ON SL1.FRM = M1.TOSL1 UNION ALL SELECT M1.RN, 2, NULL, SL2.RN, SL3.RN, NULL FROM M1" + join +
            "SL2 ON SL2.FRM = M1.TOSL2 LEFT JOIN SL3 ON SL3.FRMSL2 = SL2.TOSL3"
            " UNION ALL SELECT M1.RN, 3, NULL, NULL, NULL, SL4.RN FROM M1" +
            join + "SL4 ON SL4.FRM = M1.TOSL4) G";
        // Terminating: the rows before the first turn without its member.
        const std::string marker =
            action == kRelNoMatchTerminate ? ", CASE G.TURN WHEN 1 THEN G.R1 WHEN 2 THEN G.R2 ELSE G.R4 END" : "";
        auto expected = oracle("SELECT " + select + marker + " FROM " + turns +
                                   " JOIN M1 ON M1.RN = G.ORN LEFT JOIN SL1 ON SL1.RN = G.R1"
                                   " LEFT JOIN SL2 ON SL2.RN = G.R2 LEFT JOIN SL4 ON SL4.RN = G.R4"
                                   " LEFT JOIN SL3 ON SL3.RN = G.R3 ORDER BY G.ORN, G.TURN, G.R1, G.R2, G.R3, G.R4",
                               {"M1", "SL1", "SL2", "SL3", "SL4"});
        const bool fails = action == kRelNoMatchTerminate && cutAtMarker(expected);
        std::ostringstream out, errors;
        EXPECT_EQ(scanReport(report, ScanOptions{}, out, errors), fails ? 1 : 0) << errors.str();
        if (fails) {
            EXPECT_NE(errors.str().find("(SL1)"), std::string::npos) << errors.str();
        }
        expectRows(out.str(), expected);
    }
}

// A terminating group: its last member without a match ends the scan,
// naming it, when no earlier member matched the record; after an earlier
// match it follows its own action. The master's fourth record (11) is the
// first that no member matches.
TEST_F(Oracle, ATerminatingGroupFailsOnlyWhenNoMemberMatched) {
    for (const int action : {kRelNoMatchBlank, kRelNoMatchSkip}) {
        SCOPED_TRACE(action == kRelNoMatchBlank ? "blank" : "skip");
        const int bits = action | kRelGroupTerminates;
        const std::vector<Relation> relations{{"SL1", "SL2", "FRM", "SL1.CDX", "FRM", 2, bits},
                                              {"SL4", "SL2", "FRM", "SL4.CDX", "FRM", 2, bits}};
        const auto report = dir / "terminating.kzd";
        const std::string select = writeReport("SL2", relations, report);
        // HIT: an earlier member matched this record.
        const std::string turns =
            "(SELECT SL2.RN AS ORN, 1 AS TURN, SL1.RN AS R1, NULL AS R4, 1 AS HIT FROM SL2"
            " LEFT JOIN SL1 ON SL1.FRM = SL2.FRM UNION ALL SELECT SL2.RN, 2, NULL, SL4.RN,"
            " EXISTS (SELECT 1 FROM SL1 WHERE SL1.FRM = SL2.FRM) FROM SL2 LEFT JOIN SL4 ON SL4.FRM = SL2.FRM) G";
        const std::string kept = action == kRelNoMatchSkip ? " WHERE (G.R1 IS NOT NULL OR G.TURN = 2) AND"
                                                             " (G.R4 IS NOT NULL OR G.TURN = 1 OR G.HIT = 0)"
                                                           : "";
        auto expected = oracle("SELECT " + select +
                                   ", CASE WHEN G.TURN = 2 AND G.R4 IS NULL AND G.HIT = 0 THEN NULL ELSE 1 END"
                                   " FROM " +
                                   turns +
                                   " JOIN SL2 ON SL2.RN = G.ORN LEFT JOIN SL1 ON SL1.RN = G.R1"
                                   " LEFT JOIN SL4 ON SL4.RN = G.R4" +
                                   kept + " ORDER BY G.ORN, G.TURN, G.R1, G.R4",
                               {"SL2", "SL1", "SL4"});
        ASSERT_TRUE(cutAtMarker(expected));
        ASSERT_FALSE(expected.empty());
        std::ostringstream out, errors;
        EXPECT_EQ(scanReport(report, ScanOptions{}, out, errors), 1) << errors.str();
        EXPECT_NE(errors.str().find("(SL4)"), std::string::npos) << errors.str();
        EXPECT_NE(errors.str().find("Group scan failure"), std::string::npos) << errors.str();
        expectRows(out.str(), expected);
    }
}

// A master table without records ends the pass at once, quietly, even
// under a relation that would terminate.
TEST_F(Oracle, AnEmptyMasterGivesNoRecord) {
    const auto report = dir / "empty.kzd";
    writeReport("SL4", {{"SL1", "SL4", "FRM", "SL1.CDX", "FRM", 2, kRelNoMatchTerminate}}, report);
    std::ostringstream out, errors;
    EXPECT_EQ(scanReport(report, ScanOptions{}, out, errors), 0) << errors.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(errors.str(), "");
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
