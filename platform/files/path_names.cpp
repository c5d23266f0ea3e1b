/*
 * Maps stored ANSI names to Linux paths and finds the files they mean on a disk where case counts.
 * The functions at the top only cut and join text. toNativePath turns such text into a UTF-8 path;
 * findExisting and resolvePath try that path as it is first and fall back to matchComponents,
 * which lists a folder through findInFolder where an exact name is absent. The share root is the
 * one state kept between calls, and setUncRoot replaces it for the whole process.
 */
#include "platform/files/path_names.h"

#include <dirent.h>

#include <system_error>

#include "platform/codepage/codepage.h"

namespace kz::files {
namespace {

// Being local to the function, the root is built at the first call, so it is ready even for code
// that runs during static initialisation.
std::filesystem::path& uncRootStore() {
    static std::filesystem::path root = "/net";
    return root;
}

std::size_t lastSeparator(std::string_view path) {
    // i stays one above the index looked at, so the unsigned counter can stop at 0 without
    // wrapping; an empty path falls straight through to npos.
    for (std::size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1])) return i - 1;
    return std::string_view::npos;
}

// Upper-cased ANSI form of a name on disk, for comparing without case.
std::string foldName(const std::string& utf8) { return codepage::upper(codepage::fromUtf8(utf8)); }

}  // namespace

bool isUncPath(std::string_view path) { return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]); }

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string_view directoryPart(std::string_view path) {
    std::size_t sep = lastSeparator(path);
    // "C:FILE.DBF" has no separator, yet its drive still counts as the directory: this gives "C:",
    // and fileNamePart then gives "FILE.DBF".
    if (sep == std::string_view::npos) return hasDrive(path) ? path.substr(0, 2) : std::string_view{};
    return path.substr(0, sep + 1);
}

std::string_view fileNamePart(std::string_view path) { return path.substr(directoryPart(path).size()); }

std::string_view extensionPart(std::string_view path) {
    std::string_view name = fileNamePart(path);
    // Only the file name is searched, so the dot in "C:\A.B\FILE" is not taken for the start of an
    // extension.
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::string replaceExtension(std::string_view path, std::string_view ext) {
    std::string_view dir = directoryPart(path);
    std::string_view name = path.substr(dir.size());
    std::size_t dot = name.rfind('.');
    // dot counts from the start of name, hence the added dir.size(): for "C:\A.B\X.DBF" the
    // directory has 7 characters and dot is 1, so the first 8, "C:\A.B\X", are kept.
    std::string out(path.substr(0, dir.size() + (dot == std::string_view::npos ? name.size() : dot)));
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
    return out;
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string out(directory);
    // A bare "C:" gets no separator, because "C:X.DBF" and "C:\X.DBF" are different names in
    // Windows: the second starts at the drive's root.
    if (!out.empty() && !isSeparator(out.back()) && !(out.size() == 2 && hasDrive(out))) {
        // One backslash anywhere decides for '\', as does a directory without separators:
        // "/data/in" is joined with '/', "C:/DATA\SUB" and "DATA" with '\'.
        const bool unix = out.find('/') != std::string::npos && out.find('\\') == std::string::npos;
        out += unix ? '/' : '\\';
    }
    out += name;
    return out;
}

void setUncRoot(std::filesystem::path root) { uncRootStore() = std::move(root); }
const std::filesystem::path& uncRoot() { return uncRootStore(); }

std::filesystem::path toNativePath(std::string_view ansiPath) {
    std::string rest;
    std::filesystem::path base;
    if (isUncPath(ansiPath)) {
        base = uncRoot();
        rest = std::string(ansiPath.substr(2));
    } else {
        rest = std::string(hasDrive(ansiPath) ? ansiPath.substr(2) : ansiPath);
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    std::string utf8 = codepage::toUtf8(rest);
    // Past this point leading slashes must go from the name, since an absolute right side of the
    // path operator / replaces the left one: "/net" / "/server" would be just "/server".
    if (base.empty()) return std::filesystem::path(utf8);
    while (!utf8.empty() && utf8.front() == '/') utf8.erase(0, 1);
    return base / utf8;
}

std::string fromNativePath(const std::filesystem::path& path) { return codepage::fromUtf8(path.string()); }

std::string fullPath(std::string_view ansiPath) {
    // The cast matters where char is signed: the byte 0xFF would be -1 there and never equal 0xFF.
    if (ansiPath.empty() || static_cast<unsigned char>(ansiPath[0]) == 0xFF || isSeparator(ansiPath[0]) ||
        hasDrive(ansiPath))
        return std::string(ansiPath);
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return std::string(ansiPath);
    // "." and ".." are folded in the text alone, without a look at the disk: "..\X.DBF" in /a/b
    // becomes "/a/X.DBF".
    return fromNativePath((here / toNativePath(ansiPath)).lexically_normal());
}

namespace {

// Walks the components of a native path, matching each one without case
// when the exact name is absent. With allowMissingLast, a last component
// that does not exist is kept as given.
std::optional<std::filesystem::path> matchComponents(const std::filesystem::path& native, bool allowMissingLast) {
    std::error_code ec;
    // A relative name starts from an empty path, so its result stays relative too.
    std::filesystem::path current = native.has_root_directory() ? native.root_path() : std::filesystem::path();
    std::filesystem::path rel = native.relative_path();
    auto it = rel.begin();
    const auto end = rel.end();
    while (it != end) {
        std::filesystem::path part = *it;
        ++it;
        const bool last = (it == end);
        // A trailing slash yields an empty final component. The folder before it is then not the
        // last one, and allowMissingLast does not cover it.
        if (part.empty() || part == ".") {
            continue;
        }
        std::filesystem::path exact = current / part;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // present under its exact name. ".." is taken as it stands because findInFolder passes
        // over it.
        if (part == ".." || std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) {
            current = exact;
            continue;
        }
        if (auto name = findInFolder(current.empty() ? std::filesystem::path(".") : current, part.string())) {
            current /= *name;
        } else if (last && allowMissingLast) {
            current = exact;
        } else {
            return std::nullopt;
        }
    }
    return current;
}

}  // namespace

std::optional<std::string> findInFolder(const std::filesystem::path& folder, std::string_view utf8Name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    const std::string want = foldName(std::string(utf8Name));
    std::optional<std::string> found;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        // Several names may differ only in case: take the first in name
        // order so the choice is the same every time.
        if (foldName(std::string(name)) == want && (!found || name < *found)) found = std::string(name);
    }
    ::closedir(dir);
    return found;
}

std::optional<std::filesystem::path> findExisting(std::string_view ansiPath) {
    if (ansiPath.empty()) return std::nullopt;
    std::filesystem::path native = toNativePath(ansiPath);
    std::error_code ec;
    if (std::filesystem::exists(native, ec)) return native;
    auto found = matchComponents(native, false);
    // The match is tested again because matchComponents also accepts a link without a target,
    // while exists follows links.
    if (found && std::filesystem::exists(*found, ec)) return found;
    return std::nullopt;
}

std::filesystem::path resolvePath(std::string_view ansiPath) {
    std::filesystem::path native = toNativePath(ansiPath);
    std::error_code ec;
    // "C:" alone maps to an empty path, which is returned before any matching.
    if (native.empty() || std::filesystem::exists(native, ec)) return native;
    auto found = matchComponents(native, true);
    // When a folder on the way has no match either, the plainly mapped path comes back, so the
    // caller gets a path in any case.
    return found ? *found : native;
}

}  // namespace kz::files
