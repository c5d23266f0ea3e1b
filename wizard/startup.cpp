#include "wizard/startup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/files/file_ops.h"
#include "platform/profile/profile.h"
#include "wizard/designer_window.h"
#include "wizard/script_writer.h"
#include "wizard/table_records.h"
#include "wizard/wizard_numbers.h"

namespace kz::wiz {

namespace {

constexpr std::size_t kIniBuffer = 300;  // a value is cut at 299 characters
constexpr std::size_t kInputLine = 300;

std::string withoutSemicolon(std::string s) {
    if (!s.empty() && s.back() == ';') s.pop_back();
    return s;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string trimBlanks(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return std::string(t);
}

// A whole number as a 16-bit integer reads it: halves to even.
std::int16_t toInteger(double v) {
    return static_cast<std::int16_t>(std::clamp<long>(roundHalfEven(v), -32768, 32767));
}

// The designer's window (or process): an unsigned decimal number. Anything
// else (a sign, an exponent, more than 64 bits) names none and reads 0.
std::uint64_t unsignedNumber(const std::string& text) {
    const std::string t = trimBlanks(text);
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && end == t.data() + t.size() ? v : 0;
}

// What the designer can have written: a pitch of 1 to 1200 characters per
// inch and a printable width of more than 0 and at most 1000 inches. A
// value beyond them (not a number, infinite, negative) keeps the default.
constexpr double kMaxPitch = 1200;
constexpr double kMaxPageWidthInches = 1000;

// The order of month, day and year in the sample dates: MDY, DMY or YMD;
// month first when the file does not say.
std::string dateOrderOf(const std::string& text) {
    const std::string order = upperAscii(trimBlanks(text));
    return order == "DMY" || order == "YMD" ? order : "MDY";
}

bool holdsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

void ParseCommandLine(const std::vector<std::string>& given, WizardState& state) {
    // The three paths, each ended by ";", come as three arguments from the
    // designer; written as one ("in;script;master;"), they are split there.
    std::vector<std::string> args = given;
    if (given.size() == 1) {
        const std::string& line = given[0];
        const std::size_t first = line.find(';');
        if (first != std::string::npos && first + 1 < line.size()) {
            args.clear();
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t end = line.find(';', at);
                if (end == std::string::npos) {
                    args.push_back(line.substr(at));
                    break;
                }
                args.push_back(line.substr(at, end - at));
                at = end + 1;
            }
        }
    }
    std::string master;
    state.inputPath = args.size() > 0 ? withoutSemicolon(args[0]) : std::string();
    state.scriptPath = args.size() > 1 ? withoutSemicolon(args[1]) : std::string();
    master = args.size() > 2 ? withoutSemicolon(args[2]) : std::string();
    if (state.scriptPath.empty()) state.scriptPath = state.appDir + "kzscript.spt";
    if (state.inputPath.find('/') == std::string::npos && state.inputPath.find(':') == std::string::npos)
        state.inputPath = state.appDir + state.inputPath;
    const auto slash = master.find_last_of('/');
    state.masterDir = slash == std::string::npos ? std::string() : master.substr(0, slash + 1);
    state.masterFileName = slash == std::string::npos ? master : master.substr(slash + 1);
    state.masterBaseName = upperAscii(state.masterFileName.substr(0, state.masterFileName.find('.')));
}

void WriteScriptComment(WizardState& state, const std::string& key, const std::string& value) {
    state.headerComments.push_back("; " + key + ": " + value);
}

namespace {

// The input file's bytes. A folder, a device or a pipe is refused before
// anything is read (so that none blocks or reads without end), and so is a
// file beyond the limit every whole-file reader keeps.
std::optional<std::string> readInput(const WizardState& state, std::string* error) {
    std::string why;
    auto text = files::readRegularFile(state.inputPath, files::kWholeFileLimit, &why);
    if (!text && error) *error = why;
    return text;
}

// The type code of a definition: the number before its first comma as an
// integer. One beyond an int is no type the wizard knows, as the nearest
// int is none either.
int typeCode(std::string_view text) {
    constexpr double kLowest = std::numeric_limits<int>::min(), kHighest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(std::trunc(leadingNumber(text)), kLowest, kHighest));
}

InputError parseTableDef(WizardState& state, std::string_view text) {
    std::size_t pos = 0;
    // The next line, without its line end, cut as the wizard's line buffer
    // cuts it.
    auto nextLine = [&](std::string_view& line) {
        if (pos >= text.size()) return false;
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, kInputLine);
        return true;
    };
    // FindLineStarting: from the current line on, compared with exact case.
    auto findLineStarting = [&](std::string_view start) {
        for (std::string_view line; nextLine(line);)
            if (line.starts_with(start)) return true;
        return false;
    };
    if (!findLineStarting("[TableDef]")) return InputError::NoTableDef;

    state.fields.clear();
    state.numericFields.clear();
    for (std::string_view line; nextLine(line);) {
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) break;  // the blank line after the definitions
        FieldDef f;
        f.name = std::string(line.substr(0, eq));
        std::string_view rest = line.substr(eq + 1);
        const auto comma = rest.find(',');
        f.type = typeCode(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        f.size = trimBlanks(rest);
        if (f.type == kTypeNumeric) state.numericFields.push_back(f.name);
        state.fields.push_back(std::move(f));
    }
    state.columnTotals.fill(0);

    int found = 0;
    for (int r = 1; r <= kMaxSampleRows; ++r) {
        if (!findLineStarting("[Row" + std::to_string(r) + "]")) break;
        ++found;
    }
    state.lastSampleRow = found - 1;
    state.samples.assign(state.fields.size(), {});
    for (int r = 0; r <= state.lastSampleRow; ++r) {
        const std::string section = "Row" + std::to_string(r + 1);
        for (std::size_t f = 0; f < state.fields.size(); ++f)
            state.samples[f][static_cast<std::size_t>(r)] =
                profile::getString(state.inputPath, section, state.fields[f].name, {}, kIniBuffer);
    }
    return InputError::None;
}

}  // namespace

InputError ReadTableDef(WizardState& state, std::string* error) {
    const auto text = readInput(state, error);
    if (!text) return InputError::Unreadable;
    state.inputRead = true;
    return parseTableDef(state, *text);
}

InputError StartWizard(WizardState& state, const std::vector<std::string>& args, const StartupEnvironment& env,
                       std::string* error) {
    state.appDir = env.appDir;
    if (!state.appDir.empty() && state.appDir.back() != '/') state.appDir += '/';
    state.scriptComplete = false;
    state.decimalSeparator = env.decimalSeparator.empty() ? "." : env.decimalSeparator.substr(0, 10);
    state.screenDpi = env.screenDpi > 0 ? env.screenDpi : 96;
    ParseCommandLine(args, state);
    // Every argument is written into the script's lines; a line break would
    // start lines of its own there.
    if (std::any_of(args.begin(), args.end(), holdsLineBreak)) return InputError::LineBreakInArguments;
    const auto input = readInput(state, error);
    if (!input) return InputError::Unreadable;
    state.inputRead = true;

    std::string command;
    for (const std::string& a : args) command += withoutSemicolon(a) + ";";
    state.headerComments.clear();
    WriteScriptComment(state, "Title", "");
    WriteScriptComment(state, "Command", command);
    WriteScriptComment(state, "SFile", state.scriptPath);
    WriteScriptComment(state, "IFile", state.inputPath);

    auto systemKey = [&](const char* key) {
        return profile::getString(state.inputPath, "System", key, {}, kIniBuffer);
    };
    const bool xbase = systemKey("Product") == "0";
    state.edition = xbase ? WizardEdition::Xbase : WizardEdition::Sql;
    WriteScriptComment(state, "Product", xbase ? "KZD" : "KQD");
    state.wizardTitle = xbase ? "K&Z Xbase Report Wizard" : "K&Z SQL Report Wizard";
    if (xbase) {
        state.masterDisplayName = state.masterBaseName;
    } else {
        const auto dot = state.masterFileName.find_last_of('.');
        state.masterDisplayName =
            dot == std::string::npos ? state.masterFileName : state.masterFileName.substr(dot + 1);
    }

    const std::string window = systemKey("Window");
    state.designerWindow = unsignedNumber(window);
    // A process id is a positive int; anything else names no process.
    const std::uint64_t process = unsignedNumber(systemKey("Process"));
    state.designerProcess = process <= std::numeric_limits<int>::max() ? static_cast<int>(process) : 0;
    ReadDesignerRect(state, systemKey("WindowRect"));
    state.dateOrder = dateOrderOf(systemKey("DateOrder"));
    ReadTableRecords(state);

    // A number written with "." or with the user's own separator.
    auto userValue = [&](const std::string& text) {
        return parseUserNumber(replaceFirst(text, '.', state.decimalSeparator.substr(0, 1)), state.decimalSeparator);
    };
    state.charsPerInch = 12;
    state.pageWidthInches = 7.5f;
    if (const std::string pitch = systemKey("Pitch"); !pitch.empty())
        if (const auto v = userValue(pitch); v && *v >= 1 && *v <= kMaxPitch) state.charsPerInch = toInteger(*v);
    if (const std::string width = systemKey("PageWidth"); !width.empty())
        if (const auto v = userValue(width); v && *v > 0 && *v <= kMaxPageWidthInches)
            state.pageWidthInches = static_cast<float>(*v);
    state.lineChars = static_cast<float>(state.charsPerInch) * state.pageWidthInches;
    WriteScriptComment(state, "CPI", userNumberText(state.charsPerInch, state.decimalSeparator));
    WriteScriptComment(state, "PageWidth", userNumberText(state.pageWidthInches, state.decimalSeparator));

    std::string settings = env.designerSettings;
    if (settings.empty()) {
        // Beside the program, else the bare name in the profile folder, as
        // the designer finds its own.
        const std::string name = xbase ? "kzd.ini" : "kqd.ini";
        settings = files::isRegularFile(state.appDir + name) ? state.appDir + name : name;
    }
    state.deleteWorkFiles = profile::getString(settings, "Special", "SaveWizScript", {}, kIniBuffer) != "1";
    WriteScriptComment(state, "Report Dictionary", "0");
    WriteUnfinishedScript(state);
    return parseTableDef(state, *input);
}

}  // namespace kz::wiz
