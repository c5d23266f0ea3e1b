/*
 * Reads what a chosen report holds through the run-time API library, and supplies the word lists
 * that differ between Xbase and SQL items. The two settings readers run a series of separate reads
 * on an open handle; a failed read adds its text to one error string and the next read still takes
 * place. The error state lives in the shared ItemRunner, so it is reset before a read and fetched
 * straight after it, before another call can replace it. FillQueryFieldList differs in that it
 * opens a report itself and must end it again.
 */
#include "launcher/saved_report_settings.h"

#include "launcher/item_runner.h"
#include "launcher/launcher_text.h"

namespace kz::launcher {

namespace {

// Runs one read between ResetKZError and ReadApiError; an error is added
// to the list with the read's label.
template <typename Read>
void guarded(ItemRunner& runner, const std::string& type, std::int32_t handle, const char* label, std::string& errors,
             Read read) {
    runner.ResetKZError(type);
    read();
    // The labels begin with a blank to part them from the library's text, so a failed filter read
    // adds a CR, the text and " getFilter".
    if (runner.ReadApiError(handle, type)) errors += "\r" + runner.LastErrorText + label;
}

// Reads a list whose end the library reports as an error of class 'I'. On the first read that
// class means an empty list and is no error; another nonzero class is noted with firstLabel and
// leaves the list empty. Later reads note other errors with nextLabel and go on, so only 'I' or
// the size bound ends the loop.
template <typename Entry, typename ReadOne>
void readList(ItemRunner& runner, const std::string& type, std::int32_t handle, const char* firstLabel,
              const char* nextLabel, std::string& errors, std::vector<Entry>& list, ReadOne readOne) {
    list.clear();
    runner.ResetKZError(type);
    Entry e;
    readOne(false, e);
    runner.ReadApiError(handle, type);
    if (runner.LastErrorClass != 0 && runner.LastErrorClass != 'I') {
        errors += "\r" + runner.LastErrorText + firstLabel;
        return;
    }
    if (runner.LastErrorClass == 'I') return;
    // The bound also ends the loop when the library never answers 'I'. After the 21st entry is
    // stored one more read is made, and its entry is dropped.
    while (static_cast<int>(list.size()) < kSavedListMax) {
        list.push_back(e);
        runner.ResetKZError(type);
        // Starts from a blank entry, so that a field the library leaves unwritten does not keep
        // the text of the entry before.
        e = Entry{};
        readOne(true, e);
        runner.ReadApiError(handle, type);
        if (runner.LastErrorClass == 'I') break;
        if (runner.LastErrorClass != 0) errors += "\r" + runner.LastErrorText + nextLabel;
    }
}

void readMasterTable(ItemRunner& runner, const std::string& type, std::int32_t handle, int size, SavedReportSettings& s,
                     std::string& errors) {
    runner.ResetKZError(type);
    std::string table;
    // The library's error is fetched only when the read itself answered.
    if (runner.api(type).getMasterTableName(handle, table, size) != 0) {
        runner.ReadApiError(handle, type);
        if (runner.LastErrorClass != 0) errors += "\r" + runner.LastErrorText + " getMasterTableName";
    }
    // Assigned even when the read answered 0, so a table name from an earlier report does not stay
    // behind.
    s.MasterTable = TrimAtNull(table);
}

// The saved filter; when the library cannot give it, its words are kept
// so that the report is not shown as having none.
void readFilter(ItemRunner& runner, const std::string& type, std::int32_t handle, SavedReportSettings& s,
                std::string& errors) {
    const std::size_t before = errors.size();
    s.FilterError.clear();
    guarded(runner, type, handle, " getFilter", errors, [&] {
        runner.api(type).getFilter(handle, s.Filter, static_cast<int>(kFilterSize));
        s.Filter = TrimAtNull(s.Filter);
    });
    // guarded only ever appends to errors, so a changed length means that this read failed.
    // LastErrorText is still the filter's, as nothing has been read since.
    if (errors.size() != before) s.FilterError = runner.LastErrorText;
}

}  // namespace

// Fills the fields common to both types and the Xbase ones; DataSource and Joins keep what they
// held. The handle must come from the Xbase library, because the type is fixed here and not taken
// from an item.
std::string GetReportSettings(ItemRunner& runner, std::int32_t handle, SavedReportSettings& s) {
    const std::string type = kTypeXbase;
    RuntimeApi& api = runner.api(type);
    std::string errors;
    readMasterTable(runner, type, handle, static_cast<int>(kNameSize), s, errors);
    guarded(runner, type, handle, " getMasterIndexInfo", errors, [&] {
        char keyType = 0;
        api.getMasterIndexInfo(handle, s.MasterIndex, keyType, s.IndexTag);
        s.MasterIndex = TrimAtNull(s.MasterIndex);
        s.IndexTag = TrimAtNull(s.IndexTag);
    });
    guarded(runner, type, handle, " getLowScope", errors, [&] {
        api.getLowScope(handle, s.LowScope);
        s.LowScope = TrimAtNull(s.LowScope);
    });
    guarded(runner, type, handle, " getHighScope", errors, [&] {
        api.getHighScope(handle, s.HighScope);
        s.HighScope = TrimAtNull(s.HighScope);
    });
    readFilter(runner, type, handle, s, errors);
    readList(runner, type, handle, " GetFirstRelationInfo", " getNextRelationInfo", errors, s.Relations,
             [&](bool next, RelationEntry& r) {
                 api.getRelationInfo(handle, next, r.RelatedFile, r.RelatedIndex, r.Tag, r.Alias);
                 // The braces follow the field order of RelationEntry, Alias first, which is not
                 // the order of the call above. Reordering the struct's fields would silently mix
                 // up the texts.
                 r = {TrimAtNull(r.Alias), TrimAtNull(r.RelatedFile), TrimAtNull(r.RelatedIndex), TrimAtNull(r.Tag)};
             });
    return errors;
}

// The SQL counterpart: it leaves the index, scope and relation fields alone, and asks for the
// master table with the smaller SQL name size, 50 instead of 255.
std::string GetReportSettingsSQL(ItemRunner& runner, std::int32_t handle, SavedReportSettings& s) {
    const std::string type = kTypeSql;
    RuntimeApi& api = runner.api(type);
    std::string errors;
    readMasterTable(runner, type, handle, static_cast<int>(kSqlNameSize), s, errors);
    guarded(runner, type, handle, " getDataSource", errors, [&] {
        api.getDataSource(handle, s.DataSource);
        s.DataSource = TrimAtNull(s.DataSource);
    });
    readFilter(runner, type, handle, s, errors);
    readList(runner, type, handle, " GetFirstJoinInfo", " getNextJoinInfo", errors, s.Joins,
             [&](bool next, JoinEntry& j) {
                 api.getJoinInfo(handle, next, j.RelatedTable, j.Alias);
                 // Alias comes first here too, as in JoinEntry, although the call gives the table
                 // first.
                 j = {TrimAtNull(j.Alias), TrimAtNull(j.RelatedTable)};
             });
    return errors;
}

QueryWords queryWords(const std::string& reportType) {
    if (reportType == kTypeXbase) return {"Query", "Queries"};
    // Any type other than "Xbase", an empty one included, gets the SQL words.
    return {"Filter", "Filters"};
}

// The letters are the values RI_QUERY holds, so they must stay as they are when a text changes.
// The 'S' that applyShownDefaults sets is the first entry, "Use Saved Query" for an Xbase item.
std::vector<std::pair<std::string, char>> FillUsageList(const std::string& reportType) {
    const QueryWords w = queryWords(reportType);
    return {{"Use Saved " + w.word, 'S'},
            {"Combine " + w.plural + " (AND)", 'C'},
            {"Override Saved " + w.word, 'O'},
            {"No " + w.word, 'E'},
            {"Build at Run Time", '?'}};
}

std::vector<std::string> FillOperatorList(const std::string& reportType) {
    std::vector<std::string> ops = {"=", ">", ">=", "<", "<=", "<>", "InRange", "InList"};
    if (reportType != kTypeXbase) {
        ops.emplace_back("Like");
        ops.emplace_back("IsNull");
    }
    return ops;
}

std::string queryNote(const std::string& reportType) {
    if (reportType == kTypeXbase)
        return "Make sure text values are surrounded by \"quotes\" and date values by {braces}.";
    return "Make sure text values are surrounded by 'quotes' and date values by {braces}.";
}

std::vector<std::string> FillQueryFieldList(ItemRunner& runner, ReportItem& item, std::string* error) {
    std::vector<std::string> names;
    const std::string type = item.ReportType;
    runner.ResetKZError(type);
    std::string dataSource;
    const std::int32_t h = runner.CallChooseReport(item.RI_LIBRARY, item.RI_REPORT, dataSource, "", "", type);
    if (h == 0) {
        // Handle 0 means that no report was opened, so there is nothing to end before returning.
        // The caller may pass a null error, and *error is left as it was when the library reports
        // nothing.
        if (runner.ReadApiError(0, type) && error) *error = runner.LastErrorText + "\rFillQueryFieldList";
        return names;
    }
    runner.ResetKZError(type);
    std::string name;
    // The first call asks for the first field and later ones for the next, until the answer is 0.
    // A report with two fields takes three calls: false, true, true.
    for (bool next = false; runner.api(type).getFieldName(h, next, name) != 0; next = true) {
        names.push_back(TrimAtNull(name));
        name.clear();
    }
    // Pairs with the successful CallChooseReport above; a return added between the two would leave
    // the report open.
    runner.CallEndReport(h, type);
    return names;
}

}  // namespace kz::launcher
