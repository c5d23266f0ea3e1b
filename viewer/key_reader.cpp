/*
 * Fills the run's values from the RI_ keys, read either from the entries of a text control file or
 * from one control record. Both readers pass the raw values through the same apply and check
 * helpers, which give a message for a bad value and mostly leave a default in its place. The text
 * reader goes on after most bad values, while the record reader stops at the first one. Both
 * return 1 to go on, and 0 or a message's result to stop. The order of the keys matters: the
 * checks of library, export and test pattern use values stored by earlier steps.
 */
#include "viewer/key_reader.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>

#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/files/unreadable_file.h"
#include "platform/files/path_names.h"
#include "platform/storage/compound_file.h"
#include "services/command_line.h"
#include "services/settings_file.h"
#include "viewer/control_keys.h"
#include "viewer/viewer_strings.h"

namespace kz::viewer {

namespace {

constexpr std::size_t kPathLimit = 260;

// A check that failed says so with the message's result.
struct Check {
    bool ok = true;
    // What the message call returned; it has a meaning only when ok is false.
    int result = 0;
};
Check failed(int result) { return {false, result}; }

// Changes only the ASCII letters a to z, whatever the locale; other characters come back as they
// are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string trimTrailingBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// The output file: a bare name goes into the current folder; a name ending
// in a separator, or naming something that is not a plain file (a folder,
// a device, a pipe), is refused.
Check applyOutputFile(KeyContext& k, std::string value, bool controlTable) {
    RunValues& r = k.run;
    // Cleared before the checks, so a refused or empty value does not leave an earlier file in
    // place.
    r.outputFile.clear();
    if (value.empty()) return {};
    if (files::isSeparator(value.back())) return failed(k.messages.errorId(kStrBadOutputFile));
    // Joined before the length check, so the limit counts the folder too: a 20-character name in a
    // 250-character folder is refused for a control table. A text file's value was already cut to
    // the limit before it got here.
    if (isBareFileName(value)) value = files::joinPath(k.currentFolder, value);
    if (controlTable && value.size() > kPathLimit)
        return failed(k.messages.errorId(kStrBadValue, {std::string_view("RI_OUTFILE")}));
    const std::filesystem::path native = files::resolvePath(value);
    struct stat st {};
    // A name that does not exist yet makes stat fail and is accepted; only something that is there
    // and is not a regular file is refused.
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return failed(k.messages.errorId(kStrBadOutputFile));
    r.outputFile = native.string();
    return {};
}

Check applyPrinter(KeyContext& k, std::string_view value, bool controlTable) {
    const PrinterKey p = decodePrinterKey(value, controlTable);
    if (!p.ok) {
        // A bad key still leaves a valid destination, the printer, because the text reader goes on
        // after the message.
        k.run.destination = kDestPrinter;
        return failed(k.messages.errorId(kStrBadPrinter, {std::string_view(&p.badChar, 1)}));
    }
    k.run.destination = p.destination;
    k.run.exportName = p.exportName;
    return {};
}

Check applyCopies(KeyContext& k, int copies) {
    // Values from 0 to 999 are kept. For 1000 or -1 the message is given and copies stays 0.
    k.run.copies = 0;
    if (copies < 0 || copies > 999) return failed(k.messages.errorId(kStrBadCopies, {std::int64_t{copies}}));
    k.run.copies = copies;
    return {};
}

Check checkPages(KeyContext& k) {
    RunValues& r = k.run;
    // A page of 0 means that end is not given, and then nothing is checked: 0 to 3 passes, 5 to 3
    // is refused. Only a control record can exceed the nine-digit limit, since the text reader
    // takes at most nine digits.
    if (r.firstPage != 0 && r.lastPage != 0 &&
        (r.lastPage < r.firstPage || r.firstPage > 999999999 || r.lastPage > 999999999)) {
        // The message is made before the pages are reset, as it shows the refused numbers.
        const int result = k.messages.errorId(kStrBadPageRange, {std::int64_t{r.firstPage}, std::int64_t{r.lastPage}});
        r.firstPage = r.lastPage = 0;
        return failed(result);
    }
    return {};
}

Check applyCheckpoint(KeyContext& k, std::string_view value) {
    // Only the first letter counts, in either case, and an empty value means R. The default is
    // stored before the check, so a refused letter leaves R behind.
    const char c = value.empty() ? 'R' : upper(value[0]);
    k.run.checkpoint = 'R';
    if (c != 'R' && c != 'P') return failed(k.messages.errorId(kStrBadCheckpoint, {std::string_view(&c, 1)}));
    k.run.checkpoint = c;
    return {};
}

Check applyQuery(KeyContext& k, std::string_view value) {
    const char c = value.empty() ? 'S' : upper(value[0]);
    // Stored first, so that after a refused letter the run has S and not the letter of an earlier
    // reading.
    k.run.queryLetter = 'S';
    if (c != 'E' && c != 'O' && c != 'S' && c != 'I' && c != '?')
        return failed(k.messages.errorId(kStrBadQuery, {std::string_view(&c, 1)}));
    k.run.queryLetter = c;
    return {};
}

Check applyScope(KeyContext& k, std::string_view value) {
    const char c = value.empty() ? 'S' : upper(value[0]);
    k.run.scopeLetter = 'S';
    // The same letters as for the query except I, which is refused here.
    if (c != 'E' && c != 'O' && c != 'S' && c != '?')
        return failed(k.messages.errorId(kStrBadScopeType, {std::string_view(&c, 1)}));
    k.run.scopeLetter = c;
    return {};
}

// A named export that writes a file needs the file.
void checkExportDestination(KeyContext& k) {
    // Only gives the message and returns nothing, so neither reader stops for it. The export name,
    // export destination and output file must have been stored before the call.
    const RunValues& r = k.run;
    if (!r.exportName.empty() && !r.exportDestination.empty() && upper(r.exportDestination[0]) == 'F' &&
        r.outputFile.empty())
        k.messages.errorId(kStrExportNeedsFile);
}

// The test pattern is never offered for output that goes to a file.
void applyTestForcing(RunValues& r) {
    // Needs both the output file and the destination, so it is called after both are stored. A
    // file together with the screen as destination leaves the test pattern as it was.
    if (!r.outputFile.empty() && r.destination != kDestScreen) r.testPattern = false;
}

Check applyMasterIndex(KeyContext& k, std::string_view value) {
    RunValues& r = k.run;
    r.masterIndexFile.clear();
    r.masterIndexTag.clear();
    // -1 stands for no order. All three parts are reset first, so an empty or refused value leaves
    // no master index from before.
    r.masterIndexOrder = -1;
    if (value.empty()) return {};
    const MasterIndexKey m = parseMasterIndex(value);
    if (!m.ok) return failed(k.messages.errorId(kStrBadValue, {std::string_view("RI_MINDEX")}));
    r.masterIndexFile = m.file;
    r.masterIndexOrder = m.order;
    r.masterIndexTag = m.tag;
    return {};
}

// Numbered keys count from 1: prefix RI_SORT with 3 gives RI_SORT3.
std::string keyName(const char* prefix, int n) { return prefix + std::to_string(n); }

// The largest file a report library can be: its header counts at most
// 65,535 blocks of 512 bytes.
constexpr std::uint64_t kLibraryFileLimit = std::uint64_t{65535} * 512;

// Why a report or library that is there cannot be read (not a file, a
// report beyond the largest one read, one the user may not open): the
// path and the cause. A name given without an extension that names
// something other than a file is what the user meant: said of it.
std::optional<std::string> unreadableCause(const std::string& path, std::string_view written, bool report) {
    const std::uint64_t limit = report ? storage::kCompoundFileLimit : kLibraryFileLimit;
    if (auto cause = files::unreadableFileCause(files::resolvePath(path), limit)) return cause;
    const std::filesystem::path named = files::resolvePath(written);
    // Reached when path itself gave no cause. The name as written is looked at only if it differs
    // from path and is not a regular file, for example a folder "sales" when the path looked for
    // has an extension added.
    if (written.empty() || path == written || files::isRegularFile(named)) return std::nullopt;
    return files::unreadableFileCause(named, limit);
}

}  // namespace

// ---- text sources ----------------------------------------------------------

const ControlEntry* TextKeys::find(std::string_view name) const {
    // The first entry of a name wins when it occurs twice, and the case of letters does not
    // matter. The pointer refers to an element of entries_, so it must not outlive that list.
    for (const ControlEntry& e : entries_)
        if (codepage::equalNoCase(e.name, name)) return &e;
    return nullptr;
}

std::string TextKeys::text(std::string_view name, std::size_t limit) {
    const ControlEntry* e = find(name);
    if (!e) return {};
    if (e->value.size() > limit) {
        msg_.errorId(kStrBadValue, {name});
        // The text reader uses the cut value after the message and goes on, unlike the control
        // record's text, which stops the reading.
        return e->value.substr(0, limit);
    }
    return e->value;
}

int TextKeys::number(std::string_view name, int fallback) {
    const ControlEntry* e = find(name);
    if (!e) return fallback;
    // Only digits pass, so "-5" and "12a" give the message and 0. An empty value runs through both
    // loops and gives 0 without a message; the fallback is for a missing key only.
    for (char c : e->value) {
        if (c < '0' || c > '9') {
            msg_.errorId(kStrBadValue, {name});
            return 0;
        }
    }
    int n = 0;
    // Stopping after nine digits keeps the sum within an int: "12345678901" reads as 123456789,
    // without a message.
    for (std::size_t i = 0; i < e->value.size() && i < 9; ++i) n = n * 10 + (e->value[i] - '0');
    return n;
}

int TextKeys::flag(std::string_view name, int fallback) {
    const ControlEntry* e = find(name);
    if (!e || e->value.empty()) return fallback;
    const char c = upper(e->value[0]);
    // The first letter decides even when the message follows: "TRUE" is reported but still counts
    // as 1, and "X" is reported and counts as 0, even where the fallback is 1.
    const int result = (c == 'T' || c == 'Y') ? 1 : 0;
    if (e->value.size() != 1 || (c != 'F' && c != 'N' && c != 'T' && c != 'Y')) msg_.errorId(kStrBadValue, {name});
    return result;
}

bool displayErrorsOf(const std::vector<ControlEntry>& entries, bool absent) {
    for (const ControlEntry& e : entries) {
        // Reads the key without giving messages, unlike flag. The first RI_DISPERR decides: if it
        // is empty the answer is absent, even when a second one has a value.
        if (!codepage::equalNoCase(e.name, "RI_DISPERR")) continue;
        if (e.value.empty()) return absent;
        const char c = upper(e.value[0]);
        return c == 'T' || c == 'Y';
    }
    return absent;
}

bool refuseOtherEditionKeys(KeyContext& k, const std::vector<ControlEntry>& entries) {
    // A key this viewer does not read would be dropped without a word
    // (RI_QUERY=O with a filter in the SQL viewer printed every record).
    for (const ControlEntry& e : entries) {
        if (!isOtherEditionKey(e.name, k.sql)) continue;
        // Only the first such key is named, and the answer is true whatever the message call
        // returned.
        k.messages.errorId(kStrOtherEditionKey, {std::string_view(e.name)});
        return true;
    }
    return false;
}

// Returns 1 when the run may go on. Only a bad scope letter or master index ends the reading
// early; other bad values get their message and are replaced by a cut value or a default.
int readTextControlFile(KeyContext& k, const std::vector<ControlEntry>& entries) {
    RunValues& r = k.run;
    TextKeys keys(entries, k.messages);

    r.displayErrors = keys.flag("RI_DISPERR", 0) != 0;
    r.statusWindow = keys.flag("RI_STATUS", 0) != 0;
    if (!k.sql) r.databaseContainer = keys.text("RI_DBC", 128);
    r.masterTable = keys.text("RI_MASTER", kPathLimit);
    if (k.sql) {
        // RI_DSOURCE: the data source, then after "|||" text for the
        // connect string.
        std::string source = keys.text("RI_DSOURCE", 1000);
        r.connectSuffix.clear();
        // "orders|||abc" gives the source "orders" and the suffix "abc". The split comes before
        // the check for 32 characters, so the suffix does not count towards that limit.
        if (const std::size_t bars = source.find("|||"); bars != std::string::npos) {
            r.connectSuffix = source.substr(bars + 3);
            source.resize(bars);
        }
        if (source.size() > 32) {
            k.messages.errorId(kStrBadValue, {std::string_view("RI_DSOURCE")});
            source.resize(32);
        }
        r.dataSource = source;
        r.database = keys.text("RI_DB", kPathLimit);
        r.replace = keys.text("RI_REPLACE", 1023);
    }
    r.memo = keys.text("RI_MEMO", kPathLimit);
    r.fontFile = keys.text("RI_FONTFIL", kPathLimit);
    r.libraryPath = keys.text("RI_LIBRARY", kPathLimit);
    r.reportName = keys.text("RI_REPORT", kPathLimit);
    if (const ControlEntry* pick = keys.find("RI_REPPICK"); pick && !pick->value.empty())
        r.pickLetter = upper(pick->value[0]);

    // Uses the library path, report name and pick letter, so these are read above; it also sets
    // resolvedReport.
    checkLibraryAndReport(k);

    applyOutputFile(k, keys.text("RI_OUTFILE", kPathLimit), false);
    r.append = keys.flag("RI_OUTAPPN", 0) != 0;
    if (const ControlEntry* paper = keys.find("RI_PAGESIZE")) r.paper = paperCodeOf(paper->value);
    applyCheckpoint(k, keys.text("RI_CHKTIME", 1));
    // The key forbids cancelling, so its sense is turned round: a missing RI_NOESC lets the user
    // cancel.
    r.canCancel = keys.flag("RI_NOESC", 0) == 0;
    // Must stay above applyTestForcing and checkExportDestination, which use the destination and
    // the export name stored here.
    applyPrinter(k, keys.text("RI_PRINTER", 32), false);
    applyCopies(k, keys.number("RI_COPIES", 0));
    r.firstPage = keys.number("RI_BEGPAGE", 0);
    r.lastPage = keys.number("RI_ENDPAGE", 0);
    checkPages(k);
    r.testPattern = keys.flag("RI_TEST", 0) != 0;
    applyTestForcing(r);
    // Any number other than 2 counts as 0, without a message.
    r.runKind = keys.number("RI_RUNKIND", 0) == 2 ? 2 : 0;
    applyQuery(k, keys.text(k.sql ? "RI_INCLUDE" : "RI_QUERY", 1));

    // A filter is taken only with the letter O; with other letters it is dropped, so one from an
    // earlier reading cannot stay in force. Its length is not limited here.
    r.filter.clear();
    if (r.queryLetter == 'O') {
        if (const ControlEntry* f = keys.find("RI_FILTER"); f && !f->value.empty()) r.filter = f->value;
    }
    if (k.sql) {
        const ControlEntry* where = keys.find("RI_WHERE");
        r.where = where ? where->value : std::string();
    }

    r.printerName = keys.text("RI_WPTR", 220);
    r.printerPort = keys.text("RI_WPORT", 80);
    r.windowTitle = keys.text("RI_WTITLE", 200);
    if (!r.windowTitle.empty()) k.frame.setTitle(r.windowTitle);
    r.exportDestination = keys.text("RI_EXPDST", 8);
    checkExportDestination(k);

    // The SQL edition has no index or scope of its own.
    if (!k.sql) {
        // A message result of 1 becomes 0, because the caller takes 1 as leave to go on.
        if (Check c = applyScope(k, keys.text("RI_SCOPE", 1)); !c.ok) return c.result == 1 ? 0 : c.result;

        r.lowScope = keys.text("RI_LOSCOPE", 250);
        r.highScope = keys.text("RI_HISCOPE", 250);
        if (!applyMasterIndex(k, keys.text("RI_MINDEX", kPathLimit)).ok) return 0;
    }

    // -1 means that the key is missing. It cannot come from the file, because number refuses a
    // minus sign; an empty value gives 0.
    r.window.border = keys.number("RI_WBORDER", -1);
    r.window.control = keys.flag("RI_WCTRL", 1);
    r.window.height = keys.number("RI_WHEIGHT", -1);
    r.window.left = keys.number("RI_WLEFT", -1);
    r.window.maximize = keys.flag("RI_WMAX", 1);
    r.window.minimize = keys.flag("RI_WMIN", 1);
    r.window.top = keys.number("RI_WTOP", -1);
    r.window.width = keys.number("RI_WWIDTH", -1);

    // The keys count from 1 and the array from 0, so RI_SORT1 goes to place 0. A missing key
    // empties its place.
    for (int n = 1; n <= 8; ++n) r.sortFields[static_cast<std::size_t>(n - 1)] = keys.text(keyName("RI_SORT", n), 139);
    for (int n = 1; n <= 8; ++n)
        r.groupFields[static_cast<std::size_t>(n - 1)] = keys.text(keyName("RI_GROUP", n), 138);

    for (AliasOverride& a : r.aliases) a = AliasOverride{};
    for (const ControlEntry& e : entries) {
        // Walks the entries instead of using find, so when a number occurs twice the later valid
        // entry wins. The array index below relies on aliasKeyNumber giving 0 or a number within
        // the array.
        const int n = aliasKeyNumber(e.name);
        if (n == 0 || e.value.empty()) continue;
        const AliasKey a = k.sql ? parseSqlAliasOverride(e.value) : parseAliasOverride(e.value);
        if (!a.ok) {
            k.messages.errorId(kStrBadValue, {std::string_view(e.name)});
            continue;
        }
        r.aliases[static_cast<std::size_t>(n - 1)] = a.value;
    }
    r.entries = entries;
    return 1;
}

// ---- control records -------------------------------------------------------

namespace {

// Reads typed fields of one control record; a field of the wrong kind counts as missing. It keeps
// references, so the record and the messages must outlive it.
class RecordKeys {
public:
    RecordKeys(const ControlRecord& record, RunMessages& messages) : record_(record), msg_(messages) {}

    // A character field's value (trailing blanks cut); a missing field or
    // one of another kind reads as empty. Longer than limit: message 1020.
    Check text(std::string_view name, std::size_t limit, std::string* out) {
        out->clear();
        const ControlField* f = record_.find(name);
        if (!f || f->kind != ControlFieldKind::Character) return {};
        *out = trimTrailingBlanks(f->text);
        // Measured after the trailing blanks are cut, so the padding of a field does not count. On
        // failure the shortened text stays in out.
        if (out->size() > limit) {
            out->resize(limit);
            return failed(msg_.errorId(kStrBadValue, {name}));
        }
        return {};
    }
    // A numeric field's whole value; missing: 0, blank: blankValue.
    int number(std::string_view name, int blankValue) const {
        const ControlField* f = record_.find(name);
        if (!f || f->kind != ControlFieldKind::Numeric) return 0;
        if (f->blank) return blankValue;
        const double v = f->number;
        // Limited before the cast, because converting a double outside the range of int is
        // undefined. 3000000000 gives 2147483647, and 2.9 is cut to 2.
        if (v >= 2147483647.0) return 2147483647;
        if (v <= -2147483647.0) return -2147483647;
        return static_cast<int>(v);
    }
    bool flag(std::string_view name, bool missing) const {
        const ControlField* f = record_.find(name);
        if (!f || f->kind != ControlFieldKind::Logical) return missing;
        return f->logical;
    }

private:
    const ControlRecord& record_;
    RunMessages& msg_;
};

// For failed checks only. A message result of 1 would mean "go on" to the reader's caller, so it
// becomes 0; other results pass unchanged.
int stop(const Check& c) { return c.result == 1 ? 0 : c.result; }

}  // namespace

// Returns 1 only when every check passed. On an early return the values stored so far stay in
// k.run, so the caller must not take them as a complete set.
int readControlRecord(KeyContext& k, const ControlRecord& record) {
    RunValues& r = k.run;
    RecordKeys keys(record, k.messages);
    std::string v;

    r.displayErrors = keys.flag("RI_DISPERR", false);
    if (Check c = keys.text("RI_MASTER", kPathLimit, &r.masterTable); !c.ok) return stop(c);

    for (AliasOverride& a : r.aliases) a = AliasOverride{};
    for (int n = 1; n <= kAliasOverrides; ++n) {
        const std::string name = keyName("RI_ALIAS", n);
        // Asked for by number, so a missing or blank field comes back empty and is skipped. A bad
        // override ends the reading here, where the text reader skips just that one.
        if (Check c = keys.text(name, 572, &v); !c.ok) return stop(c);
        if (v.empty()) continue;
        const AliasKey a = parseAliasOverride(v);
        if (!a.ok) return stop(failed(k.messages.errorId(kStrBadValue, {std::string_view(name)})));
        r.aliases[static_cast<std::size_t>(n - 1)] = a.value;
    }
    if (Check c = keys.text("RI_MINDEX", 600, &v); !c.ok) return stop(c);
    if (Check c = applyMasterIndex(k, v); !c.ok) return stop(c);
    if (Check c = keys.text("RI_REPORT", kPathLimit, &v); !c.ok) return stop(c);
    // A blank or missing field keeps the report name the run already has, and the same holds for
    // the library below. The pick letter, in contrast, is reset to 0.
    if (!v.empty()) r.reportName = v;
    if (Check c = keys.text("RI_REPPICK", kPathLimit, &v); !c.ok) return stop(c);
    r.pickLetter = v.empty() ? 0 : upper(v[0]);
    if (Check c = keys.text("RI_LIBRARY", kPathLimit, &v); !c.ok) return stop(c);
    if (!v.empty()) r.libraryPath = v;
    if (int passed = checkLibraryAndReport(k); passed != 1) return passed;

    // The field may be longer than a path here, since applyOutputFile checks the 260 limit after
    // joining the folder: a 300-character name passes this line and is refused by the next.
    if (Check c = keys.text("RI_OUTFILE", 1024, &v); !c.ok) return stop(c);
    if (Check c = applyOutputFile(k, v, true); !c.ok) return stop(c);
    r.append = keys.flag("RI_OUTAPPN", false);
    // Appending is refused only together with an output file, so the file must be read first.
    if (r.append && !r.outputFile.empty()) return stop(failed(k.messages.errorId(kStrNoAppend)));
    if (Check c = keys.text("RI_MEMO", kPathLimit, &r.memo); !c.ok) return stop(c);
    if (Check c = keys.text("RI_FONTFIL", kPathLimit, &r.fontFile); !c.ok) return stop(c);
    if (Check c = keys.text("RI_WPTR", 220, &r.printerName); !c.ok) return stop(c);
    if (Check c = keys.text("RI_WPORT", 80, &r.printerPort); !c.ok) return stop(c);
    if (Check c = keys.text("RI_WTITLE", 200, &r.windowTitle); !c.ok) return stop(c);
    if (!r.windowTitle.empty()) k.frame.setTitle(r.windowTitle);
    if (Check c = keys.text("RI_EXPDST", 8, &r.exportDestination); !c.ok) return stop(c);
    // RI_PRINTER is read below; the named export's check needs it now.
    std::string printer;
    if (Check c = keys.text("RI_PRINTER", 32, &printer); !c.ok) return stop(c);
    {
        // Decoded here without a message, just to have the export name for the check. A bad key
        // gives an empty name now and gets its message from applyPrinter below.
        const PrinterKey p = decodePrinterKey(printer, true);
        r.exportName = p.ok ? p.exportName : std::string();
        checkExportDestination(k);
    }
    if (Check c = keys.text("RI_CHKTIME", 1, &v); !c.ok) return stop(c);
    if (Check c = applyCheckpoint(k, v); !c.ok) return stop(c);
    r.canCancel = !keys.flag("RI_NOESC", false);
    if (Check c = applyPrinter(k, printer, true); !c.ok) return stop(c);
    if (Check c = applyCopies(k, keys.number("RI_COPIES", 0)); !c.ok) return stop(c);
    r.firstPage = keys.number("RI_BEGPAGE", 0);
    r.lastPage = keys.number("RI_ENDPAGE", 0);
    if (Check c = checkPages(k); !c.ok) return stop(c);
    if (Check c = keys.text("RI_SCOPE", 1, &v); !c.ok) return stop(c);
    if (Check c = applyScope(k, v); !c.ok) return stop(c);
    // Read directly from the field, because keys.text would cut the trailing blanks. Text beyond
    // 250 characters is dropped without a message, and a missing field leaves the earlier scope.
    if (const ControlField* f = record.find("RI_LOSCOPE"); f && f->kind == ControlFieldKind::Character) {
        // The scope texts keep their blanks: they are parts of a key.
        r.lowScope = f->text.substr(0, 250);
    }
    if (const ControlField* f = record.find("RI_HISCOPE"); f && f->kind == ControlFieldKind::Character)
        r.highScope = f->text.substr(0, 250);
    r.testPattern = keys.flag("RI_TEST", false);
    r.statusWindow = keys.flag("RI_STATUS", false);
    // Must follow applyPrinter, which stores the destination it looks at.
    applyTestForcing(r);
    if (Check c = keys.text("RI_PREVIEW", 1, &v); !c.ok) return stop(c);
    r.previewLetter = v.empty() ? 0 : upper(v[0]);
    if (r.previewLetter != 0 && r.previewLetter != 'D' && r.previewLetter != 'P' && r.previewLetter != 'N')
        return stop(failed(k.messages.errorId(kStrBadPreview, {std::string_view(&r.previewLetter, 1)})));
    // The test pattern survives only with the preview letter N, so a missing or blank RI_PREVIEW
    // turns it off too.
    if (r.previewLetter != 'N') r.testPattern = false;
    if (Check c = keys.text("RI_QUERY", 1, &v); !c.ok) return stop(c);
    if (Check c = applyQuery(k, v); !c.ok) return stop(c);
    r.filter.clear();
    if (r.queryLetter == 'O') {
        if (const ControlField* f = record.find("RI_FILTER"); f && f->kind == ControlFieldKind::Character)
            r.filter = trimTrailingBlanks(f->text);
    }

    // In a record, -1 comes from a field that is there but blank; a missing field gives 0.
    r.window.border = keys.number("RI_WBORDER", -1);
    r.window.height = keys.number("RI_WHEIGHT", -1);
    r.window.left = keys.number("RI_WLEFT", -1);
    // Stored as 1 or 0 to match the numbers the text reader stores.
    r.window.control = keys.flag("RI_WCTRL", true) ? 1 : 0;
    r.window.maximize = keys.flag("RI_WMAX", true) ? 1 : 0;
    r.window.minimize = keys.flag("RI_WMIN", true) ? 1 : 0;
    r.window.top = keys.number("RI_WTOP", -1);
    r.window.width = keys.number("RI_WWIDTH", -1);

    for (int n = 1; n <= 8; ++n)
        if (Check c = keys.text(keyName("RI_SORT", n), 139, &r.sortFields[static_cast<std::size_t>(n - 1)]); !c.ok)
            return stop(c);
    for (int n = 1; n <= 8; ++n)
        if (Check c = keys.text(keyName("RI_GROUP", n), 138, &r.groupFields[static_cast<std::size_t>(n - 1)]); !c.ok)
            return stop(c);

    // The record's character fields are the run's parameter entries.
    r.entries.clear();
    // The texts go in uncut, with their trailing blanks, and the RI_ fields of character kind are
    // among them.
    for (const ControlField& f : record.fields)
        if (f.kind == ControlFieldKind::Character) r.entries.push_back({f.name, f.text});
    return 1;
}

// ---- library and report ------------------------------------------------------

std::uint64_t fileLimitOfName(std::string_view name, bool sql) {
    // The edition decides which extensions count: "a.kzd" gets the compound file limit when sql is
    // false, but no limit when it is true.
    const std::string ext = upperExtension(name);
    if (ext == (sql ? "KQD" : "KZD")) return storage::kCompoundFileLimit;
    if (sql ? (ext == "QV6" || ext == "QV3" || ext == "QX6")
            : (ext == "QV5" || ext == "QV1" || ext == "QX5" || ext == "QX1"))
        return kLibraryFileLimit;
    return UINT64_MAX;
}

// Decides what the run will open and returns 1 when it can be tried. A library takes precedence
// over a report file, and resolvedReport is set before the checks, so it holds the path even when
// they fail.
int checkLibraryAndReport(KeyContext& k) {
    RunValues& r = k.run;
    // Turns a message result of 1 into 0, since 1 is this method's answer for success.
    auto said = [](int result) { return result == 1 ? 0 : result; };
    auto message = [&](unsigned id, std::initializer_list<MessageArg> args = {}) {
        return said(k.messages.errorId(id, args));
    };
    if (!r.libraryPath.empty()) {
        const std::string path = resolveReportPath(ReportPathKind::Library, r.libraryPath, k.libraryFolder, k.sql);
        r.resolvedReport = files::resolvePath(path).string();
        // Asked before the plain open test, so the user gets the particular cause and not just the
        // message that the library is missing.
        if (const auto cause = unreadableCause(path, r.libraryPath, false))
            return said(k.messages.error(messageText(kStrBadReportLibrary) + ": " + *cause));
        if (!files::canOpenForRead(r.resolvedReport)) return message(kStrLibraryMissing, {std::string_view(path)});
        if (!k.reports.isReportLibrary(r.resolvedReport))
            return said(k.messages.error(messageText(kStrBadReportLibrary) + ": " + path));
        // Inside a library either a report name or a pick letter must say which report is meant.
        if (r.reportName.empty() && r.pickLetter == 0) return message(kStrLibraryWithoutReport);
        return 1;
    }
    // With a pick letter and no library no file is looked at, and resolvedReport keeps its earlier
    // value.
    if (r.pickLetter != 0) return 1;
    if (r.reportName.empty()) return message(kStrNoReport);
    const std::string path = resolveReportPath(ReportPathKind::Report, r.reportName, k.libraryFolder, k.sql);
    r.resolvedReport = files::resolvePath(path).string();
    const bool compound = k.reports.isCompoundFile(r.resolvedReport);
    // A compound file in use may fail to open for reading, so for it both the cause and the open
    // test below are passed over and it is accepted.
    const bool inUse = compound && k.reports.isCompoundFileInUse(r.resolvedReport);
    if (const auto cause = inUse ? std::nullopt : unreadableCause(path, r.reportName, true))
        return said(k.messages.error(messageText(kStrBadReport) + ": " + *cause));
    if (!files::canOpenForRead(r.resolvedReport) && !inUse) return message(kStrReportMissing, {std::string_view(path)});
    if (compound) return 1;
    // Any other file must be a text report definition naming its master table.
    const SettingsFile definition(r.resolvedReport);
    // The empty default covers a missing section or key, so a file of some other kind ends with
    // the bad report message.
    if (definition.getString("Report", "MasterTable", "", kPathLimit + 1).empty()) return message(kStrBadReport);
    return 1;
}

}  // namespace kz::viewer
