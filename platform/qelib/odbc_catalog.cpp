// The catalogue's declaration of a table's columns.
#include "platform/qelib/odbc_catalog.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "platform/codepage/codepage.h"

namespace kz::qe {

// Driver failures are not reported: the caller gets an empty list, or the rows read up to that
// point.
std::vector<std::pair<std::string, std::string>> declaredColumnTypes(const Connection& connection,
                                                                     std::string_view owner, std::string_view table) {
    std::vector<std::pair<std::string, std::string>> out;
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (table.empty() || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &h))) return out;
    // The names are patterns to SQLColumns ("_" is any character): every
    // row is checked against them.
    std::string ownerText(owner), tableText(table);
    // A null owner puts no restriction on the schema, whereas an empty string would ask for tables
    // without one.
    if (SQL_SUCCEEDED(SQLColumns(h, nullptr, 0, owner.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(ownerText.data()),
                                 owner.empty() ? 0 : SQL_NTS, reinterpret_cast<SQLCHAR*>(tableText.data()), SQL_NTS,
                                 nullptr, 0))) {
        // Reads a column of the current row as text, cut to 255 bytes. NULL and a failed read both
        // give an empty string.
        auto column = [&](SQLUSMALLINT n) {
            char buffer[256] = {};
            SQLLEN length = 0;
            if (!SQL_SUCCEEDED(SQLGetData(h, n, SQL_C_CHAR, buffer, sizeof buffer, &length)) || length == SQL_NULL_DATA)
                return std::string();
            return std::string(buffer, strnlen(buffer, sizeof buffer));
        };
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            // Asking for "my_table" may also bring the columns of "myXtable"; this test drops
            // them. In the result set of SQLColumns, column 2 is the schema, 3 the table, 4 the
            // column name and 6 the type name.
            if (!codepage::equalNoCase(column(3), table) ||
                (!owner.empty() && !codepage::equalNoCase(column(2), owner)))
                continue;
            // The name is taken in a statement of its own so that column 4 is read before column
            // 6; as two arguments of one call, their order would be up to the compiler.
            std::string name = column(4);
            out.emplace_back(std::move(name), column(6));
        }
    }
    // Freeing the handle also closes the cursor, and it is reached whether or not SQLColumns
    // succeeded.
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return out;
}

}  // namespace kz::qe
