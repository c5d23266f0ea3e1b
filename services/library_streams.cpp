// The byte stream of a chain: reading and writing from the stream position,
// and making and releasing chains.
#include <algorithm>
#include <cstring>

#include "services/library_engine.h"
#include "services/library_format.h"

namespace kz {

using namespace library;

void LibraryEngine::RewindLibraryStream(LibraryFile* lib, std::uint32_t cell) {
    error_ = LibraryError::None;
    lib->curCell = cell;
    lib->curOffset = 3;
    lib->linksWalked = 0;
}

LibraryError LibraryEngine::ReadLibraryStream(LibraryFile* lib, std::size_t count, void* dest) {
    error_ = LibraryError::None;
    if (count == 0) return error_;
    auto* out = static_cast<std::uint8_t*>(dest);
    while (count > 0) {
        if (lib->curCell == 0) return fail(LibraryError::EndOfChain);
        const std::uint8_t* p = cellToRead(lib, lib->curCell);
        if (!p) return error_;
        if (lib->curOffset >= lib->cellSize) {
            const std::uint32_t next = getLink(p);
            if (next == 0) return fail(LibraryError::EndOfChain);
            // A chain longer than the file's cells loops; the count runs on
            // across calls, so that a caller reading record by record ends too.
            if (++lib->linksWalked > lib->cellCount) return fail(LibraryError::BadCell);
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

LibraryError LibraryEngine::WriteLibraryStream(LibraryFile* lib, std::size_t count, const void* src, bool,
                                               bool follow) {
    error_ = LibraryError::None;
    if (count == 0) return error_;
    if (!mayChange(lib)) return error_;
    if (lib->curCell == 0) return fail(LibraryError::EndOfChain);
    const auto* in = static_cast<const std::uint8_t*>(src);
    while (count > 0) {
        // Only a chain made since the last commit is written: what the
        // header leads to is never overwritten.
        if (lib->curCell >= lib->cells.size() || lib->cells[lib->curCell] != kCellPending)
            return fail(LibraryError::BadCell);
        std::uint8_t* p = cellToWrite(lib, lib->curCell);
        if (!p) return error_;
        if (lib->curOffset >= lib->cellSize) {
            std::uint32_t next = follow ? getLink(p) : 0;
            if (next != 0 && ++lib->linksWalked > lib->cellCount) return fail(LibraryError::BadCell);
            if (next == 0) {
                const std::uint32_t full = lib->curCell;
                next = takeCell(lib);
                if (next == 0) return error_;
                std::uint8_t* prev = cellToWrite(lib, full);
                if (!prev) return error_;
                putLink(prev, next);
            }
            lib->curCell = next;
            lib->curOffset = 3;
            continue;
        }
        const std::size_t n = std::min<std::size_t>(count, lib->cellSize - lib->curOffset);
        std::memcpy(p + lib->curOffset, in, n);
        in += n;
        count -= n;
        lib->curOffset = static_cast<std::uint16_t>(lib->curOffset + n);
    }
    return LibraryError::None;
}

std::uint32_t LibraryEngine::NewLibraryChain(LibraryFile* lib) {
    error_ = LibraryError::None;
    return takeCell(lib);
}

LibraryError LibraryEngine::FreeLibraryChain(LibraryFile* lib, std::uint32_t first) {
    error_ = LibraryError::None;
    if (first == 0) return error_;
    if (!lib->writable) return fail(LibraryError::CannotOpen);
    std::vector<std::uint32_t> cells;
    if (!chainCells(lib, first, cells)) return error_;
    // Every cell of the chain must be of one kind: taken since the last
    // commit (nothing on disk leads to it yet), or left unused by a commit.
    const std::uint8_t kind = first < lib->cells.size() ? lib->cells[first] : std::uint8_t{kCellUnseen};
    for (const std::uint32_t c : cells)
        if (c >= lib->cells.size() || lib->cells[c] != kind) return fail(LibraryError::BadCell);
    if (kind == kCellPending) {
        // Only memory changes: the file never held this chain.
        linkIntoFreeChain(lib, cells);
        return LibraryError::None;
    }
    if (kind != kCellUnused) return fail(LibraryError::BadCell);
    if (!mayChange(lib)) return error_;
    linkIntoFreeChain(lib, cells);
    return commit(lib) ? LibraryError::None : error_;
}

}  // namespace kz
