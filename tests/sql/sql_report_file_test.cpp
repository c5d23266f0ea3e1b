// SQL report files: a report over the order-entry database with tables
// joined every way is saved, reopened on a model that is not connected (the
// read connects the named data source) and saved again; the joins, the
// user statement and the data source come back, no logon is stored, and a
// report that cannot reach its data source or belongs to the other
// edition fails the read with its message; a table the data source cannot
// open is read from another data source or chosen again by the designer's
// user; a connection is reused by its connect text; the listing shows the
// statement and the calculations' translations.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "expr/definitions/field_definition.h"
#include "listing/spec_listing.h"
#include "platform/storage/compound_file.h"
#include "platform/strings/message_text.h"
#include "sql/sql_tables.h"
#include "tests/document/doc_test_support.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::sql {
namespace {

using test::SqlDatabase;

int fieldOf(const CKzComposite& model, int slot, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->tableSlot == slot && strcasecmp(model.fields[i]->name.c_str(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

int slotAliased(const CKzComposite& model, const char* alias) {
    for (int i = 1; i < kMaxTables; ++i)
        if (const TableSlot* t = model.Slot(i); t && strcasecmp(t->alias.c_str(), alias) == 0) return i;
    return -1;
}

// The report's records with the save's date and time taken out.
doc::Bytes recordsOf(const std::filesystem::path& file) {
    std::string error;
    const auto root = storage::readCompoundFile(file, &error);
    EXPECT_TRUE(root) << error;
    if (!root) return {};
    const auto* contents = root->find("Contents");
    EXPECT_NE(contents, nullptr);
    if (!contents) return {};
    doc::MemoryRecordSource src(contents->data.data(), contents->data.size());
    doc::ReportContent content;
    EXPECT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &content).status, doc::DecodeStatus::Ok);
    content.header = doc::HeaderRecord{};
    doc::EncodeResult er;
    return doc::encodeReport(content, doc::Encoding::Storage, &er);
}

struct SqlReportFile : ::testing::TestWithParam<SqlDatabase> {
    test::TempDir dir;
    doctest::MessageRecorder messages;

    // A document over a model whose tables come through the SQL layer.
    struct Report {
        CKzComposite model;
        SqlTables& tables = SqlTables::attach(model);
        CKzDoc doc;
        Report() {
            doc.edition = Edition::Sql;
            doc.SetRecordModel(&model, nullptr);
            model.host = &doc;
        }
    };

    // Orders with customers (inner, two pairs), employees (left outer) and
    // products (right outer, approximate) joined, and one unjoined table.
    // The instant report over the master table or, with a statement, its
    // result, on a connection made with a logon.
    void open(Report& r, const std::string& statement = {}) {
        SqlSession& session = r.tables.session();
        // (the PostgreSQL fixture trusts its one user: a password goes unused)
        if (!GetParam().postgres) session.SetLogonUserName("reportuser");
        session.SetLogonPassword("Secret-7731");
        ASSERT_EQ(session.ConnectDataSource(GetParam().dsn, false), 1) << session.lastError();
        session.SetCurrentDataSource(GetParam().dsn);
        r.doc.NewEmptyReport();
        ASSERT_TRUE(r.tables.SetUserStatement(statement, false, nullptr));
        std::string path = statement.empty() ? "orders" : "";
        int master = -1;
        ASSERT_EQ(r.model.source().openTable(path, master, true, nullptr), EngineError::Ok) << r.tables.lastError();
        ASSERT_EQ(r.doc.BuildInstantReport(), Outcome::Done);
    }

    void build(Report& r) {
        open(r);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        struct Join {
            const char* table;
            const char* alias;
            JoinKind kind;
            MatchKind match;
            std::vector<std::pair<const char*, const char*>> pairs;
        } joins[] = {
            {"customers", "CUST", JoinKind::Inner, MatchKind::Exact, {{"cust_id", "cust_id"}, {"memo", "city"}}},
            {"employees", "EMP", JoinKind::LeftOuter, MatchKind::Exact, {{"emp_id", "emp_id"}}},
            {"products", "PROD", JoinKind::RightOuter, MatchKind::ApproximateHigh, {{"order_id", "prod_id"}}},
            {"order_lines", "LINES", JoinKind::None, MatchKind::Exact, {}},
        };
        for (const auto& j : joins) {
            std::string name = j.table;
            int slot = -1;
            ASSERT_EQ(r.model.source().openTable(name, slot, true, j.alias), EngineError::Ok) << j.table;
            std::vector<std::pair<int, int>> pairs;
            for (const auto& [from, to] : j.pairs)
                pairs.emplace_back(fieldOf(r.model, 0, from), fieldOf(r.model, slot, to));
            if (j.kind != JoinKind::None) r.tables.SetJoin(slot, j.kind, j.match, pairs);
        }
    }

    void expectJoinsBack(Report& r, const std::string& dataSource = {}) {
        const int cust = slotAliased(r.model, "CUST"), emp = slotAliased(r.model, "EMP");
        const int prod = slotAliased(r.model, "PROD"), lines = slotAliased(r.model, "LINES");
        ASSERT_GT(cust, 0);
        ASSERT_GT(emp, 0);
        ASSERT_GT(prod, 0);
        ASSERT_GT(lines, 0);
        EXPECT_EQ(r.tables.joinKind(cust), JoinKind::Inner);
        EXPECT_EQ(r.tables.joinKind(emp), JoinKind::LeftOuter);
        EXPECT_EQ(r.tables.joinKind(prod), JoinKind::RightOuter);
        EXPECT_EQ(r.tables.joinMatch(prod), MatchKind::ApproximateHigh);
        EXPECT_EQ(r.tables.joinKind(lines), JoinKind::None);
        const std::vector<std::pair<int, int>> custPairs{
            {fieldOf(r.model, 0, "cust_id"), fieldOf(r.model, cust, "cust_id")},
            {fieldOf(r.model, 0, "memo"), fieldOf(r.model, cust, "city")}};
        EXPECT_EQ(r.tables.joinPairs(cust), custPairs);
        EXPECT_EQ(r.tables.session().GetCurrentDataSource(), dataSource.empty() ? GetParam().dsn : dataSource);
    }
};

TEST_P(SqlReportFile, SavedReopenedAndSavedAgainKeepsItsJoinsAndNoLogon) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    const auto first = dir / "first.kqd", second = dir / "second.kqd", third = dir / "third.kqd";
    {
        Report r;
        build(r);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(r.doc.SaveReportFile(first), Outcome::Done);
    }
    const std::string bytes = test::readFile(first);
    EXPECT_EQ(bytes.find("Secret-7731"), std::string::npos);
    EXPECT_EQ(bytes.find("reportuser"), std::string::npos);
    EXPECT_NE(bytes.find(GetParam().dsn), std::string::npos);
    for (const auto& [from, to] : {std::pair{first, second}, std::pair{second, third}}) {
        Report r;  // not connected: the read connects the report's data source
        ASSERT_EQ(r.doc.OpenReportFile(from), Outcome::Done) << ::testing::PrintToString(messages.texts);
        expectJoinsBack(r);
        ASSERT_EQ(r.doc.SaveReportFile(to), Outcome::Done);
    }
    // The first reopen moves the page and record-number entries behind the
    // joined tables' fields; from then on a save keeps every byte.
    EXPECT_EQ(recordsOf(third), recordsOf(second));
    EXPECT_TRUE(messages.texts.empty()) << ::testing::PrintToString(messages.texts);
}

TEST_P(SqlReportFile, AJoinFieldThatIsGoneBecomesAPlaceholder) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    const auto file = dir / "user.kqd";
    {
        Report r;
        build(r);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // The join's field is renamed as if the column went from the table.
        r.model.GetFieldEntry(fieldOf(r.model, slotAliased(r.model, "EMP"), "emp_id"))->name = "gone_id";
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    {
        Report r;
        ASSERT_EQ(r.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(messages.texts);
        const int emp = slotAliased(r.model, "EMP");
        const int placeholder = fieldOf(r.model, emp, "?_gone_id");
        ASSERT_GE(placeholder, 0);
        EXPECT_EQ(r.tables.joinPairs(emp).at(0).second, placeholder);
        EXPECT_TRUE(r.model.GetFieldEntry(placeholder)->useFlags & 0x100);
        // Saved again, the placeholder keeps the stored name.
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    Report r;
    ASSERT_EQ(r.doc.OpenReportFile(file), Outcome::Done);
    EXPECT_GE(fieldOf(r.model, slotAliased(r.model, "EMP"), "?_gone_id"), 0);
    EXPECT_LT(fieldOf(r.model, slotAliased(r.model, "EMP"), "?_?_gone_id"), 0);
}

TEST_P(SqlReportFile, AUserStatementComesBackAndAReportThatCannotReachItsSourceOrIsOfTheOtherEditionFails) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    const auto file = dir / "r.kqd";
    {
        Report r;
        open(r, "select order_id, total as amount from orders");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    {
        Report r;
        ASSERT_EQ(r.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(messages.texts);
        EXPECT_EQ(r.tables.userStatement(), "select order_id, total as amount from orders");
        EXPECT_GE(fieldOf(r.model, 0, "amount"), 0);
    }
    {
        Report r;
        r.tables.SetDataSourceReplacement("", "KzNoSuchSource");
        messages.texts.clear();
        EXPECT_EQ(r.doc.OpenReportFile(file), Outcome::Failed);
        ASSERT_FALSE(messages.texts.empty());
        EXPECT_NE(messages.texts.back().find("Error reading report"), std::string::npos) << messages.texts.back();
    }
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;
    messages.texts.clear();
    EXPECT_EQ(doc.OpenReportFile(file), Outcome::Failed);
    EXPECT_FALSE(messages.texts.empty());
}

// A file holding a record 54 is no report of the SQL edition: its reader
// refuses it as it does a file of an unknown revision, while the Xbase
// edition's reads past the record.
TEST_P(SqlReportFile, ARecord54MakesTheFileNoReportOfTheSqlEdition) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    const auto file = dir / "r.kqd", refused = dir / "refused.kqd";
    {
        Report r;
        open(r);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    std::string error;
    auto root = storage::readCompoundFile(file, &error);
    ASSERT_TRUE(root) << error;
    storage::Element* contents = root->find("Contents");
    ASSERT_NE(contents, nullptr);
    // Behind the header record: type 54, one byte of data.
    auto& bytes = contents->data;
    ASSERT_GT(bytes.size(), 4u);
    const std::size_t behindHeader = 4 + static_cast<std::size_t>(bytes[2] | (bytes[3] << 8));
    const std::uint8_t record54[] = {54, 0, 1, 0, 0};
    bytes.insert(bytes.begin() + static_cast<long>(behindHeader), std::begin(record54), std::end(record54));
    ASSERT_TRUE(storage::writeCompoundFile(refused, *root, &error)) << error;

    doc::MemoryRecordSource src(bytes.data(), bytes.size());
    doc::ReportContent content;
    const doc::DecodeResult read = doc::decodeReport(src, doc::Encoding::Storage, &content);
    EXPECT_EQ(read.status, doc::DecodeStatus::Ok);
    EXPECT_TRUE(read.sqlRefusedRecord);

    Report r;
    messages.texts.clear();
    EXPECT_EQ(r.doc.OpenReportFile(refused), Outcome::Failed);
    ASSERT_EQ(messages.texts.size(), 1u) << ::testing::PrintToString(messages.texts);
    EXPECT_EQ(messages.texts[0], messageText(kStrInvalidRevision));
    messages.texts.clear();
    Report same;
    EXPECT_EQ(same.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(messages.texts);
}

// The designer's answer to a table that cannot be opened: the table chosen
// in its place, and what it was asked.
struct Chooser : TableChooser {
    std::optional<std::string> answer;
    std::vector<std::string> asked;  // "master"/"related" and the name
    std::optional<std::string> reselectTable(const std::string& table, bool master, bool statement) override {
        asked.push_back(std::string(master ? "master " : "related ") + (statement ? "statement " : "") + table);
        return answer;
    }
};

// A table of the report that the data source cannot open while the report
// is read: the designer's user is asked, may choose another table, which is
// opened (a related one joined as before) and makes the report changed;
// declining, or choosing none, fails the read; the viewer asks nobody.
TEST_P(SqlReportFile, ATableThatCannotBeOpenedIsChosenAgainOrFailsTheRead) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    const auto file = dir / "gone.kqd";
    std::string employees, orders;
    {
        Report r;
        build(r);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        TableSlot* emp = r.model.Slot(slotAliased(r.model, "EMP"));
        employees = emp->path;
        emp->path = employees + "_gone";
        orders = r.model.Slot(0)->path;
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    const std::string question = "Cannot find related table '" + employees + "_gone'.  Re-select table?";
    {
        Report r;
        Chooser chooser;
        chooser.answer = employees;
        r.tables.setTableChooser(chooser);
        messages.answer = kIdYes;
        messages.texts.clear();
        ASSERT_EQ(r.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(messages.texts);
        ASSERT_GE(messages.texts.size(), 2u);
        EXPECT_EQ(messages.texts[0], question);
        EXPECT_EQ(chooser.asked, std::vector<std::string>{"related " + employees + "_gone"});
        expectJoinsBack(r);
        EXPECT_EQ(r.model.Slot(slotAliased(r.model, "EMP"))->path, employees);
        EXPECT_TRUE(r.doc.modified);
    }
    for (const bool decline : {true, false}) {
        Report r;
        Chooser chooser;  // chooses nothing
        r.tables.setTableChooser(chooser);
        messages.answer = decline ? kIdNo : kIdYes;
        messages.texts.clear();
        EXPECT_EQ(r.doc.OpenReportFile(file), Outcome::Failed);
        ASSERT_FALSE(messages.texts.empty());
        EXPECT_EQ(messages.texts.front(), question);
        EXPECT_NE(messages.texts.back().find("Error reading report"), std::string::npos) << messages.texts.back();
        EXPECT_EQ(chooser.asked.size(), decline ? 0u : 1u);
    }
    {
        Report r;
        Chooser chooser;
        chooser.answer = employees;
        r.tables.setTableChooser(chooser);
        r.doc.viewerMode = true;
        messages.answer = kIdYes;
        messages.texts.clear();
        EXPECT_EQ(r.doc.OpenReportFile(file), Outcome::Failed);
        EXPECT_TRUE(chooser.asked.empty());
        for (const std::string& t : messages.texts) EXPECT_NE(t, question);
    }
    // The master table: its own question, the table list in its master form.
    {
        Report r;
        build(r);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        r.model.Slot(0)->path = orders + "_gone";
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    Report r;
    Chooser chooser;
    chooser.answer = orders;
    r.tables.setTableChooser(chooser);
    messages.answer = kIdYes;
    messages.texts.clear();
    ASSERT_EQ(r.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(messages.texts);
    EXPECT_EQ(messages.texts.front(), "Re-select table " + orders + "_gone?");
    EXPECT_EQ(chooser.asked, std::vector<std::string>{"master " + orders + "_gone"});
    expectJoinsBack(r);
    EXPECT_EQ(r.model.Slot(0)->path, orders);
    messages.answer = kIdOk;
}

// The designer's user where opened reports may use another data source
// than their own: the other one is connected and made current as the
// connected-sources dialog would, or the dialog fails or is cancelled
// (after making the other one current, as a user clicking about may).
struct SourceChooser : Chooser {
    SqlSession& session;
    std::string other;
    bool keepOwn = false;                   // ReadReportAlwaysUseSameDS
    std::vector<DataSourceChoice> answers;  // one per offer; the last repeats
    int offers = 0;
    SourceChooser(SqlSession& s, std::string o) : session(s), other(std::move(o)) {}
    bool alwaysUseSameDataSource() const override { return keepOwn; }
    DataSourceChoice chooseDataSource() override {
        const DataSourceChoice a =
            answers.at(std::min<std::size_t>(static_cast<std::size_t>(offers), answers.size() - 1));
        ++offers;
        if (a != DataSourceChoice::Failed) {
            EXPECT_EQ(session.ConnectDataSource(other, false), 1) << session.lastError();
            session.SetCurrentDataSource(other);
        }
        return a;
    }
};

// An odbc.ini of the test's own: the fixture's, and two more data
// sources of the same driver: one whose database lacks the report's
// tables, one reading the fixture's database. (The driver manager keeps
// what it read of a data source for a while: these names are new to it.)
struct TwoMoreDataSources {
    std::string oldIni;
    const std::string empty, elsewhere;  // each database's own names
    TwoMoreDataSources(const SqlDatabase& db, const std::filesystem::path& dir)
        : empty("KzWithoutTables" + db.name()), elsewhere("KzElsewhere" + db.name()) {
        if (const char* ini = std::getenv("ODBCINI")) oldIni = ini;
        const std::string fixture = test::readFile(test::sqlFixtureFolder() + "/odbc.ini");
        std::istringstream in(fixture);
        std::string line, section, emptySection, elsewhereSection;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] == '[') section = line;
            if (section != "[" + db.dsn + "]" || line.empty()) continue;
            if (line == section) {
                emptySection += "[" + empty + "]\n";
                elsewhereSection += "[" + elsewhere + "]\n";
                continue;
            }
            elsewhereSection += line + "\n";
            if (line.rfind("Database=", 0) == 0) {
                const auto file = dir / "empty.sqlite";
                test::writeFile(file, "");
                line = "Database=" + (db.postgres ? std::string("postgres") : file.string());
            }
            emptySection += line + "\n";
        }
        test::writeFile(dir / "odbc.ini", fixture + "\n" + emptySection + "\n" + elsewhereSection);
        setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
    }
    ~TwoMoreDataSources() { setenv("ODBCINI", oldIni.c_str(), 1); }
    TwoMoreDataSources(const TwoMoreDataSources&) = delete;
    TwoMoreDataSources& operator=(const TwoMoreDataSources&) = delete;
};

// Each question answered by its first words; what was asked, with the
// data source current while it was.
struct ScriptedAnswers {
    std::vector<std::pair<std::string, int>> answers;
    std::vector<std::string> texts, currentAtEach;
    const SqlSession* session = nullptr;
    MessageHandler old;
    ScriptedAnswers() {
        old = setMessageHandler([this](int, std::string_view t) {
            texts.emplace_back(t);
            currentAtEach.push_back(session ? session->GetCurrentDataSource() : std::string());
            for (const auto& [start, answer] : answers)
                if (t.substr(0, start.size()) == start) return answer;
            return static_cast<int>(kIdOk);
        });
    }
    ~ScriptedAnswers() { setMessageHandler(old); }
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;
};

// A master table (or statement) the data source a report is read from
// cannot open: the designer's user is offered another data source; the one chosen
// reads the report, joins and all, which then names it; a failed choice
// asks again; Cancel puts the previous one back and the table question
// follows; where opened reports keep to their own, nothing is offered.
TEST_P(SqlReportFile, AnotherDataSourceIsOfferedForAMasterTableItsDataSourceCannotOpen) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    const auto tableFile = dir / "table.kqd", statementFile = dir / "statement.kqd";
    std::string orders;
    {
        Report r;
        build(r);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        orders = r.model.Slot(0)->path;
        ASSERT_EQ(r.doc.SaveReportFile(tableFile), Outcome::Done);
    }
    {
        Report r;
        open(r, "select order_id, total as amount from orders");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(r.doc.SaveReportFile(statementFile), Outcome::Done);
    }
    const TwoMoreDataSources more(GetParam(), dir.path());
    const std::string& elsewhere = more.elsewhere;
    // Each report is read from the data source without its tables in
    // place of its own, as the Open dialog's choice would have it.
    const auto readFromEmpty = [&](Report& r) { r.tables.SetDataSourceReplacement("", more.empty); };
    const std::string tableQuestion = "Cannot access master table '" + orders + "'. Try another Data Source?";
    const std::string statementQuestion = "Error executing SELECT statement for report. Try another Data Source?";
    const std::string reselectQuestion = "Re-select table " + orders + "?";
    {
        Report r;
        readFromEmpty(r);
        SourceChooser chooser(r.tables.session(), elsewhere);
        chooser.answers = {DataSourceChoice::Chosen};
        r.tables.setTableChooser(chooser);
        ScriptedAnswers asked;
        asked.answers = {{"Cannot access", kIdYes}};
        ASSERT_EQ(r.doc.OpenReportFile(tableFile), Outcome::Done) << ::testing::PrintToString(asked.texts);
        EXPECT_EQ(asked.texts, std::vector<std::string>{tableQuestion});
        EXPECT_EQ(chooser.offers, 1);
        EXPECT_TRUE(chooser.asked.empty());
        expectJoinsBack(r, elsewhere);
        EXPECT_TRUE(r.doc.modified);
        ASSERT_EQ(r.doc.SaveReportFile(dir / "saved.kqd"), Outcome::Done);
        EXPECT_NE(test::readFile(dir / "saved.kqd").find(elsewhere), std::string::npos);
    }
    {
        Report r;
        readFromEmpty(r);
        SourceChooser chooser(r.tables.session(), elsewhere);
        chooser.answers = {DataSourceChoice::Failed, DataSourceChoice::Chosen};
        r.tables.setTableChooser(chooser);
        ScriptedAnswers asked;
        asked.answers = {{"Error executing", kIdYes}};
        ASSERT_EQ(r.doc.OpenReportFile(statementFile), Outcome::Done) << ::testing::PrintToString(asked.texts);
        EXPECT_EQ(asked.texts, (std::vector<std::string>{statementQuestion, statementQuestion}));
        EXPECT_EQ(chooser.offers, 2);
        EXPECT_EQ(r.tables.userStatement(), "select order_id, total as amount from orders");
        EXPECT_GE(fieldOf(r.model, 0, "amount"), 0);
        EXPECT_EQ(r.tables.session().GetCurrentDataSource(), elsewhere);
    }
    {
        Report r;
        readFromEmpty(r);
        SourceChooser chooser(r.tables.session(), elsewhere);
        chooser.answers = {DataSourceChoice::Cancelled};
        r.tables.setTableChooser(chooser);
        ScriptedAnswers asked;
        asked.session = &r.tables.session();
        asked.answers = {{"Cannot access", kIdYes}, {"Re-select", kIdNo}};
        EXPECT_EQ(r.doc.OpenReportFile(tableFile), Outcome::Failed);
        ASSERT_GE(asked.texts.size(), 3u) << ::testing::PrintToString(asked.texts);
        EXPECT_EQ(asked.texts[0], tableQuestion);
        EXPECT_EQ(asked.texts[1], reselectQuestion);
        EXPECT_EQ(asked.currentAtEach[1], more.empty);
        EXPECT_NE(asked.texts.back().find("Error reading report"), std::string::npos) << asked.texts.back();
        EXPECT_EQ(chooser.offers, 1);
        EXPECT_TRUE(chooser.asked.empty());
    }
    Report r;
    readFromEmpty(r);
    SourceChooser chooser(r.tables.session(), elsewhere);
    chooser.keepOwn = true;
    chooser.answers = {DataSourceChoice::Chosen};
    r.tables.setTableChooser(chooser);
    ScriptedAnswers asked;
    asked.answers = {{"Cannot access", kIdYes}, {"Re-select", kIdNo}};
    EXPECT_EQ(r.doc.OpenReportFile(tableFile), Outcome::Failed);
    ASSERT_FALSE(asked.texts.empty());
    EXPECT_EQ(asked.texts.front(), reselectQuestion);
    EXPECT_EQ(chooser.offers, 0);
    for (const std::string& t : asked.texts) EXPECT_EQ(t.find("Try another Data Source"), std::string::npos) << t;
}

// A connection of the report's data source made with other connect text
// than the session's now: reused where opened reports may use another
// data source, made again where they keep to their own (it would read
// what the other text named).
TEST_P(SqlReportFile, AConnectionIsReusedByItsConnectTextWhereReportsKeepToTheirOwnSource) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    const auto file = dir / "r.kqd";
    {
        Report r;
        open(r);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    const std::string suffix = GetParam().postgres ? "Fetch=100" : "Timeout=2000";
    for (const bool keepOwn : {true, false}) {
        Report r;
        SourceChooser chooser(r.tables.session(), GetParam().dsn);
        chooser.keepOwn = keepOwn;
        r.tables.setTableChooser(chooser);
        SqlSession& session = r.tables.session();
        ASSERT_EQ(session.ConnectDataSource(GetParam().dsn, false), 1) << session.lastError();
        ASSERT_TRUE(session.SetConnectSuffix(suffix));
        ASSERT_EQ(r.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(messages.texts);
        ASSERT_NE(session.current(), nullptr);
        EXPECT_EQ(session.current()->connectSuffix, keepOwn ? suffix : std::string()) << keepOwn;
        EXPECT_EQ(session.GetConnectionCount(), 1);
    }
}

// The specification listing of a report of the SQL edition: its data
// source with driver and DBMS, the SELECT statement wrapped before column
// 75, and each column's type as the data source names it.
TEST_P(SqlReportFile, TheListingShowsTheDataSourceStatementAndTypes) {
    KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
    Report r;
    build(r);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // A calculation the data source can work out, listed with its
    // translation and sorting the statement (translated as a run would).
    expr::FieldDefinitionRequest req;
    req.name = "DOUBLED";
    req.expression = "TOTAL * 2";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(r.model, req, affected), 0);
    expr::applyFieldDefinition(r.model, req);
    r.doc.sortFields[0] = r.model.GetFieldIndex(req.entry);
    r.doc.sortDirections[0] = 1;
    listing::ListingInput in(r.doc, r.model);
    in.edition = Edition::Sql;
    const std::vector<std::string> lines = listing::buildSpecificationListing(in);
    auto lineWith = [&](const std::string& text) -> std::size_t {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    };
    EXPECT_LT(lineWith("        Data Source: " + GetParam().dsn), lines.size());
    EXPECT_LT(lineWith("DS Driver DBMS: " + std::string(GetParam().postgres ? "PostgreSQL" : "SQLite") + "  Version: "),
              lines.size());
    const std::size_t select = lineWith("SELECT STATEMENT"), types = lineWith("FIELD DATA TYPES");
    ASSERT_LT(select + 2, types);
    EXPECT_EQ(lines[select + 1].rfind("        select", 0), 0u) << lines[select + 1];
    // The statement's own lines start at indent 8, a wrapped one at 10.
    std::string statement;
    for (std::size_t i = select + 1; i < types && !lines[i].empty(); ++i) {
        EXPECT_LT(lines[i].size(), 75u) << lines[i];
        EXPECT_EQ(lines[i].rfind("        ", 0), 0u) << lines[i];
        statement += lines[i];
    }
    EXPECT_NE(statement.find("join"), std::string::npos) << statement;
    EXPECT_NE(statement.find("order by"), std::string::npos) << statement;
    EXPECT_NE(statement.find(".\"total\" * 2)"), std::string::npos) << statement;
    // The statement a run sends: a column the report does not read (no
    // band, sort, group or join names it) is not selected.
    EXPECT_EQ(statement.find("shipped_at"), std::string::npos) << statement;
    // The formula and then its translation, each text under its label.
    const std::size_t translation = lineWith("        Translation:");
    ASSERT_LT(translation + 1, lines.size());
    EXPECT_EQ(lines[translation - 1], "        TOTAL * 2");
    EXPECT_EQ(lines[translation - 2].rfind("        Formula:", 0), 0u) << lines[translation - 2];
    EXPECT_NE(lines[translation + 1].find(".\"total\" * 2)"), std::string::npos) << lines[translation + 1];
    const std::size_t date = lineWith("        order_date ");
    ASSERT_LT(date, lines.size());
    EXPECT_NE(lines[date].find(" Date     "), std::string::npos) << lines[date];
    std::string native = lines[date].substr(lines[date].rfind(' ') + 1);
    for (char& ch : native) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(native, "date") << lines[date];
    // The memo editor and the index and memo extensions are the Xbase
    // edition's: the listing ends with the regional settings.
    EXPECT_EQ(lineWith("MISCELLANEOUS INFORMATION"), lines.size());
    EXPECT_LT(lineWith("REGIONAL SETTINGS"), lines.size());
}

// A report view whose result names clash when the report is read (its
// table gained a column named as one of the view's names) is a statement
// the designer's user may write again, as one that fails on the server.
TEST(SqlReportFileResultNames, AClashWhileReadingOffersTheStatementAgain) {
    test::TempDir dir;
    const std::string database = (dir / "names.sqlite").string();
    auto sqlite = [&](const std::string& sql) {
        return std::system(("sqlite3 '" + database + "' '" + sql + "'").c_str());
    };
    ASSERT_EQ(sqlite("create table u (uid integer, tid integer); insert into u values (10, 1);"), 0);
    test::writeFile(dir / "odbc.ini", "[KzResultNames]\nDriver=SQLite3\nDatabase=" + database + "\n");
    const test::OdbcIniForTest privateIni((dir / "odbc.ini").string());
    const auto file = dir / "view.kqd";
    struct Report {
        CKzComposite model;
        SqlTables& tables = SqlTables::attach(model);
        CKzDoc doc;
        Report() {
            doc.edition = Edition::Sql;
            doc.SetRecordModel(&model, nullptr);
            model.host = &doc;
        }
    };
    {
        Report r;
        ASSERT_EQ(r.tables.session().ConnectDataSource("KzResultNames", false), 1) << r.tables.session().lastError();
        r.tables.session().SetCurrentDataSource("KzResultNames");
        r.doc.NewEmptyReport();
        ASSERT_TRUE(r.tables.SetUserStatement("define reportview V (a) as select * from u", false, nullptr));
        std::string path;
        int master = -1;
        ASSERT_EQ(r.model.source().openTable(path, master, true, nullptr), EngineError::Ok) << r.tables.lastError();
        ASSERT_EQ(r.doc.BuildInstantReport(), Outcome::Done);
        ASSERT_EQ(r.doc.SaveReportFile(file), Outcome::Done);
    }
    ASSERT_EQ(sqlite("alter table u add column A integer;"), 0);
    Report r;
    Chooser chooser;
    chooser.answer = "define reportview V (a) as select uid, tid from u";
    r.tables.setTableChooser(chooser);
    ScriptedAnswers asked;
    asked.answers = {{"Change SELECT", kIdYes}};
    ASSERT_EQ(r.doc.OpenReportFile(file), Outcome::Done) << ::testing::PrintToString(asked.texts);
    // (this chooser keeps reports to their own data source: no other is offered)
    EXPECT_EQ(asked.texts,
              (std::vector<std::string>{"Change SELECT statement?", "Duplicate result table field name: 'a'"}));
    EXPECT_EQ(r.tables.userStatement(), *chooser.answer);
    EXPECT_TRUE(r.doc.modified);
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlReportFile, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sql
