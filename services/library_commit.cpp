// How a library changes: blocks changed since the last commit wait in
// memory, cells are taken from the free chain or added at the end, and a
// commit writes them in the one order that leaves the old library or the
// new one whatever moment a failure or a kill stops it.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/file_ops.h"
#include "services/library_engine.h"
#include "services/library_format.h"

namespace kz {

using namespace library;

// ---- blocks and cells --------------------------------------------------------

const std::uint8_t* LibraryEngine::readBlock(LibraryFile* lib, std::uint32_t b) {
    if (auto it = lib->pending.find(b); it != lib->pending.end()) return it->second.data();
    return diskBlock(lib, b);
}

std::uint8_t* LibraryEngine::writeBlock(LibraryFile* lib, std::uint32_t b) {
    if (auto it = lib->pending.find(b); it != lib->pending.end()) return it->second.data();
    std::array<std::uint8_t, kBlock> data{};
    // A block the file does not hold yet starts zeroed.
    if (b < lib->onDisk.blockCount) {
        const std::uint8_t* disk = diskBlock(lib, b);
        if (!disk) return nullptr;
        std::memcpy(data.data(), disk, kBlock);
    } else if (b >= lib->blockCount) {
        fail(LibraryError::BadBlock);
        return nullptr;
    }
    return lib->pending.emplace(b, data).first->second.data();
}

const std::uint8_t* LibraryEngine::cellToRead(LibraryFile* lib, std::uint32_t cell) {
    if (cell > kMaxCell || cell >= lib->cellCount) {
        fail(LibraryError::BadCell);
        return nullptr;
    }
    const std::uint8_t* data = readBlock(lib, cell / lib->cellsPerBlock);
    return data ? data + (cell % lib->cellsPerBlock) * lib->cellSize : nullptr;
}

std::uint8_t* LibraryEngine::cellToWrite(LibraryFile* lib, std::uint32_t cell) {
    if (cell > kMaxCell || cell >= lib->cellCount) {
        fail(LibraryError::BadCell);
        return nullptr;
    }
    std::uint8_t* data = writeBlock(lib, cell / lib->cellsPerBlock);
    return data ? data + (cell % lib->cellsPerBlock) * lib->cellSize : nullptr;
}

bool LibraryEngine::mayChange(LibraryFile* lib) {
    if (!lib->writable) {
        fail(LibraryError::CannotOpen);
        return false;
    }
    if (lib->damaged) {
        fail(LibraryError::Damaged);
        return false;
    }
    if (lib->broken) {
        fail(LibraryError::WriteFailed);
        return false;
    }
    return true;
}

bool LibraryEngine::chainCells(LibraryFile* lib, std::uint32_t first, std::vector<std::uint32_t>& cells) {
    cells.clear();
    for (std::uint32_t cell = first; cell != 0;) {
        if (cell >= lib->cellCount || cells.size() >= lib->cellCount) {
            fail(LibraryError::BadCell);
            return false;
        }
        cells.push_back(cell);
        const std::uint8_t* p = cellToRead(lib, cell);
        if (!p) return false;
        cell = getLink(p);
    }
    return true;
}

std::uint32_t LibraryEngine::takeCell(LibraryFile* lib) {
    if (!mayChange(lib)) return 0;
    std::uint32_t cell;
    if (lib->freeHead != 0) {
        cell = lib->freeHead;
        // The check at open found every cell of the free chain free; a
        // free cell that is anything else would overwrite another chain.
        if (cell >= lib->cells.size() || lib->cells[cell] != kCellFree) {
            lib->damaged = true;
            fail(LibraryError::Damaged);
            return 0;
        }
        std::uint8_t* p = cellToWrite(lib, cell);
        if (!p) return 0;
        const std::uint32_t next = getLink(p);
        if (next != 0 && (next >= lib->cells.size() || lib->cells[next] != kCellFree)) {
            lib->damaged = true;
            fail(LibraryError::Damaged);
            return 0;
        }
        lib->freeHead = next;
        std::memset(p, 0, lib->cellSize);
    } else {
        if (lib->cellCount > kMaxCell) {
            fail(LibraryError::NoCellLeft);
            return 0;
        }
        cell = lib->cellCount;
        if (cell / lib->cellsPerBlock >= lib->blockCount) {
            // The block count is 16-bit: one more block past 65535 would wrap
            // it and lose the library, so the growth is refused first.
            if (lib->blockCount == 0xFFFF) {
                fail(LibraryError::TooBig);
                return 0;
            }
            ++lib->blockCount;
        }
        ++lib->cellCount;
        lib->cells.push_back(kCellFree);
        std::uint8_t* p = cellToWrite(lib, cell);
        if (!p) {
            --lib->cellCount;
            lib->cells.pop_back();
            return 0;
        }
        std::memset(p, 0, lib->cellSize);
    }
    lib->cells[cell] = kCellPending;
    lib->curCell = cell;
    lib->curOffset = 3;
    lib->linksWalked = 0;
    return cell;
}

void LibraryEngine::linkIntoFreeChain(LibraryFile* lib, const std::vector<std::uint32_t>& cells) {
    // Callers have every cell in the pending blocks already (they walked the
    // chain), so no write here can fail.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::uint8_t* p = cellToWrite(lib, cells[i]);
        if (!p) continue;
        std::memset(p, 0, lib->cellSize);
        putLink(p, i + 1 < cells.size() ? cells[i + 1] : lib->freeHead);
        lib->cells[cells[i]] = kCellFree;
    }
    if (!cells.empty()) lib->freeHead = cells.front();
}

// ---- the commit --------------------------------------------------------------

bool LibraryEngine::sync(LibraryFile* lib) {
    return files::syncData(lib->fd) || failWrite(lib, LibraryError::WriteFailed);
}

bool LibraryEngine::writeBlockAt(LibraryFile* lib, std::uint32_t b, const std::uint8_t* data) {
    if (files::writeAllAt(lib->fd, data, kBlock, static_cast<std::int64_t>(b) * kBlock)) return true;
    return failWrite(lib, b >= lib->onDisk.blockCount ? LibraryError::ExtendFailed : LibraryError::WriteFailed);
}

// Block 0 with the header cell holding the counts and the other cells as
// block0 has them.
bool LibraryEngine::writeHeaderBlock(LibraryFile* lib, const LibraryCounts& counts, const std::uint8_t* block0) {
    std::uint8_t data[kBlock];
    std::memcpy(data, block0, kBlock);
    putHeader(data, *lib, counts);
    return writeBlockAt(lib, 0, data);
}

// The order that keeps every state a crash can leave consistent:
//  1. blocks the file does not hold yet (nothing leads to them), then the
//     header with the new cell and block counts but the old directory and
//     free chain, flushed: new cells are counted before anything links to
//     them;
//  2. every other changed block, with block 0's header cell as the file
//     holds it, flushed: these are cells no committed chain uses;
//  3. the header with the new directory and free chain, flushed: the commit.
// A failure stops the commit and breaks the handle; the file keeps the old
// library (or, at the last step, possibly the new one).
bool LibraryEngine::commit(LibraryFile* lib) {
    if (!mayChange(lib)) return false;
    const LibraryCounts next{lib->freeHead, lib->dirStart, lib->cellCount, lib->blockCount};
    std::array<std::uint8_t, kBlock> block0{};
    auto currentBlock0 = [&]() -> bool {
        const std::uint8_t* b0 = readBlock(lib, 0);
        if (!b0) return false;
        std::memcpy(block0.data(), b0, kBlock);
        return true;
    };
    if (next.blockCount > lib->onDisk.blockCount) {
        for (std::uint32_t b = lib->onDisk.blockCount; b < next.blockCount; ++b) {
            auto it = lib->pending.find(b);
            std::array<std::uint8_t, kBlock> zero{};
            if (!writeBlockAt(lib, b, it != lib->pending.end() ? it->second.data() : zero.data())) return false;
        }
        const std::uint8_t* disk0 = diskBlock(lib, 0);
        if (!disk0) return failWrite(lib, LibraryError::ReadFailed);
        std::memcpy(block0.data(), disk0, kBlock);
        LibraryCounts grown = lib->onDisk;
        grown.cellCount = next.cellCount;
        grown.blockCount = next.blockCount;
        if (!writeHeaderBlock(lib, grown, block0.data()) || !sync(lib)) return false;
        forgetCachedBlocks(lib);
        const std::uint16_t oldBlocks = lib->onDisk.blockCount;
        lib->onDisk = grown;
        for (std::uint32_t b = oldBlocks; b < next.blockCount; ++b) lib->pending.erase(b);
    }
    bool wrote = false;
    for (const auto& [b, data] : lib->pending) {
        if (b == 0) {
            // The header cell as the file holds it; the rest as changed.
            if (!writeHeaderBlock(lib, lib->onDisk, data.data())) return false;
        } else if (!writeBlockAt(lib, b, data.data())) {
            return false;
        }
        wrote = true;
    }
    if (wrote && !sync(lib)) return false;
    if (!currentBlock0() || !writeHeaderBlock(lib, next, block0.data()) || !sync(lib)) return false;
    lib->onDisk = next;
    lib->pending.clear();
    forgetCachedBlocks(lib);
    return true;
}

}  // namespace kz
