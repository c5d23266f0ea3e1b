// The report-library engine: opening and closing libraries, the read cache,
// the locks that keep two programs apart, and the error texts.
#include "services/library_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/files/file_ops.h"
#include "platform/strings/message_text.h"
#include "services/library_format.h"

namespace kz {

using namespace library;

namespace {

constexpr int kSlots = 6;

// String-table ids of the engine's texts (resources/strings/services.txt).
enum LibraryStringId : unsigned {
    kStrLibErrorHex = 1278,
    kStrLibErrorText = 1279,
    kStrLibDiskError = 1280,
    kStrLibDiskFull = 1281,
    kStrLibCannotOpen = 1282,
    kStrLibBadRevision = 1283,
    kStrLibNoMemory = 1284,
    kStrLibNameInUse = 1285,
    kStrLibNoSuchName = 1286,
    kStrLibTooBig = 62000,
    kStrLibDamaged = 62100,
    kStrLibIoError = 62101,
    kStrLibPermission = 62102,
};

LibraryOpenReason reasonOf(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EAGAIN: return LibraryOpenReason::AccessDenied;
    case ENOENT: return LibraryOpenReason::NotFound;
    case EMFILE:
    case ENFILE: return LibraryOpenReason::TooManyFiles;
    case EEXIST: return LibraryOpenReason::AlreadyExists;
    default: return LibraryOpenReason::Other;
    }
}

// One try at the lock that stands for the sharing modes: a writer holds an
// exclusive lock for as long as the library is open, a reader a shared one.
// Open-file-description locks, so that two opens within one process are
// kept apart too.
bool tryLock(int fd, bool exclusive) {
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool readAt(int fd, std::uint8_t* buf, std::size_t n, off_t pos) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, pos + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

std::filesystem::path withExtension(const std::filesystem::path& name, const std::string& ext) {
    if (name.has_extension()) return name;
    auto p = name;
    p += "." + ext;
    return p;
}

std::uint16_t roundCellSize(int wanted) {
    if (wanted < 64) return 32;
    if (wanted < 128) return 64;
    if (wanted < 256) return 128;
    if (wanted < 512) return 256;
    return 512;
}

}  // namespace

// One block of the read cache: the file it belongs to (-1 none), its number
// and its last use. The cache holds blocks as the file holds them; changes
// wait in the library's pending blocks.
struct LibraryEngine::Slot {
    std::uint32_t block = 0;
    std::uint32_t stamp = 0;
    int fd = -1;
    std::uint8_t data[kBlock]{};
};

struct LibraryEngine::Cache {
    Slot slots[kSlots];
    std::uint32_t counter = 0;
};

LibraryEngine::LibraryEngine() = default;
LibraryEngine::~LibraryEngine() = default;

// ---- the read cache ----------------------------------------------------------

void LibraryEngine::touch(Slot& s) {
    Cache& cache = *cache_;
    s.stamp = ++cache.counter;
    if (cache.counter > 0x80000000u) {
        // Renumber the stamps by age so that they stay ordered.
        Slot* order[kSlots];
        for (int i = 0; i < kSlots; ++i) order[i] = &cache.slots[i];
        std::sort(order, order + kSlots, [](auto* a, auto* b) { return a->stamp < b->stamp; });
        for (int i = 0; i < kSlots; ++i) order[i]->stamp = static_cast<std::uint32_t>(i + 1);
        cache.counter = kSlots + 1;
    }
}

const std::uint8_t* LibraryEngine::diskBlock(LibraryFile* lib, std::uint32_t b) {
    Cache& cache = *cache_;
    for (auto& s : cache.slots) {
        if (s.fd == lib->fd && s.block == b) {
            touch(s);
            return s.data;
        }
    }
    if (b >= lib->onDisk.blockCount) {
        fail(LibraryError::BadBlock);
        return nullptr;
    }
    auto* victim = &cache.slots[0];
    for (auto& s : cache.slots)
        if (s.stamp < victim->stamp) victim = &s;
    victim->fd = -1;
    touch(*victim);
    if (!readAt(lib->fd, victim->data, kBlock, static_cast<off_t>(b) * kBlock)) {
        fail(LibraryError::ReadFailed);
        return nullptr;
    }
    victim->fd = lib->fd;
    victim->block = b;
    return victim->data;
}

void LibraryEngine::forgetCachedBlocks(const LibraryFile* lib) {
    if (!cache_) return;
    for (auto& s : cache_->slots) {
        if (s.fd == lib->fd) {
            s.fd = -1;
            s.stamp = 0;
        }
    }
}

// ---- opening and closing -------------------------------------------------

bool LibraryEngine::initNewLibrary(LibraryFile* lib, std::uint16_t format, int cellSize) {
    lib->cellSize = roundCellSize(cellSize);
    lib->cellsPerBlock = static_cast<std::uint8_t>(kBlock / lib->cellSize);
    lib->format = format;
    lib->revision = 3;
    // The header and the empty directory (a count of 0 in cell 1), written
    // in one piece: a kill leaves the empty file or the whole library.
    LibraryCounts counts;
    counts.blockCount = lib->cellSize == kBlock ? 2 : 1;
    std::vector<std::uint8_t> image(counts.blockCount * kBlock, 0);
    putHeader(image.data(), *lib, counts);
    if (!files::writeAllAt(lib->fd, image.data(), image.size(), 0)) return failWrite(lib, LibraryError::ExtendFailed);
    if (!sync(lib)) return false;
    lib->onDisk = counts;
    lib->freeHead = counts.freeHead;
    lib->dirStart = counts.dirStart;
    lib->cellCount = counts.cellCount;
    lib->blockCount = counts.blockCount;
    if (lib->writable) lib->cells.assign(counts.cellCount, kCellLive);
    return true;
}

// A new handle on the library file at path, opened with flags; on failure
// the reason is kept and the error is CannotOpen.
std::unique_ptr<LibraryFile> LibraryEngine::openHandle(const std::filesystem::path& path, bool writable, int flags) {
    auto lib = std::make_unique<LibraryFile>();
    lib->writable = writable;
    lib->path = path.string();
    // O_NONBLOCK: the open of a pipe would wait for a writer; anything but
    // a regular file is refused before it is read or locked.
    lib->fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (lib->fd < 0) {
        openReason_ = reasonOf(errno);
        fail(LibraryError::CannotOpen);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(lib->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(lib->fd);
        openReason_ = LibraryOpenReason::Other;
        fail(LibraryError::CannotOpen);
        return nullptr;
    }
    const int fileFlags = ::fcntl(lib->fd, F_GETFL);
    if (fileFlags >= 0) ::fcntl(lib->fd, F_SETFL, fileFlags & ~O_NONBLOCK);
    return lib;
}

// Another program saving into the library holds its lock for a moment: the
// open waits a bounded time for it, as the data engine's guarded reads do,
// and then refuses (CannotOpen, access denied).
bool LibraryEngine::waitForLock(LibraryFile* lib, bool exclusive) {
    const auto until = std::chrono::steady_clock::now() + lockWait_;
    for (;;) {
        if (tryLock(lib->fd, exclusive)) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    openReason_ = LibraryOpenReason::AccessDenied;
    fail(LibraryError::CannotOpen);
    return false;
}

LibraryFile* LibraryEngine::OpenLibraryFile(const std::filesystem::path& name, LibraryShare sharing,
                                            LibraryAccess access, std::uint16_t* format, int cellSize) {
    error_ = LibraryError::None;
    openReason_ = LibraryOpenReason::None;
    if (!cache_) cache_ = std::make_unique<Cache>();
    const auto path = withExtension(name, defaultExtension_);
    const bool write = access == LibraryAccess::ReadWrite;
    auto lib = openHandle(path, write, write ? O_RDWR | O_CREAT : O_RDONLY);
    if (!lib) return nullptr;
    auto refuse = [&](LibraryError error) -> LibraryFile* {
        ::close(lib->fd);
        fail(error);
        return nullptr;
    };
    if (!waitForLock(lib.get(), write || sharing == LibraryShare::Exclusive)) return refuse(LibraryError::CannotOpen);
    // The header is read only once the lock is held: a save that another
    // program just finished is seen whole.
    struct stat st {};
    if (::fstat(lib->fd, &st) != 0 || !S_ISREG(st.st_mode)) return refuse(LibraryError::ReadFailed);
    if (st.st_size == 0) {
        if (!write) return refuse(LibraryError::ReadFailed);
        if (!initNewLibrary(lib.get(), format ? *format : 5, cellSize)) {
            const LibraryError error = error_;
            CloseLibraryFile(lib.release());
            fail(error);
            return nullptr;
        }
        return lib.release();
    }
    std::uint8_t head[32];
    if (!readAt(lib->fd, head, sizeof head, 0)) return refuse(LibraryError::ReadFailed);
    const std::uint16_t size = get16(head + 19) == 0 ? 32 : get16(head + 19);
    const bool sizeOk = size == 32 || size == 64 || size == 128 || size == 256 || size == 512;
    if (head[3] != 1 || (head[4] != 2 && head[4] != 3) || !sizeOk) return refuse(LibraryError::BadRevision);
    lib->revision = head[4];
    lib->cellSize = size;
    lib->cellsPerBlock = static_cast<std::uint8_t>(kBlock / size);
    lib->format = get16(head + 21);
    LibraryCounts& c = lib->onDisk;
    c.freeHead = get32(head + 5);
    c.dirStart = get32(head + 9);
    c.cellCount = get32(head + 13);
    c.blockCount = get16(head + 17);
    // A header that claims more blocks or cells than the file holds is damaged.
    const std::uint64_t fileBlocks = static_cast<std::uint64_t>(st.st_size) / kBlock;
    if (c.blockCount > fileBlocks || c.cellCount > static_cast<std::uint64_t>(c.blockCount) * lib->cellsPerBlock ||
        c.cellCount < 2 || c.dirStart == 0 || c.dirStart >= c.cellCount || c.freeHead >= c.cellCount)
        return refuse(LibraryError::BadRevision);
    lib->freeHead = c.freeHead;
    lib->dirStart = c.dirStart;
    lib->cellCount = c.cellCount;
    lib->blockCount = c.blockCount;
    if (write && !checkForWriting(lib.get())) {
        const LibraryError error = error_;
        CloseLibraryFile(lib.release());
        fail(error);
        return nullptr;
    }
    if (format) *format = lib->format;
    error_ = LibraryError::None;
    return lib.release();
}

LibraryFile* LibraryEngine::OpenOrCreateLibraryFile(const std::filesystem::path& name, LibraryShare sharing,
                                                    std::string* nameCopy, std::uint16_t format, int cellSize) {
    error_ = LibraryError::None;
    openReason_ = LibraryOpenReason::None;
    if (!cache_) cache_ = std::make_unique<Cache>();
    const auto path = withExtension(name, defaultExtension_);
    if (nameCopy) *nameCopy = path.string();
    auto lib = openHandle(path, true, O_RDWR | O_CREAT | O_EXCL);
    if (!lib) return nullptr;
    // Another program that opened the new file at once may hold it: wait as
    // for any lock, and leave the file to it when it keeps it.
    if (!waitForLock(lib.get(), true)) {
        ::close(lib->fd);
        return nullptr;
    }
    if (!initNewLibrary(lib.get(), format, cellSize)) {
        const LibraryError error = error_;
        CloseLibraryFile(lib.release());
        ::unlink(path.c_str());
        fail(error);
        return nullptr;
    }
    return lib.release();
}

void LibraryEngine::CloseLibraryFile(LibraryFile* lib) {
    if (!lib) return;
    // Changes that no directory operation committed are dropped: the file
    // keeps what it held.
    forgetCachedBlocks(lib);
    if (lib->fd >= 0) ::close(lib->fd);
    delete lib;
}

void LibraryEngine::FreeLibraryCache() { cache_.reset(); }

// ---- errors ----------------------------------------------------------------

bool LibraryEngine::failWrite(LibraryFile* lib, LibraryError error) {
    errno_ = errno;
    lib->broken = true;
    fail(error);
    return false;
}

std::string LibraryEngine::GetLibraryErrorText() const {
    unsigned id = 0;
    switch (error_) {
    case LibraryError::NoMemory: id = kStrLibNoMemory; break;
    case LibraryError::ReadFailed: id = kStrLibDiskError; break;
    case LibraryError::ExtendFailed:
    case LibraryError::WriteFailed:
        // What the system said: a full disk, no permission, or a failing disk.
        switch (errno_) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: id = kStrLibDiskFull; break;
        case EACCES:
        case EPERM:
        case EROFS: id = kStrLibPermission; break;
        default: id = kStrLibIoError; break;
        }
        break;
    case LibraryError::CannotOpen: id = kStrLibCannotOpen; break;
    case LibraryError::BadRevision: id = kStrLibBadRevision; break;
    case LibraryError::NameInUse: id = kStrLibNameInUse; break;
    case LibraryError::NoSuchName: id = kStrLibNoSuchName; break;
    case LibraryError::TooBig: id = kStrLibTooBig; break;
    case LibraryError::Damaged: id = kStrLibDamaged; break;
    default: break;
    }
    if (id == 0) return messageText(kStrLibErrorHex, {static_cast<std::int64_t>(error_)});
    const std::string inner = messageText(id);
    return messageText(kStrLibErrorText, {std::string_view(inner)});
}

}  // namespace kz
