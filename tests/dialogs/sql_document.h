#pragma once
// The SQL designer's dialogs over a document: SqlDocument, a document
// holding a SQL record model, the messages said kept in shown (answered
// with OK); SqlConnected, such a document of the SQL edition connected to
// an order-entry database (each database of the fixture a parameter);
// SqlOrdersReport, an instant report over its orders table; KeptAnswers,
// prompts answered as told that keep every message.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "dialogs/fields/calc_prompts.h"
#include "expr/compile/compile.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "sql/sql_tables.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/sql/sql_databases.h"

namespace kz::sqldlg {

struct SqlDocument {
    CKzComposite model;
    sql::SqlTables& tables = sql::SqlTables::attach(model);
    CKzDoc doc;
    std::vector<std::string> shown;
    MessageHandler previous;

    SqlDocument() {
        previous = setMessageHandler([this](int, std::string_view t) {
            shown.emplace_back(t);
            return kIdOk;
        });
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
    }
    ~SqlDocument() { setMessageHandler(previous); }
    SqlDocument(const SqlDocument&) = delete;
    SqlDocument& operator=(const SqlDocument&) = delete;
};

struct SqlConnected : ::testing::TestWithParam<test::SqlDatabase>, SqlDocument {
    void SetUp() override {
        KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
        fields::test::useSourceTemplates();
        doc.edition = Edition::Sql;
        // Names qualified with a point, as the SQL designer compiles them.
        expr::setCompilerEdition(model, Edition::Sql);
        sql::SqlSession& s = session();
        ASSERT_EQ(s.ConnectDataSource(GetParam().dsn, false), 1) << s.lastError();
        s.SetCurrentDataSource(GetParam().dsn);
    }
    // True when SetUp stopped short: the database is absent or did not connect.
    bool notConnected() const { return IsSkipped() || HasFatalFailure(); }
    sql::SqlSession& session() { return tables.session(); }
    // How the data source qualifies a table of the fixture.
    std::string qualified(const std::string& table) const { return GetParam().postgres ? "public." + table : table; }
};

struct SqlOrdersReport : SqlConnected {
    void SetUp() override {
        SqlConnected::SetUp();
        if (notConnected()) return;
        doc.NewEmptyReport();
        std::string path = "orders";
        int master = -1;
        ASSERT_EQ(model.source().openTable(path, master, true, nullptr), EngineError::Ok) << tables.lastError();
        ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
        doc.modified = false;
    }
};

// Answers the dependents question with yes and keeps every message and
// question's caption in shown, in the order they came.
template <class Prompts = fields::CalcPrompts>
struct KeptAnswers : Prompts {
    bool yes = true;
    std::vector<std::string> shown;
    void error(std::string_view m) override { shown.emplace_back(m); }
    bool confirmDependents(const fields::DependencyQuestion& q) override {
        shown.push_back(q.caption);
        return yes;
    }
};

}  // namespace kz::sqldlg
