#pragma once
// The host side of a record-style export driver: the block, the report's
// objects and the callbacks handed to ordinal 1, one line of field values
// at a time through ordinal 2, and ordinal 3 at the end. The driver writes
// the temporary output file the host made; the caller commits it only after
// a successful close.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drivers/driver_module.h"
#include "platform/drivers/kz_driver_abi.h"

// The report objects as a record driver sees them: their place in the
// layout order. Drivers only hand them back.
struct KzRecordObject {
    int index;
};

namespace kz {

// What the host says about its objects (the field filter, the column
// description of the export type, the blank test).
class RecordExportFields {
public:
    virtual ~RecordExportFields() = default;
    virtual bool accept(int /*index*/) { return false; }
    // False: the type has no column description (the worksheet types 3 and 4).
    virtual bool hasColumnDescription() const { return true; }
    virtual void describe(int /*index*/, KzColumnInfo& /*info*/) {}
    virtual bool isBlank(int /*index*/, const KzFieldValue& /*value*/) { return false; }
};

// The text id that tells a failed open's status: 1065 no fields, 1066 the
// file cannot be created or written, 626 no memory, 641 anything else.
unsigned recordOpenStatusMessage(std::int32_t status);

// Options of the block (the delimited ones only for types 6 and 7).
struct RecordDriverSettings {
    int exportType = 6;
    std::string outputName;  // the temporary file
    std::string workFolder;  // private folder for the driver's temporary files
    bool fieldNames = true;
    bool dosCharset = false;
    int fileType = 1;
    std::string separator;
    bool xlsx = false;
};

class RecordDriverHost {
public:
    RecordDriverHost(drivers::DriverModule module, RecordExportFields& fields, int objectCount);
    ~RecordDriverHost();
    RecordDriverHost(const RecordDriverHost&) = delete;
    RecordDriverHost& operator=(const RecordDriverHost&) = delete;

    // Whether the driver has ordinals 1 and 2 (without them the export writes nothing).
    bool ready() const;
    // Ordinal 1: 0 when the output is open, else the id of the message that
    // says why (recordOpenStatusMessage).
    unsigned open(const RecordDriverSettings& settings);
    bool isOpen() const { return open_; }
    // Before each line of fields.
    void beginLine() { block_.status = kKzRecLineStart; }
    // Ordinal 2 for one field: the block's status afterwards (4: the file
    // cannot be written; 10: the line is to end).
    std::int32_t write(int objectIndex, const KzFieldValue& value);
    // Ordinal 3 (when the driver has it): false when the output failed.
    bool close();
    const KzRecordDriverBlock& block() const { return block_; }

private:
    drivers::DriverModule module_;
    RecordExportFields& fields_;
    std::vector<KzRecordObject> objects_;
    KzRecordDriverBlock block_{};
    bool open_ = false;
};

}  // namespace kz
