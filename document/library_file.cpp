// The report-library engine: a block file of fixed-size cells with a block
// cache shared by every open library of the document.
#include "document/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "document/kz_doc.h"
#include "document/doc_strings.h"
#include "platform/codepage/codepage.h"

namespace {

// The cell sizes from 32 to 512 divide a block evenly, so a cell lies within one block and one
// cache slot.
constexpr std::size_t kBlock = 512;
constexpr int kSlots = 6;
constexpr std::uint32_t kMaxCell = 0xFFFFFF;
constexpr std::size_t kMaxName = 80;

// One value for the whole process, not one per document. Both open functions reset it to None, so
// a failed open that leaves None got its descriptor and its lock, and failed later on the file's
// content or on a read or write.
LibraryOpenReason& lastReason() {
    static LibraryOpenReason reason = LibraryOpenReason::None;
    return reason;
}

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
        // A result of 0 fails too; looping on it at end of file would never finish.
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

bool readAt(int fd, std::uint8_t* buf, std::size_t n, off_t pos) { return transferAt(fd, buf, n, pos, ::pread); }

bool writeAt(int fd, const std::uint8_t* buf, std::size_t n, off_t pos) {
    return transferAt(fd, buf, n, pos, ::pwrite);
}

// The link bytes are stored high, low, middle: 01 45 23 gives 0x010000 | 0x45 | 0x2300 = 0x012345.
// putLink must keep the same order.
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

using kz::codepage::equalNoCase;

}  // namespace

LibraryOpenReason lastLibraryOpenReason() { return lastReason(); }

// The engine's steps, with access to the document's cache and error code.
class LibraryEngine {
public:
    explicit LibraryEngine(CKzDoc& d) : doc(d), cache(*d.libCache_) {}

    CKzDoc& doc;
    CKzDoc::LibraryCache& cache;

    void fail(int code) { doc.libraryError = code; }

    // The slot carries its own descriptor, so it can be written back while another library is
    // being worked on. A failed write leaves it dirty; setting an error code is left to the
    // caller.
    bool writeSlot(CKzDoc::LibraryCache::Slot& s) {
        if (!writeAt(s.fd, s.data, kBlock, static_cast<off_t>(s.block) * kBlock)) return false;
        s.dirty = false;
        return true;
    }

    // Marks the slot as the most recently used. The counter must not wrap, since a fresh stamp of
    // 0 would look like the oldest one.
    void touch(CKzDoc::LibraryCache::Slot& s) {
        s.stamp = ++cache.counter;
        if (cache.counter > 0x80000000u) {
            // Renumber the stamps by age so that they stay ordered.
            CKzDoc::LibraryCache::Slot* order[kSlots];
            for (int i = 0; i < kSlots; ++i) order[i] = &cache.slots[i];
            std::sort(order, order + kSlots, [](auto* a, auto* b) { return a->stamp < b->stamp; });
            for (int i = 0; i < kSlots; ++i) order[i]->stamp = static_cast<std::uint32_t>(i + 1);
            cache.counter = kSlots + 1;
        }
    }

    // Returns block b inside a cache slot, loading it over the least recently used slot if needed.
    // The pointer belongs to the cache and goes stale once a later fetch, for this or another
    // library, reuses the slot. Null means the error code is set.
    std::uint8_t* fetchBlock(LibraryFile* lib, std::uint32_t b) {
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
            fail(kLibExtendFailed);
            return nullptr;
        }
        // The slot is disowned until the new content is in place. A failure further down then
        // leaves an empty slot, not one that claims a block whose bytes it has lost.
        victim->fd = -1;
        victim->dirty = false;
        std::memset(victim->data, 0, kBlock);
        touch(*victim);
        // The file grows by one block at a time: with 4 blocks (0 to 3), asking for block 4
        // appends it and asking for block 5 fails.
        if (b > lib->blockCount) {
            fail(kLibBadBlock);
            return nullptr;
        }
        if (b == lib->blockCount) {
            // The block count is 16-bit: one more block past 65535 would wrap
            // it and lose the library, so the extension is refused first.
            if (lib->blockCount == 0xFFFF) {
                fail(kLibTooBig);
                return nullptr;
            }
            if (!lib->writable || !writeAt(lib->fd, victim->data, kBlock, static_cast<off_t>(b) * kBlock)) {
                fail(kLibExtendFailed);
                return nullptr;
            }
            ++lib->blockCount;
            lib->headerChanged = true;
        } else if (!readAt(lib->fd, victim->data, kBlock, static_cast<off_t>(b) * kBlock)) {
            fail(kLibReadFailed);
            return nullptr;
        }
        victim->fd = lib->fd;
        victim->block = b;
        return victim->data;
    }

    void markDirty(LibraryFile* lib, std::uint32_t b) {
        for (auto& s : cache.slots)
            if (s.fd == lib->fd && s.block == b) s.dirty = true;
    }

    // Turns a cell number into an address inside the cache. With 64-byte cells there are 8 per
    // block, so cell 37 is in block 4 at offset 5 * 64 = 320. Pass dirty when the bytes will be
    // changed, or the change is lost when the slot is reused. Fetch the address again after calls
    // that may load other blocks.
    std::uint8_t* cellAddress(LibraryFile* lib, std::uint32_t cell, bool dirty) {
        if (cell > kMaxCell || cell >= lib->cellCount) {
            fail(kLibBadCell);
            return nullptr;
        }
        const std::uint32_t block = cell / lib->cellsPerBlock;
        auto* data = fetchBlock(lib, block);
        if (!data) return nullptr;
        if (dirty) markDirty(lib, block);
        return data + (cell % lib->cellsPerBlock) * lib->cellSize;
    }

    // Writes the header cell through to the file at once, while other cells wait for a flush or
    // for their slot to be reused. It does nothing while headerChanged is false, so code that
    // alters a header field must set that flag. Loading block 0 may evict a block whose address
    // the caller still holds.
    bool writeHeader(LibraryFile* lib) {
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
        for (auto& s : cache.slots) {
            if (s.fd == lib->fd && s.block == 0) {
                if (!writeSlot(s)) {
                    fail(kLibExtendFailed);
                    return false;
                }
            }
        }
        lib->headerChanged = false;
        return true;
    }

    bool flush(LibraryFile* lib) {
        for (auto& s : cache.slots) {
            if (s.fd == lib->fd && s.dirty && !writeSlot(s)) {
                fail(kLibExtendFailed);
                return false;
            }
        }
        return true;
    }

    // Takes a cell off the free list, or appends one when the list is empty, ends its chain with a
    // link of 0 and moves the stream position to its first data byte. A result of 0 means failure;
    // cell 0 holds the header and is not handed out.
    std::uint32_t takeCell(LibraryFile* lib) {
        std::uint32_t cell;
        if (lib->freeHead != 0) {
            cell = lib->freeHead;
            auto* p = cellAddress(lib, cell, true);
            if (!p) return 0;
            const std::uint32_t next = getLink(p);
            if (next >= lib->cellCount) {  // a broken free chain
                fail(kLibBadCell);
                return 0;
            }
            lib->freeHead = next;
            putLink(p, 0);
        } else {
            if (lib->cellCount > kMaxCell) {
                fail(kLibNoCellLeft);
                return 0;
            }
            // The count goes up first because cellAddress refuses cells at or past it; it is taken
            // back if the cell cannot be reached.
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
};

// ---- opening and closing -------------------------------------------------

namespace {
std::filesystem::path withLibraryExtension(const std::filesystem::path& name, const std::string& ext) {
    if (name.has_extension()) return name;
    auto p = name;
    p += "." + ext;
    return p;
}

// Rounds down to a supported power of two, with 32 as the floor: 200 gives 128, and 0 gives 32.
std::uint16_t roundCellSize(int wanted) {
    if (wanted < 64) return 32;
    if (wanted < 128) return 64;
    if (wanted < 256) return 128;
    if (wanted < 512) return 256;
    return 512;
}
}  // namespace

// Builds the smallest library: cell 0 for the header, cell 1 for a directory without entries, and
// no free cells. The file must be empty, since blockCount starts at 0 and the blocks fetched are
// appended as zeros.
static bool initNewLibrary(LibraryEngine& eng, LibraryFile* lib, std::uint16_t format, int cellSize) {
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
    if (lib->cellSize == kBlock && !eng.fetchBlock(lib, 0)) return false;
    // A 512-byte cell fills a block, so cell 1 is in block 1, which could not be appended had
    // block 0 not been fetched just before.
    auto* dir = eng.cellAddress(lib, 1, true);
    if (!dir) return false;
    std::memset(dir, 0, lib->cellSize);
    if (!eng.writeHeader(lib) || !eng.flush(lib)) return false;
    return true;
}

// A new handle on the library file at path, opened with flags; on failure
// the reason is kept and the document's error is kLibCannotOpen.
static std::unique_ptr<LibraryFile> openLibraryHandle(CKzDoc& doc, const std::filesystem::path& path, bool writable,
                                                      int flags) {
    auto lib = std::make_unique<LibraryFile>();
    lib->writable = writable;
    lib->path = path.string();
    lib->fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (lib->fd < 0) {
        lastReason() = reasonOf(errno);
        doc.SetLibraryError(kLibCannotOpen);
        return nullptr;
    }
    return lib;
}

// Returns a library the caller must pass to CloseLibraryFile, or null with libraryError set. A
// writer turns a missing or empty file into a new library, with format 5 if none is given; a
// reader fails on both. For an existing library, format receives the stored value and cellSize is
// ignored.
LibraryFile* CKzDoc::OpenLibraryFile(const std::filesystem::path& name, int sharing, int access, std::uint16_t* format,
                                     int cellSize) {
    libraryError = 0;
    lastReason() = LibraryOpenReason::None;
    if (!libCache_) libCache_ = std::make_unique<LibraryCache>();
    const auto path = withLibraryExtension(name, defaultLibraryExtension);
    const bool write = access == kLibReadWrite;
    auto lib = openLibraryHandle(*this, path, write, write ? O_RDWR | O_CREAT : O_RDONLY);
    if (!lib) return nullptr;
    // A writer asks for the exclusive lock whatever sharing says.
    if (!lockFile(lib->fd, write || sharing == kLibShareExclusive)) {
        lastReason() = LibraryOpenReason::AccessDenied;
        ::close(lib->fd);
        libraryError = kLibCannotOpen;
        return nullptr;
    }
    struct stat st {};
    fstat(lib->fd, &st);
    LibraryEngine eng(*this);
    if (st.st_size == 0) {
        if (!write) {
            ::close(lib->fd);
            libraryError = kLibReadFailed;
            return nullptr;
        }
        if (!initNewLibrary(eng, lib.get(), format ? *format : 5, cellSize)) {
            // The handle may already own cache slots, so it has to go through CloseLibraryFile.
            // That call does not reset the error code, so a more exact one from the engine
            // survives.
            CloseLibraryFile(lib.release());
            if (!libraryError) libraryError = kLibReadFailed;
            return nullptr;
        }
        return lib.release();
    }
    std::uint8_t head[32];
    if (!readAt(lib->fd, head, sizeof head, 0)) {
        ::close(lib->fd);
        libraryError = kLibReadFailed;
        return nullptr;
    }
    const std::uint16_t size = get16(head + 19) == 0 ? 32 : get16(head + 19);
    const bool sizeOk = size == 32 || size == 64 || size == 128 || size == 256 || size == 512;
    if (head[3] != 1 || (head[4] != 2 && head[4] != 3) || !sizeOk) {
        ::close(lib->fd);
        libraryError = kLibBadRevision;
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
    // The division drops a partial last block: a 1300-byte file has 2. A free list head of 0 is
    // valid and means no free cells, while a directory at cell 0 would be the header itself.
    // Blocks beyond the stored count are tolerated and get overwritten with zeros as the library
    // grows.
    if (lib->blockCount > fileBlocks ||
        lib->cellCount > static_cast<std::uint64_t>(lib->blockCount) * lib->cellsPerBlock || lib->dirStart == 0 ||
        lib->dirStart >= lib->cellCount || lib->freeHead >= lib->cellCount) {
        ::close(lib->fd);
        libraryError = kLibBadRevision;
        return nullptr;
    }
    if (format) *format = lib->format;
    return lib.release();
}

// Creates a library and does not open an existing one: O_EXCL makes that fail with AlreadyExists.
// nameCopy receives the path with its extension even when the open fails.
LibraryFile* CKzDoc::OpenOrCreateLibraryFile(const std::filesystem::path& name, int sharing, std::string* nameCopy,
                                             std::uint16_t format, int cellSize) {
    libraryError = 0;
    lastReason() = LibraryOpenReason::None;
    if (!libCache_) libCache_ = std::make_unique<LibraryCache>();
    const auto path = withLibraryExtension(name, defaultLibraryExtension);
    if (nameCopy) *nameCopy = path.string();
    auto lib = openLibraryHandle(*this, path, true, O_RDWR | O_CREAT | O_EXCL);
    if (!lib) return nullptr;
    lockFile(lib->fd, true);
    LibraryEngine eng(*this);
    if (!initNewLibrary(eng, lib.get(), format, cellSize)) {
        // Removing the file afterwards cannot destroy an older library, because O_EXCL ensures
        // that this call created it.
        CloseLibraryFile(lib.release());
        ::unlink(path.c_str());
        if (!libraryError) libraryError = kLibExtendFailed;
        return nullptr;
    }
    return lib.release();
}

void CKzDoc::CloseLibraryFile(LibraryFile* lib) {
    if (!lib) return;
    if (libCache_) {
        LibraryEngine eng(*this);
        // The header goes first: writing it may load block 0 into a slot, and the loop below must
        // release that slot too.
        if (lib->writable) eng.writeHeader(lib);
        for (auto& s : libCache_->slots) {
            if (s.fd == lib->fd) {
                if (s.dirty) eng.writeSlot(s);
                // Slots are matched by descriptor number, and the system reuses numbers. A slot
                // left behind would serve this library's blocks to the next file that gets the
                // same number.
                s.fd = -1;
                s.dirty = false;
                s.stamp = 0;
            }
        }
    }
    if (lib->fd >= 0) ::close(lib->fd);
    delete lib;
}

// Unwritten blocks exist only in the cache, so the document's libraries must be closed before it
// is dropped.
void CKzDoc::FreeLibraryCache() { libCache_.reset(); }

// ---- streams ----------------------------------------------------------------

void CKzDoc::RewindLibraryStream(LibraryFile* lib, std::uint32_t cell) {
    libraryError = 0;
    // The position is kept in the handle, so directory lookups and entry data move the same one.
    lib->curCell = cell;
    lib->curOffset = 3;
}

// Copies the next count bytes of the chain and returns 0, or 1 with the error code set; dest may
// then be partly filled. With 32-byte cells and the position at offset 30, reading 5 bytes takes 2
// from this cell and 3 from the next, ending at offset 6.
int CKzDoc::ReadLibraryStream(LibraryFile* lib, std::size_t count, void* dest) {
    libraryError = 0;
    if (count == 0) return 0;
    LibraryEngine eng(*this);
    auto* out = static_cast<std::uint8_t*>(dest);
    std::uint32_t guard = 0;
    while (count > 0) {
        if (lib->curCell == 0) {
            libraryError = kLibEndOfChain;
            return 1;
        }
        auto* p = eng.cellAddress(lib, lib->curCell, false);
        if (!p) return 1;
        // The step to the next cell waits until more bytes are wanted, so reading exactly to the
        // end of a chain succeeds.
        if (lib->curOffset >= lib->cellSize) {
            const std::uint32_t next = getLink(p);
            // A chain longer than the file's cells is a loop.
            if (next == 0 || ++guard > lib->cellCount) {
                libraryError = next == 0 ? kLibEndOfChain : kLibBadCell;
                return 1;
            }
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
    return 0;
}

// Overwrites or extends a chain from the current position. With follow, existing links are used
// and cells are added only after the last one. Without it, each full cell gets a new successor, so
// the position must be in the last cell of the chain or the rest is cut loose. Without flushNow,
// data may stay in the cache.
int CKzDoc::WriteLibraryStream(LibraryFile* lib, std::size_t count, const void* src, bool flushNow, bool follow) {
    libraryError = 0;
    LibraryEngine eng(*this);
    if (!lib->writable) {
        libraryError = kLibCannotOpen;
        return 1;
    }
    if (count > 0 && lib->curCell == 0) {
        libraryError = kLibEndOfChain;
        return 1;
    }
    const auto* in = static_cast<const std::uint8_t*>(src);
    while (count > 0) {
        auto* p = eng.cellAddress(lib, lib->curCell, false);
        if (!p) return 1;
        if (lib->curOffset >= lib->cellSize) {
            std::uint32_t next = follow ? getLink(p) : 0;
            if (next != 0 && next >= lib->cellCount) {
                libraryError = kLibBadCell;
                return 1;
            }
            if (next == 0) {
                // takeCell moves the stream position and may evict the block p points into, so the
                // full cell is remembered by number and fetched again for linking.
                const std::uint32_t full = lib->curCell;
                next = eng.takeCell(lib);
                if (next == 0) return 1;
                auto* prev = eng.cellAddress(lib, full, true);
                if (!prev) return 1;
                putLink(prev, next);
            }
            lib->curCell = next;
            lib->curOffset = 3;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(count, lib->cellSize - lib->curOffset);
        p = eng.cellAddress(lib, lib->curCell, true);
        if (!p) return 1;
        std::memcpy(p + lib->curOffset, in, n);
        in += n;
        count -= n;
        lib->curOffset = static_cast<std::uint16_t>(lib->curOffset + n);
    }
    if (!eng.writeHeader(lib)) return 1;
    if (flushNow && !eng.flush(lib)) return 1;
    return 0;
}

// Starts a chain of one empty cell and returns its number, or 0 on failure. The stream position is
// already at its first data byte, so writing can follow directly.
std::uint32_t CKzDoc::NewLibraryChain(LibraryFile* lib) {
    libraryError = 0;
    LibraryEngine eng(*this);
    const auto cell = eng.takeCell(lib);
    if (cell == 0) return 0;
    if (!eng.writeHeader(lib)) return 0;
    return cell;
}

// Puts a whole chain at the front of the free list: with cell 9 free, releasing the chain 4, 7
// gives the list 4, 7, 9. Releasing a chain twice would link the list into a loop. The header is
// written here, but the cleared cells may stay in the cache until a flush.
int CKzDoc::FreeLibraryChain(LibraryFile* lib, std::uint32_t first) {
    libraryError = 0;
    if (first == 0) return 0;
    LibraryEngine eng(*this);
    const std::uint32_t oldHead = lib->freeHead;
    std::uint32_t cell = first;
    std::uint32_t guard = 0;
    std::uint8_t* last = nullptr;
    // Walk the chain first so that a broken chain changes nothing.
    std::vector<std::uint32_t> cells;
    while (cell != 0) {
        if (cell >= lib->cellCount || ++guard > lib->cellCount) {
            libraryError = kLibBadCell;
            return 1;
        }
        cells.push_back(cell);
        auto* p = eng.cellAddress(lib, cell, false);
        if (!p) return 1;
        cell = getLink(p);
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto* p = eng.cellAddress(lib, cells[i], true);
        if (!p) return 1;
        // The link is kept, as it now orders the free list. The data is cleared so that a reused
        // cell starts as zeros, like an appended one.
        std::memset(p + 3, 0, lib->cellSize - 3);
        last = p;
    }
    (void)last;
    auto* tail = eng.cellAddress(lib, cells.back(), true);
    if (!tail) return 1;
    putLink(tail, oldHead);
    lib->freeHead = first;
    lib->headerChanged = true;
    return eng.writeHeader(lib) ? 0 : 1;
}

// ---- directory -----------------------------------------------------------

namespace {

struct DirRecord {
    std::uint32_t start = 0;
    std::uint32_t cell = 0;  // stream position where the record begins
    // Equals the cell size when the record before it filled its cell; the record then starts in
    // the next cell, and a write with follow takes the same step as the read did. With 32-byte
    // cells, the count ends at offset 5 and a first record with a 22-byte name ends at 32.
    std::uint16_t offset = 0;
    std::string name;
};

}  // namespace

// Looks a name up; answers 1 found (stream after the record), 0 absent
// (stream at the end of the directory), -1 error (512).
static int findRecord(CKzDoc& doc, LibraryFile* lib, std::string_view name, DirRecord* found, std::uint16_t* countOut) {
    // The directory is a 16-bit count followed by records: a length byte, a 32-bit start cell,
    // then the name without a terminator. The count includes records marked as deleted.
    doc.RewindLibraryStream(lib, lib->dirStart);
    std::uint8_t cnt[2];
    if (doc.ReadLibraryStream(lib, 2, cnt)) {
        doc.SetLibraryError(kLibBadDirectory);
        return -1;
    }
    const std::uint16_t count = get16(cnt);
    if (countOut) *countOut = count;
    for (std::uint16_t i = 0; i < count; ++i) {
        DirRecord r;
        r.cell = lib->curCell;
        r.offset = lib->curOffset;
        std::uint8_t rec[5];
        if (doc.ReadLibraryStream(lib, 5, rec) || rec[0] > kMaxName || rec[0] == 0) {
            doc.SetLibraryError(kLibBadDirectory);
            return -1;
        }
        r.start = get32(rec + 1);
        r.name.resize(rec[0]);
        if (doc.ReadLibraryStream(lib, rec[0], r.name.data())) {
            doc.SetLibraryError(kLibBadDirectory);
            return -1;
        }
        // A start cell of 0 marks a deleted entry, whose name may be used again.
        if (r.start != 0 && equalNoCase(r.name, name)) {
            if (found) *found = r;
            return 1;
        }
    }
    return 0;
}

// Looks up an entry that must be there: an absent name is an error of its
// own (kLibNoSuchName); false whenever the entry was not found.
static bool findExistingRecord(CKzDoc& doc, LibraryFile* lib, std::string_view name, DirRecord* found) {
    const int res = findRecord(doc, lib, name, found, nullptr);
    if (res == 0) doc.SetLibraryError(kLibNoSuchName);
    return res > 0;
}

// Returns a new node the caller must free, as with FreeLibraryDirectory. It carries the name as
// stored, which can differ from the given one in letter case.
LibraryDirNode* CKzDoc::FindLibraryEntry(LibraryFile* lib, std::string_view name) {
    libraryError = 0;
    DirRecord r;
    if (!findExistingRecord(*this, lib, name, &r)) return nullptr;
    auto* node = new (std::nothrow) LibraryDirNode;
    if (!node) {
        libraryError = kLibNoMemory;
        return nullptr;
    }
    node->firstCell = r.start;
    node->name = r.name;
    libraryError = 0;
    return node;
}

// Lists the live entries in stored order, as nodes the caller frees. An empty directory also gives
// null, so libraryError must be tested to tell it from a failure.
LibraryDirNode* CKzDoc::ReadLibraryDirectory(LibraryFile* lib) {
    libraryError = 0;
    libDeletedSeen = 0;
    RewindLibraryStream(lib, lib->dirStart);
    std::uint8_t cnt[2];
    if (ReadLibraryStream(lib, 2, cnt)) {
        libraryError = kLibBadDirectory;
        return nullptr;
    }
    const std::uint16_t count = get16(cnt);
    LibraryDirNode* head = nullptr;
    LibraryDirNode** tail = &head;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t rec[5];
        std::string name;
        bool ok = ReadLibraryStream(lib, 5, rec) == 0 && rec[0] <= kMaxName && rec[0] > 0;
        if (ok) {
            name.resize(rec[0]);
            ok = ReadLibraryStream(lib, rec[0], name.data()) == 0;
        }
        if (!ok) {
            FreeLibraryDirectory(head);
            libraryError = kLibBadDirectory;
            return nullptr;
        }
        const std::uint32_t start = get32(rec + 1);
        if (start == 0) {
            ++libDeletedSeen;
            continue;
        }
        auto* node = new (std::nothrow) LibraryDirNode;
        if (!node) {
            FreeLibraryDirectory(head);
            libraryError = kLibNoMemory;
            return nullptr;
        }
        node->firstCell = start;
        node->name = std::move(name);
        *tail = node;
        tail = &node->next;
    }
    libraryError = 0;
    return head;
}

void CKzDoc::FreeLibraryDirectory(LibraryDirNode* list) {
    while (list) {
        auto* next = list->next;
        delete list;
        list = next;
    }
}

static int rewriteCount(CKzDoc& doc, LibraryFile* lib, std::uint16_t count) {
    std::uint8_t cnt[2];
    put16(cnt, count);
    doc.RewindLibraryStream(lib, lib->dirStart);
    return doc.WriteLibraryStream(lib, 2, cnt, true, true);
}

// The name must have 1 to 80 bytes and not be in use, ignoring case. firstCell must not be 0, or
// the record reads as deleted.
int CKzDoc::AddLibraryEntry(LibraryFile* lib, const LibraryDirNode* node) {
    libraryError = 0;
    if (node->name.empty() || node->name.size() > kMaxName) {
        libraryError = kLibBadDirectory;
        return 1;
    }
    std::uint16_t count = 0;
    const int res = findRecord(*this, lib, node->name, nullptr, &count);
    if (res < 0) return 1;
    if (res > 0) {
        libraryError = kLibNameInUse;
        return 1;
    }
    // One more would wrap the count to 0 and hide all entries.
    if (count == 0xFFFF) {
        libraryError = kLibBadDirectory;
        return 1;
    }
    std::uint8_t rec[5 + kMaxName];
    rec[0] = static_cast<std::uint8_t>(node->name.size());
    put32(rec + 1, node->firstCell);
    std::memcpy(rec + 5, node->name.data(), node->name.size());
    // An absent name left the stream at the end of the directory, so this appends. The count is
    // raised afterwards: if this write fails, the old count still ends before the record and
    // readers do not see it.
    if (WriteLibraryStream(lib, 5 + node->name.size(), rec, false, false)) return 1;
    return rewriteCount(*this, lib, static_cast<std::uint16_t>(count + 1));
}

// Points an entry at another chain by overwriting the 5 bytes in front of its stored name. The old
// chain is not released; that is left to the caller, as in CopyLibraryEntry.
int CKzDoc::SetLibraryEntryStart(LibraryFile* lib, const LibraryDirNode* node) {
    libraryError = 0;
    DirRecord r;
    if (!findExistingRecord(*this, lib, node->name, &r)) return 1;
    std::uint8_t rec[5];
    rec[0] = static_cast<std::uint8_t>(r.name.size());
    put32(rec + 1, node->firstCell);
    lib->curCell = r.cell;
    lib->curOffset = r.offset;
    return WriteLibraryStream(lib, 5, rec, true, true);
}

// Works in two stages: the record is marked deleted and its chain freed, then the directory is
// rewritten without deleted records. A result of 1 can therefore also mean that the entry is gone
// but the cleanup was not finished.
int CKzDoc::DeleteLibraryEntry(LibraryFile* lib, LibraryDirNode* node) {
    libraryError = 0;
    DirRecord r;
    if (!findExistingRecord(*this, lib, node->name, &r)) return 1;
    // A broken chain is found before anything is changed.
    {
        LibraryEngine eng(*this);
        std::uint32_t cell = r.start, guard = 0;
        while (cell != 0) {
            if (cell >= lib->cellCount || ++guard > lib->cellCount) {
                libraryError = kLibBadCell;
                return 1;
            }
            auto* p = eng.cellAddress(lib, cell, false);
            if (!p) return 1;
            cell = getLink(p);
        }
    }
    std::uint8_t rec[5];
    rec[0] = static_cast<std::uint8_t>(r.name.size());
    // The start of 0 is written and flushed before the chain is freed, so that no record refers to
    // cells already on the free list.
    put32(rec + 1, 0);
    lib->curCell = r.cell;
    lib->curOffset = r.offset;
    if (WriteLibraryStream(lib, 5, rec, true, true)) return 1;
    if (FreeLibraryChain(lib, r.start)) return 1;
    node->firstCell = 0;

    // Compact the directory: the new chain is built completely, then the
    // header is switched to it, and only then is the old chain released, so
    // that a failure on the way leaves the old (valid) directory in place.
    LibraryDirNode* live = ReadLibraryDirectory(lib);
    if (libraryError) return 1;
    if (libDeletedSeen == 0) {
        FreeLibraryDirectory(live);
        return 0;
    }
    const std::uint32_t oldDir = lib->dirStart;
    const std::uint32_t newDir = NewLibraryChain(lib);
    if (newDir == 0) {
        FreeLibraryDirectory(live);
        return 1;
    }
    std::uint16_t count = 0;
    // Two bytes are reserved for the count, which is known only after the loop. A directory with
    // one entry named AB comes to 2 + 5 + 2 = 9 bytes.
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
    if (WriteLibraryStream(lib, bytes.size(), bytes.data(), true, false)) {
        FreeLibraryChain(lib, newDir);
        return 1;
    }
    LibraryEngine eng(*this);
    lib->dirStart = newDir;
    lib->headerChanged = true;
    // The new chain goes to the file before the header that refers to it.
    if (!eng.flush(lib) || !eng.writeHeader(lib)) return 1;
    if (FreeLibraryChain(lib, oldDir)) return 1;
    return eng.flush(lib) ? 0 : 1;
}

// ---- copying -------------------------------------------------------------

int CKzDoc::CopyLibraryEntry(LibraryFile* source, const std::filesystem::path& target, std::string_view sourceName,
                             std::string_view targetName) {
    auto writingError = [&] {
        kz::showMessage(kz::kMsgError, kz::messageText(kStrWritingReport, {GetLibraryErrorText()}));
    };
    LibraryDirNode* src = FindLibraryEntry(source, sourceName);
    if (!src) {
        writingError();
        return 0;
    }
    // Matters only if the target has to be created. An existing target overwrites this local value
    // and keeps its own cell size, which may differ because the report is copied as a byte stream,
    // not cell by cell.
    std::uint16_t format = source->format;
    LibraryFile* dst = OpenLibraryFile(target, kLibShareDenyWrite, kLibReadWrite, &format, source->cellSize);
    if (!dst) {
        writingError();
        FreeLibraryDirectory(src);
        return 0;
    }
    int result = 0;
    LibraryDirNode* existing = FindLibraryEntry(dst, targetName);
    std::uint32_t chain = 0;
    do {
        if (!existing && libraryError != kLibNoSuchName) {
            writingError();
            break;
        }
        if (existing) {
            const std::string question = kz::messageText(kStrOverwriteReport, {targetName});
            if (kz::showMessage(kz::kMsgQuestionYes, question) != kz::kIdYes) break;
        }
        // The copy goes into a fresh chain, so an existing report stays intact until the copy is
        // complete.
        chain = NewLibraryChain(dst);
        if (chain == 0) break;
        RewindLibraryStream(source, src->firstCell);
        bool ok = true;
        bool first = true;
        std::vector<std::uint8_t> buf;
        for (;;) {
            std::uint8_t head[4];
            if (ReadLibraryStream(source, 4, head)) {
                ok = false;
                break;
            }
            // The two top bits are masked off for the comparisons, but the head is copied
            // unchanged: bytes 01 40 10 00 count as type 1 with 16 bytes of data.
            const std::uint16_t type = get16(head) & 0x3FFF;
            const std::uint16_t len = get16(head + 2);
            // A report must begin with a record of type 1, and the copy ends after the first
            // record of type 2.
            if (first && type != 1) {
                ok = false;
                break;
            }
            first = false;
            // Every record gets a buffer of its own length.
            buf.resize(len);
            if (len && ReadLibraryStream(source, len, buf.data())) {
                ok = false;
                break;
            }
            if (WriteLibraryStream(dst, 4, head, false, false)) {
                ok = false;
                break;
            }
            if (len && WriteLibraryStream(dst, len, buf.data(), false, false)) {
                ok = false;
                break;
            }
            if (type == 2) break;
        }
        // This write carries no data and serves as a flush: the chain is in the file before a
        // directory entry refers to it.
        if (!ok || WriteLibraryStream(dst, 0, nullptr, true, false)) {
            FreeLibraryChain(dst, chain);
            break;
        }
        LibraryDirNode node;
        node.name = std::string(targetName);
        node.firstCell = chain;
        if (existing) {
            // The entry is switched to the new chain before the old one is released. It keeps its
            // stored spelling: copying to Report over REPORT leaves REPORT.
            if (SetLibraryEntryStart(dst, &node)) {
                writingError();
                FreeLibraryChain(dst, chain);
                break;
            }
            FreeLibraryChain(dst, existing->firstCell);
        } else if (AddLibraryEntry(dst, &node)) {
            writingError();
            FreeLibraryChain(dst, chain);
            break;
        }
        result = 1;
    } while (false);
    // Leaving the block early leads here too. existing is null for a new name, which the call
    // accepts. Closing dst writes what is still in the cache, such as freed cells.
    FreeLibraryDirectory(existing);
    FreeLibraryDirectory(src);
    CloseLibraryFile(dst);
    return result;
}

// Codes without a text of their own are shown by number, among them those for a bad cell or a
// damaged directory.
std::string CKzDoc::GetLibraryErrorText() const {
    unsigned id = 0;
    switch (libraryError) {
    case kLibNoMemory: id = kStrLibNoMemory; break;
    case kLibReadFailed: id = kStrLibDiskError; break;
    case kLibExtendFailed: id = kStrLibDiskFull; break;
    case kLibCannotOpen: id = kStrLibCannotOpen; break;
    case kLibBadRevision: id = kStrLibBadRevision; break;
    case kLibNameInUse: id = kStrLibNameInUse; break;
    case kLibNoSuchName: id = kStrLibNoSuchName; break;
    case kLibTooBig: id = kStrLibTooBig; break;
    default: break;
    }
    if (id == 0) return kz::messageText(kStrLibErrorHex, {static_cast<std::int64_t>(libraryError)});
    const std::string inner = kz::messageText(id);
    return kz::messageText(kStrLibErrorText, {std::string_view(inner)});
}
