// Opening SQL tables and user statements into the model's slots, and
// reading the report's statement row by row into the field entries.
#include "sql/sql_tables.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "model/expression_services.h"
#include "model/model_host.h"
#include "model/query_code.h"
#include "model/source_values.h"
#include "platform/codepage/codepage.h"
#include "platform/qelib/odbc_catalog.h"
#include "platform/dialogs/message_sink.h"
#include "services/calendar.h"
#include "services/collation.h"
#include "services/number_value.h"
#include "sql/date_time_text.h"
#include "sql/driver_number.h"
#include "sql/filter_sql.h"
#include "sql/number_column_format.h"
#include "sql/table_names.h"
#include "sql/user_sql.h"

namespace kz::sql {

namespace {

// A longer column, or one the driver gives no length for, is treated as long text by describeInto
// and its entry gets exactly this width.
constexpr std::size_t kMaxCharWidth = 512;  // what a table field's value buffer holds
// Caps the cell bindPlan asks for a character column, however many bytes the driver's charset
// could need for the field's width.
constexpr std::size_t kMaxBoundText = 8001;
constexpr std::size_t kMaxColumnName = 129;  // longer names are cut

// Copied bytewise because decodeRow writes the time part at offset 4 of a value, where a double
// need not be aligned.
void putDouble(std::uint8_t* at, double d) { std::memcpy(at, &d, sizeof d); }
// A number exactly, as a text to compare.
std::string shortestText(double d) {
    char b[40];
    // Seventeen significant digits tell two different doubles apart, so changing a parameter in
    // its last bit still changes the key positionAtScopeStart compares.
    std::snprintf(b, sizeof b, "%.17g", d);
    return b;
}
// The day number takes the first four bytes of a date or time value; the time of day follows at
// offset 4 as a double.
void putDay(std::uint8_t* at, std::int32_t day) { std::memcpy(at, &day, sizeof day); }

// A fetched text into a character value: cut at the field's width, line
// breaks and control characters handled as the editor settings ask.
void putText(FieldEntry& e, const char* data, std::int64_t length, std::size_t cell, const SqlSession& session) {
    const SqlSettings& s = session.settings;
    // A negative length means the text ends at its zero byte, looked for no further than the cell.
    // A given length is cut to cell - 1, since the cell's size counts the terminator.
    std::size_t n =
        length < 0 ? strnlen(data, cell) : std::min<std::size_t>(static_cast<std::size_t>(length), cell - 1);
    // Declared outside the branch because data may point into it until the end of the function.
    // Pure ASCII skips the conversion, as it reads the same either way.
    std::string converted;
    if (!codepage::isAscii(data, n)) {
        converted = session.toAnsi(std::string_view(data, n));
        data = converted.data();
        n = converted.size();
    }
    // Counts the characters without the terminator, so the value buffer must hold width + 1 bytes.
    // A negative width counts as 0 and gives an empty text.
    const std::size_t width = static_cast<std::size_t>(std::max(e.width, 0));
    char* out = reinterpret_cast<char*>(e.value);
    std::size_t o = 0;
    // Raw text keeps its tabs, line breaks and control characters; the width is the one limit that
    // still applies.
    if (s.charRaw) {
        o = std::min(n, width);
        std::memcpy(out, data, o);
        out[o] = 0;
        return;
    }
    // Reading and writing advance separately, because a line break of two characters may become
    // one and control characters are dropped. With asciiEditor on and width 5, "ab", CR LF, "cd"
    // becomes "ab cd". CR LF CR LF counts as two breaks and so gives two line feeds, whatever
    // asciiEditor says.
    for (std::size_t i = 0; i < n && o < width;) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            int breaks = 0;
            while (i < n && (data[i] == '\r' || data[i] == '\n')) {
                const char first = data[i++];
                if (i < n && (data[i] == '\r' || data[i] == '\n') && data[i] != first) ++i;  // CR LF or LF CR
                ++breaks;
            }
            if (s.asciiEditor && breaks == 1) {
                out[o++] = ' ';
            } else {
                for (int b = 0; b < breaks && o < width; ++b) out[o++] = '\n';
            }
            continue;
        }
        // Moved on before the tests, so that a dropped control character is passed over too. The
        // unsigned cast below keeps bytes from 128 up, which a signed char would show as negative.
        ++i;
        if (c == '\t')
            out[o++] = ' ';
        else if (static_cast<unsigned char>(c) >= 32)
            out[o++] = c;
    }
    out[o] = 0;
}

// A numeric entry takes the format chosen for its column.
void setNumericFormat(FieldEntry& e, const NumberColumnFormat& f) {
    e.picture = f.picture;
    e.displayWidth = f.width;
    e.decimals = static_cast<std::uint8_t>(f.decimals);
}

// A floating column whose result gives no scale, and its entry.
struct FloatingColumn {
    // The entry belongs to the model. Kind and column are copies, so the format can be worked out
    // again after the statement that described them has ended.
    FieldEntry* entry = nullptr;
    qe::ColumnKind kind = qe::ColumnKind::Double;
    qe::ColumnInfo column;
};

// The scales a table's catalogue declares for such columns: a driver may
// keep a declared scale only there (SQLite's result columns say double for
// numeric(19,4)). A file's table has none.
void applyDeclaredScales(const SqlSession& session, const std::string& table,
                         const std::vector<FloatingColumn>& columns,
                         std::map<const FieldEntry*, DeclaredScale>& precisions) {
    // With no floating column left open the catalogue is not asked at all, which spares the data
    // source a query. A slash or backslash in the name marks a file.
    if (columns.empty() || table.find_first_of("/\\") != std::string::npos || !session.current()) return;
    const QualifiedTableName name = splitTableName(table);
    // The owner is passed on when the connection knows owner names and left empty otherwise.
    // Column names are then matched without regard to case, as the catalogue and the result may
    // spell them differently.
    const auto declared = qe::declaredColumnTypes(
        *session.current()->link, session.caps().supportsOwnerNames ? name.owner : std::string(), name.table);
    for (const FloatingColumn& c : columns) {
        const auto found = std::find_if(declared.begin(), declared.end(),
                                        [&](const auto& d) { return codepage::equalNoCase(d.first, c.column.name); });
        const std::optional<DeclaredScale> scale =
            found == declared.end() ? std::nullopt : declaredScaleOf(found->second);
        // A column missing from the catalogue, or declared without a scale, keeps the floating
        // format describeInto gave it.
        if (!scale) continue;
        setNumericFormat(*c.entry, numberColumnFormat(c.kind, c.column, found->second));
        precisions[c.entry] = *scale;
        c.entry->storedDecimals = c.entry->decimals;
    }
}

}  // namespace

// The object is made at the first call and lasts until the program ends, so the reference can be
// kept.
TableChooser& noTableChooser() {
    static TableChooser none;
    return none;
}

SqlTables::SqlTables(CKzComposite& model) : model_(model) {}

// Ending the pass clears a flag in the bound field entries, so those entries must still exist here
// unless the pass was ended before.
SqlTables::~SqlTables() { endPass(); }

// The model becomes the owner. The reference is taken before the move, because the pointer is null
// after it, and it holds as long as the model keeps this source.
SqlTables& SqlTables::attach(CKzComposite& model) {
    auto tables = std::make_unique<SqlTables>(model);
    SqlTables& ref = *tables;
    model.setSource(std::move(tables));
    return ref;
}

// Null when the model reads from another kind of source, so callers must test the result.
SqlTables* SqlTables::of(const CKzComposite& model) { return dynamic_cast<SqlTables*>(&model.source()); }

// The check applies to a non-empty text from a report file, with the allowExec setting deciding
// about exec statements. A refused text leaves the former statement in place; an empty one clears
// it.
bool SqlTables::SetUserStatement(const std::string& text, bool fromReportFile, std::string* error) {
    if (fromReportFile && !text.empty() && !isReportStatementAllowed(text, session_.settings.allowExec, error))
        return false;
    userSql_ = text;
    return true;
}

// The old statement is kept at the first change alone, so repeated changes still go back to the
// beginning: from A to B to C, cancelling restores A. The copy is taken before SetUserStatement
// overwrites it, and a refused text records no change.
bool SqlTables::BeginStatementChange(const std::string& text, std::string* error) {
    std::string old = userSql_;
    if (!SetUserStatement(text, true, error)) return false;
    if (!statementChange_) statementChange_ = std::move(old);
    lastError_.clear();  // what the describing of the new text says
    return true;
}

// The old statement is put back without a new check, as it was in force before. Without a pending
// change nothing happens.
void SqlTables::CancelStatementChange() {
    if (!statementChange_) return;
    userSql_ = std::move(*statementChange_);
    statementChange_.reset();
}

// The text is checked before it is stored, so a refused condition leaves the one already set in
// force.
bool SqlTables::SetAdditionalCondition(const std::string& text, std::string* error) {
    if (!isOutsideConditionSafe(text, error)) return false;
    additional_ = text;
    return true;
}

// Slot 0 is the master table and has no join; it and numbers out of range are ignored without a
// sign. In a pair the first index is the parent's field and the second this table's own.
void SqlTables::SetJoin(int slot, JoinKind kind, MatchKind match, std::vector<std::pair<int, int>> pairs) {
    if (slot <= 0 || slot >= kMaxTables) return;
    SlotInfo& s = info_[static_cast<std::size_t>(slot)];
    s.join = kind;
    s.match = match;
    s.pairs = std::move(pairs);
}

// Names compare without regard to case. When a replacement is set but no name to replace, whatever
// name was stored is replaced; without a replacement the stored name comes back unchanged.
std::string SqlTables::ReplacedDataSource(const std::string& stored) const {
    // An empty stored name is the first one read: a report of one source.
    if (!replacementSource_.empty() &&
        (replacedSource_.empty() || strcasecmp(replacedSource_.c_str(), stored.c_str()) == 0))
        return replacementSource_;
    return stored;
}

// Join pairs hold field indexes, not pointers, so they must follow when the model's fields are
// renumbered. Otherwise a join would silently compare other columns.
void SqlTables::RenumberJoinFields(int index) {
    for (SlotInfo& s : info_)
        for (auto& [parent, own] : s.pairs) {
            parent = CKzComposite::RenumberFieldIndex(parent, index);
            own = CKzComposite::RenumberFieldIndex(own, index);
        }
}

// Unlike closeTable this leaves the table's name and its file mark in place, so the table stays
// open without its join.
void SqlTables::RemoveJoin(int slot) {
    if (slot <= 0 || slot >= kMaxTables) return;
    SlotInfo& s = info_[static_cast<std::size_t>(slot)];
    s.join = JoinKind::None;
    s.match = MatchKind::Exact;
    s.pairs.clear();
}

// Finds the slot, settles the statement, has describeInto turn its columns into field entries,
// then gives the alias and loads the dictionary. path is also an output: a user statement, a
// Btrieve clause or the default database may replace it, even when the opening fails later.
// slotIndex is written on success alone.
EngineError SqlTables::openTable(std::string& path, int& slotIndex, bool newSlot, const char* alias) {
    CKzComposite& m = model_;
    session_.oemCodePage = m.compare.oemCodePage;
    const int idx = newSlot ? m.AddTableSlot() : slotIndex;
    if (idx < 0) return EngineError::NoMemory;
    TableSlot* slot = m.Slot(idx);
    if (!slot) return EngineError::InternalSetup;
    // The count to return to on failure: entries beyond it were added by this opening.
    const std::size_t fieldsBefore = m.fields.size();
    m.openingSlot = idx;
    m.firstNewField = nullptr;
    // Undoes a failed opening. Entries are deleted from the back down to the old count, which
    // leaves the fields of other tables and their indexes alone. The slot is given back when it
    // was added here; a slot the caller named stays.
    auto fail = [&](EngineError code) {
        while (m.fields.size() > fieldsBefore) m.DeleteFieldEntry(m.fields.back().get(), 1);
        m.firstNewField = nullptr;
        m.openingSlot = -1;
        if (newSlot) m.FreeTableSlot(idx);
        return code;
    };

    std::string statement;
    std::vector<std::string> names;
    // A pending statement change opens under the new text's own name;
    // another name puts the old statement back.
    if (idx == 0 && statementChange_ && path != userSql_) CancelStatementChange();
    // A user statement can stand in slot 0 alone; other slots name real tables even while one is
    // set.
    const bool user = idx == 0 && !userSql_.empty();
    if (user) {
        ParsedStatement parsed;
        if (const UserSqlError e = ParseStatementKind(userSql_, session_.caps().passExec, parsed);
            e != UserSqlError::Ok) {
            lastError_ = userSqlErrorText(e);
            return fail(EngineError::CannotOpenTable);
        }
        // The text before parsed.start is left out of what is sent. Parameters are replaced before
        // the describing too, because the data source must be able to run the text to tell its
        // columns.
        const Substitution sub = SubstituteParameters(std::string_view(userSql_).substr(parsed.start), replacements_);
        if (!sub.text) {
            lastError_ = sub.message;
            return fail(EngineError::CannotOpenTable);
        }
        statement = *sub.text;
        names = parsed.resultFields;
        path = parsed.resultName;
    }
    bool fileBased = false;
    if (!user) {
        // Btrieve names a table of a dictionary file by a clause: the table
        // then reads as a file. SQL Server may move names to the
        // connection's own database.
        const BuilderConnection c = session_.builderConnection();
        // The mark set here goes on to the SELECT builder. It also keeps describeInto from asking
        // the catalogue about this table and the alias from being taken as owner and name.
        if (c.kind == DbmsKind::Btrieve) {
            if (auto table = btrieveTableNameClause(path, c.quote)) {
                path = *table;
                fileBased = true;
            }
        }
        if (session_.settings.useDefaultDatabase && c.kind == DbmsKind::SqlServer && session_.current())
            applyDefaultDatabase(path, session_.current()->currentQualifier);
        // Built after the replacements above, so that the statement, the slot's path and the join
        // information all carry the same final name.
        statement = "select * from " + quoteTableName(path, c.quote);
    }
    slot->path = path;
    // Must come before describeInto, which reads the name and the file mark from here for the
    // catalogue lookup. It also drops a join the slot may have had.
    info_[static_cast<std::size_t>(idx)] = SlotInfo{path, JoinKind::None, MatchKind::Exact, {}, fileBased};
    if (idx == 0) m.host->setMasterTablePath(path);

    if (const EngineError e = describeInto(idx, statement, names); e != EngineError::Ok) return fail(e);
    // The report refers to result columns by name, so these must be present and differ by more
    // than case. Starting the inner loop at e->next compares each pair once: with "id", "name",
    // "ID" the opening fails while the first entry is compared with the third.
    if (user) {
        for (FieldEntry* e = m.firstNewField; e; e = e->next) {
            if (e->name.empty()) {
                lastError_ = userSqlErrorText(UserSqlError::MissingResultName);
                return fail(EngineError::MissingResultName);
            }
            for (FieldEntry* f = e->next; f; f = f->next) {
                if (strcasecmp(f->name.c_str(), e->name.c_str()) == 0) {
                    lastError_ = userSqlErrorText(UserSqlError::DuplicateResultName, e->name);
                    return fail(EngineError::DuplicateResultName);
                }
            }
        }
    }
    if (idx == 0) {
        // A table named with its owner takes its alias from its own name:
        // "public.orders" is "orders", not "public" (which every table of
        // that owner would share). A statement's result table and a file
        // keep their names.
        const bool qualified = !user && !fileBased && session_.caps().supportsOwnerNames;
        // A master table gets its alias here. For a joined one the caller's alias is cut to eight
        // characters, "customers" becoming "customer"; without one the slot's alias stays as it
        // is.
        m.MakeDefaultAlias(user ? slot->path : tableAliasBase(slot->path, qualified), slot->alias);
    } else if (alias) {
        slot->alias = alias;
        if (slot->alias.size() > 8) slot->alias.resize(8);
    }
    // The dictionary is given both the new entries and the alias, so it is loaded after both are
    // settled. The slot counts as open from the next line on, which is when request() begins to
    // see it.
    m.dictionary->loadTableDictionary(m, m.firstNewField, slot->alias, idx);
    open_[static_cast<std::size_t>(idx)] = true;
    slotIndex = idx;
    m.openingSlot = -1;
    return EngineError::Ok;
}

// Makes a field entry for each usable column of the result, in order. An unsupported column is
// skipped for a table but fails a user statement. Entries already added stay after an error;
// openTable's fail removes them.
EngineError SqlTables::describeInto(int idx, const std::string& statement, const std::vector<std::string>& names) {
    CKzComposite& m = model_;
    const bool user = idx == 0 && !userSql_.empty();
    // A probe that reads no rows, else the statement itself.
    std::string error;
    bool executed = false;
    // The false condition lets the data source describe the columns without delivering rows. A
    // user statement shorter than six characters goes without it.
    if (session_.caps().addWhereFalse && (!user || statement.size() >= 6)) {
        const std::string probe = user ? AddFalseCondition(statement) : statement + " where 0 = 1";
        executed = session_.DBIexecSQL(probe, &error) == 0 && session_.statement();
    }
    // A refused probe is no failure yet: some text may run as written but not with the condition
    // added. Its error is held in a string, not shown, and matters only if this second attempt
    // fails as well.
    if (!executed && session_.DBIexecSQL(statement, &error) != 0) {
        lastError_ = error;
        return EngineError::CannotOpenTable;
    }
    qe::Statement* s = session_.statement();
    // While suppressStatementStatus is set a refused statement still returns 0, so the result
    // alone does not prove that there is a statement to describe.
    if (!s) {
        lastError_ = error;
        return EngineError::CannotOpenTable;
    }
    const int count = s->columnCount();
    std::vector<FloatingColumn> undeclared;
    for (int c = 1; c <= count; ++c) {
        qe::ColumnInfo col;
        if (!s->describe(c, col, &error)) {
            lastError_ = "DB access: " + error;
            session_.EndStatement();
            return EngineError::CannotOpenTable;
        }
        const qe::ColumnKind kind = qe::kindOfSqlType(col.sqlType);
        if (kind == qe::ColumnKind::Unsupported) {
            if (user) {
                lastError_ = "Select statement would return unsupported data type";
                session_.EndStatement();
                return EngineError::CannotOpenTable;
            }
            // The column number still moves on, so later columns keep their true position in the
            // result.
            continue;
        }
        FieldEntry* e = m.AddFieldEntry();
        if (!e) {
            session_.EndStatement();
            return EngineError::NoMemory;
        }
        // Remembers where the new entries begin, for the name checks and the dictionary load in
        // openTable. It stays null when no column was usable, which is tested after the loop.
        if (!m.firstNewField) m.firstNewField = e;
        e->tableSlot = static_cast<std::uint8_t>(idx);
        std::string name = static_cast<std::size_t>(c - 1) < names.size() ? names[static_cast<std::size_t>(c - 1)]
                                                                          : session_.toAnsi(col.name);
        // A made-up name is given just where the parsed statement lists no name for the position:
        // with two listed names an unnamed third column becomes "Col3". A listed but empty name
        // stays empty, so that openTable can report it as missing.
        if (name.empty() && names.size() < static_cast<std::size_t>(c)) name = "Col" + std::to_string(c);
        // The data source's own name: the statement names the column by it.
        if (name.size() > kMaxColumnName) name.resize(kMaxColumnName);
        e->name = name;
        typeNames_[e] = session_.toAnsi(col.typeName);
        // The type bits are added below. A character column adds none, and a field without type
        // bits is read as character throughout.
        e->fieldFlags = kFfUsed;
        e->picture = 17;
        // The column's place in the result counted from 1, skipped columns included: if the second
        // of three is unsupported, the entries get 1 and 3.
        e->recordOffset = c;
        switch (kind) {
        case qe::ColumnKind::Char:
        case qe::ColumnKind::VarChar: {
            e->typeLetter = 'C';
            // Size 0 means the driver states no length. A column of 600 characters is long and
            // gets width 512 with the memo limit and memo wrap. One of 100 with longCharLimit 60
            // keeps width 100 for its value and takes 60 as the limit handed to the host.
            const bool longText = qe::isLongText(col.sqlType) || col.size == 0 || col.size > kMaxCharWidth;
            e->width = static_cast<std::int32_t>(longText ? kMaxCharWidth : col.size);
            const EngineSettings& st = m.settings;
            if (longText)
                m.host->setCharFieldWidth(*e, st.memoLimit, m.settings.memoWrap);
            else if (e->width > st.longCharLimit)
                m.host->setCharFieldWidth(*e, st.longCharLimit, m.settings.longCharWrap);
            else
                m.host->setCharFieldWidth(*e, e->width, false);
            if (longText ? m.settings.memoWrap : (e->width > st.longCharLimit && m.settings.longCharWrap))
                e->picture = 0x140;
            break;
        }
        case qe::ColumnKind::DateTime: {
            // Parts 0 to 9 are a date alone and a start at 11 is a time alone; other ranges count
            // as date and time together. The three share one value layout and differ in flags and
            // format.
            const auto [first, last] = qe::dateTimeParts(col.sqlType);
            e->width = 32;
            if (first == 0 && last == 9) {
                e->typeLetter = 'D';
                e->fieldFlags |= kFfDate;
                e->displayWidth = 8;
                e->picture = 0xA100;
            } else if (first == 11) {
                e->typeLetter = 'T';
                e->fieldFlags |= kFfTime;
                e->displayWidth = 13;
                e->picture = 256;
                e->format2 = 0x8000;
            } else {
                e->typeLetter = 'T';
                e->fieldFlags |= kFfDateTime;
                e->displayWidth = 24;
                e->picture = 0xA100;
                e->format2 = 0x8030;
            }
            break;
        }
        case qe::ColumnKind::Logical:
            e->typeLetter = 'L';
            e->fieldFlags |= kFfLogical;
            e->width = 1;
            e->displayWidth = 1;
            break;
        default:
            e->typeLetter = 'N';
            e->fieldFlags |= kFfNumeric;
            e->width = 8;
            setNumericFormat(*e, numberColumnFormat(kind, col));
            e->storedDecimals = e->decimals;
            // Decimal and money columns state their precision in the result itself. It is capped
            // at 1000 before the cast, so that a huge reported size cannot overflow an int. A
            // floating column may carry a scale in its type name; if not, it waits for the
            // catalogue lookup.
            if (kind == qe::ColumnKind::Decimal || kind == qe::ColumnKind::Money) {
                precisions_[e] = {static_cast<int>(std::min<std::uint64_t>(col.size, 1000)), col.decimals};
            } else if (isFloatingKind(kind)) {
                if (const auto scale = declaredScaleOf(col.typeName))
                    precisions_[e] = *scale;
                else
                    undeclared.push_back({e, kind, col});
            }
            break;
        }
    }
    // Ended before the catalogue is asked, as a connection runs one statement at a time. What the
    // lookup needs was copied into undeclared.
    session_.EndStatement();
    if (!m.firstNewField) return EngineError::NoSupportedFields;
    if (const SlotInfo& table = info_[static_cast<std::size_t>(idx)]; !user && !table.fileBased)
        applyDeclaredScales(session_, table.name, undeclared, precisions_);
    return EngineError::Ok;
}

void SqlTables::closeTable(int slotIndex) {
    if (slotIndex >= 0 && slotIndex < kMaxTables) {
        open_[static_cast<std::size_t>(slotIndex)] = false;
        info_[static_cast<std::size_t>(slotIndex)] = SlotInfo{};
    }
    // The rows belong to the master table's statement, so closing a joined table leaves the pass
    // running.
    if (slotIndex == 0) endPass();
}

// The pass goes first because it still works on the bound entries. The maps are keyed by entry
// addresses and must be emptied, or a later entry at the same address would take over another
// column's type or precision.
void SqlTables::clearTables() {
    endPass();
    open_.fill(false);
    info_.fill(SlotInfo{});
    typeNames_.clear();
    precisions_.clear();
}

// Collects what the SELECT builder needs from the model and the settings here, without executing a
// statement. The mode matters: a run goes by the fields being evaluated, a probe leaves out the
// model's sort keys and query, and other modes go by the used flag.
SelectRequest SqlTables::request(BuildMode mode) const {
    const CKzComposite& m = model_;
    SelectRequest r;
    r.mode = mode;
    int last = 0;
    for (int i = 0; i < kMaxTables; ++i)
        if (open_[static_cast<std::size_t>(i)]) last = i;
    // Maps slot numbers to places in r.tables, which has no gaps: with slots 0 and 2 open it holds
    // 0, -1, 1.
    std::vector<int> tableOf(static_cast<std::size_t>(last + 1), -1);
    for (int i = 0; i <= last; ++i) {
        if (!open_[static_cast<std::size_t>(i)]) continue;
        const SlotInfo& s = info_[static_cast<std::size_t>(i)];
        const TableSlot* slot = m.Slot(i);
        tableOf[static_cast<std::size_t>(i)] = static_cast<int>(r.tables.size());
        BuilderTable t;
        t.name = s.name;
        t.alias = slot ? slot->alias : std::string();
        t.join = s.join;
        t.match = s.match;
        t.fileBased = s.fileBased;
        for (const auto& [parent, own] : s.pairs) t.pairs.push_back({parent, own});
        r.tables.push_back(std::move(t));
    }
    const bool inPass = mode == BuildMode::Run;
    // Every field gives one column, usable or not, so a column's index equals its field's index.
    // Sort keys, join pairs and the selected columns that bindPlan looks up depend on this.
    for (const auto& fp : m.fields) {
        const FieldEntry& e = *fp;
        BuilderColumn c;
        c.name = e.name;
        if (e.tableSlot < kMaxTables && e.tableSlot <= last) c.table = tableOf[e.tableSlot];
        c.character = !(e.fieldFlags & kFfTypeMask);
        c.duplicate = e.isDuplicate();
        c.calculation = (e.fieldFlags & (kFfCalculation | kFfUserDefined)) != 0 || e.isTotal();
        if (c.calculation) c.table = -1;
        // In a run a field needs a value buffer to receive the data and one of the flags now being
        // evaluated.
        c.used = inPass ? e.value != nullptr && (e.fieldFlags & m.engine.evalMask) : (e.fieldFlags & kFfUsed) != 0;
        // A column the run does not read stays on the server; the forms
        // shown to the user select what the run would.
        if (readColumns_ && c.table >= 0 && !c.calculation && !c.duplicate) {
            // fp refers to the element inside m.fields, so the difference of addresses is its
            // index. A field beyond the end of readColumns_ counts as not read.
            const std::size_t i = static_cast<std::size_t>(&fp - m.fields.data());
            const bool read = i < readColumns_->size() && (*readColumns_)[i];
            c.used = inPass ? c.used && read : read;
        }
        if (const auto sql = calculationSql_.find(&e); sql != calculationSql_.end()) {
            c.sqlText = sql->second.text;
            c.sqlExpression = sql->second.sqlExpression;
            c.table = -1;
        }
        r.columns.push_back(std::move(c));
    }
    // Sort keys set here win over the model's. If the model's keys cannot be handed over as a
    // whole, none are passed and the statement asks for no order.
    if (!sort_.empty()) {
        for (const auto& [field, descending] : sort_) r.sortKeys.push_back({field, descending});
    } else if (userSql_.empty() && mode != BuildMode::Probe) {
        if (auto keys = modelSortKeys()) r.sortKeys = std::move(*keys);
    }
    r.sortIgnoresCase = m.compare.sortCaseCombined != 0;
    r.compareIgnoresCase = m.compare.caseCombined != 0;
    r.additionalCondition = additional_;
    r.filterSql = filterSql_;
    // An explicit filter replaces the one derived from the report's query. A user statement and a
    // probe get no derived filter.
    if (r.filterSql.empty() && userSql_.empty() && mode != BuildMode::Probe && !m.query.code.empty()) {
        // The report's query, as far as the data source compares as the
        // engine does; the engine tests every row it gets all the same.
        FilterSqlOptions o;
        const BuilderConnection c = session_.builderConnection();
        o.foldPrefix = c.foldPrefix;
        o.foldSuffix = c.foldSuffix;
        o.dateFormat = session_.DateFormatTemplate();
        o.defaultTextCompare = currentComparisonHooks().textCompare == &defaultTextCompare;
        for (const auto& [entry, sql] : calculationSql_) o.translatedCalculations.insert(entry);
        // Parameters go beside the run's statement; a condition from
        // outside holding a "?" of its own would take their places.
        if (additional_.find('?') == std::string::npos) o.parameters = parameterValues();
        // A run sends the values beside the statement. The other forms are shown or tried as bare
        // text and have no place to pass them.
        o.bindParameters = mode == BuildMode::Run;
        FilterSql filter = FilterToSqlWhere(m, m.query.code.bytes(), o);
        r.filterSql = std::move(filter.text);
        r.filterParameters = std::move(filter.parameters);
    }
    if (!runFilterSql_.empty() && userSql_.empty() && mode != BuildMode::Probe)
        r.filterSql = r.filterSql.empty() ? runFilterSql_ : "(" + r.filterSql + ") and " + runFilterSql_;
    if (!userSql_.empty()) {
        ParsedStatement parsed;
        // A statement that does not parse leaves r.userSql empty.
        if (ParseStatementKind(userSql_, session_.caps().passExec, parsed) == UserSqlError::Ok)
            r.userSql = userSql_.substr(parsed.start);
    }
    return r;
}

// The result is keyed by field index. A parameter that is blank, fails to evaluate, or is neither
// number, date nor text is missing from it.
std::map<int, ParameterValue> SqlTables::parameterValues() const {
    // Each parameter's value as its constant gives it now: the prompt's
    // last accepted value, else its default.
    std::map<int, ParameterValue> out;
    CKzComposite& m = model_;
    // Without the expression language nothing tells a parameter's value.
    if (&m.expressions() == &noExpressionServices()) return out;
    constexpr std::uint32_t kParameterOption = 0x10;
    for (std::size_t k = 0; k < m.fields.size(); ++k) {
        const FieldEntry& e = *m.fields[k];
        if (e.isDuplicate() || !(e.fieldFlags & kFfCalculation) || !(e.optionFlags & kParameterOption) ||
            e.code.empty())
            continue;
        // At least 16 bytes and one more that stays zero: enough for the eight bytes of a number
        // copied below, and the scan for a text's end stops inside the buffer.
        std::vector<std::uint8_t> value(std::max<std::uint32_t>(m.GetFieldBufferSize(e), 16) + 1, 0);
        std::uint32_t state = 0;
        const int width = static_cast<int>(value.size() - 1);
        if (m.expressions().evaluateCode(m, e.code.data(), value.data(), width, &state, nullptr) != 0 ||
            (state & kVsBlank))
            continue;
        ParameterValue v;
        switch (e.valueType()) {
        case kFfNumeric:
            v.lead = kQueryNumber;
            std::memcpy(&v.number, value.data(), sizeof v.number);
            break;
        case kFfDate:
            v.lead = kQueryDate;
            std::memcpy(&v.day, value.data(), sizeof v.day);
            break;
        case 0:
            v.lead = kQueryText;
            v.text.assign(reinterpret_cast<const char*>(value.data()),
                          strnlen(reinterpret_cast<const char*>(value.data()), value.size()));
            // A text compares without its trailing blanks.
            while (!v.text.empty() && v.text.back() == ' ') v.text.pop_back();
            break;
        default: continue;
        }
        out[static_cast<int>(k)] = std::move(v);
    }
    return out;
}

// An empty list and no value mean different things. An empty list says there is nothing to sort
// by; no value says that at least one key cannot be left to the data source. One such key rejects
// them all, since an order by some of the keys is not the report's order.
std::optional<std::vector<SortKey>> SqlTables::modelSortKeys() const {
    // The model's effective keys: the report's sort fields with its group
    // fields after them.
    std::vector<SortKey> out;
    if (model_.Order().sortCount() == 0) return out;
    std::array<FieldEntry*, kMaxSortFields + 1> keys{};
    std::array<std::uint16_t, kMaxSortFields> directions{};
    if (model_.BuildSortKeys(keys, directions) == 1 || model_.sortByTotals) return std::nullopt;
    const bool folds = !session_.builderConnection().foldPrefix.empty();
    for (std::size_t i = 0; i < kMaxSortFields && keys[i]; ++i) {
        const FieldEntry* e = keys[i];
        // A duplicate has no column of its own, so the key is judged and passed on as the field it
        // repeats.
        if (e->isDuplicate()) e = model_.GetFieldEntry(e->sourceIndex);
        if (!e || e->isTotal() || e->isMemo()) return std::nullopt;
        if (e->fieldFlags & (kFfCalculation | kFfUserDefined)) {
            if (!calculationSql_.count(e)) return std::nullopt;
        } else if (e->tableSlot >= kMaxTables || !open_[e->tableSlot]) {
            return std::nullopt;
        }
        // The report sorts this text without regard to case. Without a fold template the data
        // source cannot be asked to do so, and its own order could separate "abc" from "ABC".
        if (!(e->valueType()) && model_.compare.sortCaseCombined && !folds) return std::nullopt;
        // A direction of 0 means descending.
        out.push_back({model_.GetFieldIndex(e), directions[i] == 0});
    }
    return out;
}

// Tests whether there is a key list, not whether it holds keys: a report without sort fields also
// gives true.
bool SqlTables::ordersBySortKeys() const { return userSql_.empty() && sort_.empty() && modelSortKeys(); }

// An empty text removes the entry's SQL, and the calculation is then worked out by the engine
// again. The map holds the entry's address, so an entry must be taken out before it is deleted.
void SqlTables::SetCalculationSql(const FieldEntry& entry, std::string sqlText, bool sqlExpression) {
    if (sqlText.empty())
        calculationSql_.erase(&entry);
    else
        calculationSql_[&entry] = CalculationSql{std::move(sqlText), sqlExpression};
}

std::string SqlTables::CalculationSqlAsWritten(const FieldEntry& entry) const {
    const auto found = calculationSql_.find(&entry);
    if (found == calculationSql_.end()) return {};
    // An SQL expression is returned as entered. Other text still needs its column names put in,
    // which takes the tables and aliases of the present request.
    if (found->second.sqlExpression) return found->second.text;
    return CalculationSqlWithColumns(request(BuildMode::Listing), session_.builderConnection(), found->second.text);
}

// Returns 0 when the data source accepts the expression and 1 when not. Mode 2 compares the
// result's type with the entry's; other modes give the entry the type and format found. The probe
// becomes the connection's statement and is ended here, so a pass that was being read does not
// survive the call.
int SqlTables::TestCalculationSql(const std::string& expression, FieldEntry& entry, int mode, bool showErrors) {
    const std::string probe =
        BuildCalculationProbe(request(BuildMode::Probe), session_.builderConnection(), expression);
    if (probe.empty()) return 1;
    lastError_.clear();
    auto fail = [&](std::string why) {
        session_.EndStatement();
        // An empty reason keeps the message the refused statement has already left in lastError_.
        if (!why.empty()) lastError_ = std::move(why);
        if (showErrors && !lastError_.empty()) session_.ShowDbError(lastError_.substr(lastError_.rfind(": ") + 2));
        return 1;
    };
    if (session_.DBIexecSQL(probe, &lastError_) != 0 || !session_.statement()) return fail({});
    qe::Statement& st = *session_.statement();
    qe::ColumnInfo col;
    std::string error;
    if (st.columnCount() != 1) return fail("DB access: the expression does not give one column");
    if (!st.describe(1, col, &error)) return fail("DB access: " + error);
    const qe::ColumnKind kind = qe::kindOfSqlType(col.sqlType);
    // Integers, decimals and floating kinds need no test of their own: what none of the tests
    // below catches is a number. Type 0 is character.
    std::uint32_t type = kFfNumeric;
    if (kind == qe::ColumnKind::Unsupported) return fail("DB access: the expression gives an unsupported type");
    if (kind == qe::ColumnKind::Char || kind == qe::ColumnKind::VarChar) type = 0;
    if (kind == qe::ColumnKind::Logical) type = kFfLogical;
    if (kind == qe::ColumnKind::DateTime) {
        const auto [first, last] = qe::dateTimeParts(col.sqlType);
        type = first == 0 && last == 9 ? kFfDate : first == 11 ? kFfTime : kFfDateTime;
    }
    if (!session_.caps().typedExpressions && type == 0) {
        // The driver calls every computed column text: nothing to learn
        // or check from that.
    } else if (mode == 2) {
        if (entry.valueType() != type) return fail("DB access: the expression gives another type than the calculation");
    } else {
        // The type bits alone are exchanged; the flags that make the entry a calculation remain.
        entry.fieldFlags = (entry.fieldFlags & ~kFfTypeMask) | type;
        entry.typeLetter = type == 0            ? 'C'
                           : type == kFfNumeric ? 'N'
                           : type == kFfLogical ? 'L'
                           : type == kFfDate    ? 'D'
                                                : 'T';
        entry.format2 = 0;
        switch (type) {
        case 0:
            // Clamped as a 64-bit number before the cast: an unknown size of 0 gives width 1, and
            // 4000 gives 254.
            entry.width = static_cast<std::int32_t>(std::clamp<std::uint64_t>(col.size, 1, 254));
            entry.displayWidth = entry.width;
            entry.picture = 17;
            break;
        case kFfDate:
            entry.displayWidth = 8;
            entry.picture = 0xA100;
            break;
        case kFfTime:
            entry.displayWidth = 15;
            entry.picture = 256;
            break;
        case kFfDateTime:
            entry.displayWidth = 24;
            entry.picture = 0xA100;
            break;
        case kFfLogical:
            entry.displayWidth = 1;
            entry.picture = 17;
            break;
        default: setNumericFormat(entry, numberColumnFormat(kind, col)); break;
        }
    }
    session_.EndStatement();
    return 0;
}

// Starts the same statement over with its columns still bound, so nothing is built or bound again.
// It returns false when no pass is open.
bool SqlTables::ReexecuteQuery() {
    qe::Statement* st = session_.statement();
    if (!st || bound_.empty()) return false;
    std::string error;
    ++executions_;
    if (st->reexecute(&error)) {
        rowNumber_ = 0;
        // Fresh rows let positionAtScopeStart keep the statement, but this holds just for the one
        // that the pass itself opened.
        unread_ = st == passSt_;
        return true;
    }
    lastError_ = "DB access: " + error;
    return false;
}

// Tells whether the data source accepts the text and fetches no rows. The connection's former
// statement is lost, so this has no place in the middle of a pass.
bool SqlTables::ExecuteOnce(const std::string& text) {
    lastError_.clear();
    // A refusal counts even while the statement status is suppressed.
    const bool ran = session_.DBIexecSQL(text, &lastError_) == 0 && session_.statement();
    session_.EndStatement();
    return ran;
}

// False means that the data source refused the joined statement and the user has been told; the
// join itself is left for the caller to undo. With the setting off, or nothing to select, it
// returns true without trying.
bool SqlTables::TryJoinStatement() {
    if (!session_.settings.testJoin) return true;
    const SelectStatement probe = BuildSelectStatement(BuildMode::Probe);
    if (probe.text.empty() || ExecuteOnce(probe.text)) return true;
    showMessage(kMsgWarning,
                lastError_.empty() ? std::string("Database error (no message from database)") : lastError_);
    return false;
}

SelectStatement SqlTables::BuildSelectStatement(BuildMode mode) const {
    // The qualified name is needed: inside the class the plain one would find this method.
    return kz::sql::BuildSelectStatement(request(mode), session_.builderConnection());
}

std::vector<SqlTables::BoundColumn> SqlTables::bindPlan(const std::vector<int>& columns) const {
    std::vector<BoundColumn> plan;
    plan.reserve(columns.size());
    for (const int index : columns) {
        BoundColumn b;
        b.entry = model_.GetFieldEntry(index);
        const FieldEntry* e = b.entry;
        if (!e) {
            // A missing entry still takes its place, because positions in the plan stand for
            // columns of the result.
            plan.push_back(b);
            continue;
        }
        // Whatever is neither number nor logical is fetched as text, dates and times included;
        // decodeRow parses those.
        b.text = !(e->fieldFlags & (kFfNumeric | kFfLogical));
        b.bound = e->value != nullptr;
        if (e->fieldFlags & kFfNumeric) {
            b.as = qe::BindAs::Double;
            b.bytes = 8;
        } else if (e->fieldFlags & kFfLogical) {
            b.as = qe::BindAs::Short;
            b.bytes = 2;
        } else if (e->fieldFlags & (kFfDate | kFfDateTime | kFfTime)) {
            b.bytes = 40;
        } else {
            // The width counts characters of the field, and the driver's charset may need more
            // bytes for them, so the cell is sized for the charset and then capped.
            b.bytes = std::min(driverTextBytes(static_cast<std::size_t>(e->width), session_.charset()), kMaxBoundText);
        }
        plan.push_back(b);
    }
    return plan;
}

// Builds the run's statement, keeps the present one if it is the same and unread, and otherwise
// executes and binds it anew. No row is read here: the first skipToNextRecord does that. A failure
// returns false, and true with no statement open means that there is nothing to select.
bool SqlTables::positionAtScopeStart() {
    CKzComposite& m = model_;
    // What a failure here says is this statement's, never an earlier one's.
    lastError_.clear();
    session_.oemCodePage = m.compare.oemCodePage;
    const SelectRequest r = request(BuildMode::Run);
    SelectStatement s = kz::sql::BuildSelectStatement(r, session_.builderConnection());
    if (s.text.empty()) {
        endPass();
        return true;
    }
    if (!userSql_.empty()) {
        const Substitution sub = SubstituteParameters(s.text, replacements_);
        if (!sub.text) {
            endPass();
            lastError_ = sub.message;
            return false;
        }
        s.text = *sub.text;
        // A user statement returns every column of its result, in order.
        s.selectedColumns.clear();
        // Binding goes by position, so the fields must match the result's columns without a gap.
        // They do because describeInto refuses a user statement with an unsupported column instead
        // of skipping it.
        for (std::size_t i = 0; i < m.fields.size(); ++i)
            if (m.fields[i]->tableSlot == 0 &&
                !(m.fields[i]->fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)) &&
                !m.fields[i]->isTotal())
                s.selectedColumns.push_back(static_cast<int>(i));
    }
    qe::ExecOptions options;
    options.timeoutSeconds = static_cast<std::uint64_t>(std::max(session_.settings.queryTimeout, 0));
    if (session_.caps().supportsMaxRows) options.maxRows = maxRows_;
    std::vector<BoundColumn> plan = bindPlan(s.selectedColumns);
    // The values sent beside the statement belong to it as its text does.
    std::string parameterKey;
    // The zero byte before each value keeps "ab", "c" apart from "a", "bc", which would otherwise
    // give the same key.
    for (const qe::BoundValue& v : r.filterParameters)
        parameterKey += '\0' + (v.kind == qe::BoundValue::Kind::Number ? shortestText(v.number) : v.text);
    // The statement executed for these very columns, none of its rows read
    // since (the run's set-up rewinds, then its first pass): it stands
    // where executing it again would, without the data source doing the
    // work (a scan, a sort) twice.
    if (unread_ && session_.statement() == passSt_ && session_.statementsEnded() == passEnded_ &&
        s.text == passStatement_ && parameterKey == passParameters_ && plan == plan_ &&
        options.maxRows == passMaxRows_ && firstBoundColumn_ == s.leadingSortExpressions + 1)
        return true;
    // The comparison above needs the old plan and statement, which endPass clears, so the pass is
    // ended after reuse is ruled out. From here until the end of the function unread_ is false,
    // and a failure on the way cannot leave a half-bound statement to be reused.
    endPass();
    passStatement_ = s.text;
    passMaxRows_ = options.maxRows;
    passParameters_ = parameterKey;
    ++executions_;
    options.parameters = r.filterParameters;
    if (session_.DBIexecSQL(s.text, &lastError_, options) != 0 || !session_.statement()) return false;
    qe::Statement& st = *session_.statement();
    // Sort expressions the builder put in front come first in the result and are not bound. With
    // two of them, plan[0] is column 3 and plan[1] is column 4.
    firstBoundColumn_ = s.leadingSortExpressions + 1;
    boundText_.clear();
    numberText_.clear();
    // Rows kept for another statement (or other parameter values) are no
    // rows of this one.
    std::string kept = s.text + parameterKey;
    // The same text with the same values leaves the kept rows usable, even though the statement
    // was executed again.
    if (kept != keptStatement_) {
        rows_.clear();
        keeping_ = false;
        keptStatement_ = std::move(kept);
    }
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const BoundColumn& b = plan[i];
        FieldEntry* e = b.entry;
        const int column = firstBoundColumn_ + static_cast<int>(i);
        bound_.push_back(e);
        // A number is read as the driver's text where that text is the
        // number's (the driver's own double comes from the same text).
        qe::ColumnInfo info;
        // The describing must succeed and the type must be one whose text is the number; otherwise
        // the column is fetched as a double.
        const bool numberText =
            e && b.bound && b.as == qe::BindAs::Double && st.describe(column, info, nullptr) && readsNumberAsText(info);
        numberText_.push_back(numberText);
        boundText_.push_back(e && (b.text || numberText));
        // Comes after the three push_back calls, so that bound_, numberText_ and boundText_ stay
        // in step with the plan even for columns left unbound.
        if (!e || !b.bound) continue;
        // A calculation the data source works out: its value comes with
        // the row.
        if (e->fieldFlags & (kFfCalculation | kFfUserDefined)) e->useFlags |= kUfValueFromSource;
        std::string error;
        if (!st.bind(column, numberText ? qe::BindAs::Text : b.as, numberText ? kNumberTextBytes : b.bytes, &error)) {
            lastError_ = "DB access: " + error;
            endPass();
            return false;
        }
    }
    plan_ = std::move(plan);
    // Taken after the execution, which itself ends a former statement and may raise the count.
    // Together with the pointer it tells this statement from a later one at the same address.
    passEnded_ = session_.statementsEnded();
    passSt_ = &st;
    unread_ = true;
    rowNumber_ = 0;
    return true;
}

// The flags are cleared through bound_ before it is emptied, or a calculation would go on taking
// its value from a row that no longer comes. The kept rows remain, as a new pass with the same
// statement may read them.
void SqlTables::endPass() {
    for (FieldEntry* e : bound_)
        if (e) e->useFlags &= ~kUfValueFromSource;
    bound_.clear();
    plan_.clear();
    passSt_ = nullptr;
    unread_ = false;
    session_.EndStatement();
    rowNumber_ = 0;
}

MatchStatus SqlTables::skipToNextRecord(int slotIndex, bool /*matchKey*/) {
    // A joined table has no cursor of its own; its columns arrive with the master's row.
    if (slotIndex != 0) return MatchStatus::Found;
    TableSlot* master = model_.Slot(0);
    // Cleared before the fetch, since the cursor counts as moved even if the fetch then fails or
    // finds the end.
    unread_ = false;
    switch (session_.DBIfetchNextRecord()) {
    case 0:
        if (master) master->recordNumber = ++rowNumber_;
        ++rowsFetched_;
        keepLiveRow();
        return MatchStatus::Found;
    case 1: return MatchStatus::NoMatch;
    default: model_.engine.lastError = EngineError::TableReadError; return MatchStatus::Failed;
    }
}

MatchStatus SqlTables::seekRelatedRecord(int slotIndex) {
    // A joined table's columns came with the master table's row.
    const TableSlot* master = model_.Slot(0);
    // A record number of 0 means the master stands on no row, and so no related row can be
    // present.
    return slotIndex != 0 && master && master->recordNumber ? MatchStatus::Found : MatchStatus::NoMatch;
}

// Fills the field values for the row the slot names. The row last fetched is read from the
// statement, an earlier one from the kept rows, and one not kept is fetched by fetchUpTo, after
// which it is the live row. For number 0, or after a failed fetch, the values are cleared so that
// no old row shows through.
void SqlTables::readRecord(TableSlot& slot) {
    CKzComposite& m = model_;
    if (m.SlotIndex(&slot) != 0) return;
    const std::uint32_t n = slot.recordNumber;
    // A row read again by its number (the run's own sort, a replay) comes
    // from the rows kept; the first such read keeps them from the start.
    if (n != 0 && n != rowNumber_ && n > rows_.rows() && !fetchUpTo(n)) {
        // An error recorded earlier is left standing, as it tells more than this general one.
        if (m.engine.lastError == EngineError::Ok) m.engine.lastError = EngineError::TableReadError;
        slot.recordNumber = 0;
    }
    if (slot.recordNumber == 0) {
        for (FieldEntry* e : bound_)
            if (e && e->value) m.ClearFieldValue(*e);
        return;
    }
    if (n == rowNumber_) {
        decodeRow(liveCells());
        return;
    }
    cells_.assign(bound_.size(), FetchedCell{});
    if (rows_.read(n, cells_, storedRow_)) decodeRow(cells_);
}

// The cells are valid until the statement fetches its next row or ends. Unbound columns keep a
// null data pointer, which decodeRow skips.
const std::vector<FetchedCell>& SqlTables::liveCells() {
    // One vector for every row: the cells point into the statement's block.
    cells_.assign(bound_.size(), FetchedCell{});
    const qe::Statement* st = session_.statement();
    if (!st) return cells_;
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        if (!bound_[i] || !bound_[i]->value) continue;
        const int column = firstBoundColumn_ + static_cast<int>(i);
        cells_[i] = {st->data(column), st->length(column), st->cellBytes(column)};
    }
    return cells_;
}

void SqlTables::keepLiveRow() {
    // Rows are added strictly in order, so row n of the store is row n of the result, and a second
    // pass over rows already kept adds nothing. If a row cannot be added, keeping stops and the
    // rows kept so far remain readable.
    if (keeping_ && rowNumber_ == rows_.rows() + 1 && !rows_.append(liveCells(), boundText_)) keeping_ = false;
}

// Makes row n the live row and keeps the rows on the way. If row 500 is live, none are kept and
// row 3 is wanted, the statement runs again and rows 1 to 3 are fetched and kept. A later wish for
// row 10 carries on from row 3 without another execution.
bool SqlTables::fetchUpTo(std::uint32_t n) {
    qe::Statement* st = session_.statement();
    if (!st || bound_.empty()) return false;
    if (!keeping_ || n < rowNumber_) {
        rows_.clear();
        keeping_ = true;
        std::string error;
        ++executions_;
        if (!st->reexecute(&error)) {
            lastError_ = "DB access: " + error;
            return false;
        }
        rowNumber_ = 0;
    }
    while (rowNumber_ < n) {
        unread_ = false;
        if (session_.DBIfetchNextRecord() != 0) return false;
        ++rowNumber_;
        ++rowsFetched_;
        keepLiveRow();
        // Without keeping, the rows on the way would be lost and each step back would run the
        // statement again, so the read fails instead.
        if (!keeping_) return false;
    }
    return true;
}

// cells[i] belongs to bound_[i]. Both live and kept rows pass through here, which is why the data
// has the form it was bound in: a double, a short, or text.
void SqlTables::decodeRow(const std::vector<FetchedCell>& cells) {
    CKzComposite& m = model_;
    for (std::size_t i = 0; i < bound_.size() && i < cells.size(); ++i) {
        FieldEntry* e = bound_[i];
        if (!e || !e->value || !cells[i].data) continue;
        const std::int64_t length = cells[i].length;
        e->valueState = 0;
        // The NULL mark: "is null" conditions and ISNULL() read it. The
        // value is the empty one of its type (a blank text, number or
        // date): it prints as nothing and totals leave it out, as a blank
        // value of a table file does.
        constexpr std::uint8_t kKfSqlNull = 0x8;
        // Tested before the length is used as one, because NULL is marked by a special length. The
        // mark is taken off again below, as entries are reused from row to row.
        if (length == qe::Statement::kNull) {
            m.ClearFieldValue(*e);
            e->kindFlags |= kKfSqlNull;
            continue;
        }
        e->kindFlags &= static_cast<std::uint8_t>(~kKfSqlNull);
        const char* data = cells[i].data;
        const std::size_t capacity = cells[i].capacity;
        std::uint8_t* v = e->value;
        if (e->fieldFlags & kFfNumeric) {
            const std::size_t size = m.GetFieldValueSize(*e);
            if (i < numberText_.size() && numberText_[i]) {
                // A reported length may exceed what the cell holds, so it is cut to the capacity
                // less the terminator.
                const std::string_view text(data, length >= 0 ? std::min(static_cast<std::size_t>(length), capacity - 1)
                                                              : strnlen(data, capacity));
                // An integer's text is kept whole beside its double: a
                // BIGINT beyond 2^53 has no double of its own.
                if (const auto whole = integerFromText(text))
                    putExactInteger(v, size, *whole);
                else
                    putNumberValue(v, size, numberFromDriverText(text));
            } else {
                double d;
                std::memcpy(&d, data, sizeof d);
                putNumberValue(v, size, d);
            }
        } else if (e->fieldFlags & kFfLogical) {
            std::int16_t b;
            std::memcpy(&b, data, sizeof b);
            // Nonzero counts as true, whatever number the driver uses for it, and is stored as 1.
            v[0] = b != 0 ? 1 : 0;
            v[1] = 0;
        } else if (e->fieldFlags & (kFfDate | kFfDateTime | kFfTime)) {
            SqlDateTime t;
            const std::size_t size =
                length >= 0 ? std::min(static_cast<std::size_t>(length), capacity) : strnlen(data, capacity);
            const bool read = ParseDateTimeText(std::string_view(data, strnlen(data, size)), t);
            DayNumber day = kBlankDate;
            // A text that cannot be parsed, a year of 0 or an impossible date gives a blank date,
            // not a read error. A column with a time alone has no date and gets the blank one as
            // well.
            if (read && t.hasDate && t.year > 0) {
                DateRecord r;
                r.year = t.year;
                r.month = t.month;
                r.day = t.day;
                if (dateToDayNumber(r, day) != 0) day = kBlankDate;
            }
            putDay(v, day);
            TimeRecord time;
            time.hour = t.hour;
            time.minute = t.minute;
            time.second = t.second;
            time.micros = static_cast<std::uint32_t>(t.fraction);
            const double micro = read && t.hasTime ? joinTimeValue(time) : kBlankNumber;
            // For "2024-03-05 14:30:00" a date-time field gets the day number at offset 0 and
            // 14:30 at offset 4. A date field gets the same day with a blank time, even though the
            // text carries one. In all, twelve bytes of the value are written.
            putDouble(v + 4, (e->fieldFlags & kFfDate) ? kBlankNumber : micro);
        } else {
            putText(*e, data, length, capacity, session_);
        }
    }
}

}  // namespace kz::sql
