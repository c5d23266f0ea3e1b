#pragma once
// The SQL viewer's control work file: the rows of a control table that
// lives in a data source, read through SQL before any report runs and kept
// as items (a code byte, a 16-bit little-endian length and that many
// bytes), so that the control table's connection is closed while the
// reports run. A control record is item 1, its key items and item 2. Texts
// are kept with their NUL, numbers as 32-bit little-endian integers, flags
// as one byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "services/control_file.h"

namespace kz::viewer {

enum WorkItemCode : std::uint8_t {
    kItemRecordStart = 1,
    kItemRecordEnd = 2,
    kItemId = 3,
    kItemParameterName = 22,
    kItemParameterValue = 23,
    kItemAlias = 32,
    kItemSort = 45,
    kItemGroup = 46,
};

// How a key's value is kept.
enum class WorkItemKind { Text, Number, Flag };

// The keys of a control record in the order they are written, with their
// codes (RI_SORTn and RI_GROUPn, RI_ALIASn and the parameters apart).
struct WorkKey {
    const char* name;
    std::uint8_t code;
    WorkItemKind kind;
};
const std::vector<WorkKey>& workKeys();

// One record read back: its keys as the entries of a text control source
// (numbers in digits, flags as T or F, RI_ALIASn numbered in the order they
// came, parameters by their own names) and the RI_ID value when one came.
struct ControlWorkRecord {
    std::vector<ControlEntry> entries;
    std::optional<std::int32_t> id;
};

class ControlWorkFile {
public:
    ControlWorkFile() = default;
    ~ControlWorkFile();
    ControlWorkFile(const ControlWorkFile&) = delete;
    ControlWorkFile& operator=(const ControlWorkFile&) = delete;

    // A new, empty work file in the temporary folder, readable by its owner
    // alone and gone when closed (it has no name once made).
    bool create(std::string* error);
    bool isOpen() const { return fd_ >= 0; }
    void close();

    bool writeItem(std::uint8_t code, std::string_view data);
    bool writeText(std::uint8_t code, std::string_view text);
    bool writeNumber(std::uint8_t code, std::int32_t value);
    bool writeFlag(std::uint8_t code, bool on);

    // Back to the first record.
    bool rewind();
    // The next record: 0 read, -1 none left (the end of the file before its
    // first item), 1 an item cut short or out of place.
    int read(ControlWorkRecord& out);
    // The next read gives the record read last again.
    void backToLast();

private:
    bool readExactly(void* into, std::size_t n, bool& atEnd);

    int fd_ = -1;
    off_t position_ = 0;
    off_t lastRecord_ = 0;
};

}  // namespace kz::viewer
