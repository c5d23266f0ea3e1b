// Stored table names as statements write them on the data sources that
// rewrite them (SQL Server, Btrieve), which no test here can reach: tables
// of cases.
#include <gtest/gtest.h>

#include "sql/table_names.h"

namespace kz::sql {
namespace {

TEST(TableNames, StatementNamesByKind) {
    const struct {
        const char* stored;
        DbmsKind kind;
        const char* master;
        const char* quote;
        bool useFileExt;
        const char* want;
    } cases[] = {
        // SQL Server: the master table's database part goes, another stays.
        {"sales.dbo.orders", DbmsKind::SqlServer, "sales.dbo.customers", "\"", true, "dbo.orders"},
        {"stock.dbo.items", DbmsKind::SqlServer, "sales.dbo.customers", "\"", true, "stock.dbo.items"},
        {"sales.dbo.orders", DbmsKind::SqlServer, "customers", "\"", true, "sales.dbo.orders"},
        {"salesx.dbo.orders", DbmsKind::SqlServer, "sales.dbo.customers", "\"", true, "salesx.dbo.orders"},
        // Btrieve: a quoted file name behind a directory gets its quote in front.
        {"data\\\"orders\"", DbmsKind::Btrieve, "", "\"", true, "\"data\\orders\""},
        {"\"orders\"", DbmsKind::Btrieve, "", "\"", true, "\"orders\""},
        {"data\\\"orders.btr\"", DbmsKind::Btrieve, "", "\"", false, "\"data\\orders\""},
        // Everyone else: one dot stays, a database part goes; without
        // UseFileExt the extension goes, a closing quote kept.
        {"public.orders", DbmsKind::None, "", "\"", true, "public.orders"},
        {"orders.public.lines", DbmsKind::None, "", "\"", true, "public.lines"},
        {"orders.dat", DbmsKind::None, "", "\"", false, "orders"},
        {"\"orders.dat\"", DbmsKind::None, "", "\"", false, "\"orders\""},
        {"orders", DbmsKind::None, "", "", false, "orders"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statementTableName(c.stored, c.kind, c.master, c.quote, c.useFileExt), c.want) << c.stored;
}

TEST(TableNames, AliasBaseIsTheTablesOwnName) {
    const struct {
        const char* name;
        bool qualified;
        const char* want;
    } cases[] = {
        {"public.orders", true, "orders"},
        {"orders.public.lines", true, "lines"},
        {"\"my.schema\".\"Order Lines\"", true, "Order Lines"},
        {"`shop`.`items`", true, "items"},
        {"orders", true, "orders"},
        // Where dots name no owner (file-like tables) the name stays.
        {"orders.dbf", false, "orders.dbf"},
        {"\"orders\"", false, "orders"},
        {"C:\\data\\orders.dbf", true, "C:\\data\\orders.dbf"},
    };
    for (const auto& c : cases) EXPECT_EQ(tableAliasBase(c.name, c.qualified), c.want) << c.name;
}

TEST(TableNames, BtrieveTableNameClause) {
    EXPECT_EQ(btrieveTableNameClause("c:\\data\\file.ddf(TABLENAME='Orders')", "\""), "c:\\data\\\"Orders\"");
    EXPECT_EQ(btrieveTableNameClause("d:(TABLENAME='a\"b')", "\""), "d:\"a\"\"b\"");
    EXPECT_EQ(btrieveTableNameClause("(TABLENAME='T')", "`"), "`T`");
    EXPECT_EQ(btrieveTableNameClause("(TABLENAME='T')", ""), "T");
    EXPECT_EQ(btrieveTableNameClause("orders", "\""), std::nullopt);
    EXPECT_EQ(btrieveTableNameClause("x(TABLENAME='open", "\""), std::nullopt);
}

TEST(TableNames, DefaultDatabaseReplacesTheDatabasePart) {
    std::string name = "sales.dbo.orders";
    EXPECT_TRUE(applyDefaultDatabase(name, "archive"));
    EXPECT_EQ(name, "archive.dbo.orders");
    EXPECT_FALSE(applyDefaultDatabase(name, "archive"));  // already there
    name = "dbo.orders";
    EXPECT_FALSE(applyDefaultDatabase(name, "archive"));
    EXPECT_EQ(name, "dbo.orders");
    name = "sales.dbo.orders";
    EXPECT_FALSE(applyDefaultDatabase(name, ""));
    EXPECT_EQ(name, "sales.dbo.orders");
}

// A name saved under another data source's quote opens with the
// connection's.
TEST(TableNames, RequotedForTheConnection) {
    const struct {
        const char* stored;
        char savedQuote;
        const char* quote;
        const char* want;
    } cases[] = {
        {"[order lines]", ']', "\"", "[order lines]"},  // no opening ']'
        {"`order lines`", '`', "\"", "\"order lines\""},
        {"sales.`order lines`", '`', "\"", "sales.\"order lines\""},
        {"`order lines`", '`', "", "order lines"},
        {"orders", '`', "\"", "orders"},
        {"`", '`', "\"", "`"},
        {"\"orders\"", 0, "`", "\"orders\""},
    };
    for (const auto& c : cases) EXPECT_EQ(requoteIdentifier(c.stored, c.savedQuote, c.quote), c.want) << c.stored;
}

}  // namespace
}  // namespace kz::sql
