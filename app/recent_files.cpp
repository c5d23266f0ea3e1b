/*
 * Keeps a short list of report paths, newest first, and turns it into menu texts. Add() filters,
 * normalises and moves a path to the front, so that one file spelled in two ways takes one place.
 * Load() and Save() exchange the list with numbered profile keys and pass over files that no
 * longer exist. The menu text is built from the display name, which in turn relies on the path
 * shortening here.
 */
#include "app/recent_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/files/path_names.h"
#include "services/settings_file.h"

namespace kz {

namespace {

constexpr const char* kSection = "Recent File List";

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is required: toupper is undefined for negative values, which bytes
    // above 127 can be in a plain char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool isReportFileName(std::string_view path, bool sqlEdition) {
    const std::string up = upper(path);
    const char* const kinds[] = {sqlEdition ? ".KQD" : ".KZD", sqlEdition ? ".QV6" : ".QV5",
                                 sqlEdition ? ".QV3" : ".QV1"};
    for (const char* kind : kinds) {
        // The match may lie anywhere after the first character, not just at the end: "a.kzd.bak"
        // counts, a bare ".kzd" does not.
        const auto at = up.find(kind, 1);
        if (at != std::string::npos) return true;
    }
    return false;
}

std::string abbreviatePath(const std::string& path, std::size_t maxLength) {
    if (path.size() <= maxLength) return path;
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > maxLength) return name.substr(0, maxLength > 3 ? maxLength - 3 : 0) + "...";
    // The volume of a Linux path: the root and its first folder.
    std::string volume;
    std::string rest = slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
    if (!rest.empty() && rest[0] == '/') {
        const auto second = rest.find('/', 1);
        // With a single folder the second slash is also the last one, so no volume is split off
        // and the result has the form "/.../name".
        if (second != std::string::npos && second != slash) {
            volume = rest.substr(0, second);
            rest = rest.substr(second);
        }
    }
    // The 5 is "/..." and the slash before the name. Past this test the loop below can always
    // reach the limit by dropping folders.
    if (maxLength < volume.size() + 5 + name.size()) return name;
    // Folders after the volume go, from the left, until the rest fits.
    while (volume.size() + 4 + rest.size() > maxLength) {
        const auto next = rest.find('/', 1);
        if (next == std::string::npos) break;
        // For 40 characters, "/data/reports/2019/north/quarter/sales.kzd" (42) has volume "/data"
        // and a rest of 37; 5 + 4 + 37 is too long, so "/reports" goes and
        // "/data/.../2019/north/quarter/sales.kzd" has 38.
        rest = rest.substr(next);
    }
    return volume + "/..." + rest;
}

void RecentFileList::Add(const std::string& path) {
    if (path.empty() || !isReportFileName(path, sql_)) return;
    // The name stays ANSI: only the current folder, when it is needed,
    // comes from the file system and is taken into ANSI.
    std::filesystem::path full(path);
    if (full.is_relative()) {
        std::error_code ec;
        const std::filesystem::path here = std::filesystem::current_path(ec);
        if (!ec) full = std::filesystem::path(files::fromNativePath(here)) / full;
    }
    // Normalising works on the text alone: "/data/x/../a.kzd" becomes "/data/a.kzd", but symbolic
    // links are not followed. If the current folder could not be read, the entry stays relative.
    const std::string entry = full.lexically_normal().string();
    // Erasing the equal entry before inserting is what makes a known file move up instead of
    // appearing twice.
    entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
    entries_.insert(entries_.begin(), entry);
    if (entries_.size() > kSize) entries_.resize(kSize);
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < static_cast<int>(entries_.size())) entries_.erase(entries_.begin() + index);
}

std::string RecentFileList::DisplayName(int index, const std::string& currentFolder) const {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return {};
    const std::filesystem::path path(entries_[index]);
    // Trailing slashes go because parent_path() has none; a lone "/" stays, so files in the root
    // still match.
    std::string folder = currentFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (path.parent_path().string() == folder) return path.filename().string();
    return abbreviatePath(path.string(), kDisplayLength);
}

std::string RecentFileList::MenuText(int index, const std::string& currentFolder) const {
    // The digit after '&' is the menu's access key. Entry 0 named "R&D.kzd" gives "&1 R&&D.kzd".
    std::string text = "&" + std::to_string((index + 1) % 10) + " ";
    // A '&' of a file name would underline the next letter instead of
    // showing itself.
    for (char c : DisplayName(index, currentFolder)) {
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

void RecentFileList::Load(const std::string& profile) {
    entries_.clear();
    const SettingsFile file(profile);
    for (int i = 1; i <= kSize; ++i) {
        // Missing numbers are skipped, so the entries close up. They are taken as stored, without
        // the checks of Add().
        const std::string path = file.getString(kSection, "File" + std::to_string(i), "", 4096);
        // A file removed since (an in-use copy goes at exit) is not offered.
        if (!path.empty() && files::findExisting(path)) entries_.push_back(path);
    }
}

void RecentFileList::Save(const std::string& profile) const {
    const SettingsFile file(profile);
    std::vector<std::string> kept;
    for (const std::string& path : entries_)
        if (files::findExisting(path)) kept.push_back(path);
    // Every key up to kSize is written, unused ones as empty, so that a list that got shorter
    // leaves no old paths behind.
    for (int i = 0; i < kSize; ++i)
        file.writeString(kSection, "File" + std::to_string(i + 1),
                         i < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(i)] : std::string());
}

}  // namespace kz
