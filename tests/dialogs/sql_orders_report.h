#pragma once
// An instant report over the orders table of an order-entry database (each
// database of the fixture a parameter), for the SQL designer's dialogs; the
// messages said are kept in shown and answered with OK.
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

struct SqlOrdersReport : ::testing::TestWithParam<test::SqlDatabase> {
    CKzComposite model;
    sql::SqlTables& tables = sql::SqlTables::attach(model);
    CKzDoc doc;
    std::vector<std::string> shown;
    MessageHandler previous;

    void SetUp() override {
        KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
        fields::test::useSourceTemplates();
        previous = setMessageHandler([this](int, std::string_view t) {
            shown.emplace_back(t);
            return kIdOk;
        });
        doc.edition = Edition::Sql;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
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
    void TearDown() override {
        if (previous) setMessageHandler(previous);
    }
    sql::SqlSession& session() { return tables.session(); }
    // How the data source qualifies a table of the fixture.
    std::string qualified(const std::string& table) const { return GetParam().postgres ? "public." + table : table; }
};

}  // namespace kz::sqldlg
