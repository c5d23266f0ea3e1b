/*
 * Turns the shortcut's values into the lines of a control file and into a desktop entry on disk.
 * writeDesktopEntry makes the folder and file names with fileNameOf and takes the contents from
 * desktopEntryText, which converts text to UTF-8 and then escapes it. Command arguments pass
 * through execArgument one at a time, then execLine joins them. The remaining functions work out
 * paths and check or shorten text.
 */
#include "programs/kzicon/shortcut_files.h"

#include <cstdlib>
#include <system_error>

#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "programs/kzicon/shortcut_maker.h"

namespace kz::kzicon {

namespace {

// The folder with a separator after it.
std::string inFolder(const std::string& folder, const std::string& name) {
    // The folder is trimmed but the name is not: "/opt/kz " and "a.ctl" give "/opt/kz/a.ctl". A
    // blank folder leaves the bare name, which is relative to the current directory.
    const std::string dir = trimBlanks(folder);
    if (dir.empty()) return name;
    const char last = dir.back();
    return dir + (last == '/' || last == '\\' ? "" : "/") + name;
}

// A string value of a desktop entry: no line breaks, backslash escaped.
std::string stringValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string trimBlanks(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

std::string viewerPathOf(const ShortcutValues& v) { return inFolder(v.programDir, editionNames(v.xbase).viewer); }

std::string controlPathOf(const ShortcutValues& v) {
    // A colon, slash or backslash anywhere marks the name as a path of its own, and it is returned
    // unchanged.
    if (v.controlFile.find_first_of(":\\/") != std::string::npos) return v.controlFile;
    return inFolder(v.programDir, v.controlFile);
}

std::vector<std::string> controlFileLines(const ShortcutValues& v) {
    std::vector<std::string> lines = {
        "RI_LIBRARY=" + trimBlanks(v.library),
        "RI_REPORT=" + trimBlanks(v.report),
        "RI_PRINTER=" + v.destination,
        "RI_WTITLE=" + v.title,
        "RI_STATUS=" + v.status,
        "RI_WPTR=" + v.printerPrompt,
    };
    // The SQL edition has no scope line: its query prompt goes out as RI_INCLUDE and scopePrompt
    // is left out.
    if (v.xbase) {
        lines.push_back("RI_Query=" + v.queryPrompt);
        lines.push_back("RI_Scope=" + v.scopePrompt);
    } else {
        lines.push_back("RI_INCLUDE=" + v.queryPrompt);
    }
    lines.emplace_back("RI_DISPERR=T");
    return lines;
}

bool holdsControlCharacter(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// Cuts by bytes, so "Accounting" gives "Accounti"; a shorter group stays whole.
std::string groupFileOf(std::string_view group) { return std::string(group.substr(0, 8)); }

// Escapes in three layers whose order matters: quoting, percent doubling, then the string escape
// of the entry file. The last layer doubles the backslashes of the first, so a\b becomes "a\\\\b"
// in the file, and 50% becomes 50%% without quotes.
std::string execArgument(std::string_view arg) {
    // Reserved characters make the argument quoted; inside the quotes the
    // double quote, backquote, dollar sign and backslash are escaped.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    if (arg.empty() || arg.find_first_of(reserved) != std::string_view::npos) {
        quoted = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    } else {
        quoted = std::string(arg);
    }
    // A percent sign is a field code unless doubled.
    std::string out;
    for (char c : quoted) {
        out += c;
        if (c == '%') out += '%';
    }
    return stringValue(out);
}

std::string execLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        // An empty argument comes back as a pair of quotes, so it keeps its place and the
        // separator test still holds after it.
        if (!line.empty()) line += ' ';
        line += execArgument(a);
    }
    return line;
}

std::filesystem::path applicationsFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as is an empty one, and the folder under HOME is used.
    if (data && data[0] == '/') return std::filesystem::path(data) / "applications";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] ? home : "/") / ".local/share/applications";
}

// The result is always a single path component, since separators become underscores too. Different
// names can meet in one result: "A/B" and "A B" both give "A_B".
std::string fileNameOf(std::string_view name) {
    std::string out;
    for (char c : trimBlanks(name)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        out += keep ? c : '_';
    }
    // An empty name becomes "_" and ".." becomes "_..", so the name can't stand for the folder
    // itself or its parent.
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

std::string desktopEntryText(const DesktopEntry& e) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    text += "Name=" + stringValue(codepage::toUtf8(e.name)) + "\n";
    if (!e.comment.empty()) text += "Comment=" + stringValue(codepage::toUtf8(e.comment)) + "\n";
    std::vector<std::string> exec;
    // Converted before escaping, which looks for ASCII characters only; the bytes of a longer
    // UTF-8 sequence never match those.
    for (const std::string& a : e.exec) exec.push_back(codepage::toUtf8(a));
    text += "Exec=" + execLine(exec) + "\n";
    text += "Terminal=false\n";
    return text;
}

std::optional<std::filesystem::path> writeDesktopEntry(const std::filesystem::path& folder, std::string_view group,
                                                       const DesktopEntry& entry, std::string* error) {
    const std::filesystem::path dir = folder / fileNameOf(group);
    std::error_code ec;
    // A folder that already exists is no error here, so further entries can join the same group.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    const std::filesystem::path path = dir / (fileNameOf(entry.name) + ".desktop");
    if (!files::writeFileAtomic(path, desktopEntryText(entry), error)) return std::nullopt;
    return path;
}

}  // namespace kz::kzicon
