// A query-definition file named on the SQL designer's command line: a new
// report on its query over its data source, the file gone after it was
// read; its connect string never used (it could name any driver library);
// a file that others may read, or that holds no complete block, refused
// and kept, the report not made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/sql/query_definition.h"
#include "document/connection_block.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "platform/dialogs/message_sink.h"
#include "sql/sql_tables.h"
#include "tests/dialogs/dialogs_test_support.h"
#include "tests/dialogs/sql_document.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

struct QueryDefinitions : ::testing::Test, SqlDocument {
    test::TempDir dir;

    void SetUp() override { doc.edition = Edition::Sql; }
    std::filesystem::path write(const std::string& name, const std::string& bytes, mode_t mode) const {
        const std::filesystem::path file = dir / name;
        test::writeFile(file, bytes);
        chmod(file.c_str(), mode);
        return file;
    }
};

TEST_F(QueryDefinitions, TheBlocksQueryBecomesANewReportAndTheFileGoes) {
    doc::ConnectionBlock block;
    block.name = "Big orders";
    block.dataSource = "KzOrdersSqlite";
    block.query = "select order_id, total from orders where total > 19000";
    block.connect = "DRIVER=/tmp/not-a-driver.so;DATABASE=/tmp/elsewhere.sqlite";
    const auto file = write("orders.rwq", block.stored(), 0600);
    ASSERT_EQ(openQueryDefinition(doc, file), Outcome::Done) << ::testing::PrintToString(shown);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(doc.reportOpen);
    EXPECT_EQ(tables.session().GetCurrentDataSource(), "KzOrdersSqlite");
    EXPECT_EQ(tables.userStatement(), block.query);
    ASSERT_NE(model.Slot(0), nullptr);
    EXPECT_NE(model.FindFieldByName("total"), nullptr);
    EXPECT_EQ(model.FindFieldByName("memo"), nullptr);
}

TEST_F(QueryDefinitions, AFileOthersMayReadOrWithoutACompleteBlockIsRefusedAndKept) {
    doc::ConnectionBlock block;
    block.name = "Orders";
    block.dataSource = "KzOrdersSqlite";
    block.query = "select * from orders";
    block.connect = "DSN=KzOrdersSqlite";
    const auto open = write("open.rwq", block.stored(), 0644);
    block.query.clear();
    doc::ConnectionBlock whole = block;
    whole.query = "select * from orders";
    std::string partial = whole.stored();
    partial.resize(partial.size() / 2);
    const auto cut = write("cut.rwq", partial, 0600);
    for (const auto& file : {open, cut}) {
        shown.clear();
        EXPECT_EQ(openQueryDefinition(doc, file), Outcome::Failed) << file;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind("Error in Report Writer Query definition", 0), 0u) << shown[0];
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_FALSE(doc.reportOpen);
        EXPECT_EQ(tables.session().GetConnectionCount(), 0);
    }
    // A data source the machine lacks.
    whole.dataSource = "KzNoSuchSource";
    const auto elsewhere = write("elsewhere.rwq", whole.stored(), 0600);
    shown.clear();
    EXPECT_EQ(openQueryDefinition(doc, elsewhere), Outcome::Failed);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Unable to connect to Report Writer Query data source");
    EXPECT_FALSE(doc.reportOpen);
}

}  // namespace
}  // namespace kz::sqldlg
