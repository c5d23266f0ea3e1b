// The Xbase and result-set export driver: a dBASE table of the host's raw
// values (a date-time keeps its date only).
#include "drivers/record_driver/record_driver.h"
#include "drivers/writers/dbf_writer.h"

// Maps the host's columns to dBASE field types in open, then turns each record into typed set
// calls followed by one append. The value's own kind picks the call, not the column's type, and
// the DbfWriter holds the table from open to close.
#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kz::exportw;

class DbfDriver : public RecordDriver {
public:
    bool open(KzRecordDriverBlock& block, const std::vector<RecordColumn>& columns) override {
        std::vector<DbfColumn> cols;
        for (const RecordColumn& c : columns) {
            char type = 'C';
            // N, L and D keep their letter and type 1 becomes a date; the rest are stored as text.
            if (c.type == 'N' || c.type == 'L' || c.type == 'D') type = static_cast<char>(c.type);
            if (c.type == 1) type = 'D';
            cols.push_back({c.name, type, c.width, c.decimals});
        }
        return writer_.create(block.outputName, std::move(cols));
    }
    bool writeLine(const std::vector<const CellValue*>& values) override {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // A missing value makes no set call, but i still advances, so later values keep their
            // columns.
            if (!values[i]) continue;
            const CellValue& v = *values[i];
            switch (v.kind) {
            case kKzValueNumber:
                // An exact number is passed as its integer, the others through v.number.
                if (v.exact)
                    writer_.setInteger(i, v.integer);
                else
                    writer_.setNumber(i, v.number);
                break;
            case kKzValueDate:
            case kKzValueDateTime: writer_.setDate(i, v.year, v.month, v.day); break;
            case kKzValueLogical: writer_.setLogical(i, v.logical); break;
            default: writer_.setText(i, v.text); break;
            }
        }
        return writer_.appendRecord();
    }
    bool close() override { return writer_.close(); }

private:
    DbfWriter writer_;
};

std::unique_ptr<RecordDriver> make(const KzRecordDriverBlock&) { return std::make_unique<DbfDriver>(); }

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return recordDriverTable(make); }
