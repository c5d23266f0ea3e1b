#pragma once
// The master table change as the record model keeps it between check
// and apply (the request itself is in master_request.h), the key types and
// refusal loci, and what a source tells of an index. The check validates a
// request (and may replace the table tentatively); then exactly one of
// apply or cancel follows.
#include <cstdint>
#include <string>
#include <vector>

namespace kz {

struct FieldEntry;
struct TableSlot;

// Key types of a master index (MasterTableRequest::keyType and allowedKeyTypes).
enum MasterKeyType : std::uint32_t {
    kKeyCharacter = 0x1,
    kKeyDate = 0x2,
    kKeyNumeric = 0x4,
    kKeyDateTime = 0x8,
    kKeyDescending = 0x10,
};

// The key type bit of a scope letter ('C', 'D', 'N', 'A'); 0 for none.
std::uint32_t keyTypeOfLetter(char letter);

// Which input a refusal concerns.
enum MasterLocus : int {
    kLocusNone = 0,
    kLocusTable = 1,  // after an accepted check: fields of the old table would be lost
    kLocusAlias = 2,
    kLocusIndex = 4,
    kLocusLowScope = 8,
    kLocusHighScope = 16,
};

// What a source tells of an index file and tag without keeping it open.
struct IndexFacts {
    std::uint32_t allowedKeyTypes = 0;  // MasterKeyType bits, kKeyDescending included
    char typeLetter = 0;
    int keyLength = 0;
    int decimals = 0;       // the decimals of a text-key (NTX) numeric index
    bool textKeys = false;  // keys held as text (NTX)
    bool foxKeys = false;   // a FoxPro index kind
    bool mdxKeys = false;   // a multi-tag dBASE IV index (typed keys)
    int indexState = 0;     // the index layer's state after a failed open (0 none)
    bool nullableKey = false;
    bool tagNeeded = false;  // the file has tags and none was named
};

// The record model's side of a master change between check and apply.
struct MasterChangeState {
    bool checked = false;
    bool tableReplaced = false;
    bool changed = false;
    IndexFacts index;
    std::uint32_t recordCount = 0;  // named by the record-number scope refusal
    // The master slot's relation fields as they were at the check.
    struct Links {
        bool saved = false;
        std::uint8_t level = 0;
        std::int32_t linkField = 0;
        std::uint8_t relationFlags = 0;
        std::int32_t fieldChain = -1;
        std::uint32_t state = 0;
        TableSlot* firstChild = nullptr;
        TableSlot* parent = nullptr;
        TableSlot* nextSibling = nullptr;
        TableSlot* previousSibling = nullptr;
    } links;
    // The master index and scope as they were at the check: replacing the
    // table closes them, and a cancelled change opens them again.
    struct KeptIndex {
        bool saved = false;
        std::string indexPath;
        std::string tagName;
        std::int32_t keyLength = 0;
        std::uint32_t fileFlags = 0;
        char scopeType = 0;
        std::vector<std::uint8_t> lowKey, highKey;
        std::int32_t lowRecord = 1;
        std::int32_t highRecord = 0x7FFFFFFF;
        std::int32_t lowField = -1, highField = -1;
    } keptIndex;
};

}  // namespace kz
