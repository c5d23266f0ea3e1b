#pragma once
// The open index or tag, its descent path and the states that the index
// operations report. Keys travel in value form: character keys as text
// (blank-padded to the key length), numeric and date keys as the 8 bytes of
// a double (dates as julian day numbers), NTX keys as text.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/engine_errors.h"
#include "xbase/index/index_file.h"

namespace kz {

enum IndexKind : int {
    NdxIndex = 0,
    NtxIndex = 1,
    IdxIndex = 2,
    MdxIndex = 3,
    Sig8410Index = 4,
    CompactIdxIndex = 5,
    CdxIndex = 6,
    WdxIndex = 7,
    NsxIndex = 8,
};

// What the last index operation found wrong (0: nothing).
enum IndexErrorState : int {
    kIndexOk = 0,
    kIndexNoMemory = 1,
    kIndexInvalid = 2,    // bad header, damaged page, looping or too deep tree
    kIndexReadError = 3,  // cannot position or read
    kIndexNoSlot = 4,     // all open-index slots in use
    kIndexNoHandle = 6,
    kIndexCannotOpen = 7,
    kIndexNoTag = 9,
    kIndexBlockSize = 10,
};

// Results of seeking and stepping.
enum IndexNavResult : int {
    kNavFound = 0,
    kNavError = 1,
    kNavEmpty = 7,     // empty page, or nothing at or after the sought key
    kNavNotEqual = 8,  // positioned on the next key in index order
    kNavPastEnd = 9,
    kNavBeforeStart = 11,
};

inline constexpr int kIndexMaxLevels = 32;
inline constexpr int kIndexSlotCount = 100;
inline constexpr int kIndexCacheBudget = 20;

struct IndexLevel {
    std::uint32_t pageNo = 0;  // page number or byte offset of the page held
    bool hasPage = false;
    int keyCount = 0;
    int current = 0;                      // 1-based position, 0 before the first key
    std::vector<std::uint8_t> ownBuffer;  // empty: the level uses the shared buffer
    bool ownHoldsPage = false;
    // The page is read where the index file keeps it during a pass (asked
    // for again at each use; when it was given up, it is read anew).
    bool keptHeld = false;
    bool leaf = false;  // whether the page held is a leaf
    // The key last decoded from a compressed leaf, in the file's character
    // set, with the cursors to go on from it.
    std::string lastKey;
    std::uint32_t lastKeyPage = 0;
    int lastKeyIndex = -1;
    std::uint32_t lastRecno = 0;
    int entryCursor = 0;
    int keyCursor = 0;
};

// One tag of a multi-tag file: its name and where its header lies.
struct IndexTag {
    std::uint32_t position = 0;
    std::string name;
};

struct IndexHandle {
    IndexKind kind = NdxIndex;
    int pageSize = 512;
    IndexFile file;
    int keyLength = 0;
    int keyInfo = 0;
    int keyType = 0;  // low byte: 'C' 'N' 'D' 'L'; Sig8410: code in the second byte
    std::uint32_t rootPage = 0;
    std::array<IndexLevel, kIndexMaxLevels> levels;
    int savedDepth = 0;
    int slot = -1;
    int pageAllowance = 0;
    std::uint32_t tagPosition = 0;
    bool descending = false;
    bool nullableKey = false;
    bool unique = false;
    // A level-7 MDX tag over an autoincrement or long integer field: 4-byte
    // keys stored as the table stores the field (big-endian, top bit
    // inverted), typed 'N' so that numbers seek and links match.
    bool integerKeys = false;
    std::string keyExpression;
    std::int64_t fileLength = 0;
    std::uint64_t id = 0;  // tells handles apart in the shared page buffer
    // The leaf the last seek ended in, and whether seeks come near one
    // another (the last one stayed in the leaf of the one before, or went
    // on past its end to the start of the next): then the next seek looks
    // in that leaf before it goes down from the root.
    std::uint32_t lastSeekLeaf = 0;
    bool seeksNear = false;
    // The tags of a compound file as its open listed them: another tag of
    // the file opens from them, without reading the directory again, while
    // the file is as the open found it.
    std::vector<IndexTag> tags;

    char typeLetter() const { return static_cast<char>(keyType & 0xFF); }
    int typeCode() const { return (keyType >> 8) & 0xFF; }
    // Character keys of every kind; NTX keys are text whatever their letter.
    bool isCharacter() const { return typeLetter() == 'C'; }
};

// Value-form helpers for numeric and date keys.
inline std::string numberKey(double value) {
    std::string key(8, '\0');
    std::memcpy(key.data(), &value, 8);
    return key;
}
inline double keyNumber(std::string_view key) {
    double value = 0;
    if (key.size() >= 8) std::memcpy(&value, key.data(), 8);
    return value;
}

// The engine code that a failed open reports for an index error state.
EngineError indexOpenEngineCode(int state, bool forRelatedTable);

}  // namespace kz
