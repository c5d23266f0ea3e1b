// The database-access layer over unixODBC. Statements are fetched in
// blocks of rows into column-wise buffers, so that a million-row result
// costs a few thousand driver calls, not a million.
#include "platform/qelib/odbc_layer.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>

namespace kz::qe {

// The length arrays are passed to the driver through a cast to SQLLEN*, so a build where the sizes
// differ must stop here rather than let the driver write cells of another width.
static_assert(sizeof(SQLLEN) == sizeof(std::int64_t), "length cells are 64-bit");
// The length cells are handed on as the driver wrote them.
static_assert(Statement::kNull == SQL_NULL_DATA && Statement::kNoTotal == SQL_NO_TOTAL, "the driver's own marks");

namespace {

// SQL_SUCCESS_WITH_INFO counts as success, for example when a text was cut to its buffer.
// SQL_NO_DATA does not, so callers for whom it is no failure test it themselves.
bool ok(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// ODBC passes integer attribute values in its pointer argument.
SQLPOINTER attributeValue(std::uintptr_t value) {
    return reinterpret_cast<SQLPOINTER>(value);  // NOLINT(performance-no-int-to-ptr)
}

// Every diagnostic record of a handle, joined; each cut to what a message
// box shows.
std::string diagnosticsOf(SQLSMALLINT kind, SQLHANDLE handle, std::string* firstState = nullptr) {
    std::string out;
    // Diagnostic records are numbered from 1, and at most four are read; the first call that
    // yields none ends the loop.
    for (SQLSMALLINT i = 1; i <= 4; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[512] = {};
        SQLSMALLINT len = 0;
        if (!ok(SQLGetDiagRec(kind, handle, i, state, &native, text, sizeof text, &len))) break;
        if (i == 1 && firstState) *firstState = reinterpret_cast<const char*>(state);
        if (!out.empty()) out += ' ';
        // The driver reports the full length of a message even when it was cut to the buffer, so
        // the length is held to the 511 bytes that can be there.
        out.append(reinterpret_cast<const char*>(text), std::min<std::size_t>(std::max<SQLSMALLINT>(len, 0), 511));
    }
    // The limit applies to the joined text as well: two messages of 300 bytes make 601 with the
    // blank between them and are cut to 511.
    return out.size() > 511 ? out.substr(0, 511) : out;
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

// Both the older and the newer ODBC codes for dates and times are accepted, since drivers may
// report either. A GUID is handled as text, and BIGINT shares a kind with INTEGER.
ColumnKind kindOfSqlType(int sqlType) {
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_WCHAR: return ColumnKind::Char;
    case SQL_VARCHAR:
    case SQL_WVARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID: return ColumnKind::VarChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return ColumnKind::Decimal;
    case SQL_INTEGER:
    case SQL_BIGINT: return ColumnKind::Integer;
    case SQL_SMALLINT:
    case SQL_TINYINT: return ColumnKind::SmallInt;
    case SQL_REAL: return ColumnKind::Real;
    case SQL_FLOAT:
    case SQL_DOUBLE: return ColumnKind::Double;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP: return ColumnKind::DateTime;
    case SQL_BIT: return ColumnKind::Logical;
    default: return ColumnKind::Unsupported;  // binary and interval columns
    }
}

// The timestamp's range {0, 15} spans from the start of the date's to the end of the time's. Other
// types give {-1, -1}, which a caller must test for before using the numbers.
std::pair<int, int> dateTimeParts(int sqlType) {
    switch (sqlType) {
    case SQL_DATE:
    case SQL_TYPE_DATE: return {0, 9};
    case SQL_TIME:
    case SQL_TYPE_TIME: return {11, 15};
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return {0, 15};
    default: return {-1, -1};
    }
}

// kindOfSqlType maps these types to VarChar like ordinary text, so only the SQL type itself tells
// them apart.
bool isLongText(int sqlType) { return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR; }

// ---- environment

Environment* Environment::get(std::string* error) {
    // Made once and kept for the life of the process: connections of
    // models destroyed at exit still need it.
    static Environment* env = nullptr;
    static std::string failure;
    // The failure text doubles as a mark that the attempt was made: after a failure no new one
    // follows, and later calls report the same text.
    if (!env && failure.empty()) {
        SQLHENV h = SQL_NULL_HENV;
        if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) {
            failure = "The ODBC driver manager cannot be reached";
        } else {
            // The version has to be declared before a connection handle is allocated on this
            // environment; the driver manager refuses the allocation otherwise.
            SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, attributeValue(SQL_OV_ODBC3), 0);
            env = new Environment;  // NOLINT(cppcoreguidelines-owning-memory)
            env->env_ = h;
        }
    }
    if (!env) setError(error, failure);
    return env;
}

Environment::~Environment() {
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

std::vector<std::pair<std::string, std::string>> Environment::dataSources() {
    std::vector<std::pair<std::string, std::string>> out;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
        SQLCHAR description[256] = {};
        SQLSMALLINT nameLen = 0, descriptionLen = 0;
        const SQLRETURN r = SQLDataSources(env_, direction, name, sizeof name, &nameLen, description,
                                           sizeof description, &descriptionLen);
        // The end of the list and an error both stop the loop, so a failure part way returns the
        // sources found so far.
        if (!ok(r)) break;
        out.emplace_back(reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(description));
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

// ---- connection

std::unique_ptr<Connection> Connection::open(const std::string& connectString, bool readOnly, std::string* completed,
                                             std::string* error, std::string* state) {
    Environment* env = Environment::get(error);
    if (!env) return nullptr;
    auto c = std::unique_ptr<Connection>(new Connection);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, env->handle(), &dbc))) {
        // No connection handle exists yet, so the reason is found on the environment that was
        // asked for it.
        setError(error, diagnosticsOf(SQL_HANDLE_ENV, env->handle()));
        return nullptr;
    }
    // Once stored here, the handle is freed by the destructor on each early return. connected_ is
    // still false then, so no disconnect is attempted.
    c->dbc_ = dbc;
    // The access mode is set before connecting so that the driver can take it into account when it
    // opens the connection. The result is not checked: a driver may ignore or refuse it.
    if (readOnly) SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, attributeValue(SQL_MODE_READ_ONLY), 0);
    SQLCHAR out[1024] = {};
    SQLSMALLINT outLen = 0;
    // The call takes a non-const pointer, and this copy can be wiped without touching the caller's
    // string.
    std::string in = connectString;
    const SQLRETURN r =
        SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), static_cast<SQLSMALLINT>(in.size()), out,
                         sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    // The strings may hold a password: wiped once read.
    if (!in.empty()) explicit_bzero(in.data(), in.size());
    if (!ok(r)) {
        explicit_bzero(out, sizeof out);
        // The diagnostics must be read before the return, which destroys the connection object and
        // its handle with them.
        setError(error, diagnosticsOf(SQL_HANDLE_DBC, dbc, state));
        return nullptr;
    }
    c->connected_ = true;
    // The completed string goes to the caller before the local buffer is wiped; that copy is then
    // the caller's to protect.
    if (completed) *completed = reinterpret_cast<const char*>(out);
    explicit_bzero(out, sizeof out);
    return c;
}

// A connected handle cannot be freed, so the disconnect comes first. SQLDisconnect also frees the
// statements on the connection, so Statement objects must be destroyed before their Connection.
Connection::~Connection() {
    if (connected_) SQLDisconnect(dbc_);
    if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
}

// Only for information types that answer with text. A failed call and an empty answer look the
// same to the caller.
std::string Connection::infoText(int infoType) const {
    char buffer[512] = {};
    SQLSMALLINT len = 0;
    if (!ok(SQLGetInfo(dbc_, static_cast<SQLUSMALLINT>(infoType), buffer, sizeof buffer, &len))) return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

// Only for types that answer with a 16-bit number. The driver goes by the type, not by the given
// size, so a type with a 32-bit answer would write past the variable; those belong to infoLong.
std::optional<std::uint16_t> Connection::infoShort(int infoType) const {
    SQLUSMALLINT v = 0;
    if (!ok(SQLGetInfo(dbc_, static_cast<SQLUSMALLINT>(infoType), &v, sizeof v, nullptr))) return std::nullopt;
    return v;
}

std::optional<std::uint32_t> Connection::infoLong(int infoType) const {
    SQLUINTEGER v = 0;
    if (!ok(SQLGetInfo(dbc_, static_cast<SQLUSMALLINT>(infoType), &v, sizeof v, nullptr))) return std::nullopt;
    return v;
}

// Only for attributes whose value is text. One byte less than the buffer is offered, so the zeroed
// last byte always ends the string.
std::string Connection::attributeText(int attribute) const {
    char buffer[512] = {};
    SQLINTEGER len = 0;
    if (!ok(SQLGetConnectAttr(dbc_, attribute, buffer, sizeof buffer - 1, &len))) return {};
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

std::string Connection::lastError() const { return diagnosticsOf(SQL_HANDLE_DBC, dbc_); }

// ---- statement

bool Statement::allocate(Connection& connection, std::string* error) {
    SQLHSTMT h = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &h))) {
        // There is no statement handle to ask yet, so the reason comes from the connection.
        setError(error, connection.lastError());
        return false;
    }
    stmt_ = h;
    return true;
}

std::string Statement::diagnostics() const { return diagnosticsOf(SQL_HANDLE_STMT, stmt_); }

// Limits and bindings are set up first, then the text is executed; result columns are bound
// afterwards with bind or bindAllAsText, before next is called. The driver keeps addresses of
// members of this object, so it must stay where it is while the handle lives.
std::unique_ptr<Statement> Statement::execute(Connection& connection, std::string_view text, const ExecOptions& options,
                                              std::string* error) {
    auto s = std::unique_ptr<Statement>(new Statement);
    if (!s->allocate(connection, error)) return nullptr;
    // 0 means no limit, and the driver's default is left in place.
    if (options.maxRows) SQLSetStmtAttr(s->stmt_, SQL_ATTR_MAX_ROWS, attributeValue(options.maxRows), 0);
    if (options.timeoutSeconds)
        SQLSetStmtAttr(s->stmt_, SQL_ATTR_QUERY_TIMEOUT, attributeValue(options.timeoutSeconds), 0);
    s->blockRows_ = std::max<std::size_t>(options.blockRows, 1);
    s->maxRows_ = options.maxRows;
    // Column-wise binding keeps each column's cells together.
    SQLSetStmtAttr(s->stmt_, SQL_ATTR_ROW_BIND_TYPE, nullptr, 0);
    // A driver that refuses block fetching is used row by row. This must be settled before bind is
    // called, which sizes its buffers by blockRows_.
    if (s->blockRows_ > 1 && !ok(SQLSetStmtAttr(s->stmt_, SQL_ATTR_ROW_ARRAY_SIZE, attributeValue(s->blockRows_), 0)))
        s->blockRows_ = 1;
    // Each SQLFetch writes the number of rows it brought into inBlock_, which next relies on.
    SQLSetStmtAttr(s->stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &s->inBlock_, 0);
    // The text and the parameters are copied because reexecute sends them again, possibly long
    // after the caller's own are gone.
    s->text_ = std::string(text);
    s->parameters_ = options.parameters;
    if (!s->bindParameters(error)) return nullptr;
    const SQLRETURN r =
        SQLExecDirect(s->stmt_, reinterpret_cast<SQLCHAR*>(s->text_.data()), static_cast<SQLINTEGER>(s->text_.size()));
    // SQL_NO_DATA is the answer to an UPDATE or DELETE that touched no row, which is no error.
    if (!ok(r) && r != SQL_NO_DATA) {
        setError(error, s->diagnostics());
        return nullptr;
    }
    return s;
}

std::unique_ptr<Statement> Statement::tables(Connection& connection, std::string_view ownerPattern,
                                             bool withSystemTables, std::string* error) {
    auto s = std::unique_ptr<Statement>(new Statement);
    if (!s->allocate(connection, error)) return nullptr;
    SQLSetStmtAttr(s->stmt_, SQL_ATTR_ROWS_FETCHED_PTR, &s->inBlock_, 0);
    // "%" matches any owner, while an empty pattern would ask only for tables without one.
    std::string owner = ownerPattern.empty() ? std::string("%") : std::string(ownerPattern);
    std::string kinds = withSystemTables ? "TABLE,VIEW,SYSTEM TABLE" : "TABLE,VIEW";
    const SQLRETURN r = SQLTables(s->stmt_, nullptr, 0, reinterpret_cast<SQLCHAR*>(owner.data()), SQL_NTS,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>("%")), SQL_NTS,
                                  reinterpret_cast<SQLCHAR*>(kinds.data()), SQL_NTS);
    if (!ok(r)) {
        setError(error, s->diagnostics());
        return nullptr;
    }
    return s;
}

Statement::~Statement() {
    if (stmt_) {
        // Closing fails when no cursor is open, as after a statement without a result; that answer
        // is ignored.
        SQLCloseCursor(stmt_);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }
}

// 0 stands both for a statement without a result set and for a failed call.
int Statement::columnCount() const {
    SQLSMALLINT n = 0;
    if (!ok(SQLNumResultCols(stmt_, &n))) return 0;
    return n;
}

// Columns count from 1. When the description fails, the output is left untouched.
bool Statement::describe(int column, ColumnInfo& out, std::string* error) const {
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLen = 0, type = 0, decimals = 0, nullable = SQL_NULLABLE_UNKNOWN;
    SQLULEN size = 0;
    if (!ok(SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(column), name, sizeof name, &nameLen, &type, &size,
                           &decimals, &nullable))) {
        setError(error, diagnostics());
        return false;
    }
    out.name.assign(reinterpret_cast<const char*>(name), strnlen(reinterpret_cast<const char*>(name), sizeof name));
    out.sqlType = type;
    out.size = size;
    out.decimals = decimals;
    // A column whose nullability the driver does not know counts as nullable.
    out.nullable = nullable != SQL_NO_NULLS;
    SQLCHAR typeName[129] = {};
    SQLSMALLINT typeLen = 0;
    out.typeName.clear();
    // The type name is an extra: if the driver cannot give it, it stays empty and the call still
    // succeeds.
    if (ok(SQLColAttribute(stmt_, static_cast<SQLUSMALLINT>(column), SQL_DESC_TYPE_NAME, typeName, sizeof typeName - 1,
                           &typeLen, nullptr)))
        out.typeName.assign(reinterpret_cast<const char*>(typeName),
                            strnlen(reinterpret_cast<const char*>(typeName), sizeof typeName - 1));
    return true;
}

bool Statement::bind(int column, BindAs as, std::size_t bytes, std::string* error) {
    // ODBC numbers result columns from 1 and keeps 0 for bookmarks. This refusal leaves the error
    // text unset.
    if (column < 1) return false;
    if (bound_.size() < static_cast<std::size_t>(column)) bound_.resize(static_cast<std::size_t>(column));
    Bound& b = bound_[static_cast<std::size_t>(column - 1)];
    b.as = as;
    // The byte count given matters only for text, which gets at least 2 bytes: one character and
    // its closing NUL.
    b.bytes = as == BindAs::Double  ? sizeof(double)
              : as == BindAs::Short ? sizeof(std::int16_t)
                                    : std::max<std::size_t>(bytes, 2);
    // One cell for each row of a block: text of 32 bytes in blocks of 100 rows takes 3200 bytes,
    // and row r (from 0) starts at r * 32. The driver writes into these buffers on each fetch, so
    // they must not be resized without binding again.
    b.cells.assign(b.bytes * blockRows_, 0);
    b.lengths.assign(blockRows_, 0);
    const SQLSMALLINT cType = as == BindAs::Double ? SQL_C_DOUBLE : as == BindAs::Short ? SQL_C_SSHORT : SQL_C_CHAR;
    if (!ok(SQLBindCol(stmt_, static_cast<SQLUSMALLINT>(column), cType, b.cells.data(), static_cast<SQLLEN>(b.bytes),
                       reinterpret_cast<SQLLEN*>(b.lengths.data())))) {
        setError(error, diagnostics());
        return false;
    }
    return true;
}

bool Statement::bindAllAsText(std::size_t maxBytes, std::string* error) {
    const int n = columnCount();
    for (int c = 1; c <= n; ++c) {
        ColumnInfo info;
        if (!describe(c, info, error)) return false;
        // One byte is added for the closing NUL. With a maxBytes of 256, a size of 10 gives 32,
        // 100 gives 101 and 4000 gives 256; longer values are cut by the driver. maxBytes must be
        // at least 32, as std::clamp needs its bounds in order.
        const std::size_t want = std::clamp<std::uint64_t>(info.size + 1, 32, maxBytes);
        if (!bind(c, BindAs::Text, want, error)) return false;
    }
    return true;
}

Statement::Fetch Statement::next(std::string* error) {
    // The limit holds whatever the driver makes of it (a driver reading
    // through a cursor may not apply it).
    if (ended_ || (maxRows_ && rowsDelivered_ >= maxRows_)) return Fetch::End;
    // position_ is the number, from 1, of the current row in the block, so rows left in the block
    // are delivered without a driver call. With blocks of 100, a result of 250 rows takes three
    // fetches with rows and a fourth that finds the end.
    if (position_ < inBlock_) {
        ++position_;
        ++rowsDelivered_;
        return Fetch::Row;
    }
    // Cleared first so that a driver which does not report its row count can be recognized after
    // the fetch.
    inBlock_ = 0;
    const SQLRETURN r = SQLFetch(stmt_);
    if (r == SQL_NO_DATA) {
        // Remembered so that later calls answer End without fetching past the end.
        ended_ = true;
        return Fetch::End;
    }
    if (!ok(r)) {
        setError(error, diagnostics());
        return Fetch::Error;
    }
    // A successful fetch brought at least one row, so a count still at 0 is taken as 1.
    if (blockRows_ == 1 || inBlock_ == 0) inBlock_ = 1;
    position_ = 1;
    ++rowsDelivered_;
    return Fetch::Row;
}

bool Statement::bindParameters(std::string* error) {
    // The length cells get their final number before any address is taken, since growing the array
    // later would move them away from the driver.
    parameterLengths_.assign(parameters_.size(), 0);
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        BoundValue& v = parameters_[i];
        auto* length = reinterpret_cast<SQLLEN*>(&parameterLengths_[i]);
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        // Starting from an error makes a kind that no case handles fail instead of passing as
        // bound.
        SQLRETURN r = SQL_ERROR;
        switch (v.kind) {
        case BoundValue::Kind::Number:
            *length = sizeof v.number;
            r = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &v.number, 0, length);
            break;
        case BoundValue::Kind::Date:
        case BoundValue::Kind::Text: {
            const bool date = v.kind == BoundValue::Kind::Date;
            *length = static_cast<SQLLEN>(v.text.size());
            // The driver reads the bytes in place: the value keeps them.
            const SQLULEN size = std::max<SQLULEN>(v.text.size(), 1);
            // A date travels as text but is declared as a date, whose size of 10 is that of
            // yyyy-mm-dd. Other text declares its own length, at least 1, because drivers may
            // refuse a size of 0 for an empty string.
            r = SQLBindParameter(stmt_, number, SQL_PARAM_INPUT, SQL_C_CHAR, date ? SQL_TYPE_DATE : SQL_VARCHAR,
                                 date ? 10 : size, 0, v.text.data(), static_cast<SQLLEN>(v.text.size()), length);
            break;
        }
        }
        if (!ok(r)) {
            setError(error, diagnostics());
            return false;
        }
    }
    return true;
}

bool Statement::reexecute(std::string* error) {
    // An open cursor would make the new execution fail. Closing it leaves parameters and columns
    // bound, so the same buffers serve again without another bind.
    SQLCloseCursor(stmt_);
    // The counters start over with the new result; otherwise next would hand out rows left from
    // the old block or stop early at the row limit.
    inBlock_ = position_ = rowsDelivered_ = 0;
    ended_ = false;
    const SQLRETURN r =
        SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text_.data()), static_cast<SQLINTEGER>(text_.size()));
    if (!ok(r) && r != SQL_NO_DATA) {
        setError(error, diagnostics());
        return false;
    }
    return true;
}

}  // namespace kz::qe
