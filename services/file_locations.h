#pragma once
// Paths of the files a report names: drive bits, directories with a final
// separator, file-name parts, relative paths for storing, and the search
// that finds a table or index file again when a report is opened on
// another machine or in another folder.
//
// Stored paths are ANSI text in the Windows form (C:\DATA\X.DBF,
// \\server\share\x.dbf) or Linux paths from the file dialogs; both
// separators are taken. What the search needs of the document comes in a
// PathContext; asking the user goes through a callback.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

// Bit (letter - 'A') for a path that starts with a letter and a colon; 0 else.
std::uint32_t driveBitOf(std::string_view path);

// The directory with a final separator (none added when it ends with one);
// an empty directory stands for the start-up folder. A Windows-style
// directory gets '\', a Linux one '/'.
std::string dirWithBackslash(std::string_view directory, std::string_view startupFolder);

// The part after the last separator (the whole path when there is none).
std::string copyFileName(std::string_view path);
// directory + separator (when missing) + the file-name part of name.
std::string joinDirAndName(std::string_view name, std::string_view directory);
// The name shown for a file: its file-name part; empty for an empty path.
std::string displayNameOf(std::string_view path);

bool isUncPath(std::string_view path);
// For a share path (\\server\share\...) the position of the separator
// after the share name (the end when there is none); after the drive
// letter and colon for a drive path; 0 for any other path.
std::size_t rootPrefixEnd(std::string_view path);
// A drive root (C: or C:\), a share root (\\server\share with or without a
// final separator), or the Linux root "/".
bool isRootPath(std::string_view path);

// The text to store for a path relative to a base file: the bare file name
// when both lie in one directory, the path without its drive when both are
// on one drive, otherwise the path unchanged.
std::string makeRelativePath(std::string_view path, std::string_view base);

// What the search knows of the document.
struct PathContext {
    std::string masterTablePath;  // the master table's path (entry 0)
    std::string dataDirectory;    // [Defaults] DataDir
    std::string reportPath;       // the report file or library (entry 4)
    std::string defaultIndexExt;  // [Defaults] IndExt
    std::string startupFolder;    // for an empty data directory
    // SQL editions: a bare name whose master table has no directory goes
    // under the connection's database name.
    bool sqlEdition = false;
    std::string databaseName;
};

// The report directory: the master table's directory without its final
// separator when there is a master table, else the data directory with one.
std::string reportDirectory(const PathContext& ctx);

// The path codes of the search, and what each makes of a stored path.
enum PathCode : int {
    kPathMasterDir = 1,       // the master table's directory + name
    kPathDataDir = 2,         // the data directory + name
    kPathAskUser = 3,         // the stored path, then the user is asked
    kPathAsStored = 4,        // the stored path
    kPathStoredIndexExt = 5,  // the stored path with the default index extension
    kPathMasterDirIndexExt = 6,
    kPathDataDirIndexExt = 7,
    kPathReportDir = 8,  // the report file's (or library's) directory + name
};

// The next search code after a code.
int storedPathCode(int code, std::string_view path, bool noExtensionVariant, const PathContext& ctx);

struct QualifiedPath {
    std::string path;
    int code;  // the first search code after the path itself
};
// Makes a stored table or index path usable: kept when it has a drive, is a
// share path, an absolute Linux path or a special path (first byte 0xFF);
// the master table's drive put in front of a path with separators; a bare
// name put in the master table's directory.
QualifiedPath qualifyPath(std::string_view path, bool noExtensionVariant, const PathContext& ctx);

// The candidate path of a code (code 3 and unknown codes: the stored path).
std::string candidatePath(int code, std::string_view storedPath, const PathContext& ctx);

// The locate step: what the file dialog asks the user for.
struct LocateRequest {
    enum Kind { Table, Index, TextFile, Picture, Library, Container } kind = Table;
    bool master = false;
    std::string path;   // the path that was not found
    int errorCode = 0;  // the record model's error code for the failure
    std::string initialDirectory;
    std::string initialName;  // empty: none
    unsigned filterTextId = 0;
    std::string defaultExtension;
    unsigned titleTextId = 0;
    unsigned helpContext = 0;
};
// Answers the chosen path, or nothing when the user cancelled.
using LocateCallback = std::function<std::optional<std::string>(const LocateRequest&)>;

struct LocateSettings {
    std::string dataDirectory;  // [Defaults] DataDir
    std::string indexExt;       // [Defaults] IndExt
    std::string memoExt;        // [Defaults] MemExt
    std::string imageDir;       // [Defaults] ImgDir
    std::string imageExt;       // [Defaults] ImgExt
    std::string libraryDir;     // [Defaults] LibDir
};
LocateRequest tableOrIndexRequest(std::string_view path, bool table, bool master, int errorCode,
                                  const LocateSettings& settings);
LocateRequest missingTextFileRequest(std::string_view path, int errorCode, std::string_view masterTablePath,
                                     const LocateSettings& settings);
LocateRequest pictureFileRequest(std::string_view path, const LocateSettings& settings);
LocateRequest libraryFileRequest(std::string_view path, const LocateSettings& settings);
// A database container a report names that is not where it was: looked
// for starting in its stored folder.
LocateRequest containerFileRequest(std::string_view path);

// The whole search for a stored table or index file: the qualified path,
// then each code's candidate in turn, then the report's own directory, and
// last the user. Each candidate is looked for on disk without regard to
// case. Answers the Linux path found (as ANSI text) and the code that found
// it, or nothing when the user cancelled (or no callback was given). A
// special path (first byte 0xFF) is answered unchanged.
struct FoundFile {
    std::string path;
    int code;  // the code whose candidate was found; 0 the qualified path itself
};
std::optional<FoundFile> findStoredFile(std::string_view storedPath, bool table, bool master, bool noExtensionVariant,
                                        const PathContext& ctx, const LocateSettings& settings, int errorCode,
                                        const LocateCallback& locate);
// The candidates findStoredFile tries, in order, before asking the user.
std::vector<FoundFile> searchCandidates(std::string_view storedPath, bool noExtensionVariant, const PathContext& ctx);

// File tests on stored paths.
struct FileStatus {
    bool exists = false;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    std::uint32_t attributes = 0;  // 0x01 read-only, 0x10 directory, 0x80 normal
};
std::optional<FileStatus> fileStatus(std::string_view path);
// Opens a file (read or read-write), or with `create` creates or truncates
// it (read-write; a read-only attribute 0x01 in createAttributes makes it
// read-only for later opens). The stored name is found without regard to
// case. The file's attributes go to *recorded (0 when they cannot be read,
// the file missing among them). Answers the descriptor, or -1.
int openFileProbe(std::string_view path, bool write, bool create, std::uint32_t createAttributes = 0x80,
                  std::uint32_t* recorded = nullptr);
bool canOpenForRead(std::string_view path);
// Creates or truncates for writing; the open descriptor, or -1.
int createFileForWrite(std::string_view path);
// 1 when the file was there and is removed; never throws.
int deleteFileIfExists(std::string_view path);
// Fills the status; a missing file is created, its status read and removed
// again. 0 only when it could not be created.
int checkFileCreatable(std::string_view path, FileStatus* status);
bool isDirectory(std::string_view path);

}  // namespace kz
