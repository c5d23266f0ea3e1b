#pragma once
// The SELECT statement of a report: its select list of the used columns,
// the tables in join order with outer joins in the data source's style,
// the join conditions and approximate joins in WHERE, the report's
// translated filter, and ORDER BY. Plain data in, one growing string out:
// the builder owns no buffer that another part of the system writes to.
#include <string>
#include <vector>

#include "platform/qelib/odbc_layer.h"

namespace kz::sql {

enum class DbmsKind { None, Dbase, NetWareSql, SqlServer, Btrieve, Oracle, Paradox, Excel, Access };
enum class JoinKind { None, LeftOuter, Inner, RightOuter };
enum class MatchKind { Exact, ApproximateLow, ApproximateHigh };

// Build modes: the run's statement, the structure probe, the listing's and
// the Show SQL dialog's forms.
enum class BuildMode { Run = 0, Probe = 1, Listing = 2, Display = 3 };

// What the builder needs of the connection.
struct BuilderConnection {
    std::string quote;       // identifier quote; empty: none
    int identifierCase = 1;  // 1 as stored, 2 lower, 3 upper
    int outerJoinStyle = 7;  // 1 "*=", 2 "(+)", 3-6 ODBC escape, 7 none
    DbmsKind kind = DbmsKind::None;
    bool expressionsInOrderBy = true;
    bool alwaysQualifyColList = false;
    bool alwaysUseTableAlias = false;
    bool alwaysQualifySortList = false;
    bool addWhereFalse = true;
    bool useFileExt = true;
    // AlwaysEngineEval: calculations with SQL text are selected too.
    bool alwaysEngineEval = false;
    // The DBMS sorts NULL above every value (DataSourceNullsSortHigh): the
    // sort keys ask for NULLs first, as the report engine orders blanks.
    bool nullsSortHigh = false;
    // The case-folding halves of the LOWER template ("lower(" and ")"),
    // empty unless the data source modifies selects.
    std::string foldPrefix, foldSuffix;
};

struct BuilderColumn {
    std::string name;
    int table = -1;  // index into the tables; -1 for a calculation
    bool character = false;
    bool used = false;
    bool duplicate = false;
    bool calculation = false;    // with sqlText: a translated calculation
    bool sqlExpression = false;  // a field whose value is its SQL text
    std::string sqlText;
};

struct JoinPair {
    int parent = -1;  // column of the parent table (or a calculation)
    int own = -1;     // column of this table
};

struct BuilderTable {
    std::string name;  // as stored: owner and database parts included
    std::string alias;
    JoinKind join = JoinKind::None;
    MatchKind match = MatchKind::Exact;
    std::vector<JoinPair> pairs;
    bool fileBased = false;
};

struct SortKey {
    int column = -1;
    bool descending = false;
};

struct SelectRequest {
    std::vector<BuilderTable> tables;  // 0 is the master table
    std::vector<BuilderColumn> columns;
    std::vector<SortKey> sortKeys;  // at most 8
    bool sortIgnoresCase = false;
    bool compareIgnoresCase = false;
    std::string additionalCondition;               // the viewer's RI_WHERE, checked by the caller
    std::string filterSql;                         // the report's query as SQL; empty: none
    std::vector<qe::BoundValue> filterParameters;  // the values of filterSql's "?" markers, in order
    std::string userSql;                           // a user statement from its SELECT; empty for tables
    BuildMode mode = BuildMode::Run;
};

struct SelectStatement {
    std::string text;
    int leadingSortExpressions = 0;
    std::vector<int> joinOrder;        // table indexes, FROM order
    std::vector<int> selectedColumns;  // column indexes after the leading sort expressions
    bool filterLocally = false;        // rows must be tested with the compiled query
};

// BuildSelectStatement: the statement for the request on the connection;
// an empty text when the master table has no name.
SelectStatement BuildSelectStatement(const SelectRequest& request, const BuilderConnection& connection);

// The statement that tries a calculation's SQL expression on the
// request's tables: "select" the expression "from" the tables in join
// order, with a false condition when the connection adds one.
std::string BuildCalculationProbe(const SelectRequest& request, const BuilderConnection& connection,
                                  const std::string& expression);

// A calculation's SQL text as the statement writes it: each column it
// names qualified by its table, a calculation it names in brackets.
std::string CalculationSqlWithColumns(const SelectRequest& request, const BuilderConnection& connection,
                                      const std::string& text);

// BuildJoinOrder: the FROM order of the tables.
std::vector<int> BuildJoinOrder(const SelectRequest& request, const BuilderConnection& connection);

// An identifier between quote characters, a quote inside it doubled; as it
// stands when there is no quote.
std::string quoteIdentifier(const std::string& name, const std::string& quote);
// A table name quoted part by part at its dots (a part already between
// quotes is kept), so that no name can close its quotes early.
std::string quoteTableName(const std::string& name, const std::string& quote);

}  // namespace kz::sql
