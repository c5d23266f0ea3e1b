/*
 * Turns file names stored in a report into paths that can be opened, and keeps the file checks
 * that go with them. A stored name is first made full by qualifyPath; storedPathCode then names
 * the next place to try, candidatePath builds the path for that place, and searchCandidates
 * collects the results in order without repeats. findStoredFile takes the first candidate that is
 * a regular file and otherwise hands a LocateRequest to the caller's dialog. The functions keep no
 * state between calls: folders, extensions and the edition arrive in the PathContext or
 * LocateSettings. Paths may be written in drive, UNC or Unix style, and the files helpers map them
 * to native ones before the system is called.
 */
#include "services/file_locations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/strings/string_table.h"

namespace kz {
namespace {

using files::isSeparator;

// Texts, filters and help contexts of the locate dialogs.
enum : unsigned {
    kTitleMasterTable = 67,
    kTitleMasterIndex = 100,
    kTitleTextFile = 147,
    kTitleRelatedTable = 148,
    kTitlePictureFile = 177,
    kTitleRelatedIndex = 180,
    kFilterTables = 206,
    kFilterIndexes = 207,
    kFilterTextFiles = 208,
    kFilterPictures = 209,
    kFilterReports = 228,
    kTitleOpenReport = 229,
    kTextAnyIndexExt = 1151,
    kFilterContainers = 1184,
};

// Directory texts compared with either separator.
bool sameDirectory(std::string_view a, std::string_view b, bool ignoreCase) {
    // Both separators are one byte long, so texts of different length cannot match. A trailing
    // separator must therefore be on both sides or on neither.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (isSeparator(char(x)) && isSeparator(char(y))) continue;
        if (ignoreCase ? codepage::toUpper(x) != codepage::toUpper(y) : x != y) return false;
    }
    return true;
}

// Decides whether case is ignored when folders are compared: "C:\Data" and "\\srv\share" count,
// "/home/x" and a plain relative path do not.
bool isWindowsStyle(std::string_view path) { return files::hasDrive(path) || isUncPath(path); }

// Translates a Unix mode into attribute bits: 0x10 for a directory, 0x01 when nobody has write
// permission, and 0x80 only when neither applies. A file with mode 0644 gives 0x80, one with 0444
// gives 0x01, and a directory with 0555 gives 0x11.
FileStatus statusOf(const struct stat& st) {
    FileStatus s;
    s.exists = true;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modified = st.st_mtime;
    if (S_ISDIR(st.st_mode)) s.attributes |= 0x10;
    if (!(st.st_mode & 0222)) s.attributes |= 0x01;
    if (s.attributes == 0) s.attributes = 0x80;
    return s;
}

}  // namespace

std::uint32_t driveBitOf(std::string_view path) {
    if (!files::hasDrive(path)) return 0;
    // Drive A is bit 0, and case does not matter: "c:\x" gives 1 << 2, which is 4. The shift
    // relies on hasDrive having accepted the first character as a drive letter.
    return std::uint32_t{1} << (codepage::toUpper(static_cast<unsigned char>(path[0])) - 'A');
}

// The startup folder stands in only for an empty directory. When both are empty the result stays
// empty, so that a name appended to it remains a bare name instead of becoming a rooted path.
std::string dirWithBackslash(std::string_view directory, std::string_view startupFolder) {
    std::string out(directory.empty() ? startupFolder : directory);
    if (out.empty() || isSeparator(out.back())) return out;
    // A slash is added only when the text has slashes and no backslash: "/home/u" becomes
    // "/home/u/", while "C:\DATA", "DATA" and mixed texts get a backslash.
    const bool unix = out.find('/') != std::string::npos && out.find('\\') == std::string::npos;
    out += unix ? '/' : '\\';
    return out;
}

// Scans back to the last separator of either kind. A path that ends in a separator gives an empty
// name.
std::string copyFileName(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1])) return std::string(path.substr(i));
    return std::string(path);
}

// Any folder in the name is dropped before joining. No startup folder is passed, so an empty
// directory gives just the file name.
std::string joinDirAndName(std::string_view name, std::string_view directory) {
    return dirWithBackslash(directory, {}) + copyFileName(name);
}

std::string displayNameOf(std::string_view path) { return path.empty() ? std::string() : copyFileName(path); }

bool isUncPath(std::string_view path) { return files::isUncPath(path); }

// Length of the drive or of the server and share, without the separator that follows: 2 for
// "C:\DATA", 11 for "\\srv\share\dir", 0 for a Unix or relative path. What remains after the cut
// thus still begins at the root.
std::size_t rootPrefixEnd(std::string_view path) {
    if (isUncPath(path)) {
        std::size_t server = 2;
        while (server < path.size() && !isSeparator(path[server])) ++server;
        // A server without a share is prefix as a whole.
        if (server >= path.size()) return path.size();
        std::size_t share = server + 1;
        while (share < path.size() && !isSeparator(path[share])) ++share;
        return share;
    }
    return files::hasDrive(path) ? 2 : 0;
}

// True with or without the closing separator: "C:", "C:\", "\\srv\share" and "\\srv\share\" are
// roots, "C:\DATA" is not.
bool isRootPath(std::string_view path) {
    if (path == "/") return true;
    if (path.size() < 2 || !(isUncPath(path) || path[1] == ':')) return false;
    std::string_view rest = path.substr(rootPrefixEnd(path));
    return rest.empty() || (rest.size() == 1 && isSeparator(rest[0]));
}

// Shortens a path for storing, as seen from the base file. With base "C:\DATA\M.DBF",
// "c:\data\A.DBF" becomes "A.DBF" and "C:\OLD\A.DBF" becomes "\OLD\A.DBF"; a path on another drive
// or share comes back unchanged. qualifyPath goes the other way, taking the folder or the drive
// from the master table's path.
std::string makeRelativePath(std::string_view path, std::string_view base) {
    if (base.empty() || isUncPath(path) != isUncPath(base)) return std::string(path);
    if (isUncPath(path)) {
        if (!codepage::equalNoCase(path.substr(0, rootPrefixEnd(path)), base.substr(0, rootPrefixEnd(base))))
            return std::string(path);
    } else if (files::hasDrive(path) != files::hasDrive(base)) {
        return std::string(path);
    } else if (files::hasDrive(path) && codepage::toUpper(static_cast<unsigned char>(path[0])) !=
                                            codepage::toUpper(static_cast<unsigned char>(base[0]))) {
        return std::string(path);
    }
    std::string_view pathDir = files::directoryPart(path);
    std::string_view baseDir = files::directoryPart(base);
    // Windows names ignore case; Linux names do not.
    if (sameDirectory(pathDir, baseDir, isWindowsStyle(path))) return std::string(files::fileNamePart(path));
    return std::string(path.substr(rootPrefixEnd(path)));
}

std::string reportDirectory(const PathContext& ctx) {
    if (!ctx.masterTablePath.empty()) {
        std::string dir(files::directoryPart(ctx.masterTablePath));
        // The trailing separator goes, except at a root: "C:\" would shrink to "C:" and "/" to
        // nothing.
        if (!dir.empty() && isSeparator(dir.back()) && !isRootPath(dir)) dir.pop_back();
        return dir;
    }
    return dirWithBackslash(ctx.dataDirectory, ctx.startupFolder);
}

// Gives the place to try after the one named by code, ending with kPathAskUser. The basic order is
// as stored, master table's folder, data folder.
int storedPathCode(int code, std::string_view path, bool noExtensionVariant, const PathContext& ctx) {
    // When the path's extension differs from the default index extension, each of the three places
    // is followed by a second try there with the default extension. noExtensionVariant, or an
    // empty default, switches these extra steps off.
    const bool v = !noExtensionVariant && !ctx.defaultIndexExt.empty() &&
                   !codepage::equalNoCase(files::extensionPart(path), ctx.defaultIndexExt);
    switch (code) {
    case kPathMasterDir: return v ? kPathMasterDirIndexExt : kPathDataDir;
    case kPathDataDir: return v ? kPathDataDirIndexExt : kPathAskUser;
    case kPathAsStored: return v ? kPathStoredIndexExt : kPathMasterDir;
    case kPathStoredIndexExt: return kPathMasterDir;
    case kPathMasterDirIndexExt: return kPathDataDir;
    case kPathReportDir: return kPathAsStored;
    default: return kPathAskUser;
    }
}

// Returns the first path to try together with the code of the place to try after it, not the code
// of the path itself.
QualifiedPath qualifyPath(std::string_view path, bool noExtensionVariant, const PathContext& ctx) {
    const bool special = !path.empty() && static_cast<unsigned char>(path[0]) == 0xFF;
    // Already complete, or special by its first byte 0xFF: the text is kept as it is.
    if (files::hasDrive(path) || isUncPath(path) || special || (!path.empty() && path[0] == '/'))
        return {std::string(path), storedPathCode(kPathAsStored, path, noExtensionVariant, ctx)};
    if (path.find_first_of("\\/") != std::string_view::npos) {
        // Folders but no drive: the master table's drive or share goes in front, so "\OLD\A.DBF"
        // with a master table on C: becomes "C:\OLD\A.DBF".
        std::string out(std::string_view(ctx.masterTablePath).substr(0, rootPrefixEnd(ctx.masterTablePath)));
        out += path;
        return {out, storedPathCode(kPathAsStored, out, noExtensionVariant, ctx)};
    }
    std::string dir(files::directoryPart(ctx.masterTablePath));
    // In the SQL edition the database name serves as the folder when the master table's path has
    // none.
    if (dir.empty() && ctx.sqlEdition && !ctx.databaseName.empty()) dir = dirWithBackslash(ctx.databaseName, {});
    std::string out = dir + std::string(path);
    return {out, storedPathCode(kPathMasterDir, out, noExtensionVariant, ctx)};
}

// Only the file name of the stored path is carried to another folder; the two as-stored codes fall
// to the default case and keep the whole path. directoryPart is joined to the name directly, so
// its result has to bring its own trailing separator.
std::string candidatePath(int code, std::string_view storedPath, const PathContext& ctx) {
    const std::string name = copyFileName(storedPath);
    std::string out;
    switch (code) {
    case kPathMasterDir:
    case kPathMasterDirIndexExt: out = std::string(files::directoryPart(ctx.masterTablePath)) + name; break;
    case kPathDataDir:
    case kPathDataDirIndexExt: out = dirWithBackslash(ctx.dataDirectory, ctx.startupFolder) + name; break;
    case kPathReportDir: out = std::string(files::directoryPart(ctx.reportPath)) + name; break;
    default: out = std::string(storedPath); break;
    }
    // The extension is the file name's: a dot in a folder name is no extension.
    if (code == kPathStoredIndexExt || code == kPathMasterDirIndexExt || code == kPathDataDirIndexExt)
        out = files::replaceExtension(out, ctx.defaultIndexExt);
    return out;
}

// Lists the paths in the order they are to be tried. With master table "C:\DATA\M.DBF", data
// folder "D:\COMMON" and no extension variant, "A.DBF" gives "C:\DATA\A.DBF", then
// "D:\COMMON\A.DBF", then the report's folder if a report path is known.
std::vector<FoundFile> searchCandidates(std::string_view storedPath, bool noExtensionVariant, const PathContext& ctx) {
    std::vector<FoundFile> out;
    // The first entry for a path wins and keeps its code. The comparison is exact, so spellings
    // that differ in case stay separate entries.
    auto add = [&](std::string path, int code) {
        if (path.empty()) return;
        for (const auto& c : out)
            if (c.path == path) return;
        out.push_back({std::move(path), code});
    };
    QualifiedPath q = qualifyPath(storedPath, noExtensionVariant, ctx);
    add(q.path, 0);
    int code = q.code;
    // The longest chain has five codes, from the stored path with the index extension to the data
    // folder with it. The guard ends the loop should a change to storedPathCode ever make the
    // codes run in a circle.
    for (int guard = 0; code != kPathAskUser && guard < 16; ++guard) {
        add(candidatePath(code, q.path, ctx), code);
        code = storedPathCode(code, q.path, noExtensionVariant, ctx);
    }
    // storedPathCode never leads to the report's folder, so it is added here, as the last resort.
    if (!ctx.reportPath.empty()) add(candidatePath(kPathReportDir, q.path, ctx), kPathReportDir);
    return out;
}

std::optional<FoundFile> findStoredFile(std::string_view storedPath, bool table, bool master, bool noExtensionVariant,
                                        const PathContext& ctx, const LocateSettings& settings, int errorCode,
                                        const LocateCallback& locate) {
    // A special path (first byte 0xFF) is the report reader's to interpret.
    if (!storedPath.empty() && static_cast<unsigned char>(storedPath[0]) == 0xFF)
        return FoundFile{std::string(storedPath), 0};
    for (const auto& candidate : searchCandidates(storedPath, noExtensionVariant, ctx)) {
        // A folder with the wanted name is passed over and the search goes on.
        if (auto found = files::findExisting(candidate.path); found && files::isRegularFile(*found))
            return FoundFile{files::fromNativePath(*found), candidate.code};
    }
    // Without a callback the search ends quietly; with one, an empty answer means that no file was
    // chosen. The chosen path is returned as given, without another check here.
    if (!locate) return std::nullopt;
    QualifiedPath q = qualifyPath(storedPath, noExtensionVariant, ctx);
    auto chosen = locate(tableOrIndexRequest(q.path, table, master, errorCode, settings));
    if (!chosen) return std::nullopt;
    return FoundFile{*chosen, kPathAskUser};
}

LocateRequest tableOrIndexRequest(std::string_view path, bool table, bool master, int errorCode,
                                  const LocateSettings& settings) {
    LocateRequest r;
    r.kind = table ? LocateRequest::Table : LocateRequest::Index;
    r.master = master;
    r.path = std::string(path);
    r.errorCode = errorCode;
    r.initialName = r.path;
    std::string_view dir = files::directoryPart(path);
    // Starts in the path's own folder if that still exists, otherwise in the data folder from the
    // settings.
    r.initialDirectory = !dir.empty() && isDirectory(dir) ? std::string(dir) : settings.dataDirectory;
    if (table) {
        r.filterTextId = kFilterTables;
        r.defaultExtension = "DBF";
        r.titleTextId = master ? kTitleMasterTable : kTitleRelatedTable;
        r.helpContext = master ? 1044 : 1057;
    } else {
        r.filterTextId = kFilterIndexes;
        r.defaultExtension = !settings.indexExt.empty()
                                 ? settings.indexExt
                                 : std::string(stringTableText(kTextAnyIndexExt).value_or("??x"));
        r.titleTextId = master ? kTitleMasterIndex : kTitleRelatedIndex;
        r.helpContext = master ? 1043 : 1056;
    }
    return r;
}

// The dialog starts in the master table's folder, whatever folder the missing file's own path
// names.
LocateRequest missingTextFileRequest(std::string_view path, int errorCode, std::string_view masterTablePath,
                                     const LocateSettings& settings) {
    LocateRequest r;
    r.kind = LocateRequest::TextFile;
    r.path = std::string(path);
    r.errorCode = errorCode;
    r.initialName = r.path;
    r.initialDirectory = std::string(files::directoryPart(masterTablePath));
    r.filterTextId = kFilterTextFiles;
    r.defaultExtension = settings.memoExt;
    r.titleTextId = kTitleTextFile;
    r.helpContext = 1058;
    return r;
}

LocateRequest pictureFileRequest(std::string_view path, const LocateSettings& settings) {
    LocateRequest r;
    r.kind = LocateRequest::Picture;
    r.path = std::string(path);
    r.initialDirectory = settings.imageDir;
    r.filterTextId = kFilterPictures;
    r.defaultExtension = settings.imageExt;
    r.titleTextId = kTitlePictureFile;
    r.helpContext = 0;
    return r;
}

// Starts in the configured library folder with only the file name filled in. No default extension
// is set.
LocateRequest libraryFileRequest(std::string_view path, const LocateSettings& settings) {
    LocateRequest r;
    r.kind = LocateRequest::Library;
    r.path = std::string(path);
    r.initialDirectory = settings.libraryDir;
    r.initialName = copyFileName(path);
    r.filterTextId = kFilterReports;
    r.titleTextId = kTitleOpenReport;
    r.helpContext = 1055;
    return r;
}

LocateRequest containerFileRequest(std::string_view path) {
    LocateRequest r;
    r.kind = LocateRequest::Container;
    r.path = std::string(path);
    r.initialDirectory = std::string(files::directoryPart(path));
    r.initialName = copyFileName(path);
    r.filterTextId = kFilterContainers;
    r.defaultExtension = "DBC";
    return r;
}

// Gives nothing both when no file is found and when stat fails. stat follows symbolic links, so
// the target is described.
std::optional<FileStatus> fileStatus(std::string_view path) {
    auto found = files::findExisting(path);
    struct stat st;
    if (!found || ::stat(found->c_str(), &st) != 0) return std::nullopt;
    return statusOf(st);
}

// Leaves the file open: the caller owns the descriptor and must close it. The result is -1 on
// failure, and recorded is cleared first, so it then reads 0.
int openFileProbe(std::string_view path, bool write, bool create, std::uint32_t createAttributes,
                  std::uint32_t* recorded) {
    if (recorded) *recorded = 0;
    if (path.empty()) return -1;
    int fd = -1;
    if (create) {
        // The read-only mode affects later opens only; the descriptor that creates the file can
        // still write. An existing file is emptied and keeps its mode.
        const mode_t mode = (createAttributes & 0x01) ? 0444 : 0666;
        // resolvePath is used because the file may not exist yet; the other branch needs an
        // existing one. The write flag plays no part when creating.
        fd = ::open(files::resolvePath(path).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    } else if (auto found = files::findExisting(path)) {
        fd = ::open(found->c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    }
    struct stat st;
    if (fd >= 0 && recorded && ::fstat(fd, &st) == 0) *recorded = statusOf(st).attributes;
    return fd;
}

bool canOpenForRead(std::string_view path) {
    auto found = files::findExisting(path);
    return found && files::canOpenForRead(*found);
}

// Empties an existing file at once. The caller owns the descriptor; -1 means an empty path or a
// failed open.
int createFileForWrite(std::string_view path) {
    if (path.empty()) return -1;
    std::filesystem::path target = files::resolvePath(path);
    return ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

// 0 covers both a file that was not there and one that could not be removed.
int deleteFileIfExists(std::string_view path) {
    auto found = files::findExisting(path);
    return found && files::removeFile(*found) ? 1 : 0;
}

// Answers 1 for an existing file without testing whether it can be written, and 0 for a directory
// or an empty path. For a new name it tries by creating the file and removing it again.
int checkFileCreatable(std::string_view path, FileStatus* status) {
    if (status) *status = FileStatus{};
    if (path.empty()) return 0;
    std::filesystem::path target = files::resolvePath(path);
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        if (status) *status = statusOf(st);
        return S_ISDIR(st.st_mode) ? 0 : 1;
    }
    // O_EXCL makes the open fail if another process has created the file since the stat, so the
    // unlink below removes only a file made here.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    // The status has to be read before the trial file is closed and removed.
    if (status && ::fstat(fd, &st) == 0) *status = statusOf(st);
    ::close(fd);
    ::unlink(target.c_str());
    return 1;
}

bool isDirectory(std::string_view path) {
    if (path.empty()) return false;
    auto found = files::findExisting(path);
    return found && files::isDirectory(*found);
}

}  // namespace kz
