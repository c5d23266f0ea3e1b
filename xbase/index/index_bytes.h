#pragma once
// Small readers of the integers and texts inside table, memo and index
// files, and the decoder of compact FoxPro leaves shared by the tag
// directory and the navigation.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace kz::index_bytes {

inline std::uint32_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// A NUL-terminated text inside [p, p + max), trailing blanks cut.
inline std::string textIn(const std::uint8_t* p, std::size_t max) {
    std::size_t n = 0;
    while (n < max && p[n]) ++n;
    while (n > 0 && (p[n - 1] == ' ')) --n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Walks the entries of a compact leaf one by one. `key` holds the key of
// entry `index` in the file's character set; newFrom/newCount say which of
// its bytes the last step took from the key area.
struct CompactCursor {
    int index = 0;      // entries decoded so far
    int entry = 24;     // offset of the next entry
    int keyArea = 512;  // low end of the key bytes used so far
    std::string key;
    int newFrom = 0;
    int newCount = 0;
    // How many of the key's last bytes are known to hold the fill already
    // (0 when not known): a step fills only the trailing bytes beyond them.
    int filled = 0;
};

// Sets the cursor before the first entry with the key all fill bytes.
inline void compactStart(CompactCursor& c, int keyLength, char fill, int pageSize) {
    c.index = 0;
    c.entry = 24;
    c.keyArea = pageSize;
    c.key.assign(static_cast<std::size_t>(keyLength), fill);
    c.newFrom = c.newCount = 0;
    c.filled = keyLength;
}

// How a compact leaf packs its entries, read once from the page's head.
struct CompactLayout {
    std::uint32_t recMask = 0;
    unsigned dupMask = 0, trailMask = 0, recBits = 0, dupBits = 0;
    int perEntry = 0;
    int room = 0;  // bytes an entry's fields take from its start, read whole
};

// False when the page's head does not describe entries that can be read.
inline bool compactLayout(const std::uint8_t* page, CompactLayout& l) {
    l.recMask = le32(page + 14);
    l.dupMask = page[18];
    l.trailMask = page[19];
    l.recBits = page[20];
    l.dupBits = page[21];
    l.perEntry = page[23];
    l.room = std::max({l.perEntry, 4, static_cast<int>(l.recBits / 8) + 4});
    return l.perEntry >= 1 && l.recBits <= 32 && l.dupBits <= 16;
}

// Decodes the next entry; false when the page's fields do not hold together
// (the cursor is then left as it was).
inline bool compactStep(const CompactLayout& l, const std::uint8_t* page, int pageSize, int keyLength, char fill,
                        CompactCursor& c, std::uint32_t& recno) {
    if (c.entry + l.room > pageSize) return false;
    const std::uint32_t word = le32(page + c.entry + l.recBits / 8) >> (l.recBits % 8);
    const int dup = static_cast<int>(word & l.dupMask);
    const int trail = static_cast<int>((word >> l.dupBits) & l.trailMask);
    if (dup + trail > keyLength) return false;
    const int n = keyLength - dup - trail;
    if (c.keyArea - n < c.entry + l.perEntry) return false;
    recno = le32(page + c.entry) & l.recMask;
    c.keyArea -= n;
    // Whole runs at once: byte by byte the compiler reloads the key's
    // buffer at every byte, and this runs for every key of a walk.
    char* key = c.key.data();
    std::memcpy(key + dup, page + c.keyArea, static_cast<std::size_t>(n));
    // The bytes past the copy up to those already filled; most keys of a
    // leaf end in as many blanks as the key before them, or fewer.
    if (trail > c.filled) std::memset(key + keyLength - trail, fill, static_cast<std::size_t>(trail - c.filled));
    c.filled = trail;
    c.newFrom = dup;
    c.newCount = n;
    c.entry += l.perEntry;
    ++c.index;
    return true;
}

inline bool compactStep(const std::uint8_t* page, int pageSize, int keyLength, char fill, CompactCursor& c,
                        std::uint32_t& recno) {
    CompactLayout l;
    return compactLayout(page, l) && compactStep(l, page, pageSize, keyLength, fill, c, recno);
}

}  // namespace kz::index_bytes
