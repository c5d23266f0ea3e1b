/*
 * Holds one driver block through the life of an output: open() fills it and passes the objects and
 * callbacks to the driver, write() sends single values, and close() ends the output. The driver
 * answers through the block's status, which beginLine() resets, so beginLine() belongs before the
 * first write of each line. The callbacks turn the driver's object pointers back into indexes for
 * RecordExportFields.
 */
#include "export/record_driver_host.h"

#include <cstring>

#include "export/export_strings.h"

// What the callbacks reach: the host's answers about its objects.
struct KzRecordHost {
    kz::RecordExportFields* fields;
};

namespace kz {

namespace {

int32_t acceptObject(KzRecordHost* host, const KzRecordObject* object) {
    return host && object && host->fields->accept(object->index) ? 1 : 0;
}

int32_t describeObject(KzRecordHost* host, const KzRecordObject* object, KzColumnInfo* info) {
    if (!host || !object || !info) return 0;
    host->fields->describe(object->index, *info);
    return 1;
}

int32_t blankValue(KzRecordHost* host, const KzRecordObject* object, const KzFieldValue* value) {
    return host && object && value && host->fields->isBlank(object->index, *value) ? 1 : 0;
}

// The size must be at least 1, or size - 1 wraps around. With size 4, "abcdef" is stored as "abc"
// and a terminator.
void copyCut(char* dst, std::size_t size, const std::string& src) {
    const std::size_t n = std::min(src.size(), size - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

unsigned recordOpenStatusMessage(std::int32_t status) {
    switch (status) {
    case kKzRecNoFields: return kStrNoFieldsToExport;
    case kKzRecCannotCreate:
    case kKzRecWriteError: return kStrErrorWritingExport;
    case kKzRecNoMemory: return kStrNoMemoryForOutput;
    default: return kStrCannotStartJob;
    }
}

RecordDriverHost::RecordDriverHost(drivers::DriverModule module, RecordExportFields& fields, int objectCount)
    : module_(module), fields_(fields) {
    for (int i = 0; i < objectCount; ++i) objects_.push_back(KzRecordObject{i});
    block_.size = sizeof block_;
}

// Closing comes first because the driver may still need its state to finish the file. The state is
// freed even when open() failed after the driver had made it.
RecordDriverHost::~RecordDriverHost() {
    if (open_) close();
    if (block_.driverState && block_.freeDriverState) block_.freeDriverState(block_.driverState);
}

bool RecordDriverHost::ready() const { return module_.has(kKzOrdOpenRecords) && module_.has(kKzOrdWriteField); }

unsigned RecordDriverHost::open(const RecordDriverSettings& s) {
    block_.exportType = s.exportType;
    copyCut(block_.outputName, sizeof block_.outputName, s.outputName);
    copyCut(block_.workFolder, sizeof block_.workFolder, s.workFolder);
    block_.fieldNames = s.fieldNames ? 1 : 0;
    block_.dosCharset = s.dosCharset ? 16 : 0;
    block_.fileType = s.fileType;
    copyCut(block_.separator, sizeof block_.separator, s.separator);
    block_.worksheetXlsx = s.xlsx ? 1 : 0;
    // Cleared so that a driver which fails without setting a status gets the general message, not
    // one left from earlier use.
    block_.status = 0;

    std::vector<const KzRecordObject*> list;
    for (const KzRecordObject& o : objects_) list.push_back(&o);
    // The call carries no count, so the null pointer marks the end of the list.
    list.push_back(nullptr);
    KzRecordHost host{&fields_};
    KzRecordCallbacks callbacks{&host, acceptObject, fields_.hasColumnDescription() ? describeObject : nullptr,
                                blankValue};
    const KzOpenRecordsFn openFn = module_.entry(kKzOrdOpenRecords).openRecords;
    if (!openFn || openFn(&block_, list.data(), &callbacks) == 0) return recordOpenStatusMessage(block_.status);
    open_ = true;
    return 0;
}

std::int32_t RecordDriverHost::write(int objectIndex, const KzFieldValue& value) {
    const KzWriteFieldFn writeFn = module_.entry(kKzOrdWriteField).writeField;
    // The driver is not called here; the caller gets the status as it already stood.
    if (!open_ || !writeFn || objectIndex < 0 || objectIndex >= static_cast<int>(objects_.size())) return block_.status;
    writeFn(&block_, &objects_[static_cast<std::size_t>(objectIndex)], &value);
    return block_.status;
}

bool RecordDriverHost::close() {
    if (!open_) return false;
    // Cleared before the driver is called, so a second close(), or the destructor's, cannot run
    // ordinal 3 again.
    open_ = false;
    const KzCloseRecordsFn closeFn = module_.entry(kKzOrdCloseRecords).closeRecords;
    if (!closeFn) return true;
    // A write error still standing in the block fails the close even if the driver reports
    // success.
    return closeFn(&block_) != 0 && block_.status != kKzRecWriteError;
}

}  // namespace kz
