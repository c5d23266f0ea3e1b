// The check of a library opened for writing: one pass over every chain,
// which knows afterwards what each cell is. Cells on no chain (taken by a
// save that was killed) and a free chain that runs past the cell count
// (left by an older engine's failed save) are given back to the free chain
// at once; chains that cross, loop or leave the file make the library
// damaged: it stays open for reading and refuses every change.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "services/library_engine.h"
#include "services/library_format.h"

namespace kz {

using namespace library;

namespace {

// The whole file as one buffer: the check follows links all over it, which
// a cache of six blocks would read again and again.
bool readWhole(int fd, std::vector<std::uint8_t>& buf) {
    std::size_t done = 0;
    while (done < buf.size()) {
        const ssize_t r = ::pread(fd, buf.data() + done, buf.size() - done, static_cast<off_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

struct Scan {
    const LibraryFile& lib;
    const std::vector<std::uint8_t>& file;
    std::vector<std::uint8_t> state;
    bool damaged = false;
    bool repair = false;

    const std::uint8_t* cell(std::uint32_t c) const {
        return file.data() + static_cast<std::size_t>(c / lib.cellsPerBlock) * kBlock +
               (c % lib.cellsPerBlock) * lib.cellSize;
    }
    // Marks a directory or entry chain live; false when it leaves the file's
    // cells or meets a cell already on a chain (a loop or a crossing).
    bool markLive(std::uint32_t first, std::vector<std::uint32_t>* cells = nullptr) {
        for (std::uint32_t c = first; c != 0; c = getLink(cell(c))) {
            if (c >= lib.cellCount || state[c] != kCellUnseen) return false;
            state[c] = kCellLive;
            if (cells) cells->push_back(c);
        }
        return true;
    }
    // The directory's records, read from its chain; false when it is cut short.
    bool entries(const std::vector<std::uint32_t>& dirCells, std::vector<std::uint32_t>& starts) const {
        std::vector<std::uint8_t> bytes;
        for (const std::uint32_t c : dirCells) bytes.insert(bytes.end(), cell(c) + 3, cell(c) + lib.cellSize);
        if (bytes.size() < 2) return false;
        const std::size_t count = get16(bytes.data());
        std::size_t pos = 2;
        for (std::size_t i = 0; i < count; ++i) {
            if (pos + 5 > bytes.size()) return false;
            const std::size_t n = bytes[pos];
            if (n == 0 || n > kMaxName || pos + 5 + n > bytes.size()) return false;
            if (const std::uint32_t start = get32(bytes.data() + pos + 1)) starts.push_back(start);
            pos += 5 + n;
        }
        return true;
    }
    // Walks the free chain: a link past the cell count ends it (repaired); a
    // cell that is live or seen before is damage.
    void freeChain() {
        for (std::uint32_t c = lib.freeHead; c != 0; c = getLink(cell(c))) {
            if (c >= lib.cellCount) {
                repair = true;
                return;
            }
            if (state[c] != kCellUnseen) {
                damaged = true;
                return;
            }
            state[c] = kCellFree;
        }
    }
};

}  // namespace

bool LibraryEngine::checkForWriting(LibraryFile* lib) {
    std::vector<std::uint8_t> file;
    try {
        file.resize(static_cast<std::size_t>(lib->blockCount) * kBlock);
    } catch (const std::bad_alloc&) {
        fail(LibraryError::NoMemory);
        return false;
    }
    if (!readWhole(lib->fd, file)) {
        fail(LibraryError::ReadFailed);
        return false;
    }
    Scan scan{*lib, file, std::vector<std::uint8_t>(lib->cellCount, kCellUnseen)};
    scan.state[0] = kCellLive;
    std::vector<std::uint32_t> dirCells, starts;
    if (!scan.markLive(lib->dirStart, &dirCells) || !scan.entries(dirCells, starts)) {
        scan.damaged = true;
    } else {
        for (const std::uint32_t start : starts) {
            if (!scan.markLive(start)) {
                scan.damaged = true;
                break;
            }
        }
    }
    if (!scan.damaged) scan.freeChain();
    lib->cells = std::move(scan.state);
    if (scan.damaged) {
        lib->damaged = true;
        return true;
    }
    // Cells on no chain: a save was killed after it took them.
    std::vector<std::uint32_t> unused;
    for (std::uint32_t c = 1; c < lib->cellCount; ++c)
        if (lib->cells[c] == kCellUnseen) unused.push_back(c);
    if (!scan.repair && unused.empty()) return true;
    // The free chain is made again of every cell that no chain uses, in
    // order, and committed like any change.
    std::vector<std::uint32_t> free;
    for (std::uint32_t c = 1; c < lib->cellCount; ++c)
        if (lib->cells[c] != kCellLive) free.push_back(c);
    lib->freeHead = 0;
    linkIntoFreeChain(lib, free);
    if (free.empty()) lib->freeHead = 0;
    if (!commit(lib)) return false;
    return true;
}

}  // namespace kz
