#pragma once
// The common part of the record-style export drivers: the columns taken
// from the host's objects at ordinal 1 (the accepted ones, described by the
// host), the values of one line gathered by column at ordinal 2, and the
// line handed to the format's writer when the next one starts or the output
// closes. A column a line does not give stays empty in that line. The cells
// are kept from line to line, so that a value's text reuses the room the
// column's text took before.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/drivers/kz_driver_abi.h"

namespace kz::exportw {

// One value of a line, copied out of the host's call.
struct CellValue {
    int kind = kKzValueText;
    double number = 0;
    // The number whole where the host has it (an integer beyond 2^53).
    bool exact = false;
    std::int64_t integer = 0;
    int year = 0, month = 0, day = 0;
    double seconds = 0;
    bool logical = false;
    std::string text;
};

struct RecordColumn {
    std::string name;
    int type = 'C';
    int width = 10;
    int decimals = 0;
    int formatCode = 0;
};

class RecordDriver {
public:
    virtual ~RecordDriver() = default;
    // Opens the output for the columns; false with the block's status set.
    virtual bool open(KzRecordDriverBlock& block, const std::vector<RecordColumn>& columns) = 0;
    // One line of values, by column; a null pointer is a null or missing value.
    virtual bool writeLine(const std::vector<const CellValue*>& values) = 0;
    virtual bool close() = 0;
};

// The state a record driver keeps in the block between ordinals.
class RecordDriverRun {
public:
    explicit RecordDriverRun(std::unique_ptr<RecordDriver> driver) : driver_(std::move(driver)) {}
    std::int32_t open(KzRecordDriverBlock& block, const KzRecordObject* const* objects,
                      const KzRecordCallbacks& callbacks);
    std::int32_t write(KzRecordDriverBlock& block, const KzRecordObject* field, const KzFieldValue& value);
    std::int32_t close(KzRecordDriverBlock& block);

private:
    bool flushLine(KzRecordDriverBlock& block);
    std::unique_ptr<RecordDriver> driver_;
    std::unordered_map<const KzRecordObject*, std::size_t> columnOf_;
    std::vector<const KzRecordObject*> columnObjects_;  // by column
    std::size_t nextColumn_ = 0;
    std::vector<CellValue> cells_;        // by column, kept from line to line
    std::vector<const CellValue*> line_;  // the line's values: a cell, or null
    bool lineOpen_ = false;
    bool failed_ = false;
    std::uint64_t lines_ = 0;
};

// The driver table of a record driver module whose entries run the driver
// that `make` answers (one run at a time per block).
const KzDriverTable* recordDriverTable(std::unique_ptr<RecordDriver> (*make)(const KzRecordDriverBlock& block));

}  // namespace kz::exportw

// What a record driver keeps in the block.
struct KzRecordDriverState {
    kz::exportw::RecordDriverRun run;
};
