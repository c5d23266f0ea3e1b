// Reading and saving the SQL edition's data description: data sources,
// the master table or user statement, related tables and their joins.
#include "document/sql_report_source.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/repio.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/table_slot.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "sql/connect_string.h"
#include "sql/sql_tables.h"
#include "sql/table_names.h"

namespace kz::doc {

namespace {

constexpr char kMissingPrefix[] = "?_";
constexpr std::uint32_t kStoredTypeMask = 0x3030C;
constexpr std::uint8_t kNoLinkTable = 255;
constexpr unsigned kStrOtherSourceTable = 3329;      // "Cannot access master table '%s'. Try another Data Source?"
constexpr unsigned kStrReselectMaster = 3330;        // "Re-select table %s?"
constexpr unsigned kStrReselectRelated = 3331;       // "Cannot find related table '%s'.  Re-select table?"
constexpr unsigned kStrOtherSourceStatement = 3332;  // "Error executing SELECT statement for report. Try..."
constexpr unsigned kStrChangeStatement = 3333;       // "Change SELECT statement?"

bool readError(CKzDoc& doc, const std::string& why) {
    if (!why.empty()) doc.MessageDialog(kz::kMsgError, why);
    doc.MessageDialog(kz::kMsgError, kz::messageText(kStrErrorReadingReport));
    return false;
}

// A placeholder's name as the report stored it.
std::string storedName(const kz::FieldEntry& e) {
    if ((e.useFlags & 0x100) && e.name.rfind(kMissingPrefix, 0) == 0) return e.name.substr(2);
    return e.name;
}

std::uint8_t tableNumberOf(const kz::CKzComposite& model, int slot) {
    if (slot <= 0) return 0;
    const kz::TableSlot* t = model.Slot(slot);
    return t ? t->tableNumber : 0;
}

// Join kind and match kind as the related-table record's flags keep them.
std::uint8_t joinFlags(sql::JoinKind kind, sql::MatchKind match) {
    std::uint8_t f = 0;
    switch (kind) {
    case sql::JoinKind::LeftOuter: f = 0x20; break;
    case sql::JoinKind::Inner: f = 0x40; break;
    case sql::JoinKind::RightOuter: f = 0x60; break;
    case sql::JoinKind::None: break;
    }
    if (match == sql::MatchKind::ApproximateHigh) f |= 0x04;
    if (match == sql::MatchKind::ApproximateLow) f |= 0x02;
    return f;
}

sql::JoinKind joinKindOf(std::uint8_t flags) {
    switch (flags & 0x60) {
    case 0x40: return sql::JoinKind::Inner;
    case 0x60: return sql::JoinKind::RightOuter;
    default: return sql::JoinKind::LeftOuter;
    }
}

sql::MatchKind matchKindOf(std::uint8_t flags) {
    if (flags & 0x04) return sql::MatchKind::ApproximateHigh;
    if (flags & 0x02) return sql::MatchKind::ApproximateLow;
    return sql::MatchKind::Exact;
}

SqlTableSource currentSource(const sql::SqlTables& tables) {
    SqlTableSource s;
    const sql::SqlSession& session = const_cast<sql::SqlTables&>(tables).session();
    if (const sql::DataSourceConnection* c = session.current()) {
        s.driver = c->driverDescription;
        s.dataSource = c->name;
        if (!c->quote.empty()) s.quote = static_cast<std::uint8_t>(c->quote[0]);
    }
    // Without user and password: a report file never holds the logon.
    s.attributes = session.GetConnectStringWithoutLogon();
    return s;
}

// The run's database in place of the data source's own: a connection of
// its own to it, made once. Where the data source's database is a file, the
// replacement must name a file that exists (a driver may otherwise make an
// empty one).
bool useReplacementDatabase(CKzDoc& doc, sql::SqlTables& tables, const std::string& name) {
    const std::string& database = tables.DatabaseReplacement();
    if (database.empty()) return true;
    sql::SqlSession& session = tables.session();
    const std::string other =
        name.substr(0, 20) + "@" + std::to_string(std::hash<std::string>{}(database) % 1000000000);
    if (!session.IsConnected(other)) {
        const std::string term = session.GetDatabaseTerm();
        std::string own;
        if (const sql::DataSourceConnection* c = session.current())
            for (const auto& [key, value] : sql::splitConnectString(c->connectString))
                if (kz::codepage::equalNoCase(key, term)) own = value;
        std::error_code ec;
        if (!own.empty() && std::filesystem::is_regular_file(own, ec) &&
            !std::filesystem::is_regular_file(database, ec))
            return readError(doc, "The database " + database + " does not exist");
        if (!session.ConnectOtherDatabase(database, other)) return readError(doc, session.lastError());
    }
    session.SetCurrentDataSource(other);
    return true;
}

// The report read is not the one in the file any more: it counts as changed.
void changedWhileReading(CKzDoc& doc) {
    doc.modified = true;
    if (CKzRepIO* io = doc.RepIO()) io->changedWhileLoading = true;
}

// A table the read cannot open: the designer's user may choose another of
// the data source (the question first, then the error and the table
// list); the chosen one, or nothing after the read error was shown. A
// viewer, a related table of a desktop database (a file, looked for where
// the report keeps it) and an error no other table cures end the read at
// once.
std::optional<std::string> reselect(CKzDoc& doc, sql::SqlTables& tables, kz::EngineError code, const std::string& why,
                                    const std::string& question, const std::string& name, bool master, bool statement) {
    const sql::DbmsKind kind = tables.session().caps().kind;
    const bool desktop = kind == sql::DbmsKind::Paradox || kind == sql::DbmsKind::Dbase;
    const bool ask = !doc.viewerMode && !kz::CKzComposite::IsUnrecoverableOpenError(code) && (master || !desktop);
    if (!ask || doc.MessageDialog(kz::kMsgQuestionYes, question) != kz::kIdYes) {
        readError(doc, why);
        return std::nullopt;
    }
    doc.MessageDialog(kz::kMsgError, why);
    auto chosen = tables.tableChooser().reselectTable(name, master, statement);
    if (!chosen || chosen->empty()) {
        readError(doc, {});
        return std::nullopt;
    }
    return chosen;
}

// What became of the offer of another data source for a master table
// (or statement) the current one cannot open.
enum class OtherSource {
    Retry,     // one was chosen, or connecting the chosen one failed: the open is tried (and asked) again
    Declined,  // No, or Cancel (the previous data source current again): no more offers
    Failed,    // the previous data source is gone: the read fails
};

OtherSource offerOtherSource(CKzDoc& doc, sql::SqlTables& tables, const std::string& question) {
    if (doc.MessageDialog(kz::kMsgQuestionYes, question) != kz::kIdYes) return OtherSource::Declined;
    sql::SqlSession& session = tables.session();
    const std::string previous = session.GetCurrentDataSource();
    switch (tables.tableChooser().chooseDataSource()) {
    case sql::DataSourceChoice::Chosen:
        if (session.current()) return OtherSource::Retry;
        break;
    case sql::DataSourceChoice::Failed: break;
    case sql::DataSourceChoice::Cancelled:
        // The dialog may have made another one current or ended the
        // previous one: the report reads its own again, or nothing.
        if (!session.IsConnected(previous)) {
            session.SetCurrentDataSource({});
            return OtherSource::Failed;
        }
        session.SetCurrentDataSource(previous);
        return OtherSource::Declined;
    }
    if (!session.current() && !previous.empty()) session.SetCurrentDataSource(previous);
    return session.current() ? OtherSource::Retry : OtherSource::Failed;
}

}  // namespace

namespace {

constexpr unsigned kStrCannotConnectDataSource = 1067;  // "Unable to connect with datasource %s"

// A data source the machine lacks, made (after asking) from the report's
// own description, never from the logon; one made that does not connect
// is removed again, so that the question comes back with the next open.
ReportSourcesCheck makeMissingSource(CKzDoc& doc, sql::SqlSession& session, const SqlTableSource& source) {
    const std::string& name = source.dataSource;
    if (doc.viewerMode && !source.attributes.empty() && !source.driver.empty()) {
        // Nobody is there to be asked whether to make it: the run says the
        // data source is missing, as the viewer says of a connection.
        const std::vector<std::string> known = session.dataSourceNames();
        if (std::find(known.begin(), known.end(), name) != known.end()) return ReportSourcesCheck::Ready;
        doc.MessageDialog(kz::kMsgError, kz::messageText(kStrCannotConnectDataSource, {std::string_view(name)}) +
                                             ": no data source of that name is set up on this machine");
        return ReportSourcesCheck::Failed;
    }
    switch (session.EnsureDataSourceExists(name, source.attributes, source.driver)) {
    case sql::DataSourceSetup::Exists: return ReportSourcesCheck::Ready;
    case sql::DataSourceSetup::Declined: return ReportSourcesCheck::Declined;
    case sql::DataSourceSetup::Failed: return ReportSourcesCheck::Failed;
    case sql::DataSourceSetup::Made: break;
    }
    const int connected = session.ConnectDataSource(name, false);
    if (connected == 1) return ReportSourcesCheck::Ready;
    const std::string why = session.lastError();
    session.RemoveMadeDataSource(name);
    if (connected < 0) return ReportSourcesCheck::Declined;
    doc.MessageDialog(kz::kMsgError,
                      why.empty() ? "The data source " + name + " made for the report does not connect" : why);
    return ReportSourcesCheck::Failed;
}

}  // namespace

ReportSourcesCheck ensureReportDataSources(CKzDoc& doc, const ReportContent& content) {
    kz::CKzComposite* model = doc.RecordModel();
    sql::SqlTables* tables = model ? sql::SqlTables::of(*model) : nullptr;
    if (!tables || !content.sqlEdition) return ReportSourcesCheck::Ready;
    std::vector<const SqlTableSource*> sources;
    if (content.masterSource) sources.push_back(&*content.masterSource);
    for (const auto& s : content.items)
        if (const auto* t = std::get_if<RelatedTableItem>(&s.item); t && t->sqlSource)
            sources.push_back(&*t->sqlSource);
    for (const SqlTableSource* source : sources) {
        // A data source the run reads in place of the report's own is
        // not the report's to make.
        if (source->dataSource.empty() || tables->ReplacedDataSource(source->dataSource) != source->dataSource)
            continue;
        if (tables->session().IsConnected(source->dataSource)) continue;
        if (const ReportSourcesCheck c = makeMissingSource(doc, tables->session(), *source);
            c != ReportSourcesCheck::Ready)
            return c;
    }
    return ReportSourcesCheck::Ready;
}

bool connectReportSource(CKzDoc& doc, sql::SqlTables& tables, const SqlTableSource& source) {
    sql::SqlSession& session = tables.session();
    const std::string name = tables.ReplacedDataSource(source.dataSource);
    if (name.empty()) return readError(doc, "The report names no data source");
    // Opened reports that keep to their own data source reuse only a
    // connection made with the connect text now set; else any of the name.
    const bool reuse = tables.tableChooser().alwaysUseSameDataSource() ? session.IsConnectedWithSuffix(name)
                                                                       : session.IsConnected(name);
    if (!reuse) {
        if (name == source.dataSource) {
            switch (makeMissingSource(doc, session, source)) {
            case ReportSourcesCheck::Ready: break;
            case ReportSourcesCheck::Declined: return false;  // cancelled: nothing is tried
            case ReportSourcesCheck::Failed: return readError(doc, {});
            }
        }
        if (session.ConnectDataSource(name, false) != 1) return readError(doc, session.lastError());
    }
    session.SetCurrentDataSource(name);
    return useReplacementDatabase(doc, tables, name);
}

bool openSqlMaster(CKzDoc& doc, kz::CKzComposite& model, sql::SqlTables& tables) {
    ReportContent& c = doc.content;
    std::string error;
    std::string statement = c.userSql.value_or(std::string());
    std::string path = c.masterPath;
    // The report's own statement was checked with the report file's rules;
    // one the user wrote in its place is the user's.
    bool fromFile = true;
    // The designer's user may first read the report from another data
    // source, unless opened reports always use their own.
    bool offerSources = !doc.viewerMode && !tables.tableChooser().alwaysUseSameDataSource();
    const std::string storedSource = tables.session().GetCurrentDataSource();
    for (;;) {
        if (!tables.SetUserStatement(statement, fromFile, &error)) return readError(doc, error);
        if (path.empty() && statement.empty()) return true;  // a report without master table
        std::string opened = path;
        const kz::EngineError code = model.OpenMasterTable(true, false, &opened);
        if (code == kz::EngineError::Ok) break;
        std::string why = tables.lastError();
        if (why.empty()) why = (statement.empty() ? path : statement) + ": " + model.GetEngineErrorText(code);
        const bool isStatement = !statement.empty();
        if (offerSources && !kz::CKzComposite::IsUnrecoverableOpenError(code)) {
            const OtherSource other =
                offerOtherSource(doc, tables,
                                 isStatement ? kz::messageText(kStrOtherSourceStatement)
                                             : kz::messageText(kStrOtherSourceTable, {std::string_view(path)}));
            if (other == OtherSource::Retry) continue;
            if (other == OtherSource::Failed) return readError(doc, why);
            offerSources = false;
        }
        auto chosen = reselect(doc, tables, code, why,
                               isStatement ? kz::messageText(kStrChangeStatement)
                                           : kz::messageText(kStrReselectMaster, {std::string_view(path)}),
                               isStatement ? statement : path, true, isStatement);
        if (!chosen) return false;
        (isStatement ? statement : path) = *chosen;
        fromFile = fromFile && !isStatement;
    }
    // The table opens under its default alias; the report's expressions
    // name it by the alias it was saved with. A statement's result table
    // keeps its own name.
    if (kz::TableSlot* master = model.Slot(0); master && statement.empty() && !c.alias.empty() && c.alias.size() <= 8 &&
                                               !kz::CKzComposite::NameHasOperatorChar(c.alias))
        master->alias = c.alias;
    // Read from another data source: saved, the report names that one.
    if (statement != c.userSql.value_or(std::string()) || path != c.masterPath ||
        tables.session().GetCurrentDataSource() != storedSource) {
        if (c.userSql) c.userSql = statement;
        c.masterPath = path;
        changedWhileReading(doc);
    }
    return true;
}

int addMissingFieldEntry(kz::CKzComposite& model, std::uint32_t type, const std::string& name, int slot) {
    kz::FieldEntry* e = model.AddFieldEntry();
    if (!e) return -1;
    e->name = (kMissingPrefix + name).substr(0, 127);
    e->tableSlot = static_cast<std::uint8_t>(slot);
    e->fieldFlags = type & ~static_cast<std::uint32_t>(kz::kFfCalculation);
    e->kindFlags = 0x1;   // kept out of the layout
    e->useFlags = 0x100;  // no longer in its table
    e->width = 1;
    e->displayWidth = 1;
    return model.GetFieldIndex(e);
}

int findJoinField(kz::CKzComposite& model, std::uint32_t type, const std::string& name, int slot) {
    const std::string missing = kMissingPrefix + name;
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        const kz::FieldEntry& e = *model.fields[i];
        if (e.isDuplicate() || e.tableSlot != slot) continue;
        if (kz::codepage::equalNoCase(e.name, name) || kz::codepage::equalNoCase(e.name, missing))
            return static_cast<int>(i);
    }
    return addMissingFieldEntry(model, type & kStoredTypeMask, name, slot);
}

void storeSqlSources(CKzDoc& doc, kz::CKzComposite& model, sql::SqlTables& tables, std::vector<StreamItem>& relations) {
    ReportContent& c = doc.content;
    c.sqlEdition = true;
    c.masterSource = currentSource(tables);
    if (c.masterSource->dataSource.empty()) c.masterSource.reset();
    if (tables.userStatement().empty())
        c.userSql.reset();
    else
        c.userSql = tables.userStatement();
    // Table numbers of slots opened since the load: the first free ones.
    auto taken = [&](std::uint8_t n) {
        for (int i = 1; i < kz::kMaxTables; ++i)
            if (const kz::TableSlot* t = model.Slot(i); t && t->tableNumber == n) return true;
        return false;
    };
    for (int i = 1; i < kz::kMaxTables; ++i) {
        kz::TableSlot* slot = model.Slot(i);
        if (!slot || slot->tableNumber != 0) continue;
        std::uint8_t free = 1;
        while (free < 0xFF && taken(free)) ++free;
        slot->tableNumber = free;
    }
    for (int i = 1; i < kz::kMaxTables; ++i) {
        const kz::TableSlot* slot = model.Slot(i);
        if (!slot) continue;
        RelatedTableItem r;
        r.table = slot->tableNumber;
        r.path = slot->path;
        r.alias = slot->alias;
        r.sqlSource = currentSource(tables);
        r.linkTable = kNoLinkTable;
        r.linkType = 0xFFFFFFFFu;
        const auto& pairs = tables.joinPairs(i);
        const kz::FieldEntry* from = pairs.empty() ? nullptr : model.GetFieldEntry(pairs[0].first);
        const kz::FieldEntry* to = pairs.empty() ? nullptr : model.GetFieldEntry(pairs[0].second);
        if (tables.joinKind(i) != sql::JoinKind::None && from && to) {
            r.flags = joinFlags(tables.joinKind(i), tables.joinMatch(i));
            r.linkTable = tableNumberOf(model, from->tableSlot);
            r.linkType = from->fieldFlags & kStoredTypeMask;
            r.linkField = storedName(*from);
            r.toType = to->fieldFlags & kStoredTypeMask;
            r.toField = storedName(*to);
            for (std::size_t k = 1; k < pairs.size(); ++k) {
                const kz::FieldEntry* a = model.GetFieldEntry(pairs[k].first);
                const kz::FieldEntry* b = model.GetFieldEntry(pairs[k].second);
                if (!a || !b) continue;
                r.joins.push_back(JoinPair{a->fieldFlags & kStoredTypeMask, tableNumberOf(model, a->tableSlot),
                                           storedName(*a), storedName(*b)});
            }
        }
        relations.push_back({r});
    }
}

bool openSqlRelated(CKzDoc& doc, kz::CKzComposite& model, sql::SqlTables& tables, const RelatedTableItem& t,
                    std::array<int, 100>& storedTables, int& slot) {
    auto slotOf = [&](std::uint16_t stored) { return stored < storedTables.size() ? storedTables[stored] : -1; };
    // A table of the master's own data source reads through the master's
    // connection, also when the user chose another one for the master.
    const SqlTableSource* masterSource = doc.content.masterSource ? &*doc.content.masterSource : nullptr;
    if (t.sqlSource && !t.sqlSource->dataSource.empty() &&
        !(masterSource && kz::codepage::equalNoCase(masterSource->dataSource, t.sqlSource->dataSource))) {
        // The join runs on the master's connection: another source is
        // connected for the table's description only.
        const std::string master = tables.session().GetCurrentDataSource();
        if (!connectReportSource(doc, tables, *t.sqlSource)) return false;
        tables.session().SetCurrentDataSource(master);
    }
    const bool joined = t.linkTable != kNoLinkTable && !t.toField.empty();
    const int linkSlot = joined ? slotOf(t.linkTable) : -1;
    if (joined && linkSlot < 0) return readError(doc, {});  // a table the report does not hold
    int from = -1;
    if (joined) {
        from = findJoinField(model, t.linkType, t.linkField, linkSlot);
        if (from < 0) return readError(doc, {});
    }
    // A name saved under another quote character opens with this
    // connection's.
    std::string path = t.sqlSource ? sql::requoteIdentifier(t.path, static_cast<char>(t.sqlSource->quote),
                                                            tables.session().GetIdentifierQuote())
                                   : t.path;
    for (;;) {
        slot = -1;
        std::string opened = path;
        const kz::EngineError code =
            model.source().openTable(opened, slot, true, t.alias.empty() ? nullptr : t.alias.c_str());
        if (code == kz::EngineError::Ok) break;
        std::string why = tables.lastError();
        if (why.empty()) why = path + ": " + model.GetEngineErrorText(code);
        auto chosen = reselect(doc, tables, code, why, kz::messageText(kStrReselectRelated, {std::string_view(path)}),
                               path, false, false);
        if (!chosen) return false;
        path = *chosen;
        changedWhileReading(doc);
    }
    kz::TableSlot* s = model.Slot(slot);
    if (!s) return readError(doc, {});
    s->tableNumber = t.table;
    if (t.table < storedTables.size() && storedTables[t.table] < 0) storedTables[t.table] = slot;
    if (!joined) return true;
    const int to = findJoinField(model, t.toType, t.toField, slot);
    if (to < 0) return readError(doc, {});
    std::vector<std::pair<int, int>> pairs{{from, to}};
    for (const JoinPair& j : t.joins) {
        const int owner = slotOf(j.table);
        if (owner < 0) return readError(doc, {});
        const int a = findJoinField(model, j.type, j.first, owner);
        const int b = findJoinField(model, j.type, j.second, slot);
        if (a < 0 || b < 0) return readError(doc, {});
        pairs.emplace_back(a, b);
    }
    tables.SetJoin(slot, joinKindOf(t.flags), matchKindOf(t.flags), std::move(pairs));
    // The from-field links the table into the relation tree, as a link
    // field of the Xbase edition does.
    kz::FieldEntry* link = model.GetFieldEntry(from);
    link->fieldFlags |= kz::kFfLinkField;
    ++link->linkCount;
    s->linkField = from;
    s->relationFlags = static_cast<std::uint8_t>(t.flags & (kz::kRelNoMatchMask | kz::kRelApproximate));
    return true;
}

}  // namespace kz::doc
