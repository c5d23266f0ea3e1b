// The SELECT builder: the worked example byte for byte, its variants under
// the other outer-join styles and with an identifier quote, and naming.
#include <gtest/gtest.h>

#include "sql/select_builder.h"

namespace kz::sql {
namespace {

// CUSTOMER (master), ORDERS joined inner on CUSTNO, REGION left outer on
// REGION; used ORDERS.ORDNO, ORDERS.ORDDATE, CUSTOMER.NAME, CUSTOMER.STATE,
// REGION.RNAME; query CUSTOMER.STATE = 'CA'; sort ORDERS.ORDDATE descending.
struct WorkedExample : ::testing::Test {
    SelectRequest r;
    BuilderConnection c;
    void SetUp() override {
        r.tables = {{"CUSTOMER", "", JoinKind::None, MatchKind::Exact, {}, false},
                    {"ORDERS", "", JoinKind::Inner, MatchKind::Exact, {{0, 5}}, false},
                    {"REGION", "", JoinKind::LeftOuter, MatchKind::Exact, {{3, 8}}, false}};
        auto col = [](const char* name, int table, bool used, bool character = true) {
            BuilderColumn b;
            b.name = name;
            b.table = table;
            b.used = used;
            b.character = character;
            return b;
        };
        r.columns = {col("CUSTNO", 0, false),        col("NAME", 0, true),  col("STATE", 0, true),
                     col("REGION", 0, false),        col("ORDNO", 1, true), col("CUSTNO", 1, false),
                     col("ORDDATE", 1, true, false), col("RNAME", 2, true), col("REGION", 2, false)};
        // Columns 5 and 8 are the own sides of the joins: fix the pairs.
        r.tables[1].pairs = {{0, 5}};
        r.tables[2].pairs = {{3, 8}};
        r.sortKeys = {{6, true}};
        r.filterSql = "CUSTOMER.STATE = 'CA'";
        c.outerJoinStyle = 6;
        c.expressionsInOrderBy = true;
    }
};

TEST_F(WorkedExample, OdbcEscapeStyleGolden) {
    const SelectStatement s = BuildSelectStatement(r, c);
    EXPECT_EQ(s.text,
              "select  ORDERS.ORDNO, ORDERS.ORDDATE, CUSTOMER.NAME, CUSTOMER.STATE, REGION.RNAME from ORDERS, {oj "
              "CUSTOMER  left outer join REGION on CUSTOMER.REGION = REGION.REGION } where ORDERS.CUSTNO = "
              "CUSTOMER.CUSTNO and (CUSTOMER.STATE = 'CA') order by  ORDERS.ORDDATE desc");
    EXPECT_EQ(s.joinOrder, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(s.selectedColumns, (std::vector<int>{4, 6, 1, 2, 7}));
}

TEST_F(WorkedExample, OtherOuterJoinStyles) {
    c.outerJoinStyle = 2;
    SelectStatement s = BuildSelectStatement(r, c);
    EXPECT_EQ(s.joinOrder, (std::vector<int>{0, 2, 1}));
    EXPECT_NE(s.text.find(" from CUSTOMER, REGION, ORDERS  where CUSTOMER.REGION = REGION.REGION(+) and "
                          "CUSTOMER.CUSTNO = ORDERS.CUSTNO and ("),
              std::string::npos)
        << s.text;
    c.outerJoinStyle = 1;
    s = BuildSelectStatement(r, c);
    EXPECT_NE(s.text.find("where CUSTOMER.REGION *= REGION.REGION "), std::string::npos) << s.text;
}

TEST_F(WorkedExample, QuotedNamesDoubleTheirQuotes) {
    c.quote = "\"";
    r.columns[1].name = "NA\"ME";
    r.tables[0].name = "sales.CUSTOMER";
    const SelectStatement s = BuildSelectStatement(r, c);
    EXPECT_NE(s.text.find("\"CUSTOMER\".\"NA\"\"ME\""), std::string::npos) << s.text;
    EXPECT_NE(s.text.find("{oj \"sales\".\"CUSTOMER\"  left outer join"), std::string::npos) << s.text;
}

TEST(SelectBuilder, NamingAndSelectList) {
    BuilderConnection c;
    c.expressionsInOrderBy = true;
    SelectRequest r;
    r.tables = {{"ITEMS", "", JoinKind::None, MatchKind::Exact, {}, false}};
    r.columns = {{"ID", 0, false, false, false, false, false, {}}, {"NAME", 0, true, false, false, false, false, {}}};
    // One table: unqualified names.
    r.columns[0].used = r.columns[1].used = true;
    r.sortKeys = {{1, false}};
    EXPECT_EQ(BuildSelectStatement(r, c).text, "select  ID, NAME from ITEMS  order by  NAME");
    // Nothing used: the master table's first column.
    r.columns[0].used = r.columns[1].used = false;
    r.sortKeys.clear();
    EXPECT_EQ(BuildSelectStatement(r, c).text, "select ID from ITEMS  ");
    // The probe asks for no rows.
    r.columns[1].used = true;
    r.mode = BuildMode::Probe;
    EXPECT_EQ(BuildSelectStatement(r, c).text, "select  NAME from ITEMS  where (1 = 2)");
    // No master table name: no statement.
    r.tables[0].name.clear();
    EXPECT_EQ(BuildSelectStatement(r, c).text, "");
}

TEST(SelectBuilder, FileNamesNullOrderAndCalculationProbe) {
    BuilderConnection c;
    SelectRequest r;
    r.tables = {{"ITEMS", "", JoinKind::None, MatchKind::Exact, {}, false}};
    r.columns = {{"ID", 0, false, true, false, false, false, {}}, {"NAME", 0, true, true, false, false, false, {}}};
    // Where NULL sorts high, the keys ask for it where the engine puts blanks.
    c.nullsSortHigh = true;
    r.sortKeys = {{1, false}, {0, true}};
    EXPECT_EQ(BuildSelectStatement(r, c).text,
              "select  ID, NAME from ITEMS  order by  NAME nulls first, ID desc nulls last");
    // A calculation's expression tried on the tables, no rows asked for.
    EXPECT_EQ(BuildCalculationProbe(r, c, "ID * 2"), "select ID * 2 from ITEMS   where 1 = 2");
    c.addWhereFalse = false;
    c.alwaysUseTableAlias = true;
    r.tables[0].alias = "I";
    EXPECT_EQ(BuildCalculationProbe(r, c, "ID"), "select ID from ITEMS I ");
    // A file's name is quoted whole, the quotes of its parts dropped.
    c = BuilderConnection{};
    c.quote = "\"";
    c.kind = DbmsKind::Btrieve;
    r.sortKeys.clear();
    r.tables = {{"c:\\data\\\"Orders\"", "", JoinKind::None, MatchKind::Exact, {}, true}};
    EXPECT_NE(BuildSelectStatement(r, c).text.find(" from \"c:\\data\\Orders\" "), std::string::npos)
        << BuildSelectStatement(r, c).text;
}

TEST(SelectBuilder, RepeatedBaseNamesAndCaseFoldedSortsLead) {
    BuilderConnection c;
    c.expressionsInOrderBy = false;
    c.foldPrefix = "lower(";
    c.foldSuffix = ")";
    c.identifierCase = 3;
    SelectRequest r;
    r.tables = {{"a.T", "T1", JoinKind::None, MatchKind::Exact, {}, false},
                {"b.T", "T2", JoinKind::Inner, MatchKind::Exact, {{0, 1}}, false}};
    r.columns = {{"k", 0, true, true, false, false, false, {}}, {"k", 1, true, true, false, false, false, {}}};
    r.sortKeys = {{0, false}, {1, true}};
    r.sortIgnoresCase = true;
    const SelectStatement s = BuildSelectStatement(r, c);
    EXPECT_EQ(s.leadingSortExpressions, 2);
    EXPECT_EQ(s.text,
              "select lower(T1.K),lower(T2.K), T1.K, T2.K from a.T T1, b.T T2  where T1.K = T2.K order by 1,2 desc");
}

TEST(SelectBuilder, ApproximateJoinUsesASubquery) {
    BuilderConnection c;
    SelectRequest r;
    r.tables = {{"M", "", JoinKind::None, MatchKind::Exact, {}, false},
                {"R", "", JoinKind::Inner, MatchKind::ApproximateLow, {{0, 1}}, false}};
    r.columns = {{"V", 0, false, true, false, false, false, {}}, {"V", 1, false, true, false, false, false, {}}};
    const SelectStatement s = BuildSelectStatement(r, c);
    EXPECT_EQ(s.text,
              "select  M.V, R.V from M, R  where R.V = (select max(V) from R k_z_s_u_b_1 where "
              "k_z_s_u_b_1.V <= M.V) ");
}

}  // namespace
}  // namespace kz::sql
