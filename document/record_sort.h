#pragma once
// The driver of the record model's external sort: key description, the
// caller's callbacks, and the two phases (sorted runs, then the merge),
// which the record model supplies.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kz {
struct FieldEntry;
}

namespace kz::doc {

struct SortCallbacks {
    std::function<int(void* pass)> open;  // non-zero refuses the sort
    std::function<void(void* pass)> close;
    std::function<int(void* pass, std::uint8_t* keyData)> readKey;
    std::function<int(void* pass, const void* a, const void* b)> compare;
};

struct SortRun {
    std::int32_t file = -1;
};

struct SortState {
    std::vector<const kz::FieldEntry*> keyFields;
    std::vector<int> keyTypes;  // 0 character, 1 numeric, 2 date, 3 logical, 4 date-time, 5 time
    std::vector<std::uint8_t> directions;
    int keyCount = 0;
    int headerSize = 0;  // keys times 4 plus 8
    int sizeValue = 0;
    std::int64_t itemCount = 0;
    std::array<SortRun, 21> runs{};
    int runCount = 0;
    std::string runFileName;
    std::string resultName;
    SortCallbacks callbacks;
    void* pass = nullptr;
};

// The two phases. makeRuns answers 0 with the last run number (-1: all
// records fitted and the result is written already); mergeRuns answers 0.
struct SortPhases {
    std::function<int(SortState&, int& lastRun)> makeRuns;
    std::function<int(SortState&, int lastRun)> mergeRuns;
};

// The key type of a sort field by its type bits.
int sortKeyType(std::uint32_t fieldFlags);

// A new temporary file (created empty and exclusively, so that no other
// file can be put in its place): the system's temporary folder, "KZD", the
// process id in hexadecimal, a unique part, a dot and the extension.
std::string makeTempFileName(const std::string& extension);

// Runs the sort: 0 when the sorted result is complete, 1 when the open
// callback refused or a phase failed.
int SortRecords(SortState& state, const std::vector<const kz::FieldEntry*>& keys,
                const std::vector<std::uint8_t>& directions, const std::string& extension,
                const SortCallbacks& callbacks, void* pass, int keyCount, const std::string& runFileName, int sizeValue,
                const SortPhases& phases);

}  // namespace kz::doc
