#include "viewer/report_reading.h"

#include <algorithm>
#include <cctype>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "expr/compile/compile.h"
#include "expr/compile/expr_text.h"
#include "expr/run/work_area.h"
#include "document/kz_doc.h"
#include "model/model_callbacks.h"
#include "model/composite.h"
#include "model/engine_errors.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "run/pass/report_read_fields.h"
#include "sql/sql_tables.h"
#include "services/calendar.h"
#include "services/date_text.h"
#include "viewer/control_keys.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

namespace {

constexpr std::size_t kPathLimit = 260;

void runError(std::string_view text) { showMessage(kMsgError, text); }

std::string aliasKey(std::size_t index) { return "RI_ALIAS" + std::to_string(index + 1); }

}  // namespace

// ---- the unused fields -----------------------------------------------------

bool isNewerThan30(const doc::HeaderRecord& h) { return h.revision > 3 || (h.revision == 3 && h.minor > 0); }

bool runKeepsDropFlag(const RunValues& run) {
    if (!run.filter.empty()) return false;
    if (run.sortOrGroupGiven) return false;
    for (const auto& s : run.sortFields)
        if (!s.empty()) return false;
    for (const auto& g : run.groupFields)
        if (!g.empty()) return false;
    return run.queryLetter != 'I' && run.queryLetter != 'O' && run.queryLetter != '?';
}

int dropUnusedEntries(CKzDoc& doc, const RunValues& run, CKzComposite& model) {
    const doc::ReportContent& content = doc.content;
    if (content.completeness == 0 || !isNewerThan30(content.header) || !runKeepsDropFlag(run)) return 0;
    // The report files this system writes mark the placed fields used but
    // not those its stored query reads: with a query nothing is dropped.
    // Export entries may name any field of the report: nothing is dropped.
    if (!content.queryCode.empty() || !content.exportEntries.empty()) return 0;
    // The document's references follow the entries that move up through
    // its own field-deletion handler, installed while it holds the model.
    if (doc.RecordModel() != &model) return 0;
    // A table's fields come in marked used when the table opens; the report
    // stores only those it places. The others count as unused until found
    // read below, unless a memo or text block the report uses (whose text
    // may name any field) is there.
    const bool namesFields = std::any_of(model.fields.begin(), model.fields.end(), [](const auto& f) {
        return (f->fieldFlags & kFfUsed) && (f->isMemo() || (f->kindFlags & kKfTextBlock));
    });
    if (!namesFields)
        for (const auto& f : model.fields)
            if (f->tableSlot < kMaxTables && !f->isTotal() &&
                !(f->fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate | kFfLinkField)))
                f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
    // Whatever the report's layout, sorts, groups, lines, copies, mail,
    // scope, pictures and charts name stays, and so does whatever a kept
    // entry reads. A Tandem relation's key is read from the table file
    // itself, not from the entries.
    run::markFieldsTheReportReads(doc, model);
    // A report that reads none of its master table's fields still reads
    // its records: through a data source, the first column stays, so that
    // the SQL statement has a column to select.
    auto isMasterColumn = [](const FieldEntry& f) {
        return f.tableSlot == 0 && !f.isTotal() &&
               !(f.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate | kFfLinkField));
    };
    if (sql::SqlTables::of(model) && std::none_of(model.fields.begin(), model.fields.end(), [&](const auto& f) {
            return isMasterColumn(*f) && (f->fieldFlags & kFfUsed);
        }))
        for (const auto& f : model.fields)
            if (isMasterColumn(*f)) {
                f->fieldFlags |= kFfUsed;
                break;
            }
    int dropped = 0;
    for (std::size_t i = model.fields.size(); i-- > 0;) {
        FieldEntry* e = model.fields[i].get();
        if (e->fieldFlags & kFfUsed) continue;
        if (e->isTotal() || (e->kindFlags & kKfTextBlock)) continue;
        const bool calculation = (e->fieldFlags & kFfCalculation) != 0;
        const bool tableField = e->tableSlot < kMaxTables && !calculation;
        if (!tableField && !calculation && !e->isDuplicate()) continue;
        model.DeleteFieldEntry(e, 1);
        ++dropped;
    }
    return dropped;
}

// ---- paths ----------------------------------------------------------------

int resolveOverridePath(std::string* result, std::string_view source, std::string_view over,
                        std::string_view defaultExtension) {
    if (over.empty()) {
        *result = std::string(source);
        return 1;
    }
    std::string o(over);
    bool folder = false;
    if (files::isSeparator(o.back())) {
        o.pop_back();
        folder = true;
    } else if (o.back() == ':') {
        folder = true;
    }
    const auto existing = files::findExisting(o);
    if (files::hasDrive(o) && o.size() == 2) folder = true;
    if (folder || (existing && files::isDirectory(*existing))) {
        if (folder && !existing && !(files::hasDrive(o) && o.size() == 2)) {
            // A folder that is not there: the path it would give, so that the
            // message of the missing table names it.
            std::string missing = files::joinPath(o, files::fileNamePart(source));
            if (missing.size() <= kPathLimit) *result = std::move(missing);
            return -1;
        }
        std::string path = existing ? existing->string() : o;
        path = files::joinPath(path, files::fileNamePart(source));
        if (path.size() > kPathLimit) return -2;
        *result = path;
        return 4;
    }
    int kind = 2;
    std::string path;
    if (isBareFileName(o)) {
        kind = 3;
        path = files::joinPath(files::directoryPart(source), o);
    } else {
        path = o;
    }
    if (path.size() > kPathLimit) return -2;
    if (files::extensionPart(path).empty() && !defaultExtension.empty()) {
        if (defaultExtension[0] != '.') path += '.';
        path += defaultExtension;
        if (path.size() > kPathLimit) return -2;
    }
    *result = path;
    return files::findExisting(path) ? kind : -1;
}

void applyRunPaths(doc::ReportContent& c, RunValues& run, std::string_view defaultIndexExt) {
    if (!run.masterTable.empty()) c.masterPath = run.masterTable;
    if (!run.databaseContainer.empty()) c.containerPath = run.databaseContainer;
    const std::string storedIndex = c.index.path;
    if (!run.masterIndexFile.empty()) {
        c.index.path = run.masterIndexFile;
        if (run.masterIndexTag.empty())
            c.index.tag.reset();
        else
            c.index.tag = run.masterIndexTag;
    }
    // An order letter other than the stored index type turns a stored scope
    // into the whole table.
    if (run.masterIndexOrder >= 0 && run.scopeLetter == 'S' && c.index.keyType != 0 &&
        run.masterIndexOrder != c.index.keyType)
        run.scopeLetter = 'E';
    // An index the run names keys by its own type: the order letter the run
    // gives; else, when the run brings its own bounds or none, the type the
    // index tells once it is open (the run's bounds wait for it:
    // loadWithRun). A stored scope keeps the stored type it was made in.
    if (!run.masterIndexFile.empty()) {
        const int order = run.masterIndexOrder;
        // Order letter R: the master table in record order, so the index
        // orders nothing and the scope counts records.
        if (order == 0) {
            c.index.path.clear();
            c.index.tag.reset();
            c.index.keyType = 0;
        }
        const bool sameFile =
            codepage::equalNoCase(files::fileNamePart(run.masterIndexFile), files::fileNamePart(storedIndex));
        if (order == 'C' || order == 'D' || order == 'N' || order == 'A')
            c.index.keyType = static_cast<std::uint8_t>(order);
        else if ((run.scopeLetter == 'O' || run.scopeLetter == 'E') && !sameFile)
            c.index.keyType = 0;
    }

    std::vector<bool> matched(run.aliases.size(), false);
    auto tooLong = [&](std::size_t n) {
        run.statusLetter = 'J';
        runError(messageText(kStrBadValue, {std::string_view(aliasKey(n))}));
    };
    auto applyTo = [&](const std::string& alias, std::string& path, std::string& indexPath,
                       std::optional<std::string>* tag) {
        for (std::size_t n = 0; n < run.aliases.size(); ++n) {
            const AliasOverride& a = run.aliases[n];
            if (a.alias.empty() || !codepage::equalNoCase(a.alias, alias)) continue;
            matched[n] = true;
            // A table of a data source is named as the override writes it.
            if (c.sqlEdition) {
                if (!a.table.empty()) path = a.table;
                return;
            }
            std::string out;
            if (resolveOverridePath(&out, path, a.table, ".DBF") == -2)
                tooLong(n);
            else
                path = out;
            if (resolveOverridePath(&out, indexPath, a.index, defaultIndexExt) == -2)
                tooLong(n);
            else
                indexPath = out;
            if (!a.tag.empty() && tag) *tag = a.tag;
            return;  // the first override of the alias applies
        }
    };
    applyTo(c.alias, c.masterPath, c.index.path, &c.index.tag);
    for (auto& item : c.items) {
        if (auto* t = std::get_if<doc::RelatedTableItem>(&item.item)) applyTo(t->alias, t->path, t->indexPath, &t->tag);
    }
    for (std::size_t n = 0; n < run.aliases.size(); ++n)
        if (!run.aliases[n].alias.empty() && !matched[n])
            runError(messageText(kStrBadValue, {std::string_view(aliasKey(n))}));
}

// ---- scope ----------------------------------------------------------------

namespace {

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// "mm/dd/yy" or "mm/dd/yyyy" (one-digit month and day, blanks as zeros) as
// "yyyymmdd"; the century of a two-digit year by the year-expansion rule.
std::optional<std::string> scopeDate(std::string text) {
    if (text.size() >= 2 && text[1] == '/') text.insert(0, "0");
    if (text.size() >= 5 && text[2] == '/' && text[4] == '/') text.insert(3, "0");
    if (!text.empty() && text[0] == ' ') text[0] = '0';
    if (text.size() > 3 && text[3] == ' ') text[3] = '0';
    if ((text.size() != 8 && text.size() != 10) || text[2] != '/' || text[5] != '/') return std::nullopt;
    if (text.size() == 8) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        if (!expr::expandDateYear(text, expr::DateOrder::MonthDayYear, '/', tm.tm_year + 1900, false, 183))
            return std::nullopt;
    }
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int month = std::atoi(text.substr(0, 2).c_str());
    const int day = std::atoi(text.substr(3, 2).c_str());
    const int year = std::atoi(text.substr(6, 4).c_str());
    if (dayFromYmd(year, month, day) == kInvalidDate) return std::nullopt;
    return text.substr(6, 4) + text.substr(0, 2) + text.substr(3, 2);
}

// "mm/dd/yy[yy] [hh:mm[:ss] [am|pm]]" as the 8-byte key of a date-and-time
// index: the julian date with the time as the day's fraction. The date
// takes its century as scopeDate does; a missing time is midnight.
std::optional<double> scopeDateTime(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const std::size_t blankAt = text.find(' ', text.find_first_not_of(' '));
    std::string_view datePart = text.substr(0, blankAt);
    std::string_view timePart = blankAt == std::string_view::npos ? std::string_view() : text.substr(blankAt + 1);
    if (datePart.size() > 10) return std::nullopt;
    const auto ymd = scopeDate(std::string(datePart));
    if (!ymd) return std::nullopt;
    const DayNumber day = dayFromYmd(std::atoi(ymd->substr(0, 4).c_str()), std::atoi(ymd->substr(4, 2).c_str()),
                                     std::atoi(ymd->substr(6, 2).c_str()));
    double micros = 0;
    if (timePart.find_first_not_of(' ') != std::string_view::npos) {
        // "6:00 pm": the time reader takes the marker right after the time.
        std::string time;
        for (char c : timePart)
            if (c != ' ') time += c;
        micros = parseTime(time, DateTimeTextSettings{}, false);
        if (!(micros < 8.64e10)) return std::nullopt;  // +infinity: not a time
    }
    double julian = 0;
    CKzComposite::DateTimeToJulianDate(day, micros, julian);
    return julian;
}

doc::Bytes keyBytes(double value) {
    doc::Bytes out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

std::optional<double> scopeNumber(std::string_view text) {
    std::string t(text);
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.empty() || t.size() > 20) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (!end || *end != '\0') return std::nullopt;
    return v;
}

}  // namespace

bool applyRunScope(doc::ReportContent& c, RunValues& run) {
    doc::Scope& s = c.scope;
    if (run.scopeLetter == 'E') {
        s = doc::Scope{};
        return true;
    }
    if (run.scopeLetter != 'O') return true;
    const std::string& low = run.lowScope;
    const std::string& high = run.highScope;
    auto refuse = [&](const std::string& text) {
        run.statusLetter = 'J';
        runError(messageText(kStrBadScopeValue, {std::string_view(text)}));
        return false;
    };
    const char key = static_cast<char>(c.index.keyType);
    switch (key) {
    case 'C': {
        // The key's own length (the report keeps it without the end byte
        // its bound buffers add).
        const std::size_t width = c.index.keyLength;
        const std::string lo = low.substr(0, width), hi = high.substr(0, width);
        if (!hi.empty() && lo.substr(0, hi.size()).compare(hi) > 0) return refuse(high);
        s.lowKey.assign(lo.begin(), lo.end());
        s.highKey.assign(hi.begin(), hi.end());
        return true;
    }
    case 'A': {
        std::optional<double> lo, hi;
        if (!blank(low) && !(lo = scopeDateTime(low))) return refuse(low);
        if (!blank(high) && !(hi = scopeDateTime(high))) return refuse(high);
        if (lo && hi && *lo > *hi) return refuse(high);
        s.lowKey = lo ? keyBytes(*lo) : doc::Bytes();
        s.highKey = hi ? keyBytes(*hi) : doc::Bytes();
        return true;
    }
    case 'D': {
        std::string lo, hi;
        if (!blank(low)) {
            auto d = scopeDate(low.substr(0, std::min<std::size_t>(low.size(), 10)));
            if (!d) return refuse(low);
            lo = *d;
        }
        if (!blank(high)) {
            auto d = scopeDate(high.substr(0, std::min<std::size_t>(high.size(), 10)));
            if (!d) return refuse(high);
            hi = *d;
        }
        if (!lo.empty() && !hi.empty() && lo > hi) return refuse(high);
        s.lowKey.assign(lo.begin(), lo.end());
        s.highKey.assign(hi.begin(), hi.end());
        return true;
    }
    case 'N': {
        std::optional<double> lo, hi;
        if (!blank(low) && !(lo = scopeNumber(low))) return refuse(low);
        if (!blank(high) && !(hi = scopeNumber(high))) return refuse(high);
        if (lo && hi && *lo > *hi) return refuse(high);
        s.lowText = blank(low) ? std::string() : low;
        s.highText = blank(high) ? std::string() : high;
        return true;
    }
    default: {
        // Record numbers: whole decimal numbers, the low end at least 1.
        auto whole = [](std::string_view t, std::uint32_t* out) {
            if (t.empty()) return false;
            std::uint64_t v = 0;
            for (char ch : t) {
                if (ch < '0' || ch > '9') return false;
                v = v * 10 + static_cast<std::uint64_t>(ch - '0');
                if (v > 2147483647u) return false;
            }
            *out = static_cast<std::uint32_t>(v);
            return true;
        };
        std::uint32_t lo = 1, hi = 2147483647u;
        if (!blank(low) && (!whole(low, &lo) || lo < 1)) return refuse(low);
        if (!blank(high) && !whole(high, &hi)) return refuse(high);
        if (hi < lo) return refuse(high);
        s.lowRecord = lo;
        s.highRecord = hi;
        return true;
    }
    }
}

void applyRunDateScope(CKzComposite& model, const RunValues& run) {
    if (run.scopeLetter != 'O' || model.scope.type != 'D' || model.ScopeHasTextKeys()) return;
    for (const bool high : {false, true}) {
        const std::string& text = high ? run.highScope : run.lowScope;
        if (blank(text)) continue;  // open: the model's default bound stays
        const auto ymd = scopeDate(text.substr(0, std::min<std::size_t>(text.size(), 10)));
        if (!ymd) continue;  // refused when the content took the scope
        model.SetDateScopeKey(high,
                              dayFromYmd(std::atoi(ymd->substr(0, 4).c_str()), std::atoi(ymd->substr(4, 2).c_str()),
                                         std::atoi(ymd->substr(6, 2).c_str())));
    }
}

bool applyRunTextKeyScope(CKzComposite& model, RunValues& run) {
    if (run.scopeLetter != 'O' || model.scope.type != 'N' || !model.ScopeHasTextKeys()) return true;
    const TableSlot* master = model.Slot(0);
    if (!master) return true;
    IndexFacts facts;
    if (model.source().examineIndex(master->indexPath, master->tagName, facts) != EngineError::Ok) return true;
    for (const bool high : {false, true}) {
        const std::string& typed = high ? run.highScope : run.lowScope;
        if (blank(typed)) continue;  // open: the bound the report's reading gave stays
        std::string key = typed.substr(0, 99);
        if (CKzComposite::NormalizeNumericScopeValue(key, facts.keyLength, facts.decimals) != 0) {
            run.statusLetter = 'J';
            runError(messageText(kStrBadScopeValue, {std::string_view(typed)}));
            return false;
        }
        std::vector<std::uint8_t>& bound = high ? model.scope.highKey : model.scope.lowKey;
        if (bound.empty()) continue;
        std::fill(bound.begin(), bound.end(), 0);
        std::copy_n(key.begin(), std::min(key.size(), bound.size() - 1), bound.begin());
    }
    return true;
}

void applyContentScopeToModel(CKzComposite& model, const doc::Scope& s, const RunValues& run) {
    ScopeState& scope = model.scope;
    if (scope.type == 0) {
        scope.lowRecord = static_cast<std::int32_t>(std::min<std::uint32_t>(s.lowRecord, 0x7FFFFFFF));
        scope.highRecord = static_cast<std::int32_t>(std::min<std::uint32_t>(s.highRecord, 0x7FFFFFFF));
        return;
    }
    const bool text = model.ScopeHasTextKeys();
    // A bound the content leaves open goes back to the model's own default.
    auto put = [](std::vector<std::uint8_t>& to, const doc::Bytes& from, std::size_t at, std::uint8_t openMark,
                  std::optional<double> openNumber) {
        if (to.size() <= at) return;
        std::fill(to.begin(), to.end(), 0);
        if (from.empty()) {
            if (openNumber && to.size() >= sizeof(double)) std::memcpy(to.data(), &*openNumber, sizeof(double));
            if (!openNumber) to[0] = openMark;
            return;
        }
        const std::size_t n = std::min(from.size(), to.size() - at);
        std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n),
                  to.begin() + static_cast<std::ptrdiff_t>(at));
    };
    const std::optional<double> low =
        text || scope.type == 'C' ? std::nullopt : std::optional<double>(CKzComposite::GetScopeLowDefault());
    const std::optional<double> high =
        text || scope.type == 'C' ? std::nullopt : std::optional<double>(CKzComposite::GetScopeHighDefault());
    if (scope.type == 'N') {
        const std::size_t at = text ? 0 : 8;
        put(scope.lowKey, doc::Bytes(s.lowText.begin(), s.lowText.end()), at, 0, std::nullopt);
        put(scope.highKey, doc::Bytes(s.highText.begin(), s.highText.end()), at, text ? 0xFF : 0, std::nullopt);
        model.ConvertNumericScopeTexts();
        return;
    }
    put(scope.lowKey, s.lowKey, 0, 0, low);
    put(scope.highKey, s.highKey, 0, scope.type == 'C' ? 0 : 0xFF, high);
    applyRunDateScope(model, run);
}

// ---- filter ---------------------------------------------------------------

unsigned filterErrorTextId(int errorIndex) {
    switch (errorIndex) {
    case 2: return 661;
    case 4: return 662;
    case 5: return 663;
    case 6: return 664;
    case 9: return 665;
    case 10: return 666;
    case 11: return 667;
    case 12: return 668;
    case 13: return 669;
    case 15: return 670;
    case 17: return 671;
    case 18: return 672;
    case 19: return 673;
    default: return 660;
    }
}

namespace {

// The name (letters, digits, underscores) at or just before an offset of a
// text; empty when none is there.
std::string nameAt(const std::string& text, int offset) {
    auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    if (offset < 0 || text.empty()) return {};
    std::size_t at = std::min(static_cast<std::size_t>(offset), text.size() - 1);
    while (at > 0 && !nameChar(text[at]) && text[at] == ' ') --at;
    if (!nameChar(text[at])) return {};
    std::size_t from = at, to = at;
    while (from > 0 && nameChar(text[from - 1])) --from;
    while (to < text.size() && nameChar(text[to])) ++to;
    return text.substr(from, to - from);
}

}  // namespace

int compileRunFilter(CKzComposite& model, const std::string& filter) {
    // The report's stored query does not select in a run that gives its
    // own filter: the filter takes its place.
    model.query.code.clear();
    expr::exprState(model);  // the language compiles the filter
    const EngineError made = model.CompileControlFileFilter(filter);
    if (made == EngineError::Ok) return 0;
    if (made == EngineError::QueryCompile) {
        // The model keeps no position: compile the text again into the
        // code area alone for the compiler's error index and offset.
        expr::CompileOutput out;
        const int error = expr::compileFilterExpression(model, filter, out);
        std::string text =
            messageText(filterErrorTextId(error)) + messageText(kStrFilterOffset, {std::int64_t{out.position + 1}});
        // A name the report does not know is named, so that the run's
        // status says which.
        constexpr int kUnrecognizedName = 12;
        if (const std::string name = error == kUnrecognizedName ? nameAt(filter, out.position) : std::string();
            !name.empty())
            text += ": " + name;
        runError(text);
    } else {
        runError(messageText(engineErrorTextId(made)));
    }
    return static_cast<int>(made);
}

}  // namespace kz::viewer
