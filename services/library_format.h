#pragma once
// The byte-level pieces of the report-library file that the engine's files
// share: block and cell sizes, cell links, little-endian fields, the header
// cell and what the engine knows of each cell of a library open for writing.
#include <cstdint>
#include <cstring>

#include "services/library_engine.h"

namespace kz::library {

constexpr std::size_t kBlock = 512;
constexpr std::uint32_t kMaxCell = 0xFFFFFF;
constexpr std::size_t kMaxName = 80;

// What a cell is, for a library open for writing.
enum CellState : std::uint8_t {
    kCellUnseen = 0,   // on no chain (a cell a killed save took): given back by the check
    kCellFree = 1,     // on the free chain
    kCellLive = 2,     // the header, the directory or an entry the directory leads to
    kCellPending = 3,  // taken since the last commit
    kCellUnused = 4,   // left by a commit (an entry's old content), not yet released
};

// A cell's link: byte 0 holds bits 16-23, bytes 1-2 bits 0-15 little-endian.
inline std::uint32_t getLink(const std::uint8_t* cell) {
    return (static_cast<std::uint32_t>(cell[0]) << 16) | cell[1] | (static_cast<std::uint32_t>(cell[2]) << 8);
}
inline void putLink(std::uint8_t* cell, std::uint32_t link) {
    cell[0] = static_cast<std::uint8_t>(link >> 16);
    cell[1] = static_cast<std::uint8_t>(link & 0xFF);
    cell[2] = static_cast<std::uint8_t>((link >> 8) & 0xFF);
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Fills the header cell (the first cellSize bytes of block 0).
inline void putHeader(std::uint8_t* h, const LibraryFile& lib, const LibraryCounts& c) {
    std::memset(h, 0, lib.cellSize);
    h[3] = 1;
    h[4] = lib.revision == 2 ? 2 : 3;
    put32(h + 5, c.freeHead);
    put32(h + 9, c.dirStart);
    put32(h + 13, c.cellCount);
    put16(h + 17, c.blockCount);
    put16(h + 19, lib.cellSize);
    put16(h + 21, lib.format);
}

}  // namespace kz::library
