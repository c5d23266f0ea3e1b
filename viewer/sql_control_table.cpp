/*
 * Copies the rows of a control table into the control work file over a connection used for nothing
 * else. buildControlWorkFile connects, quotes the table's name and runs its select, once for the
 * whole table or once for each requested number, and RecordWriter turns each fetched row into a
 * run of items between a start and an end item. The column list is read by the first statement and
 * shared by the later ones. The work file is set back to its start last, so the caller can read
 * the records in the order they were written. The first failure ends the build and is returned as
 * a problem.
 */
#include "viewer/sql_control_table.h"

#include <cstdlib>

#include "platform/codepage/codepage.h"
#include "platform/qelib/odbc_layer.h"
#include "sql/select_builder.h"
#include "sql/sql_session.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

namespace {

// The type decides what a cell may be used for: parameters and overrides come from Character
// columns alone, numbers from Numeric ones, while a text key takes whatever is not Numeric.
enum class ColumnType { Character, Numeric, Logical, Other };

struct Column {
    std::string name;
    ColumnType type = ColumnType::Other;
};

// Long text counts as Other, so such a column is not passed on as a parameter, though a text key
// of that name still reads it.
ColumnType typeOf(int sqlType) {
    switch (qe::kindOfSqlType(sqlType)) {
    case qe::ColumnKind::Char:
    case qe::ColumnKind::VarChar: return qe::isLongText(sqlType) ? ColumnType::Other : ColumnType::Character;
    case qe::ColumnKind::Decimal:
    case qe::ColumnKind::Integer:
    case qe::ColumnKind::SmallInt:
    case qe::ColumnKind::Real:
    case qe::ColumnKind::Double:
    case qe::ColumnKind::Money: return ColumnType::Numeric;
    case qe::ColumnKind::Logical: return ColumnType::Logical;
    default: return ColumnType::Other;
    }
}

// A cell holding nothing but blanks or tabs becomes empty, which the text keys and the parameters
// then treat as not given.
std::string trimTrailingBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// A name the statement may hold without quotes: letters, digits, '_', '$'
// and the dots between its parts.
bool plainTableName(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '$' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Writes the rows of the executed statement as control records.
class RecordWriter {
public:
    // The statement and the work file are held by reference and must outlive the writer; the
    // columns are its own copy.
    RecordWriter(qe::Statement& st, std::vector<Column> columns, ControlWorkFile& work)
        : st_(st), columns_(std::move(columns)), work_(work) {}

    // Items go out in a fixed order: start, listed keys, sort and group fields, overrides and
    // parameters, end. After the first failed write, ok stays false and nothing more is written
    // for the row.
    bool writeRow() {
        std::vector<bool> written(columns_.size(), false);
        bool ok = work_.writeItem(kItemRecordStart, {});
        for (const WorkKey& key : workKeys()) ok = ok && writeKey(key.name, key.code, key.kind, written);
        // The fourth character tells the two prefixes apart: 'S' in RI_SORT, 'G' in RI_GROUP. The
        // item does not hold n; the fields are simply written in the order 1 to 8, and an empty
        // one leaves no item.
        for (const char* prefix : {"RI_SORT", "RI_GROUP"})
            for (int n = 1; n <= 8; ++n)
                ok = ok && writeKey((prefix + std::to_string(n)).c_str(), prefix[3] == 'S' ? kItemSort : kItemGroup,
                                    WorkItemKind::Text, written, false);
        // The other character columns: related-table overrides and the
        // report's parameters.
        for (std::size_t i = 0; ok && i < columns_.size(); ++i) {
            // Columns already used as listed keys are passed over here, so they do not turn up
            // again as parameters.
            if (written[i] || columns_[i].type != ColumnType::Character) continue;
            const std::optional<std::string> value = text(i);
            if (!value || value->empty()) continue;
            // Eight characters are compared, so RI_ALIAS1 and RI_ALIAS12 both match; the item
            // carries the cell's text without the column's number.
            if (codepage::equalNoCase(std::string_view(columns_[i].name).substr(0, 8), "RI_ALIAS")) {
                ok = work_.writeText(kItemAlias, *value);
            } else {
                // A name item comes directly before its value item; the two belong together.
                ok = work_.writeText(kItemParameterName, columns_[i].name) &&
                     work_.writeText(kItemParameterValue, *value);
            }
        }
        return ok && work_.writeItem(kItemRecordEnd, {});
    }

private:
    // Case is ignored, and the first column wins when two have the same name.
    int find(const char* name) const {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (codepage::equalNoCase(columns_[i].name, name)) return static_cast<int>(i);
        return -1;
    }
    // The cell's text, trailing blanks cut; nothing for NULL.
    std::optional<std::string> text(std::size_t i) const {
        // The statement counts its columns from 1, the vector from 0.
        const int column = static_cast<int>(i) + 1;
        const std::int64_t length = st_.length(column);
        if (length == qe::Statement::kNull) return std::nullopt;
        const char* data = st_.data(column);
        return trimTrailingBlanks(data ? std::string(data) : std::string());
    }
    // One key's item. markWritten: the column is a key of the fixed list
    // (the sort and group columns are also offered as parameters).
    bool writeKey(const char* name, std::uint8_t code, WorkItemKind kind, std::vector<bool>& written,
                  bool markWritten = true) {
        const int at = find(name);
        // Marked before the value is looked at, so a key column that is NULL or of the wrong type
        // is still kept out of the parameters.
        if (at >= 0 && markWritten) written[static_cast<std::size_t>(at)] = true;
        const Column* c = at >= 0 ? &columns_[static_cast<std::size_t>(at)] : nullptr;
        const std::optional<std::string> value =
            c ? text(static_cast<std::size_t>(at)) : std::optional<std::string>();
        switch (kind) {
        case WorkItemKind::Text:
            // A number column where a text belongs counts as missing.
            if (!c || c->type == ColumnType::Numeric || !value || value->empty()) return true;
            return work_.writeText(code, *value);
        case WorkItemKind::Number: {
            // Without an id column no item is written and the record has no number of its own; an
            // id column that is NULL or not numeric is written as 0.
            if (!c && code == kItemId) return true;
            if (!c || c->type != ColumnType::Numeric || !value) return work_.writeNumber(code, 0);
            // The value is limited before the cast, because converting a double outside the range
            // of int32 is undefined: 3000000000 becomes 2147483647. The cast drops the fraction,
            // so 2.9 becomes 2.
            const double d = std::strtod(value->c_str(), nullptr);
            const double clamped = d < -2147483648.0 ? -2147483648.0 : d > 2147483647.0 ? 2147483647.0 : d;
            return work_.writeNumber(code, static_cast<std::int32_t>(clamped));
        }
        // A flag is written even when its column is missing, as off. A Logical cell is on unless
        // empty or "0"; a Character cell must be exactly one letter, so "Y" is on and "Yes" is
        // off. A Numeric column gives off.
        case WorkItemKind::Flag: {
            bool on = false;
            if (c && value) {
                if (c->type == ColumnType::Logical)
                    on = !value->empty() && *value != "0";
                else if (c->type == ColumnType::Character && value->size() == 1)
                    on = (*value)[0] == 'T' || (*value)[0] == 't' || (*value)[0] == 'Y' || (*value)[0] == 'y';
            }
            return work_.writeFlag(code, on);
        }
        }
        return true;
    }

    qe::Statement& st_;
    std::vector<Column> columns_;
    ControlWorkFile& work_;
};

}  // namespace

std::optional<ControlTableProblem> buildControlWorkFile(const SqlControlSource& source, ControlWorkFile& work) {
    std::string error;
    if (!work.create(&error)) return ControlTableProblem{kStrCannotCreateWorkFile, {}, error};
    if (source.dataSource.empty()) return ControlTableProblem{kStrNoControlSource, {}, {}};

    sql::SqlSession session;
    session.SetLogonUserName(source.userName);
    session.SetLogonPassword(source.password);
    if (session.ConnectDataSource(source.dataSource, false) != 1)
        return ControlTableProblem{kStrCannotConnect, source.dataSource, session.lastError()};
    session.SetCurrentDataSource(source.dataSource);
    session.ClearLogonInfo();
    if (!source.database.empty()) {
        // The second connection gets a name of its own beside the first: data source Sales gives
        // "Sales#control".
        const std::string name = source.dataSource + "#control";
        if (!session.ConnectOtherDatabase(source.database, name))
            return ControlTableProblem{kStrCannotConnect, source.dataSource, session.lastError()};
        session.SetCurrentDataSource(name);
    }

    // The table's name from the command line never changes what the
    // statement does: quoted part by part, or refused when the data source
    // has no quote and the name is not a plain one.
    const std::string quote = session.GetIdentifierQuote();
    const std::string& table = source.table;
    if (table.empty() || (quote.empty() && !plainTableName(table)))
        return ControlTableProblem{kStrCannotOpenControlFile, table, {}};
    const std::string select = "select * from " + sql::quoteTableName(table, quote);

    // Both outlive a single call of run: the describing call fills them, and the calls for single
    // numbers reuse them.
    std::vector<Column> columns;
    std::string idColumn;
    auto run = [&](const std::string& text, bool describe) -> std::optional<ControlTableProblem> {
        std::string why;
        if (session.DBIexecSQL(text, &why) != 0 || !session.statement())
            return ControlTableProblem{kStrCannotOpenControlFile, table, why};
        qe::Statement& st = *session.statement();
        if (describe) {
            columns.clear();
            for (int c = 1; c <= st.columnCount(); ++c) {
                qe::ColumnInfo info;
                if (!st.describe(c, info, &why)) return ControlTableProblem{kStrCannotOpenControlFile, table, why};
                // The converted name serves for comparing and for the parameter items; idColumn
                // keeps the name as the data source gave it, since it goes back into a statement.
                columns.push_back({session.toAnsi(info.name), typeOf(info.sqlType)});
                if (codepage::equalNoCase(columns.back().name, "RI_ID")) idColumn = info.name;
            }
        }
        // Cells arrive as text whatever their column type, which is why RecordWriter parses
        // numbers and flags from strings.
        if (!st.bindAllAsText(1024, &why)) return ControlTableProblem{kStrCannotOpenControlFile, table, why};
        RecordWriter writer(st, columns, work);
        for (;;) {
            const qe::Statement::Fetch f = st.next(&why);
            if (f == qe::Statement::Fetch::End) break;
            if (f == qe::Statement::Fetch::Error) return ControlTableProblem{kStrCannotOpenControlFile, table, why};
            if (!writer.writeRow()) return ControlTableProblem{kStrCannotCreateWorkFile, {}, {}};
        }
        // Ended here because the next number's statement runs on the same session.
        session.EndStatement();
        return std::nullopt;
    };

    if (source.numbers.empty()) {
        if (auto p = run(select, true)) return p;
    } else {
        // The columns first (no row), then one statement per number.
        if (auto p = run(select + " where 1 = 2", true)) return p;
        if (idColumn.empty()) return ControlTableProblem{kStrNoIdColumn, {}, {}};
        // Records follow the order of the numbers, not of the table: 7 then 3 writes the row of 7
        // first. A number given twice writes its rows twice, and one that matches no row adds
        // nothing and is no error.
        for (const std::uint32_t n : source.numbers)
            if (auto p = run(select + " where " + sql::quoteIdentifier(idColumn, quote) + " = " + std::to_string(n),
                             false))
                return p;
    }
    session.DisconnectAll();
    if (!work.rewind()) return ControlTableProblem{kStrCannotCreateWorkFile, {}, {}};
    return std::nullopt;
}

}  // namespace kz::viewer
