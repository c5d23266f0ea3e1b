#include "services/library_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {

constexpr std::size_t kBlock = 512;
constexpr int kSlots = 6;
constexpr std::uint32_t kMaxCell = 0xFFFFFF;
constexpr std::size_t kMaxName = 80;

// String-table ids of the engine's texts (resources/strings/services.txt
// and document.txt).
enum LibraryStringId : unsigned {
    kStrOverwriteReport = 232,
    kStrWritingReport = 735,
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

// Locks in place of the sharing modes: a writer holds an exclusive lock for
// as long as the library is open; a reader that denies writing holds a
// shared one. Open-file-description locks, so that two opens within one
// process are kept apart too.
bool lockFile(int fd, bool exclusive) {
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Repeats a positioned read or write until all n bytes are through; a short
// transfer at end of file or an error fails the whole.
template <typename Buf, typename Io>
bool transferAt(int fd, Buf* buf, std::size_t n, off_t pos, Io io) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = io(fd, buf + done, n - done, pos + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

bool readAt(int fd, std::uint8_t* buf, std::size_t n, off_t pos) { return transferAt(fd, buf, n, pos, ::pread); }

bool writeAt(int fd, const std::uint8_t* buf, std::size_t n, off_t pos) {
    return transferAt(fd, buf, n, pos, ::pwrite);
}

std::uint32_t getLink(const std::uint8_t* cell) {
    return (static_cast<std::uint32_t>(cell[0]) << 16) | cell[1] | (static_cast<std::uint32_t>(cell[2]) << 8);
}
void putLink(std::uint8_t* cell, std::uint32_t link) {
    cell[0] = static_cast<std::uint8_t>(link >> 16);
    cell[1] = static_cast<std::uint8_t>(link & 0xFF);
    cell[2] = static_cast<std::uint8_t>((link >> 8) & 0xFF);
}
std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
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

bool failed(LibraryError error) { return error != LibraryError::None; }

}  // namespace

// One block of the cache: the file it belongs to (-1 none), its number, its
// last use and whether it differs from the disk.
struct LibraryEngine::Slot {
    bool dirty = false;
    std::uint32_t block = 0;
    std::uint32_t stamp = 0;
    int fd = -1;
    std::uint8_t data[kBlock]{};
};

struct LibraryEngine::Cache {
    Slot slots[kSlots];
    std::uint32_t counter = 0;
};

// A directory record found by name, and where in the stream it begins.
struct LibraryEngine::DirRecord {
    std::uint32_t start = 0;
    std::uint32_t cell = 0;
    std::uint16_t offset = 0;
    std::string name;
};

LibraryEngine::LibraryEngine() = default;
LibraryEngine::~LibraryEngine() = default;

// ---- the block cache -------------------------------------------------------

bool LibraryEngine::writeSlot(Slot& s) {
    if (!writeAt(s.fd, s.data, kBlock, static_cast<off_t>(s.block) * kBlock)) return false;
    s.dirty = false;
    return true;
}

// The hot steps of every stream operation (touch, markDirty, cellAddress)
// are inline, so that a read of a few bytes costs no calls beyond the block
// look-up.
inline void LibraryEngine::touch(Slot& s) {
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

std::uint8_t* LibraryEngine::fetchBlock(LibraryFile* lib, std::uint32_t b) {
    Cache& cache = *cache_;
    for (auto& s : cache.slots) {
        if (s.fd == lib->fd && s.block == b) {
            touch(s);
            return s.data;
        }
    }
    auto* victim = &cache.slots[0];
    for (auto& s : cache.slots)
        if (s.stamp < victim->stamp) victim = &s;
    if (victim->fd >= 0 && victim->dirty && !writeSlot(*victim)) {
        fail(LibraryError::ExtendFailed);
        return nullptr;
    }
    victim->fd = -1;
    victim->dirty = false;
    std::memset(victim->data, 0, kBlock);
    touch(*victim);
    if (b > lib->blockCount) {
        fail(LibraryError::BadBlock);
        return nullptr;
    }
    if (b == lib->blockCount) {
        // The block count is 16-bit: one more block past 65535 would wrap
        // it and lose the library, so the extension is refused first.
        if (lib->blockCount == 0xFFFF) {
            fail(LibraryError::TooBig);
            return nullptr;
        }
        if (!lib->writable || !writeAt(lib->fd, victim->data, kBlock, static_cast<off_t>(b) * kBlock)) {
            fail(LibraryError::ExtendFailed);
            return nullptr;
        }
        ++lib->blockCount;
        lib->headerChanged = true;
    } else if (!readAt(lib->fd, victim->data, kBlock, static_cast<off_t>(b) * kBlock)) {
        fail(LibraryError::ReadFailed);
        return nullptr;
    }
    victim->fd = lib->fd;
    victim->block = b;
    return victim->data;
}

inline void LibraryEngine::markDirty(LibraryFile* lib, std::uint32_t b) {
    for (auto& s : cache_->slots)
        if (s.fd == lib->fd && s.block == b) s.dirty = true;
}

inline std::uint8_t* LibraryEngine::cellAddress(LibraryFile* lib, std::uint32_t cell, bool dirty) {
    if (cell > kMaxCell || cell >= lib->cellCount) {
        fail(LibraryError::BadCell);
        return nullptr;
    }
    const std::uint32_t block = cell / lib->cellsPerBlock;
    auto* data = fetchBlock(lib, block);
    if (!data) return nullptr;
    if (dirty) markDirty(lib, block);
    return data + (cell % lib->cellsPerBlock) * lib->cellSize;
}

bool LibraryEngine::writeHeader(LibraryFile* lib) {
    if (!lib->headerChanged) return true;
    auto* data = fetchBlock(lib, 0);
    if (!data) return false;
    std::uint8_t* h = data;
    std::memset(h, 0, lib->cellSize);
    putLink(h, 0);
    h[3] = 1;
    h[4] = lib->revision == 2 ? 2 : 3;
    put32(h + 5, lib->freeHead);
    put32(h + 9, lib->dirStart);
    put32(h + 13, lib->cellCount);
    put16(h + 17, lib->blockCount);
    put16(h + 19, lib->cellSize);
    put16(h + 21, lib->format);
    for (auto& s : cache_->slots) {
        if (s.fd == lib->fd && s.block == 0) {
            if (!writeSlot(s)) {
                fail(LibraryError::ExtendFailed);
                return false;
            }
        }
    }
    lib->headerChanged = false;
    return true;
}

bool LibraryEngine::flush(LibraryFile* lib) {
    for (auto& s : cache_->slots) {
        if (s.fd == lib->fd && s.dirty && !writeSlot(s)) {
            fail(LibraryError::ExtendFailed);
            return false;
        }
    }
    return true;
}

std::uint32_t LibraryEngine::takeCell(LibraryFile* lib) {
    std::uint32_t cell;
    if (lib->freeHead != 0) {
        cell = lib->freeHead;
        auto* p = cellAddress(lib, cell, true);
        if (!p) return 0;
        const std::uint32_t next = getLink(p);
        if (next >= lib->cellCount) {  // a broken free chain
            fail(LibraryError::BadCell);
            return 0;
        }
        lib->freeHead = next;
        putLink(p, 0);
    } else {
        if (lib->cellCount > kMaxCell) {
            fail(LibraryError::NoCellLeft);
            return 0;
        }
        cell = lib->cellCount++;
        auto* p = cellAddress(lib, cell, true);
        if (!p) {
            --lib->cellCount;
            return 0;
        }
        putLink(p, 0);
    }
    lib->headerChanged = true;
    lib->curCell = cell;
    lib->curOffset = 3;
    return cell;
}

// ---- opening and closing -------------------------------------------------

bool LibraryEngine::initNewLibrary(LibraryFile* lib, std::uint16_t format, int cellSize) {
    lib->cellSize = roundCellSize(cellSize);
    lib->cellsPerBlock = static_cast<std::uint8_t>(kBlock / lib->cellSize);
    lib->freeHead = 0;
    lib->dirStart = 1;
    lib->cellCount = 2;
    lib->blockCount = 0;
    lib->format = format;
    lib->revision = 3;
    lib->headerChanged = true;
    // The empty directory: a count of 0 in cell 1.
    if (lib->cellSize == kBlock && !fetchBlock(lib, 0)) return false;
    auto* dir = cellAddress(lib, 1, true);
    if (!dir) return false;
    std::memset(dir, 0, lib->cellSize);
    return writeHeader(lib) && flush(lib);
}

// A new handle on the library file at path, opened with flags; on failure
// the reason is kept and the error is CannotOpen.
std::unique_ptr<LibraryFile> LibraryEngine::openHandle(const std::filesystem::path& path, bool writable, int flags) {
    auto lib = std::make_unique<LibraryFile>();
    lib->writable = writable;
    lib->path = path.string();
    lib->fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (lib->fd < 0) {
        openReason_ = reasonOf(errno);
        fail(LibraryError::CannotOpen);
        return nullptr;
    }
    return lib;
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
    if (!lockFile(lib->fd, write || sharing == LibraryShare::Exclusive)) {
        openReason_ = LibraryOpenReason::AccessDenied;
        ::close(lib->fd);
        fail(LibraryError::CannotOpen);
        return nullptr;
    }
    struct stat st {};
    fstat(lib->fd, &st);
    if (st.st_size == 0) {
        if (!write) {
            ::close(lib->fd);
            fail(LibraryError::ReadFailed);
            return nullptr;
        }
        if (!initNewLibrary(lib.get(), format ? *format : 5, cellSize)) {
            CloseLibraryFile(lib.release());
            if (!failed(error_)) fail(LibraryError::ReadFailed);
            return nullptr;
        }
        return lib.release();
    }
    std::uint8_t head[32];
    if (!readAt(lib->fd, head, sizeof head, 0)) {
        ::close(lib->fd);
        fail(LibraryError::ReadFailed);
        return nullptr;
    }
    const std::uint16_t size = get16(head + 19) == 0 ? 32 : get16(head + 19);
    const bool sizeOk = size == 32 || size == 64 || size == 128 || size == 256 || size == 512;
    if (head[3] != 1 || (head[4] != 2 && head[4] != 3) || !sizeOk) {
        ::close(lib->fd);
        fail(LibraryError::BadRevision);
        return nullptr;
    }
    lib->revision = head[4];
    lib->freeHead = get32(head + 5);
    lib->dirStart = get32(head + 9);
    lib->cellCount = get32(head + 13);
    lib->blockCount = get16(head + 17);
    lib->cellSize = size;
    lib->cellsPerBlock = static_cast<std::uint8_t>(kBlock / size);
    lib->format = get16(head + 21);
    // A header that claims more blocks or cells than the file holds is damaged.
    const std::uint64_t fileBlocks = static_cast<std::uint64_t>(st.st_size) / kBlock;
    if (lib->blockCount > fileBlocks ||
        lib->cellCount > static_cast<std::uint64_t>(lib->blockCount) * lib->cellsPerBlock || lib->dirStart == 0 ||
        lib->dirStart >= lib->cellCount || lib->freeHead >= lib->cellCount) {
        ::close(lib->fd);
        fail(LibraryError::BadRevision);
        return nullptr;
    }
    if (format) *format = lib->format;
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
    lockFile(lib->fd, true);
    if (!initNewLibrary(lib.get(), format, cellSize)) {
        CloseLibraryFile(lib.release());
        ::unlink(path.c_str());
        if (!failed(error_)) fail(LibraryError::ExtendFailed);
        return nullptr;
    }
    return lib.release();
}

void LibraryEngine::CloseLibraryFile(LibraryFile* lib) {
    if (!lib) return;
    if (cache_) {
        if (lib->writable) writeHeader(lib);
        for (auto& s : cache_->slots) {
            if (s.fd == lib->fd) {
                if (s.dirty) writeSlot(s);
                s.fd = -1;
                s.dirty = false;
                s.stamp = 0;
            }
        }
    }
    if (lib->fd >= 0) ::close(lib->fd);
    delete lib;
}

void LibraryEngine::FreeLibraryCache() { cache_.reset(); }

// ---- streams ----------------------------------------------------------------

void LibraryEngine::RewindLibraryStream(LibraryFile* lib, std::uint32_t cell) {
    error_ = LibraryError::None;
    lib->curCell = cell;
    lib->curOffset = 3;
}

LibraryError LibraryEngine::ReadLibraryStream(LibraryFile* lib, std::size_t count, void* dest) {
    error_ = LibraryError::None;
    if (count == 0) return error_;
    auto* out = static_cast<std::uint8_t*>(dest);
    std::uint32_t guard = 0;
    while (count > 0) {
        if (lib->curCell == 0) return fail(LibraryError::EndOfChain);
        auto* p = cellAddress(lib, lib->curCell, false);
        if (!p) return error_;
        if (lib->curOffset >= lib->cellSize) {
            const std::uint32_t next = getLink(p);
            // A chain longer than the file's cells is a loop.
            if (next == 0 || ++guard > lib->cellCount)
                return fail(next == 0 ? LibraryError::EndOfChain : LibraryError::BadCell);
            lib->curCell = next;
            lib->curOffset = 3;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(count, lib->cellSize - lib->curOffset);
        std::memcpy(out, p + lib->curOffset, n);
        out += n;
        count -= n;
        lib->curOffset = static_cast<std::uint16_t>(lib->curOffset + n);
    }
    return LibraryError::None;
}

LibraryError LibraryEngine::WriteLibraryStream(LibraryFile* lib, std::size_t count, const void* src, bool flushNow,
                                               bool follow) {
    error_ = LibraryError::None;
    if (!lib->writable) return fail(LibraryError::CannotOpen);
    if (count > 0 && lib->curCell == 0) return fail(LibraryError::EndOfChain);
    const auto* in = static_cast<const std::uint8_t*>(src);
    while (count > 0) {
        auto* p = cellAddress(lib, lib->curCell, false);
        if (!p) return error_;
        if (lib->curOffset >= lib->cellSize) {
            std::uint32_t next = follow ? getLink(p) : 0;
            if (next != 0 && next >= lib->cellCount) return fail(LibraryError::BadCell);
            if (next == 0) {
                const std::uint32_t full = lib->curCell;
                next = takeCell(lib);
                if (next == 0) return error_;
                auto* prev = cellAddress(lib, full, true);
                if (!prev) return error_;
                putLink(prev, next);
            }
            lib->curCell = next;
            lib->curOffset = 3;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(count, lib->cellSize - lib->curOffset);
        p = cellAddress(lib, lib->curCell, true);
        if (!p) return error_;
        std::memcpy(p + lib->curOffset, in, n);
        in += n;
        count -= n;
        lib->curOffset = static_cast<std::uint16_t>(lib->curOffset + n);
    }
    if (!writeHeader(lib)) return error_;
    if (flushNow && !flush(lib)) return error_;
    return LibraryError::None;
}

std::uint32_t LibraryEngine::NewLibraryChain(LibraryFile* lib) {
    error_ = LibraryError::None;
    const auto cell = takeCell(lib);
    if (cell == 0) return 0;
    if (!writeHeader(lib)) return 0;
    return cell;
}

LibraryError LibraryEngine::FreeLibraryChain(LibraryFile* lib, std::uint32_t first) {
    error_ = LibraryError::None;
    if (first == 0) return error_;
    const std::uint32_t oldHead = lib->freeHead;
    std::uint32_t cell = first;
    std::uint32_t guard = 0;
    // Walk the chain first so that a broken chain changes nothing.
    std::vector<std::uint32_t> cells;
    while (cell != 0) {
        if (cell >= lib->cellCount || ++guard > lib->cellCount) return fail(LibraryError::BadCell);
        cells.push_back(cell);
        auto* p = cellAddress(lib, cell, false);
        if (!p) return error_;
        cell = getLink(p);
    }
    for (const std::uint32_t c : cells) {
        auto* p = cellAddress(lib, c, true);
        if (!p) return error_;
        std::memset(p + 3, 0, lib->cellSize - 3);
    }
    auto* tail = cellAddress(lib, cells.back(), true);
    if (!tail) return error_;
    putLink(tail, oldHead);
    lib->freeHead = first;
    lib->headerChanged = true;
    return writeHeader(lib) ? LibraryError::None : error_;
}

// ---- directory -----------------------------------------------------------

// Looks a name up; answers 1 found (stream after the record), 0 absent
// (stream at the end of the directory), -1 error (BadDirectory).
int LibraryEngine::findRecord(LibraryFile* lib, std::string_view name, DirRecord* found, std::uint16_t* countOut) {
    RewindLibraryStream(lib, lib->dirStart);
    std::uint8_t cnt[2];
    if (failed(ReadLibraryStream(lib, 2, cnt))) {
        fail(LibraryError::BadDirectory);
        return -1;
    }
    const std::uint16_t count = get16(cnt);
    if (countOut) *countOut = count;
    for (std::uint16_t i = 0; i < count; ++i) {
        DirRecord r;
        r.cell = lib->curCell;
        r.offset = lib->curOffset;
        std::uint8_t rec[5];
        if (failed(ReadLibraryStream(lib, 5, rec)) || rec[0] > kMaxName || rec[0] == 0) {
            fail(LibraryError::BadDirectory);
            return -1;
        }
        r.start = get32(rec + 1);
        r.name.resize(rec[0]);
        if (failed(ReadLibraryStream(lib, rec[0], r.name.data()))) {
            fail(LibraryError::BadDirectory);
            return -1;
        }
        if (r.start != 0 && codepage::equalNoCase(r.name, name)) {
            if (found) *found = r;
            return 1;
        }
    }
    return 0;
}

// Looks up an entry that must be there: an absent name is an error of its
// own (NoSuchName); false whenever the entry was not found.
bool LibraryEngine::findExistingRecord(LibraryFile* lib, std::string_view name, DirRecord* found) {
    const int res = findRecord(lib, name, found, nullptr);
    if (res == 0) fail(LibraryError::NoSuchName);
    return res > 0;
}

LibraryDirNode* LibraryEngine::FindLibraryEntry(LibraryFile* lib, std::string_view name) {
    error_ = LibraryError::None;
    DirRecord r;
    if (!findExistingRecord(lib, name, &r)) return nullptr;
    auto* node = new (std::nothrow) LibraryDirNode;
    if (!node) {
        fail(LibraryError::NoMemory);
        return nullptr;
    }
    node->firstCell = r.start;
    node->name = r.name;
    error_ = LibraryError::None;
    return node;
}

LibraryDirNode* LibraryEngine::ReadLibraryDirectory(LibraryFile* lib) {
    error_ = LibraryError::None;
    deletedSeen_ = 0;
    RewindLibraryStream(lib, lib->dirStart);
    std::uint8_t cnt[2];
    if (failed(ReadLibraryStream(lib, 2, cnt))) {
        fail(LibraryError::BadDirectory);
        return nullptr;
    }
    const std::uint16_t count = get16(cnt);
    LibraryDirNode* head = nullptr;
    LibraryDirNode** tail = &head;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t rec[5];
        std::string name;
        bool ok = !failed(ReadLibraryStream(lib, 5, rec)) && rec[0] <= kMaxName && rec[0] > 0;
        if (ok) {
            name.resize(rec[0]);
            ok = !failed(ReadLibraryStream(lib, rec[0], name.data()));
        }
        if (!ok) {
            FreeLibraryDirectory(head);
            fail(LibraryError::BadDirectory);
            return nullptr;
        }
        const std::uint32_t start = get32(rec + 1);
        if (start == 0) {
            ++deletedSeen_;
            continue;
        }
        auto* node = new (std::nothrow) LibraryDirNode;
        if (!node) {
            FreeLibraryDirectory(head);
            fail(LibraryError::NoMemory);
            return nullptr;
        }
        node->firstCell = start;
        node->name = std::move(name);
        *tail = node;
        tail = &node->next;
    }
    error_ = LibraryError::None;
    return head;
}

void LibraryEngine::FreeLibraryDirectory(LibraryDirNode* list) {
    while (list) {
        auto* next = list->next;
        delete list;
        list = next;
    }
}

LibraryError LibraryEngine::rewriteCount(LibraryFile* lib, std::uint16_t count) {
    std::uint8_t cnt[2];
    put16(cnt, count);
    RewindLibraryStream(lib, lib->dirStart);
    return WriteLibraryStream(lib, 2, cnt, true, true);
}

LibraryError LibraryEngine::AddLibraryEntry(LibraryFile* lib, const LibraryDirNode& node) {
    error_ = LibraryError::None;
    if (node.name.empty() || node.name.size() > kMaxName) return fail(LibraryError::BadDirectory);
    std::uint16_t count = 0;
    const int res = findRecord(lib, node.name, nullptr, &count);
    if (res < 0) return error_;
    if (res > 0) return fail(LibraryError::NameInUse);
    if (count == 0xFFFF) return fail(LibraryError::BadDirectory);
    std::uint8_t rec[5 + kMaxName];
    rec[0] = static_cast<std::uint8_t>(node.name.size());
    put32(rec + 1, node.firstCell);
    std::memcpy(rec + 5, node.name.data(), node.name.size());
    if (failed(WriteLibraryStream(lib, 5 + node.name.size(), rec, false, false))) return error_;
    return rewriteCount(lib, static_cast<std::uint16_t>(count + 1));
}

LibraryError LibraryEngine::SetLibraryEntryStart(LibraryFile* lib, const LibraryDirNode& node) {
    error_ = LibraryError::None;
    DirRecord r;
    if (!findExistingRecord(lib, node.name, &r)) return error_;
    std::uint8_t rec[5];
    rec[0] = static_cast<std::uint8_t>(r.name.size());
    put32(rec + 1, node.firstCell);
    lib->curCell = r.cell;
    lib->curOffset = r.offset;
    return WriteLibraryStream(lib, 5, rec, true, true);
}

// Walks a chain to its end without changing it: false (BadCell) when it
// leaves the file's cells or loops.
bool LibraryEngine::chainIsWhole(LibraryFile* lib, std::uint32_t first) {
    std::uint32_t cell = first, guard = 0;
    while (cell != 0) {
        if (cell >= lib->cellCount || ++guard > lib->cellCount) {
            fail(LibraryError::BadCell);
            return false;
        }
        auto* p = cellAddress(lib, cell, false);
        if (!p) return false;
        cell = getLink(p);
    }
    return true;
}

LibraryError LibraryEngine::DeleteLibraryEntry(LibraryFile* lib, LibraryDirNode& node) {
    error_ = LibraryError::None;
    DirRecord r;
    if (!findExistingRecord(lib, node.name, &r)) return error_;
    // A broken chain is found before anything is changed.
    if (!chainIsWhole(lib, r.start)) return error_;
    std::uint8_t rec[5];
    rec[0] = static_cast<std::uint8_t>(r.name.size());
    put32(rec + 1, 0);
    lib->curCell = r.cell;
    lib->curOffset = r.offset;
    if (failed(WriteLibraryStream(lib, 5, rec, true, true))) return error_;
    if (failed(FreeLibraryChain(lib, r.start))) return error_;
    node.firstCell = 0;
    return compactDirectory(lib);
}

// Drops the deleted records from the directory: the new chain is built
// completely, then the header is switched to it, and only then is the old
// chain released, so that a failure on the way leaves the old (valid)
// directory in place.
LibraryError LibraryEngine::compactDirectory(LibraryFile* lib) {
    LibraryDirNode* live = ReadLibraryDirectory(lib);
    if (failed(error_)) return error_;
    if (deletedSeen_ == 0) {
        FreeLibraryDirectory(live);
        return LibraryError::None;
    }
    const std::uint32_t oldDir = lib->dirStart;
    const std::uint32_t newDir = NewLibraryChain(lib);
    if (newDir == 0) {
        FreeLibraryDirectory(live);
        return error_;
    }
    std::uint16_t count = 0;
    std::vector<std::uint8_t> bytes(2, 0);
    for (auto* n = live; n; n = n->next, ++count) {
        bytes.push_back(static_cast<std::uint8_t>(n->name.size()));
        std::uint8_t s[4];
        put32(s, n->firstCell);
        bytes.insert(bytes.end(), s, s + 4);
        bytes.insert(bytes.end(), n->name.begin(), n->name.end());
    }
    FreeLibraryDirectory(live);
    put16(bytes.data(), count);
    lib->curCell = newDir;
    lib->curOffset = 3;
    if (failed(WriteLibraryStream(lib, bytes.size(), bytes.data(), true, false))) {
        const LibraryError error = error_;
        FreeLibraryChain(lib, newDir);
        return error_ = error;
    }
    lib->dirStart = newDir;
    lib->headerChanged = true;
    if (!flush(lib) || !writeHeader(lib)) return error_;
    if (failed(FreeLibraryChain(lib, oldDir))) return error_;
    return flush(lib) ? LibraryError::None : error_;
}

// ---- copying -------------------------------------------------------------

bool LibraryEngine::CopyLibraryEntry(LibraryFile* source, const std::filesystem::path& target,
                                     std::string_view sourceName, std::string_view targetName) {
    auto writingError = [&] { showMessage(kMsgError, messageText(kStrWritingReport, {GetLibraryErrorText()})); };
    LibraryDirNode* src = FindLibraryEntry(source, sourceName);
    if (!src) {
        writingError();
        return false;
    }
    std::uint16_t format = source->format;
    LibraryFile* dst =
        OpenLibraryFile(target, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, &format, source->cellSize);
    if (!dst) {
        writingError();
        FreeLibraryDirectory(src);
        return false;
    }
    bool copied = false;
    LibraryDirNode* existing = FindLibraryEntry(dst, targetName);
    std::uint32_t chain = 0;
    do {
        if (!existing && error_ != LibraryError::NoSuchName) {
            writingError();
            break;
        }
        if (existing) {
            const std::string question = messageText(kStrOverwriteReport, {targetName});
            if (showMessage(kMsgQuestionYes, question) != kIdYes) break;
        }
        chain = NewLibraryChain(dst);
        if (chain == 0) break;
        RewindLibraryStream(source, src->firstCell);
        bool ok = true;
        bool first = true;
        std::vector<std::uint8_t> buf;
        for (;;) {
            std::uint8_t head[4];
            if (failed(ReadLibraryStream(source, 4, head))) {
                ok = false;
                break;
            }
            const std::uint16_t type = get16(head) & 0x3FFF;
            const std::uint16_t len = get16(head + 2);
            if (first && type != 1) {
                ok = false;
                break;
            }
            first = false;
            // Every record gets a buffer of its own length.
            buf.resize(len);
            if (len && failed(ReadLibraryStream(source, len, buf.data()))) {
                ok = false;
                break;
            }
            if (failed(WriteLibraryStream(dst, 4, head, false, false))) {
                ok = false;
                break;
            }
            if (len && failed(WriteLibraryStream(dst, len, buf.data(), false, false))) {
                ok = false;
                break;
            }
            if (type == 2) break;
        }
        if (!ok || failed(WriteLibraryStream(dst, 0, nullptr, true, false))) {
            FreeLibraryChain(dst, chain);
            break;
        }
        LibraryDirNode node;
        node.name = std::string(targetName);
        node.firstCell = chain;
        if (existing) {
            if (failed(SetLibraryEntryStart(dst, node))) {
                writingError();
                FreeLibraryChain(dst, chain);
                break;
            }
            FreeLibraryChain(dst, existing->firstCell);
        } else if (failed(AddLibraryEntry(dst, node))) {
            writingError();
            FreeLibraryChain(dst, chain);
            break;
        }
        copied = true;
    } while (false);
    FreeLibraryDirectory(existing);
    FreeLibraryDirectory(src);
    CloseLibraryFile(dst);
    return copied;
}

std::string LibraryEngine::GetLibraryErrorText() const {
    unsigned id = 0;
    switch (error_) {
    case LibraryError::NoMemory: id = kStrLibNoMemory; break;
    case LibraryError::ReadFailed: id = kStrLibDiskError; break;
    case LibraryError::ExtendFailed: id = kStrLibDiskFull; break;
    case LibraryError::CannotOpen: id = kStrLibCannotOpen; break;
    case LibraryError::BadRevision: id = kStrLibBadRevision; break;
    case LibraryError::NameInUse: id = kStrLibNameInUse; break;
    case LibraryError::NoSuchName: id = kStrLibNoSuchName; break;
    case LibraryError::TooBig: id = kStrLibTooBig; break;
    default: break;
    }
    if (id == 0) return messageText(kStrLibErrorHex, {static_cast<std::int64_t>(error_)});
    const std::string inner = messageText(id);
    return messageText(kStrLibErrorText, {std::string_view(inner)});
}

}  // namespace kz
