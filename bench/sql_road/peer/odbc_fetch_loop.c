/* A plain ODBC client reading a query's rows: connected by a connection
 * string (DSN=...; the bench adds StepAPI=1 for the SQLite driver, as the
 * viewer does, so that it steps through the rows), the statement executed, every column bound as text in arrays of
 * 256 rows (column-wise), SQLFetch called until the rows are done. Every
 * value is touched (its length summed), so that nothing is fetched for
 * nothing; the row count and the sum are printed at the end.
 *     bench_odbc_fetch_loop "DSN=...;..." "select ..."
 * It shares no code with the report road it is measured against. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ROWS 256
#define MAX_COLUMNS 32
#define WIDTH 64

static int failed(SQLRETURN rc) { return rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO; }

static void tell(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    SQLCHAR state[6], text[512];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length) == SQL_SUCCESS)
        fprintf(stderr, "%s: %s %s\n", what, state, text);
    else
        fprintf(stderr, "%s failed\n", what);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s connection-string query\n", argv[0]);
        return 2;
    }
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (failed(SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT))) {
        tell(SQL_HANDLE_DBC, dbc, "connect");
        return 1;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    /* The block size is set before the statement runs: some drivers read
     * it there. */
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)SQL_BIND_BY_COLUMN, 0);
    /* ODBC passes a number where it takes a pointer. */
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(SQLULEN)ROWS, 0); /* NOLINT(performance-no-int-to-ptr) */
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    if (failed(SQLExecDirect(stmt, (SQLCHAR*)argv[2], SQL_NTS))) {
        tell(SQL_HANDLE_STMT, stmt, "execute");
        return 1;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    if (columns < 1 || columns > MAX_COLUMNS) {
        fprintf(stderr, "%d columns\n", columns);
        return 1;
    }
    static char values[MAX_COLUMNS][ROWS][WIDTH];
    static SQLLEN lengths[MAX_COLUMNS][ROWS];
    for (SQLSMALLINT c = 0; c < columns; ++c)
        SQLBindCol(stmt, (SQLUSMALLINT)(c + 1), SQL_C_CHAR, values[c], WIDTH, lengths[c]);
    unsigned long long rows = 0, sum = 0;
    SQLRETURN rc;
    while (!failed(rc = SQLFetch(stmt))) {
        for (SQLULEN r = 0; r < fetched; ++r)
            for (SQLSMALLINT c = 0; c < columns; ++c)
                if (lengths[c][r] > 0) sum += (unsigned long long)strnlen(values[c][r], WIDTH);
        rows += fetched;
    }
    if (rc != SQL_NO_DATA) {
        tell(SQL_HANDLE_STMT, stmt, "fetch");
        return 1;
    }
    printf("%llu rows, %llu characters\n", rows, sum);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}
