// The worksheet export driver: ".xlsx" workbooks of the host's raw values,
// numbers and dates with the columns' number formats, null values as empty
// cells.
#include "drivers/record_driver/record_driver.h"
#include "drivers/writers/sheet_formats.h"
#include "drivers/writers/xlsx_writer.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kz::exportw;

class WorksheetDriver : public RecordDriver {
public:
    bool open(KzRecordDriverBlock& block, const std::vector<RecordColumn>& columns) override {
        std::vector<SheetColumn> cols;
        for (const RecordColumn& c : columns)
            cols.push_back({c.name, static_cast<char>(c.type), c.width, c.decimals, c.formatCode});
        return writer_.open(block.outputName, std::move(cols), block.workFolder);
    }
    bool writeLine(const std::vector<std::optional<CellValue>>& values) override {
        for (const auto& cell : values) {
            if (!cell) {
                writer_.blank();
                continue;
            }
            const CellValue& v = *cell;
            switch (v.kind) {
            case kKzValueNumber: writer_.number(v.number); break;
            case kKzValueDate: writer_.serial(sheetSerial(v.year, v.month, v.day)); break;
            case kKzValueDateTime: writer_.serial(sheetSerial(v.year, v.month, v.day, v.seconds)); break;
            case kKzValueTime: writer_.serial(v.seconds / 86400.0); break;
            case kKzValueLogical: writer_.logical(v.logical); break;
            default: writer_.text(v.text); break;
            }
        }
        writer_.endRow();
        return true;
    }
    bool close() override { return writer_.close(); }

private:
    XlsxWriter writer_;
};

std::unique_ptr<RecordDriver> make(const KzRecordDriverBlock&) { return std::make_unique<WorksheetDriver>(); }

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return recordDriverTable(make); }
