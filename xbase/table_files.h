#pragma once
// What the xBase engine keeps of one table slot beside the record model's
// slot: the open table and memo files, the index handle, the header's facts
// and the read-ahead over the records.
#include <cstdint>
#include <vector>

#include "platform/files/xb_file.h"
#include "xbase/decode_plan.h"
#include "xbase/pass_reads.h"

namespace kz {

struct IndexHandle;  // the index engine's open index or tag

// The engine's read-ahead over a table file: a block of whole records read
// with one guarded read, so that a scan never costs a read per record.
struct RecordBlockCache {
    std::vector<std::uint8_t> bytes;
    std::uint32_t firstRecord = 0;  // 1-based number of the first record held, 0 none
    std::uint32_t recordsHeld = 0;
    void clear() {
        firstRecord = 0;
        recordsHeld = 0;
    }
};

// The record excerpt a sort carries (model/table_source.h): the byte
// ranges of a record it holds, one after another, and the excerpt a replay
// offers for its record.
struct RecordExcerpt {
    struct Range {
        std::uint32_t offset, length;
    };
    std::vector<Range> ranges;  // ascending, apart from each other
    std::size_t size = 0;       // the ranges' bytes together
    std::uint32_t recordLength = 0;
    const std::uint8_t* offered = nullptr;  // the excerpt of record offeredNumber, or null
    std::uint32_t offeredNumber = 0;
    std::vector<std::uint8_t> record;  // a record put together from an excerpt
};

struct XbaseTableFiles {
    XbFile dataFile;
    XbFile memoFile;
    IndexHandle* index = nullptr;
    std::uint32_t headerLength = 0;
    std::uint16_t memoBlockSize = 0;
    std::uint32_t memoUseStamp = 0;
    std::uint32_t dataUseStamp = 0;
    std::uint8_t versionByte = 0;
    bool level7 = false;
    bool visualFoxPro = false;
    // The null-flag field of a Visual FoxPro record: where it lies, and a
    // copy of the current record's flags during a pass.
    std::int32_t nullFlagsOffset = 0;
    std::int32_t nullFlagsLength = 0;
    std::vector<std::uint8_t> nullFlags;
    std::int64_t memoFileLength = 0;   // taken when the memo file is opened
    std::uint32_t lastRecordRead = 0;  // tells a sequential scan from a look-up
    RecordBlockCache readAhead;
    PassReads randomReads;        // records read at random during a pass
    PassReads memoReads;          // memo texts read during a pass
    char closedIndexKeyType = 0;  // key type letter of an index closed for the file budget
    DecodePlan plan;              // the fields a pass decodes from the records
    RecordExcerpt excerpt;
};

}  // namespace kz
