#pragma once
// The header in front of the text window of a memo value. A memo entry's
// `value` points just behind this header; memoHeaderOf finds it.
#include <cstdint>

namespace kz {

struct TableSlot;
struct FieldEntry;

enum MemoFlags : std::uint8_t {
    kMemoMustRead = 0x01,      // the text must be read again
    kMemoBlockHeader = 0x04,   // the memo starts with a block header
    kMemoFromTextFile = 0x10,  // the text comes from the text-file data source
};

struct MemoValueHeader {
    TableSlot* memoTable = nullptr;       // whose memo file holds the text
    FieldEntry* mergeField = nullptr;     // field whose value is being inserted
    std::uint32_t* attributes = nullptr;  // 255 words in the styled form
    std::int32_t secondHalf = 0;          // offset to the previous-value copy, 0 none
    std::int32_t mergePos = 0;
    std::uint8_t memoFlags = 0;
    std::uint8_t parseState = 0;
    std::uint8_t literal = 0;  // the next code character is printed as it stands
    std::uint8_t styleBits = 0;
    std::int32_t fontNumber = 0;
    std::int32_t pointSize = 0;
    std::int64_t memoStart = 0;       // file offset of the memo (or first block)
    std::int64_t readOffset = 0;      // read up to here; 0 (memo file) = no memo
    std::int64_t memoEnd = -1;        // memo length in bytes, -1 unknown
    std::int64_t blockChain[7] = {};  // chained-block state between calls
};

// One character of a styled memo as the report prints it: its style bits
// (0x1 bold, 0x2 italic, 0x4 underline), font number (an index into the
// report's font table) and point size in tenths.
struct StyledMemoChar {
    std::uint8_t style = 0;
    std::int32_t font = 0;
    std::int32_t pointSize = 0;
};

inline MemoValueHeader* memoHeaderOf(std::uint8_t* valueText) {
    return reinterpret_cast<MemoValueHeader*>(valueText - sizeof(MemoValueHeader));
}
inline const MemoValueHeader* memoHeaderOf(const std::uint8_t* valueText) {
    return reinterpret_cast<const MemoValueHeader*>(valueText - sizeof(MemoValueHeader));
}

}  // namespace kz
