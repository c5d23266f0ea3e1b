#pragma once
// One open table of the record model: slot 0 the master table, 1..99 the
// related tables. The slot holds what the record model and the report run
// know of a table (its place among the relations, its current record, its
// alias and files' names); the source that reads the table keeps its own
// state (open files, index handles, read-ahead) beside it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kz {

// relationFlags
enum RelationFlags : std::uint8_t {
    kRelScan = 0x80,
    kRelNoMatchMask = 0x60,
    kRelNoMatchBlank = 0x20,
    kRelNoMatchSkip = 0x40,
    kRelNoMatchTerminate = 0x60,
    kRelGroupTerminates = 0x08,
    kRelApproximate = 0x04,
    kRelRecordNumber = 0x02,
};

// state
enum SlotState : std::uint32_t {
    kStNoKeepPrevious = 0x1,
    kStSameRecord = 0x4,
    kStDeleted = 0x8,
    kStVisited = 0x10,
    kStParentNoRecord = 0x20,
    kStNoMatch = 0x40,
    kStTextKeys = 0x80,
    kStCacheNeeded = 0x100,
    kStFoxIndex = 0x200,
    kStRecordChanged = 0x400,
    kStFound = 0x800,
    kStRecordChangedLatch = 0x1000,
    kStLinkLonger = 0x2000,
    kStCacheRecord = 0x4000,
    kStPartialKey = 0x8000,
};

// fileFlags (the memo kinds are the xBase engine's: which memo file a
// table keeps beside it)
enum SlotFileFlags : std::uint32_t {
    kSfIndexTags = 0x1,
    kSfMemoDbt4 = 0x2,
    kSfReplayChanged = 0x4,
    kSfMemoFpt = 0x8,
    kSfMemoSmt = 0x20,
    kSfMemoDbv = 0x40,
    kSfIndexNsx = 0x80,
    kSfQueryEarly = 0x200,
    kSfBelowBranch = 0x400,  // deeper than the first level at which the relation tree branches
    kSfMemoKindMask = 0x2 | 0x8 | 0x20 | 0x40,
};

// Saved state of a slot around a look-ahead.
struct SlotWorkBlock {
    std::uint32_t state = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t recordNumber = 0;
};

struct TableSlot {
    std::uint8_t level = 0;
    std::int32_t linkField = 0;
    std::uint8_t relationFlags = 0;
    std::int32_t fieldChain = -1;
    std::uint32_t state = 0;
    std::uint32_t fileFlags = 0;
    std::uint8_t tableNumber = 0;
    std::string alias;  // at most 8 characters
    std::unique_ptr<SlotWorkBlock> workBlock;
    TableSlot* firstChild = nullptr;
    TableSlot* parent = nullptr;
    TableSlot* nextSibling = nullptr;
    TableSlot* previousSibling = nullptr;
    std::vector<std::uint8_t> keyBuffer;
    std::int32_t keyLength = 0;
    std::string path;
    std::string indexPath;  // empty: none; first byte 0xFF: linked by record number
    std::int32_t tandem = 0;
    std::string tandemKey;
    std::string containerName;
    std::uint32_t recordLength = 0;
    std::uint32_t recordCount = 0;
    std::uint32_t recordNumber = 0;  // 1-based; 0 no current record
    std::string tagName;
    std::int32_t partialMatchLength = 0;
    // The code page the table's header names for its texts (0 none: the
    // settings decide; model/table_code_page.h).
    std::int32_t markedCodePage = 0;
};

}  // namespace kz
