/*
 * Gathers string helpers that take text views and return new strings, with no shared state.
 * PadToBuffer gives a text the fixed length of a library buffer, and TrimAtNull turns a returned
 * buffer back into plain text. The path helpers work on the characters alone, without asking the
 * file system; FolderPart, FileNamePart and LogFileName take their pieces from SplitPath.
 */
#include "launcher/launcher_text.h"

#include <filesystem>

#include "platform/files/path_names.h"

namespace kz::launcher {

std::string trimText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

std::string logValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up out of the control range where char is signed. A CR
        // (13) becomes "%0D": 13 >> 4 is 0 and 13 & 15 is 13, the digit D.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7f) {
            out.push_back(c);
            continue;
        }
        out.push_back('%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

std::string PadToBuffer(std::string_view text, std::size_t n) {
    if (n == 0) return {};
    // Trimmed first, so that blanks around a text do not push its own
    // last characters out of the buffer.
    std::string s = trimText(text);
    // The cut leaves the last byte for the NUL: with n = 5, "Daily" becomes "Dail" and one NUL,
    // while "Day" gets two.
    if (s.size() >= n) s.resize(n - 1);
    s.resize(n, '\0');
    return s;
}

std::string TrimAtNull(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return trimText(text);
    return std::string(text.substr(0, nul));
}

PathParts SplitPath(std::string_view path) {
    PathParts p;
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = path;
    if (slash != std::string_view::npos) {
        p.folder = std::string(path.substr(0, slash));
        name = path.substr(slash + 1);
    }
    // The point is looked for in the name only, so "v1.2/Daily" has no extension.
    // "sets/Daily.old.set" gives "sets", "Daily.old" and "set".
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        p.baseName = std::string(name);
    } else {
        p.baseName = std::string(name.substr(0, dot));
        p.extension = trimText(name.substr(dot + 1));
    }
    return p;
}

std::string FolderPart(std::string_view path) { return SplitPath(path).folder; }

std::string FileNamePart(std::string_view path) {
    if (path.find_first_of("/\\") == std::string_view::npos) return std::string(path);
    const PathParts p = SplitPath(path);
    return p.extension.empty() ? p.baseName : p.baseName + "." + p.extension;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    if (out.back() != '/' && out.back() != '\\') out += '/';
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    return out + std::string(name);
}

std::string ShortenPath(std::string_view path, std::size_t n) {
    const std::string p = trimText(path);
    if (p.size() <= n) return p;
    const std::string head = p.substr(0, 3) + "...";
    // Tails start at a separator from the fifth character on; the first
    // that fits is the longest.
    for (std::size_t i = 4; i < p.size(); ++i) {
        if (p[i] != '/' && p[i] != '\\') continue;
        // With n = 20, "C:/reports/monthly/Daily.set" fails at "/monthly" (6 + 18 = 24) and fits
        // at "/Daily.set" (6 + 10 = 16), giving "C:/.../Daily.set". When no tail fits, the head
        // stands alone.
        if (head.size() + (p.size() - i) < n) return head + p.substr(i);
    }
    return head;
}

std::string AddQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string ConvertCR(std::string_view text, std::string_view find, std::string_view replacement) {
    // An empty find would match at every position without moving on, and the loop would not end.
    if (find.empty()) return std::string(text);
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t hit = text.find(find, at);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(at, hit - at));
        out.append(replacement);
        // Goes on behind the match in the source text, so a replacement that itself contains find
        // is not replaced again.
        at = hit + find.size();
    }
    out.append(text.substr(at));
    return out;
}

std::string LogFileName(std::string_view setFileFullPath) {
    const PathParts p = SplitPath(setFileFullPath);
    return JoinPath(p.folder, p.baseName + ".log");
}

std::string shownName(std::string_view fileSystemPath) {
    return files::fromNativePath(std::filesystem::path(fileSystemPath));
}

}  // namespace kz::launcher
