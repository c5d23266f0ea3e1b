#pragma once
// File tests, the private work folder, temporary files and atomic replace.
// Paths here are Linux paths (see path_names.h for stored names).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kz::files {

bool fileExists(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);
bool isRegularFile(const std::filesystem::path& path);
// Opens for reading and closes again.
bool canOpenForRead(const std::filesystem::path& path);
// Whether a file can be made there: an existing file must be writable; a
// missing one is created and removed again.
bool canCreate(const std::filesystem::path& path);
// Removes a file; true when it was there and is gone. Never throws.
bool removeFile(const std::filesystem::path& path);

// The user's private work folder for temporary files: <TMPDIR>/kzreport-<uid>
// when TMPDIR names a folder (and only there); else <XDG_RUNTIME_DIR>/kzreport,
// or /tmp/kzreport-<uid> without one (or when that one fails the checks).
// Made with mode 0700; a folder that is a link, owned by another user or
// open to group or others is refused (nothing, and the reason in *error).
std::optional<std::filesystem::path> privateWorkFolder(std::string* error = nullptr);
// The same checks on a given folder (made when missing).
bool ensurePrivateFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// A new file made exclusively (never an existing file or link), mode 0600,
// named prefix + random part + "." + extension in the folder. The file is
// open for writing on fd; the owner closes it.
struct TempFile {
    int fd = -1;
    std::filesystem::path path;
};
std::optional<TempFile> createTempFile(const std::filesystem::path& folder, std::string_view prefix,
                                       std::string_view extension, std::string* error = nullptr);
// createTempFile in the private work folder. The name carries the process
// id (prefix, decimal id, '-', random part), so that the files of a process
// that ended without removing them can be told apart and swept.
std::optional<TempFile> createWorkFile(std::string_view prefix, std::string_view extension,
                                       std::string* error = nullptr);
// A file without a name in the private work folder (made there and unlinked
// at once), open for reading and writing; it goes when closed. Null with
// the reason when none can be made.
std::FILE* openScratchFile(std::string* error = nullptr);
// Removes the work files of processes that are gone from the private work
// folder (programs call it at start-up); answers how many went.
int sweepStaleWorkFiles();

// ---- writes that a test can make fail ------------------------------------
// Every write and flush of the files the programs keep (report files,
// libraries, settings) goes through the three calls below, so that a test
// can make the Nth of them fail, once or from then on, or end the process
// there as a kill would (the write is then not made).
struct WriteFaultPlan {
    enum class Mode { None, FailOnce, FailFromThen, EndProcess };
    Mode mode = Mode::None;
    long at = 0;      // the 1-based write or flush that fails
    int error = EIO;  // errno of the failure
};
// The exit status of a process ended by a plan.
constexpr int kFaultExitStatus = 86;
// Sets the plan and counts the writes from zero again.
void setWriteFaultPlan(const WriteFaultPlan& plan);
// Writes and flushes counted since the plan was set.
long writeCount();
// Writes all n bytes at the offset, or at the file position; false with
// errno set (a short write is repeated until it fails).
bool writeAllAt(int fd, const void* data, std::size_t n, std::int64_t offset);
bool writeAll(int fd, const void* data, std::size_t n);
// Flushes the file's data (syncData) or data and metadata (syncFile) to the
// disk; false with errno set.
bool syncData(int fd);
bool syncFile(int fd);

// The file a path names once symbolic links are followed (at most 40, as
// the system does): a replaced file keeps the links that lead to it.
std::filesystem::path finalTarget(const std::filesystem::path& path);

// Writes a file so that a failure leaves the old one whole: the bytes go to
// a temporary file beside the target, which is flushed to disk and renamed
// over it. An existing target's permission bits are kept; a target that is
// a symbolic link stays one, and the file it leads to is replaced. The
// temporary name carries the process id; temporary files that a process
// which is gone left beside the target are removed.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();  // an uncommitted temporary file is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open(std::string* error = nullptr);
    bool write(std::string_view bytes);
    // Rewrites bytes already written (a header whose counts are known only
    // at the end); the next write still goes to the end.
    bool writeAt(std::uint64_t offset, std::string_view bytes);
    // Flushes, renames over the target and flushes the folder.
    bool commit(std::string* error = nullptr);
    // A file rewritten many times a second (a run status) may skip the
    // flushes: readers still see the old file or the new one whole, but
    // after a power failure either may be there.
    void setDurable(bool durable) { durable_ = durable; }
    void abort();
    const std::filesystem::path& tempPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool failed_ = false;
    bool durable_ = true;
};

bool writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);
// The largest file readWholeFile takes.
inline constexpr std::uint64_t kWholeFileLimit = std::uint64_t{1} << 30;
// Whole file as bytes; nothing when it cannot be read, is not a regular
// file (a folder, a device, a pipe) or is larger than kWholeFileLimit.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// The same with the largest size the caller takes; the reason in *error.
// A pipe or device is refused before anything is read, so it never blocks.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t limit,
                                           std::string* error = nullptr);
// Opens a regular file for reading (a pipe or device never blocks the
// open): its descriptor, or -1 with the reason in *error. size gets its
// size.
int openRegularFile(const std::filesystem::path& path, std::uint64_t* size = nullptr, std::string* error = nullptr);

}  // namespace kz::files
