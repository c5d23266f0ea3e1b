// Every column of a table of many columns of mixed types is in the SELECT
// that Show SQL and the listing show, as it is in the run's.
#include <gtest/gtest.h>

#include <strings.h>

#include <string>

#include "document/kz_doc.h"
#include "document/sql_calculations.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "sql/select_builder.h"
#include "tests/dialogs/sql_document.h"

namespace kz::sqldlg {
namespace {

struct SqlStatementColumns : SqlConnected {};

TEST_P(SqlStatementColumns, EveryColumnOfAWideTableIsSelectedInEveryForm) {
    if (notConnected()) return;
    for (const char* table : {"customers", "employees", "products", "orders"}) {
        SCOPED_TRACE(table);
        doc.NewEmptyReport();
        std::string path = table;
        int master = -1;
        ASSERT_EQ(model.source().openTable(path, master, true, nullptr), EngineError::Ok) << tables.lastError();
        ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
        const std::string shown = doc::reportStatementText(model, sql::BuildMode::Display);
        const std::string listed = doc::reportStatementText(model, sql::BuildMode::Listing);
        int columns = 0;
        for (const auto& f : model.fields) {
            if (f->tableSlot != 0 || (f->fieldFlags & (kFfCalculation | kFfUserDefined)) || f->isDuplicate()) continue;
            ++columns;
            const std::string quoted = "\"" + f->name + "\"";
            EXPECT_NE(shown.find(quoted), std::string::npos) << f->name << "\n" << shown;
            EXPECT_NE(listed.find(quoted), std::string::npos) << f->name << "\n" << listed;
        }
        EXPECT_GE(columns, 5);
        // Made over the same connection, as File > New makes the next one.
        doc.DropReport(true);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlStatementColumns, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sqldlg
