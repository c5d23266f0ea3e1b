#pragma once
// The SQL designer's dialogs over a document: SqlDocument, a document
// holding a SQL record model, the messages said kept in shown (answered
// with OK); SqlOrdersReport, an instant report over the orders table of an
// order-entry database (each database of the fixture a parameter).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

struct SqlOrdersReport : ::testing::TestWithParam<test::SqlDatabase>, SqlDocument {
    void SetUp() override {
        KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
        fields::test::useSourceTemplates();
        doc.edition = Edition::Sql;
        sql::SqlSession& s = session();
        ASSERT_EQ(s.ConnectDataSource(GetParam().dsn, false), 1) << s.lastError();
        s.SetCurrentDataSource(GetParam().dsn);
        doc.NewEmptyReport();
        std::string path = "orders";
        int master = -1;
        ASSERT_EQ(model.source().openTable(path, master, true, nullptr), EngineError::Ok) << tables.lastError();
        ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
        doc.modified = false;
    }
    sql::SqlSession& session() { return tables.session(); }
    // How the data source qualifies a table of the fixture.
    std::string qualified(const std::string& table) const { return GetParam().postgres ? "public." + table : table; }
};

}  // namespace kz::sqldlg
