#pragma once
// The record model's external sort: the driver (key description, the
// caller's input, the two phases), the sort record's key comparison, and
// the phases themselves: sorted runs written from a memory pool, then
// merged, as many at a time as the pool holds read buffers for, into the
// result file. What is sorted (composite records, groups of pre-processed
// totals) is the input's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "model/engine_errors.h"

namespace kz {
struct FieldEntry;
}

namespace kz::doc {

// Key types of a sort key, from its field's type bits.
enum SortKeyType : int {
    kSortKeyText = 0,
    kSortKeyNumber = 1,
    kSortKeyDate = 2,
    kSortKeyLogical = 3,
    kSortKeyDateTime = 4,
    kSortKeyTime = 5,
};

// What is sorted.
enum class SortKind : int {
    Records = 3,  // the selected composite records
    Totals = 4,   // the groups of the pre-processed totals file
};

// A key's descriptor byte in a sort record: the value is current, the
// value is blank, and the value state's low three bits.
inline constexpr std::uint8_t kSortKeyCurrent = 0x80;
inline constexpr std::uint8_t kSortKeyBlank = 0x08;
inline constexpr std::uint8_t kSortKeyStateMask = 0x07;

// Pool sizes: the settings' default, the size the sort uses in its place
// (the setting itself is left as it is), and the smallest pool the
// shrinking allocation accepts. A larger pool writes fewer runs, but the
// pool's sort misses the caches more and its pages stay counted in the
// process: 4 MiB sorts a million records of a report in the time 16 MiB or
// 64 MiB take, and the run's peak memory is the pool's 12 MiB less.
// A merge pass takes twenty runs, or as many as the pool holds read
// buffers of 64 KiB, up to the widest merge.
inline constexpr std::size_t kSettingsDefaultSortPool = 524288;
inline constexpr std::size_t kDefaultSortPool = 4u << 20;
inline constexpr std::size_t kSmallestSortPool = 10000;
inline constexpr int kMergeWidth = 20;
inline constexpr int kWidestMerge = 256;

// An output file of the sort (a run, a merge pass's output or the result):
// written through a buffer; created exclusively or opened on a file the
// sort made.
class SortOutputFile {
public:
    SortOutputFile() = default;
    SortOutputFile(const SortOutputFile&) = delete;
    SortOutputFile& operator=(const SortOutputFile&) = delete;
    ~SortOutputFile() { close(); }
    // Opens a file made for the sort (truncated; never through a link).
    bool open(const std::string& path);
    // Appends bytes; false after a write error. A sort writes every record
    // through here, mostly into the buffer.
    bool write(const void* data, std::size_t size) {
        if (fd_ < 0 || failed_ || size > buffer_.size() - used_) return writeThrough(data, size);
        std::memcpy(buffer_.data() + used_, data, size);
        used_ += size;
        return true;
    }
    // Writes what is buffered and closes; false when that failed.
    bool close();

private:
    // Writes the buffer out, then the bytes: into the emptied buffer, or
    // straight to the file when they would fill it.
    bool writeThrough(const void* data, std::size_t size);
    int fd_ = -1;
    bool failed_ = false;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;  // bytes of buffer_ waiting to be written
};

struct SortState;

// The caller's side of a sort (the five callbacks and what the sort shows):
// open and close the input, read the next item, build its sort record,
// write a sorted record to the result file. The defaults sort nothing.
class SortInput {
public:
    virtual ~SortInput() = default;
    // Non-zero refuses the sort (close is then not called).
    virtual int open(SortState&) { return 0; }
    virtual void close(SortState&) {}
    // The next item: Ok, NoMoreRecords, Stopped, or an engine code.
    virtual EngineError read(SortState&) { return EngineError::NoMoreRecords; }
    // Builds the sort record of the item just read into buffer (its first
    // eight bytes, length and sequence, are the sort's): answers its
    // length, 0 when it does not fit into capacity bytes.
    virtual std::size_t buildRecord(SortState&, std::uint8_t* /*buffer*/, std::size_t /*capacity*/) { return 0; }
    // Writes a sorted record to the result file; false on a file error.
    virtual bool writeResult(SortState&, SortOutputFile& /*out*/, const std::uint8_t* /*record*/) { return true; }

    // A read error (the engine's text); a message of the sort (1398, 1389).
    virtual void showReadError(EngineError) {}
    virtual void showMessage(std::string_view /*text*/) {}
    // The read progress, refreshed before a run is written.
    virtual void refreshProgress() {}
    // Asked every hundred merged records; true stops the sort.
    virtual bool cancelRequested() { return false; }
    // Runs still to merge, shown before each merge pass; -1 clears it.
    virtual void mergeStatus(int /*remaining*/) {}
    // Table files may be closed for the merge and are reopened after it.
    virtual void releaseFiles() {}
    virtual void reopenFiles() {}
};

// The sort in progress: keys, the input, the pool and run bookkeeping.
struct SortState {
    std::vector<const kz::FieldEntry*> keyFields;
    std::vector<int> keyTypes;            // SortKeyType per key
    std::vector<std::uint8_t> ascending;  // per key: nonzero ascending
    SortKind kind = SortKind::Records;
    int tableCount = 0;  // record numbers (positions) per sort record
    int headerSize = 8;  // 8 + 4 per table
    std::size_t poolSize = kSettingsDefaultSortPool;
    std::size_t recordMax = 0;     // the longest sort record built
    std::uint32_t sequence = 0;    // reading order of the next record
    int lastRun = -1;              // the last run written, -1 none
    int mergeWidth = kMergeWidth;  // runs merged in one pass
    bool cancelled = false;
    // Character keys: case folded, or through the sort-order tables.
    bool caseCombined = true;
    bool useSortOrder = false;
    bool keepTempFiles = false;         // the runs and a failed result stay (diagnosis)
    std::vector<std::string> runNames;  // by run number
    std::string resultName;
    SortInput* input = nullptr;
    std::int64_t itemCount = 0;  // records sorted
};

// The two phases. makeRuns answers 0 with the last run number (-1: every
// record fitted and the result is written already), 1 on failure;
// mergeRuns 0 or 1. The defaults are the external sort of this file;
// a test may step in between.
class SortPhases {
public:
    virtual ~SortPhases() = default;
    virtual int makeRuns(SortState& state, int& lastRun);
    virtual int mergeRuns(SortState& state, int lastRun);
};
SortPhases& externalSortPhases();

// The key type of a sort field by its type bits.
int sortKeyType(std::uint32_t fieldFlags);

// A new temporary file (created empty and exclusively, so that no other
// file can be put in its place) in the private work folder: "KZD", the
// process id, a unique part, a dot and the extension.
std::string makeTempFileName(const std::string& extension);

// SortRecords: runs the sort of the input by the keys (ascending flags per
// key) with tableCount positions per record. With an extension the result
// file is a new temporary file of that extension (its name in
// state.resultName), else state.resultName names it. 0 when the sorted
// result is complete, 1 when the open refused or a phase failed (the input
// is closed then, and no result file is left).
int SortRecords(SortState& state, const std::vector<const kz::FieldEntry*>& keys,
                const std::vector<std::uint8_t>& ascending, const std::string& extension, SortInput& input,
                int tableCount, SortKind kind, std::size_t poolSize, SortPhases& phases = externalSortPhases());

// SortRecordLess: a belongs before b (equal keys: the earlier read first).
bool SortRecordLess(const SortState& state, const std::uint8_t* a, const std::uint8_t* b);

// The little-endian words of a sort record.
inline std::uint32_t sortRecordWord(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
inline void putSortRecordWord(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
}

// Bytes a key's value takes after its descriptor (character keys: the
// text and its terminator).
std::size_t sortKeyValueSize(int keyType, const std::uint8_t* value);

}  // namespace kz::doc
