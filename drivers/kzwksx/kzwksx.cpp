// The worksheet export driver: BIFF8 ".XLS" workbooks (or ".xlsx" ones when
// the target asks for them) of the host's raw values, numbers and dates with
// the columns' number formats, null values as empty cells.
#include <cmath>
#include <string>

#include "drivers/record_driver/record_driver.h"
#include "drivers/writers/biff8_writer.h"
#include "drivers/writers/sheet_formats.h"
#include "drivers/writers/xlsx_writer.h"
#include "services/number_value.h"

#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kz::exportw;

// The two workbook writers behind one face.
class Sheets {
public:
    // WorksheetDriver deletes the writer through this base, so the destructor must be virtual for
    // the real workbook writer to be destroyed.
    virtual ~Sheets() = default;
    virtual bool open(const char* path, std::vector<SheetColumn> columns, const char* work) = 0;
    virtual void text(std::string_view v) = 0;
    virtual void number(double v) = 0;
    virtual void logical(bool v) = 0;
    // Takes a count of days, with the time of day as the fraction.
    virtual void serial(double v) = 0;
    // Stands in for a null value, so that the values after it stay in their own columns.
    virtual void blank() = 0;
    virtual void endRow() = 0;
    virtual bool close() = 0;
};

// W needs no common base, only methods with these names and arguments. That lets the file format
// be chosen at run time.
template <typename W>
class SheetsOf : public Sheets {
public:
    bool open(const char* path, std::vector<SheetColumn> columns, const char* work) override {
        return w_.open(path, std::move(columns), work);
    }
    void text(std::string_view v) override { w_.text(v); }
    void number(double v) override { w_.number(v); }
    void logical(bool v) override { w_.logical(v); }
    void serial(double v) override { w_.serial(v); }
    void blank() override { w_.blank(); }
    void endRow() override { w_.endRow(); }
    bool close() override { return w_.close(); }

private:
    W w_;
};

class WorksheetDriver : public RecordDriver {
public:
    // The columns are passed on in the order received, which is also the order of the cells in
    // writeLine. The writer is created here, so open must come before any line.
    bool open(KzRecordDriverBlock& block, const std::vector<RecordColumn>& columns) override {
        std::vector<SheetColumn> cols;
        for (const RecordColumn& c : columns)
            cols.push_back({c.name, static_cast<char>(c.type), c.width, c.decimals, c.formatCode});
        if (block.worksheetXlsx)
            writer_ = std::make_unique<SheetsOf<XlsxWriter>>();
        else
            writer_ = std::make_unique<SheetsOf<Biff8Writer>>();
        return writer_->open(block.outputName, std::move(cols), block.workFolder);
    }
    // Makes exactly one writer call per column, then ends the row. A null pointer in the list is a
    // null value.
    bool writeLine(const std::vector<const CellValue*>& values) override {
        for (const auto& cell : values) {
            if (!cell) {
                writer_->blank();
                continue;
            }
            const CellValue& v = *cell;
            switch (v.kind) {
            // The size test uses the absolute value, so large negative integers become text too; a
            // value right at the limit also does.
            case kKzValueNumber:
                // A worksheet number is a double: an integer it cannot hold
                // goes in as its digits.
                if (v.exact && std::fabs(static_cast<double>(v.integer)) >= kz::kLargestExactDouble)
                    writer_->text(std::to_string(v.integer));
                else
                    writer_->number(v.number);
                break;
            case kKzValueDate: writer_->serial(sheetSerial(v.year, v.month, v.day)); break;
            case kKzValueDateTime: writer_->serial(sheetSerial(v.year, v.month, v.day, v.seconds)); break;
            // A time alone is a fraction of a day: 21600 seconds / 86400.0 gives 0.25. The decimal
            // divisor keeps the division in floating point.
            case kKzValueTime: writer_->serial(v.seconds / 86400.0); break;
            case kKzValueLogical: writer_->logical(v.logical); break;
            default: writer_->text(v.text); break;
            }
        }
        // The row calls return nothing, so a line always counts as written here and the workbook's
        // result comes from close().
        writer_->endRow();
        return true;
    }
    // Answers false when no writer was ever created.
    bool close() override { return writer_ && writer_->close(); }

private:
    std::unique_ptr<Sheets> writer_;
};

// The block is not needed yet; open reads the file format from it.
std::unique_ptr<RecordDriver> make(const KzRecordDriverBlock&) { return std::make_unique<WorksheetDriver>(); }

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return recordDriverTable(make); }
