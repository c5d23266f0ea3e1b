// The text data file and word merge export driver: the host's formatted
// values as comma, tab or character separated lines, or fixed-width ones.
#include <cstring>
#include <optional>

#include "drivers/record_driver/record_driver.h"
#include "drivers/writers/delimited_writer.h"

// Passes each record from the host to a DelimitedWriter that writes into an output sink. open sets
// up the sink and the writer and must succeed before writeLine, which uses the writer without a
// check; after each step the sink's state tells whether writing still works.
#define KZ_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kz::exportw;

class CsvDriver : public RecordDriver {
public:
    bool open(KzRecordDriverBlock& block, const std::vector<RecordColumn>& columns) override {
        if (!sink_.open(block.outputName)) return false;
        DelimitedFormat f;
        // A file type outside 1 to 4 falls back to 1.
        f.kind = static_cast<DelimitedKind>(block.fileType >= 1 && block.fileType <= 4 ? block.fileType : 1);
        // The separator may fill its array with no closing zero, so the length is bounded by the
        // array.
        f.separator = std::string(block.separator, ::strnlen(block.separator, sizeof block.separator));
        f.fieldNames = block.fieldNames != 0;
        f.dosCharset = block.dosCharset != 0;
        std::vector<DelimitedColumn> cols;
        for (const RecordColumn& c : columns) cols.push_back({c.name, c.width, c.type == 'C' || c.type == 'M'});
        writer_.emplace(sink_, std::move(f), std::move(cols));
        writer_->begin();
        return sink_.ok();
    }
    bool writeLine(const std::vector<const CellValue*>& values) override {
        // A missing value still writes an empty field, so the later ones keep their columns.
        for (const auto& v : values) writer_->field(v ? std::string_view(v->text) : std::string_view());
        writer_->endLine();
        return sink_.ok();
    }
    bool close() override { return sink_.close(); }

private:
    OutputSink sink_;
    std::optional<DelimitedWriter> writer_;
};

std::unique_ptr<RecordDriver> make(const KzRecordDriverBlock&) { return std::make_unique<CsvDriver>(); }

}  // namespace

KZ_DRIVER_EXPORT int getAPIVersion() { return 1; }
KZ_DRIVER_EXPORT const KzDriverTable* kzDriverTable() { return recordDriverTable(make); }
