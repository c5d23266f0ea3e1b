#include "platform/files/file_ops.h"
#include "platform/files/process_temp_file.h"
#include "platform/files/unreadable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>

namespace kz::files {
namespace {

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string errnoText(const std::string& what, const std::filesystem::path& path, int err) {
    return what + " " + path.string() + ": " + std::strerror(err);
}

std::string randomPart() {
    static std::mutex lock;
    static std::mt19937_64 gen{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::lock_guard<std::mutex> guard(lock);
    std::string s;
    for (int i = 0; i < 8; ++i) s += letters[gen() % (sizeof(letters) - 1)];
    return s;
}

}  // namespace

bool fileExists(const std::filesystem::path& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::filesystem::path& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::filesystem::path& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool canOpenForRead(const std::filesystem::path& path) {
    // Only a regular file: the open of a pipe would wait for a writer.
    if (path.empty()) return false;
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool canCreate(const std::filesystem::path& path) {
    if (path.empty() || isDirectory(path)) return false;
    if (fileExists(path)) return ::access(path.c_str(), W_OK) == 0;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

bool removeFile(const std::filesystem::path& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool ensurePrivateFolder(const std::filesystem::path& folder, std::string* error) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(error, errnoText("cannot make folder", folder, errno));
        return false;
    }
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        setError(error, errnoText("cannot read folder", folder, errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, folder.string() + " is not a folder");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        setError(error, folder.string() + " belongs to another user");
        return false;
    }
    if (st.st_mode & 077) {
        setError(error, folder.string() + " is open to other users");
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> privateWorkFolder(std::string* error) {
    const std::string own = "kzreport-" + std::to_string(::geteuid());
    // TMPDIR names where the user wants temporary files: the folder goes
    // there and nowhere else (a folder there that fails the checks is
    // refused, not traded for one outside it). A relative TMPDIR would move
    // with the current folder and is not taken.
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && *tmpdir == '/') {
        std::filesystem::path folder = std::filesystem::path(tmpdir) / own;
        if (!ensurePrivateFolder(folder, error)) return std::nullopt;
        return folder;
    }
    // Else the user's runtime folder; a folder there that fails the checks
    // is passed over for the one in /tmp, which must pass them too.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        std::filesystem::path folder = std::filesystem::path(runtime) / "kzreport";
        if (ensurePrivateFolder(folder, error)) return folder;
    }
    std::filesystem::path folder = std::filesystem::path("/tmp") / own;
    if (!ensurePrivateFolder(folder, error)) return std::nullopt;
    return folder;
}

namespace {

std::optional<TempFile> createExclusive(const std::filesystem::path& folder, std::string_view prefix,
                                        std::string_view extension, mode_t mode, std::string* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        name += randomPart();
        if (!extension.empty()) {
            name += '.';
            name += extension;
        }
        std::filesystem::path path = folder / name;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) return TempFile{fd, path};
        if (errno != EEXIST) {
            setError(error, errnoText("cannot create", path, errno));
            return std::nullopt;
        }
    }
    setError(error, "no free temporary name in " + folder.string());
    return std::nullopt;
}

}  // namespace

std::optional<TempFile> createTempFile(const std::filesystem::path& folder, std::string_view prefix,
                                       std::string_view extension, std::string* error) {
    return createExclusive(folder, prefix, extension, 0600, error);
}

std::optional<TempFile> createWorkFile(std::string_view prefix, std::string_view extension, std::string* error) {
    auto folder = privateWorkFolder(error);
    if (!folder) return std::nullopt;
    return createTempFile(*folder, std::string(prefix) + std::to_string(::getpid()) + "-", extension, error);
}

std::FILE* openScratchFile(std::string* error) {
    auto file = createWorkFile("scratch", "tmp", error);
    if (!file) return nullptr;
    ::unlink(file->path.c_str());
    std::FILE* stream = ::fdopen(file->fd, "w+b");
    if (!stream) {
        setError(error, errnoText("cannot open", file->path, errno));
        ::close(file->fd);
    }
    return stream;
}

namespace {

// The process id in a file name made by createWorkFile or AtomicFile: the
// decimal digits that start at `from` and end with '-'; 0 when there are none.
pid_t pidInName(const std::string& name, std::size_t from) {
    std::size_t i = from;
    pid_t pid = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 100000000) pid = pid * 10 + (name[i++] - '0');
    return i > from && i < name.size() && name[i] == '-' ? pid : 0;
}

// Whether a process of that id is gone (not merely someone else's).
bool processGone(pid_t pid) { return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the regular files of the folder, owned by this user, whose name
// passes `stale`.
template <typename Stale>
int sweepFolder(const std::filesystem::path& folder, Stale stale) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!stale(name)) continue;
        const std::filesystem::path path = folder / name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

std::optional<TempFile> createProcessTempFile(const std::filesystem::path& folder, std::string_view prefix,
                                              std::string_view extension, std::string* error) {
    sweepFolder(folder, [&](const std::string& name) {
        return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
               processGone(pidInName(name, prefix.size()));
    });
    return createTempFile(folder, std::string(prefix) + std::to_string(::getpid()) + "-", extension, error);
}

namespace {

// The process id of a temporary file written beside its target (an
// export's output, a replaced file): "." + the target's name + "." + the
// decimal id + "-" + the random part + "." + an extension. 0 for any other name.
pid_t besideTargetPid(const std::string& name) {
    if (!name.starts_with('.')) return 0;
    const std::size_t ext = name.rfind('.');
    if (ext == std::string::npos || ext < 2) return 0;
    const std::size_t dot = name.rfind('.', ext - 1);
    if (dot == std::string::npos || dot == 0) return 0;
    const pid_t pid = pidInName(name, dot + 1);
    const std::size_t dash = name.find('-', dot + 1);
    if (pid == 0 || dash == std::string::npos || ext - dash - 1 != 8) return 0;
    for (std::size_t i = dash + 1; i < ext; ++i)
        if (!((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= '0' && name[i] <= '9'))) return 0;
    return pid;
}

}  // namespace

std::optional<int> otherWriterOf(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // The two ways a writer names its temporary: "." + name + "." + id +
    // "-" + random + ".tmp" (a replaced file, a page output), and "." +
    // stem + "." + id + "-" + random + "." + the target's extension (an
    // export, whose writers insist on the extension).
    const std::string ext = target.has_extension() ? target.extension().string() : std::string(".tmp");
    const std::pair<std::string, std::string> forms[2] = {{"." + target.filename().string() + ".", ".tmp"},
                                                          {"." + target.stem().string() + ".", ext}};
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<int> writer;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        for (const auto& [prefix, suffix] : forms) {
            if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const pid_t pid = besideTargetPid(name);
            if (pid <= 0 || pid == ::getpid()) continue;
            // The id right after the prefix: not a name that merely starts alike.
            if (pidInName(name, prefix.size()) != pid) continue;
            if (::kill(pid, 0) == 0 || errno == EPERM) writer = static_cast<int>(pid);
        }
        if (writer) break;
    }
    ::closedir(dir);
    return writer;
}

// The work files of processes that are gone, and the temporaries that
// outputs written into the folder left beside their targets.
int sweepStaleWorkFiles() {
    auto folder = privateWorkFolder();
    if (!folder) return 0;
    return sweepFolder(*folder, [](const std::string& name) {
        // Hidden work files (a driver's ".sheets") are named alike after the dot.
        std::size_t i = name.starts_with('.') ? 1 : 0;
        while (i < name.size() && ((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= 'a' && name[i] <= 'z'))) ++i;
        // Outputs written into the folder (a consolidation run's export)
        // leave their temporary beside the target when their run is killed.
        return processGone(pidInName(name, i)) || processGone(besideTargetPid(name));
    });
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { abort(); }

bool AtomicFile::open(std::string* error) {
    abort();
    // Through a symbolic link the file it leads to is replaced, so that the
    // link stays.
    target_ = finalTarget(target_);
    std::filesystem::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    // Appended, not "." + name: g++ 12 at -O3 misreads the latter as an
    // overlapping copy (-Wrestrict).
    std::string stem = ".";
    stem.append(target_.filename().string()).push_back('.');
    // Temporary files a killed save of this target left behind.
    sweepFolder(dir, [&](const std::string& name) {
        return name.size() > stem.size() + 4 && name.compare(0, stem.size(), stem) == 0 &&
               name.compare(name.size() - 4, 4, ".tmp") == 0 && processGone(pidInName(name, stem.size()));
    });
    const std::string prefix = stem + std::to_string(::getpid()) + "-";
    // A new file gets the usual mode (the umask applies); a replaced one keeps its own.
    auto tmp = createExclusive(dir, prefix, "tmp", 0666, error);
    if (!tmp) return false;
    fd_ = tmp->fd;
    temp_ = tmp->path;
    failed_ = false;
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) ::fchmod(fd_, st.st_mode & 07777);
    return true;
}

bool AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!writeAll(fd_, bytes.data(), bytes.size())) {
        failed_ = true;
        return false;
    }
    return true;
}

bool AtomicFile::writeAt(std::uint64_t offset, std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!writeAllAt(fd_, bytes.data(), bytes.size(), static_cast<std::int64_t>(offset))) {
        failed_ = true;
        return false;
    }
    return true;
}

bool AtomicFile::commit(std::string* error) {
    if (fd_ < 0 || failed_) {
        setError(error, "cannot write " + target_.string());
        abort();
        return false;
    }
    const bool synced = !durable_ || syncFile(fd_);
    const int syncError = errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed) {
        setError(error, errnoText("cannot write", target_, synced ? errno : syncError));
        abort();
        return false;
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        setError(error, errnoText("cannot replace", target_, errno));
        abort();
        return false;
    }
    temp_.clear();
    if (!durable_) return true;
    std::filesystem::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void AtomicFile::abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool writeFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string* error) {
    AtomicFile file(target);
    if (!file.open(error)) return false;
    if (!file.write(bytes)) {
        setError(error, errnoText("cannot write", target, errno));
        return false;
    }
    return file.commit(error);
}

int openRegularFile(const std::filesystem::path& path, std::uint64_t* size, std::string* error) {
    // Without O_NONBLOCK the open of a pipe waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        setError(error, errnoText("cannot open", path, errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, path.string() + " is not a file");
        return -1;
    }
    // Reads of the file go on as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string* error) {
    std::uint64_t size = 0;
    const int fd = openRegularFile(path, &size, error);
    if (fd < 0) return std::nullopt;
    if (size > limit) {
        ::close(fd);
        setError(error, path.string() + " is too large (" + std::to_string(size) + " bytes)");
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            setError(error, errnoText("cannot read", path, errno));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // A file that grows while it is read stops at the limit too.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            setError(error, path.string() + " is too large");
            return std::nullopt;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

std::optional<std::string> unreadableFileCause(const std::filesystem::path& path, std::uint64_t limit) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    std::uint64_t size = 0;
    std::string error;
    const int fd = openRegularFile(path, &size, &error);
    if (fd < 0) return error;
    ::close(fd);
    if (size > limit) return path.string() + " is too large";
    return std::nullopt;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    return readRegularFile(path, kWholeFileLimit);
}

}  // namespace kz::files
