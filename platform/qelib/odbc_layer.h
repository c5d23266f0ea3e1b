#pragma once
// Our database-access layer over the unixODBC driver manager: one
// environment per process, connections made from a connect string, and one
// statement at a time per connection whose rows are fetched in blocks into
// buffers the statement owns. Everything answers bool or optional with the
// driver's message in an error text; no driver text is ever used as a
// format.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kz::qe {

// How a column's value is read: the access library's kinds 1 to 8 (text,
// long text, decimal, integer, small integer, real, double, date and time
// read as text) and the SQL edition's logical and money kinds.
enum class ColumnKind : int {
    Unsupported = -1,
    Char = 1,
    VarChar = 2,
    Decimal = 3,
    Integer = 4,
    SmallInt = 5,
    Real = 6,
    Double = 7,
    DateTime = 8,
    Logical = 9,
    Money = 10,
};

// One result column as the driver describes it.
struct ColumnInfo {
    std::string name;
    int sqlType = 0;         // the ODBC SQL type code
    std::uint64_t size = 0;  // characters or precision
    int decimals = 0;        // scale, or the digits of a second's fraction
    bool nullable = true;
    std::string typeName;  // the data source's own name of the column's type
};

// The kind a column of this SQL type is read as.
ColumnKind kindOfSqlType(int sqlType);
// The first and last date-time part a column holds (0 year ... 9 day, 11
// hour ... 15 fraction): a date 0-9, a time 11-15, a timestamp 0-15; both
// -1 for columns that hold no date or time.
std::pair<int, int> dateTimeParts(int sqlType);
// Whether the SQL type is one of the long texts (memo columns).
bool isLongText(int sqlType);

// The process's ODBC environment, made on first use; null with the reason
// when the driver manager cannot be reached.
class Environment {
public:
    static Environment* get(std::string* error = nullptr);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    void* handle() const { return env_; }
    // The data sources the driver manager knows (user and system), name and
    // driver description, in its order.
    std::vector<std::pair<std::string, std::string>> dataSources();

private:
    Environment() = default;
    void* env_ = nullptr;
};

class Statement;

class Connection {
public:
    // Connects with the connect string (no driver dialog). A read-only
    // connection asks the driver for read-only access before it connects.
    // completed gets the string the driver completed; state the ODBC state
    // of the first diagnostic of a failure.
    static std::unique_ptr<Connection> open(const std::string& connectString, bool readOnly, std::string* completed,
                                            std::string* error, std::string* state = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // SQLGetInfo as text (empty when the driver cannot say), as a 16-bit or
    // 32-bit number.
    std::string infoText(int infoType) const;
    std::optional<std::uint16_t> infoShort(int infoType) const;
    std::optional<std::uint32_t> infoLong(int infoType) const;
    // A connection attribute as text (SQLGetConnectAttr); empty when the
    // driver cannot say.
    std::string attributeText(int attribute) const;
    // The text of the connection's last diagnostic (at most 511 bytes).
    std::string lastError() const;
    void* handle() const { return dbc_; }

private:
    Connection() = default;
    void* dbc_ = nullptr;
    bool connected_ = false;
};

// A value sent beside a statement for one of its "?" markers (in the
// order they stand): it never becomes part of the statement's text.
struct BoundValue {
    enum class Kind { Text, Number, Date };
    Kind kind = Kind::Text;
    std::string text;  // a text, or a date as yyyy-mm-dd
    double number = 0;
};

// What a statement is executed with.
struct ExecOptions {
    std::uint64_t maxRows = 0;  // 0: all rows
    std::uint64_t timeoutSeconds = 0;
    std::size_t blockRows = 256;  // rows fetched per driver call
    std::vector<BoundValue> parameters;
};

// The C type a column is bound as.
enum class BindAs { Text, Double, Short };

// One executed statement and its result. Columns are bound before the first
// fetch; each fetch brings a block of rows, and the current row's cells are
// read through data() and length().
class Statement {
public:
    static std::unique_ptr<Statement> execute(Connection& connection, std::string_view text, const ExecOptions& options,
                                              std::string* error);
    // The tables of the data source (SQLTables): catalog, owner, name, kind
    // in columns 1 to 4 as text.
    static std::unique_ptr<Statement> tables(Connection& connection, std::string_view ownerPattern,
                                             bool withSystemTables, std::string* error);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int columnCount() const;
    bool describe(int column, ColumnInfo& out, std::string* error) const;
    // Binds column (from 1) with room for bytes per cell (text: including
    // the closing NUL).
    bool bind(int column, BindAs as, std::size_t bytes, std::string* error);
    // Binds every column as text of its described size (at most maxBytes).
    bool bindAllAsText(std::size_t maxBytes, std::string* error);

    enum class Fetch { Row, End, Error };
    // The next row: from the block in hand, else the next block.
    Fetch next(std::string* error);
    // Runs the statement again from its first row (keeps the bindings).
    bool reexecute(std::string* error);

    // The current row's cell of a bound column, and its length indicator:
    // -1 for NULL (the access library's -2 is the caller's), the byte length
    // of a text (which may exceed the buffer: the text was cut), or the
    // driver's no-total answer.
    // Read for every cell of every row: kept here to be inlined.
    const char* data(int column) const {
        const Bound& b = bound_[static_cast<std::size_t>(column - 1)];
        return b.cells.data() + (position_ - 1) * b.bytes;
    }
    std::int64_t length(int column) const {
        return bound_[static_cast<std::size_t>(column - 1)].lengths[position_ - 1];
    }
    static constexpr std::int64_t kNull = -1;
    static constexpr std::int64_t kNoTotal = -4;
    std::size_t cellBytes(int column) const { return bound_[static_cast<std::size_t>(column - 1)].bytes; }
    std::uint64_t rowsFetched() const { return rowsDelivered_; }

private:
    Statement() = default;
    bool allocate(Connection& connection, std::string* error);
    bool bindParameters(std::string* error);
    std::string diagnostics() const;
    struct Bound {
        BindAs as = BindAs::Text;
        std::size_t bytes = 0;
        std::vector<char> cells;
        std::vector<std::int64_t> lengths;
    };
    void* stmt_ = nullptr;
    std::string text_;
    std::vector<Bound> bound_;  // by column - 1
    // The parameters' values and length indicators, kept while the
    // statement may run again.
    std::vector<BoundValue> parameters_;
    std::vector<std::int64_t> parameterLengths_;
    std::size_t blockRows_ = 1;
    std::uint64_t inBlock_ = 0;   // rows the last block brought
    std::uint64_t position_ = 0;  // current row within the block (1-based, 0 none)
    std::uint64_t rowsDelivered_ = 0;
    std::uint64_t maxRows_ = 0;
    bool ended_ = false;
};

}  // namespace kz::qe
