/*
 * Turns a report set into its text form and back, and saves that text to disk. The text is lines
 * of a key, "::" and a value; the writer first looks through the set's texts to choose the plain
 * or the escaped form. Reading takes the version from the first line and feeds the others to a
 * reader that keeps the current item, the slots used and the escaped state between lines. A
 * malformed line throws ReadFailure, which readSetText catches and answers with a cleared set.
 * Saving goes through a temporary file that is committed last.
 */
#include "launcher/set_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>

#include "launcher/schedule_time.h"
#include "launcher/set_value_escape.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "platform/files/file_ops.h"
#include "services/calendar.h"

namespace kz::launcher {

namespace {

constexpr std::size_t kZone = 14;
constexpr const char* kEscapesKey = "Escapes";

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// ---- writing --------------------------------------------------------------

class SetWriter {
public:
    explicit SetWriter(bool escaped) : escaped_(escaped) {}

    // Key, "::", blanks to the next print zone (at least one), the value.
    void line(std::string_view key, std::string_view value) {
        std::string head = std::string(key) + "::";
        // Adds 1 to 14 blanks. "RI_REPORT::" has 11 characters and gets 3; "Instructions::" fills
        // the zone exactly with 14 and gets another 14, so its value starts at column 28, counted
        // from 0.
        head.append(kZone - head.size() % kZone, ' ');
        raw(head + text(value));
    }
    // The same with a value already in the file's form (the parts of a
    // repeated key, each escaped on its own).
    void lineAsIs(std::string_view key, const std::string& value) {
        std::string head = std::string(key) + "::";
        head.append(kZone - head.size() % kZone, ' ');
        raw(head + value);
    }
    // The line break goes before each line but the first, so the file ends right after "SetEnd"
    // and its blanks, with no break.
    void raw(const std::string& l) {
        if (!first_) out_ += "\r\n";
        first_ = false;
        out_ += l;
    }
    std::string text(std::string_view value) const { return escaped_ ? escapeValue(value) : std::string(value); }
    std::string finish() {
        std::string end = "SetEnd";
        end.append(kZone - end.size() % kZone, ' ');
        raw(end);
        return std::move(out_);
    }

private:
    bool escaped_;
    bool first_ = true;
    std::string out_;
};

std::string letter(int code) { return std::string(1, static_cast<char>(code)); }

// A usage letter never set (an item made in memory and never shown) is
// written as a new item's "S", never as a NUL byte.
std::string usageLetter(int code) { return letter(code == 0 ? 'S' : code); }

// Every text value the writer puts in the file, so that one look tells
// whether the file needs the escaped form.
void forEachText(const ReportSet& set, const std::function<void(std::string_view)>& f) {
    // Texts are tested much as they will be written: Instructions trimmed, Password if it is
    // stored, a printer of blanks as empty. A text field added to writeItem has to be added here
    // too, or a value holding "::" could go out in the plain form and be cut there when read.
    f(trimBlanks(set.Instructions));
    f(set.TimerDate);
    f(set.TimerTime);
    for (const ReportItem& it : set.Items) {
        for (const std::string* s :
             {&it.RI_REPORT, &it.ReportType, &it.RI_LIBRARY, &it.DataSource, &it.UserName, &it.DataBaseName,
              &it.Description, &it.RI_MASTER, &it.RI_OUTFILE, &it.RI_LOSCOPE, &it.RI_HISCOPE, &it.RI_FILTER,
              &it.MasterIndex, &it.MasterIndexTag, &it.RI_WPTR, &it.RI_WPORT, &it.RI_WTITLE})
            f(*s);
        if (set.StorePasswords) f(it.Password);
        f(trimBlanks(it.Printer).empty() ? std::string_view() : std::string_view(it.Printer));
        for (const RelationEntry& r : it.Relations) {
            if (r.Alias.empty()) continue;
            for (const std::string* s : {&r.Alias, &r.RelatedFile, &r.RelatedIndex, &r.Tag}) f(*s);
        }
        for (const JoinEntry& j : it.Joins) {
            if (j.Alias.empty()) continue;
            f(j.Alias);
            f(j.RelatedTable);
        }
        for (const ParameterEntry& p : it.Parameters) {
            if (p.Name.empty()) continue;
            f(p.Name);
            f(p.Value);
        }
    }
}

bool needsEscapedForm(const ReportSet& set) {
    bool needed = false;
    forEachText(set, [&](std::string_view v) {
        // A '%' alone needs nothing, but in an escaped file it must be
        // written as "%25"; the parts of a repeated key are not trimmed,
        // so only their "::" and line breaks matter, which needsEscape sees.
        if (needsEscape(v)) needed = true;
    });
    return needed;
}

std::string number(long long n) { return std::to_string(n); }

// Many fields are left out when they are empty or at their default, and the reader then leaves
// them as a new item has them. RI_REPORT has to come first: the reader starts an item at that key
// and refuses an item's keys before it.
void writeItem(SetWriter& w, const ReportSet& set, const ReportItem& it, int n) {
    w.raw("- - - - " + std::to_string(n) + " - - - -");
    w.line("RI_REPORT", it.RI_REPORT);
    // Written without the blanks to the print zone; the reader trims the value, so either spacing
    // reads the same.
    w.raw("ReportType::" + w.text(it.ReportType));
    const auto optional = [&](const char* key, const std::string& value) {
        if (!value.empty()) w.line(key, value);
    };
    optional("RI_LIBRARY", it.RI_LIBRARY);
    optional("DataSource", it.DataSource);
    optional("UserName", it.UserName);
    if (set.StorePasswords) optional("Password", it.Password);
    optional("DataBaseName", it.DataBaseName);
    optional("Description", it.Description);
    optional("RI_MASTER", it.RI_MASTER);
    // A printer of blanks reads back as one blank: it is written empty.
    if (!it.Printer.empty()) w.line("Printer", trimBlanks(it.Printer).empty() ? std::string() : it.Printer);
    optional("RI_OUTFILE", it.RI_OUTFILE);
    if (it.RI_PRINTER != 0) w.line("RI_PRINTER", letter(it.RI_PRINTER));
    if (it.RI_BEGPAGE != -1) w.line("RI_BEGPAGE", number(it.RI_BEGPAGE));
    if (it.RI_ENDPAGE != -1) w.line("RI_ENDPAGE", number(it.RI_ENDPAGE));
    // Other report types get no RI_SCOPE line; on reading, finishItems gives 'S' to an item whose
    // scope is still 0.
    if (it.isXbase()) w.line("RI_SCOPE", usageLetter(it.RI_SCOPE));
    optional("RI_LOSCOPE", it.RI_LOSCOPE);
    optional("RI_HISCOPE", it.RI_HISCOPE);
    if (it.RI_COPIES != 0) w.line("RI_COPIES", number(it.RI_COPIES));
    optional("RI_FILTER", it.RI_FILTER);
    w.line("RI_QUERY", usageLetter(it.RI_QUERY));
    // The number in print form: a blank where a plus sign would be, and one
    // blank after it.
    if (it.AdvancedFilter != 0)
        w.raw("AdvancedFilter::" +
              (it.AdvancedFilter < 0 ? number(it.AdvancedFilter) : " " + number(it.AdvancedFilter)) + " ");
    w.line("RI_DISPERR", it.RI_DISPERR ? "True" : "False");
    w.line("RI_STATUS", it.RI_STATUS ? "True" : "False");
    optional("MasterIndex", it.MasterIndex);
    optional("MasterIndexTag", it.MasterIndexTag);
    if (it.MasterIndexType != 0) w.line("MasterIndexType", letter(it.MasterIndexType));
    // The parts are escaped one at a time and joined with a plain "::", so the reader can split
    // before it unescapes. Entries with an empty Alias count as unused slots and are passed over.
    for (const RelationEntry& r : it.Relations)
        if (!r.Alias.empty())
            w.lineAsIs("Relation", w.text(r.Alias) + "::" + w.text(r.RelatedFile) + "::" + w.text(r.RelatedIndex) +
                                       "::" + w.text(r.Tag));
    for (const JoinEntry& j : it.Joins)
        if (!j.Alias.empty()) w.lineAsIs("Join", w.text(j.Alias) + "::" + w.text(j.RelatedTable));
    for (const ParameterEntry& p : it.Parameters)
        if (!p.Name.empty()) w.lineAsIs("Parameter", w.text(p.Name) + "::" + w.text(p.Value));
    optional("RI_WPTR", it.RI_WPTR);
    optional("RI_WPORT", it.RI_WPORT);
    optional("RI_WTITLE", it.RI_WTITLE);
}

// ---- reading --------------------------------------------------------------

struct ReadFailure {
    // Holds no line number; readSetText puts that in front.
    std::string reason;
};

// The whole text must be a number: "12x", an empty text or a value beyond long long gives nullopt.
// from_chars takes no leading '+', so it is stripped here.
std::optional<long long> toNumber(std::string_view v) {
    v = trimBlanks(v);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    long long n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return n;
}

// The number is read as long long and range-checked before the cast, so 3000000000 is refused and
// not wrapped into a negative value.
std::int32_t toInt32(std::string_view v) {
    const auto n = toNumber(v);
    if (!n || *n < INT32_MIN || *n > INT32_MAX) throw ReadFailure{"not a number: " + std::string(v)};
    return static_cast<std::int32_t>(*n);
}

std::int16_t toInt16(std::string_view v) {
    const auto n = toNumber(v);
    if (!n || *n < INT16_MIN || *n > INT16_MAX) throw ReadFailure{"not a number: " + std::string(v)};
    return static_cast<std::int16_t>(*n);
}

bool toBoolean(std::string_view v) {
    if (codepage::equalNoCase(v, "True")) return true;
    if (codepage::equalNoCase(v, "False")) return false;
    const auto n = toNumber(v);
    if (!n) throw ReadFailure{"not True or False: " + std::string(v)};
    return *n != 0;
}

char firstOrBlank(std::string_view v) { return v.empty() ? ' ' : v.front(); }

// Holds what one line leaves for the next: whether values are escaped, and how many slots and
// parameters of the last item in set_.Items are taken. set_ and notes_ refer to the caller's
// objects, which must outlive the reader.
class SetReader {
public:
    SetReader(ReportSet& set, std::string oldType, std::vector<std::string>& notes)
        : set_(set), oldType_(std::move(oldType)), notes_(notes) {}

    void setLineNumber(int n) { lineNumber_ = n; }

    // Answers false at "SetEnd".
    bool line(std::string nextLine) {
        // Each call cuts one part off nextLine. "Join::  a::b" gives key "Join" and value "a", and
        // leaves "b" for the Join branch below.
        const std::string key(trimBlanks(OpenSetGetFieldName(nextLine, "::")));
        // Trimming comes before unescaping, so blanks that were written in escaped form are not
        // trimmed away. The value ends at the next "::", whatever the key.
        const std::string value = text(trimBlanks(OpenSetGetFieldName(nextLine, "::")));
        if (key == "SetEnd") return false;
        if (key == kEscapesKey) {
            escaped_ = value == "%";
            return true;
        }
        if (key == "TimerDate") {
            set_.TimerDate = value;
        } else if (key == "TimerTime") {
            set_.TimerTime = value;
        } else if (key == "Instructions") {
            set_.Instructions = value;
        } else if (key == "DisplayInstructions") {
            set_.DisplayInstructions = firstOrBlank(value);
        } else if (key == "RI_REPORT") {
            // A new item starts here, so both slot counters go back to 0. In a file of an older
            // version the type comes from the version line; a ReportType line further on would
            // still replace it.
            set_.Items.emplace_back();
            slots_ = 0;
            parameters_ = 0;
            item().RI_REPORT = value;
            if (!oldType_.empty()) item().ReportType = oldType_;
        } else if (key == "Description") {
            item().Description = limited(value, kDescriptionMax, "Description");
        } else if (std::string* field = textField(key)) {
            *field = value;
        } else if (key == "Password") {
            item().Password = value;
            // A set read with passwords keeps them when it is saved again.
            set_.StorePasswords = true;
        } else if (key == "Printer") {
            // An empty Printer line is kept as one blank, so that writeItem, which leaves out an
            // empty Printer, writes the line again.
            item().Printer = value.empty() ? " " : value;
        } else if (key == "RI_PRINTER") {
            item().RI_PRINTER = firstOrBlank(value);
        } else if (key == "MasterIndexType") {
            item().MasterIndexType = firstOrBlank(value);
        } else if (key == "RI_BEGPAGE") {
            item().RI_BEGPAGE = toInt32(value);
        } else if (key == "RI_ENDPAGE") {
            item().RI_ENDPAGE = toInt32(value);
        } else if (key == "RI_COPIES") {
            item().RI_COPIES = toInt32(value);
        } else if (key == "RI_SCOPE") {
            if (value.empty()) throw ReadFailure{"empty RI_SCOPE"};
            // Through unsigned char first, so a character above 127 gives 128..255 and not a
            // negative code.
            item().RI_SCOPE = static_cast<std::int16_t>(static_cast<unsigned char>(value.front()));
        } else if (key == "RI_QUERY") {
            if (value.empty()) throw ReadFailure{"empty RI_QUERY"};
            item().RI_QUERY = static_cast<unsigned char>(value.front());
        } else if (key == "AdvancedFilter") {
            item().AdvancedFilter = toInt16(value);
        } else if (key == "RI_DISPERR") {
            item().RI_DISPERR = toBoolean(value);
        } else if (key == "RI_STATUS") {
            item().RI_STATUS = toBoolean(value);
        } else if (key == "Relation") {
            if (!value.empty()) {
                RelationEntry& r = relationSlot();
                r.Alias = value;
                // The order of these calls is the order of the parts in the file, and a missing
                // part gives an empty text. Unlike the alias, these parts are not trimmed.
                r.RelatedFile = text(OpenSetGetFieldName(nextLine, "::"));
                r.RelatedIndex = text(OpenSetGetFieldName(nextLine, "::"));
                r.Tag = text(OpenSetGetFieldName(nextLine, "::"));
            }
        } else if (key == "Join") {
            if (!value.empty()) {
                JoinEntry& j = joinSlot();
                j.Alias = value;
                j.RelatedTable = text(OpenSetGetFieldName(nextLine, "::"));
            }
        } else if (key == "Parameter") {
            if (!value.empty()) {
                ReportItem& it = item();
                if (parameters_ >= kParameterSlots) throw ReadFailure{"more than 10 parameters in one item"};
                ParameterEntry& p = it.Parameters[static_cast<std::size_t>(parameters_++)];
                p.Name = limited(value, kParameterNameMax, "parameter name");
                p.Value = limited(text(OpenSetGetFieldName(nextLine, "::")), kParameterValueMax, "parameter value");
            }
        }
        // "RI_NOESC", "RI_TEST", the separator lines and anything else: no effect.
        return true;
    }

    // The letters a new item has, for the lines an item's text left out.
    void finishItems() {
        for (ReportItem& it : set_.Items) {
            if (it.RI_PRINTER == 0) it.RI_PRINTER = 'P';
            if (it.RI_SCOPE == 0) it.RI_SCOPE = 'S';
            if (it.RI_QUERY == 0) it.RI_QUERY = 'S';
        }
    }

private:
    std::string text(std::string_view v) const { return escaped_ ? unescapeValue(v) : std::string(v); }

    // A value cut to the length its box in the window takes: a longer one
    // would be shown cut anyway, and a very long one would hold up the
    // window while it is laid out.
    std::string limited(std::string value, std::size_t max, const char* what) {
        // A cut is no failure: the read goes on, and the note tells the caller which line lost
        // text.
        if (value.size() <= max) return value;
        notes_.push_back("line " + std::to_string(lineNumber_) + ": " + what + " cut to " + std::to_string(max) +
                         " characters");
        value.resize(max);
        return value;
    }

    ReportItem& item() {
        // back() on an empty list is undefined, so an item's key that comes too early ends the
        // read instead.
        if (set_.Items.empty()) throw ReadFailure{"an item's key before the first RI_REPORT"};
        return set_.Items.back();
    }

    std::string* textField(const std::string& key) {
        static const std::pair<const char*, std::string ReportItem::*> kFields[] = {
            {"ReportType", &ReportItem::ReportType},     {"RI_LIBRARY", &ReportItem::RI_LIBRARY},
            {"DataSource", &ReportItem::DataSource},     {"UserName", &ReportItem::UserName},
            {"DataBaseName", &ReportItem::DataBaseName}, {"RI_MASTER", &ReportItem::RI_MASTER},
            {"RI_OUTFILE", &ReportItem::RI_OUTFILE},     {"RI_LOSCOPE", &ReportItem::RI_LOSCOPE},
            {"RI_HISCOPE", &ReportItem::RI_HISCOPE},     {"RI_FILTER", &ReportItem::RI_FILTER},
            {"MasterIndex", &ReportItem::MasterIndex},   {"MasterIndexTag", &ReportItem::MasterIndexTag},
            {"RI_WPTR", &ReportItem::RI_WPTR},           {"RI_WPORT", &ReportItem::RI_WPORT},
            {"RI_WTITLE", &ReportItem::RI_WTITLE},
        };
        // item() is called after the key has matched, so an unknown key before the first RI_REPORT
        // is passed over and does not fail.
        for (const auto& [name, member] : kFields)
            if (key == name) return &(item().*member);
        return nullptr;
    }

    // Relations and joins share the item's eight slots.
    RelationEntry& relationSlot() {
        // One counter runs through both arrays: two relations and then a join fill Relations[0],
        // Relations[1] and Joins[2]. The blank entries left between are skipped by the empty Alias
        // test when the set is written.
        ReportItem& it = item();
        if (slots_ >= kRelationSlots) throw ReadFailure{"more than 8 relations and joins in one item"};
        return it.Relations[static_cast<std::size_t>(slots_++)];
    }
    JoinEntry& joinSlot() {
        ReportItem& it = item();
        if (slots_ >= kJoinSlots) throw ReadFailure{"more than 8 relations and joins in one item"};
        return it.Joins[static_cast<std::size_t>(slots_++)];
    }

    ReportSet& set_;
    std::string oldType_;
    std::vector<std::string>& notes_;
    int lineNumber_ = 0;
    bool escaped_ = false;
    int slots_ = 0;
    int parameters_ = 0;
};

// The next line of the text (CR LF or LF ended); false at the end.
bool nextLine(std::string_view& text, std::string& line) {
    // Text that ends in a line break gives no extra empty line, and a last line without a break is
    // still returned.
    if (text.empty()) return false;
    const std::size_t end = text.find('\n');
    line.assign(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

// Cuts the text before the first marker off the front of line and returns it, dropping the marker;
// without a marker the whole line is returned and line is left empty. Calls in a row therefore
// walk through the parts and then give empty texts.
std::string OpenSetGetFieldName(std::string& line, std::string_view marker) {
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) {
        std::string all = std::move(line);
        line.clear();
        return all;
    }
    std::string head = line.substr(0, at);
    line.erase(0, at + marker.size());
    return head;
}

// The set is cleared before the first line is looked at, with FilePath kept, so an empty file, an
// unknown version or a bad line does not leave the old contents behind. A caller that still needs
// them has to read into another set. ReadFailure does not get out: the result carries the outcome,
// the error and the notes.
SetReadResult readSetText(std::string_view fileText, ReportSet& set) {
    // A set a Linux editor wrote is UTF-8; one the launcher or a Windows
    // program wrote is ANSI, as every value inside is.
    const std::string taken = codepage::ansiFromOutside(fileText);
    std::string_view text = taken;
    SetReadResult result;
    const std::string path = set.FilePath;
    clearSet(set);
    set.FilePath = path;
    std::string line;
    if (!nextLine(text, line)) {
        result.error = "the file is empty";
        return result;
    }
    // The blank in "Version " matters: in "FileVersion:: Version 2.0" the search passes over
    // "Version::" and finds the second word, which leaves "2.0".
    const std::size_t at = line.find("Version ");
    result.versionText = at != std::string::npos ? line.substr(at + 8) : (line.size() > 7 ? line.substr(7) : "");
    result.versionText = std::string(trimBlanks(result.versionText));
    const std::string& v = result.versionText;
    if (v == "1.1 XB" || v == "1.2 XB")
        result.oldReportType = kTypeXbase;
    else if (v == "1.1 SQL" || v == "1.2 SQL")
        result.oldReportType = kTypeSql;
    else if (v != "2.0") {
        result.outcome = SetReadResult::Outcome::Unrecognized;
        return result;
    }
    SetReader reader(set, result.oldReportType, result.notes);
    int lineNumber = 1;
    try {
        while (nextLine(text, line)) {
            reader.setLineNumber(++lineNumber);
            if (!reader.line(line)) break;
        }
    } catch (const ReadFailure& failure) {
        result.error = "line " + std::to_string(lineNumber) + ": " + failure.reason;
        clearSet(set);
        set.FilePath = path;
        result.notes.clear();
        return result;
    }
    reader.finishItems();
    result.outcome = SetReadResult::Outcome::Read;
    return result;
}

std::string writeSetText(const ReportSet& set) {
    // One text that needs escaping puts the whole file in the escaped form, because the reader
    // treats the values after the mark alike.
    const bool escaped = needsEscapedForm(set);
    SetWriter w(escaped);
    w.line("FileVersion", "Version 2.0");
    // The escaped form is said before any value.
    if (escaped) w.raw(std::string(kEscapesKey) + "::" + std::string(kZone - 9, ' ') + "%");
    const int year = currentLocalYear();
    w.line("TimerDate", set.TimerDate.empty() ? std::string() : normalScheduleDate(set.TimerDate, year));
    w.line("TimerTime", set.TimerTime.empty() ? std::string() : normalScheduleTime(set.TimerTime));
    w.line("Instructions", trimBlanks(set.Instructions));
    // A 0 is written as a blank; the reader trims that to nothing, and firstOrBlank gives the
    // blank back.
    w.line("DisplayInstructions", letter(set.DisplayInstructions == 0 ? ' ' : set.DisplayInstructions));
    int n = 0;
    for (const ReportItem& it : set.Items) writeItem(w, set, it, ++n);
    return w.finish();
}

namespace {

// The reason of a platform error text ("cannot create /x/.a.set.1-b.tmp:
// Permission denied" gives "Permission denied"): the temporary file is
// nothing the user knows of.
std::string reasonOf(const std::string& error, int err) {
    const std::size_t at = error.rfind(": ");
    if (at != std::string::npos) return error.substr(at + 2);
    // chmod, write and the lock put nothing in the error text, so the errno value names the reason
    // then.
    return err != 0 ? std::strerror(err) : error;
}

}  // namespace

// Builds the whole text first, writes it to a temporary file and commits last, so a failure before
// the commit does not touch the old contents. The order matters: the rights are narrowed before a
// password is written, and the replacement is locked before the commit puts it in place, so other
// programs do not meet the new file without its lock.
bool saveSetFile(const ReportSet& set, const std::filesystem::path& path, std::string* error, SetFileLock* lock) {
    const std::string text = writeSetText(set);
    files::AtomicFile file(path);
    std::string why;
    // errno comes in as an argument, so it is read before abort() and dropReplacement() can change
    // it.
    const auto fail = [&](int err) {
        if (error) *error = reasonOf(why, err);
        file.abort();
        if (lock) lock->dropReplacement();
        return false;
    };
    if (!file.open(&why)) return fail(errno);
    // A set holding passwords is for its owner's eyes only, whatever the
    // old file allowed.
    if (set.StorePasswords && ::chmod(file.tempPath().c_str(), 0600) != 0) return fail(errno);
    if (!file.write(text)) return fail(errno);
    if (lock && !lock->lockReplacement(file.tempPath())) return fail(errno);
    if (!file.commit(&why)) return fail(errno);
    if (lock) lock->takeReplacement();
    return true;
}

std::string oldFormatMessage(const std::string& versionText) {
    return "This file was created using Batchstart Launcher " + versionText +
           ".\r\n\r\nIf you save it, it will be saved in version 2.x format.";
}

}  // namespace kz::launcher
