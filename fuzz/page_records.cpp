// Fuzz target: the input read as line data (text and page records), item
// by item and through each of the readers built on the item reader.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "run/page_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kz::run::PageRecordReader reader(bytes);
    while (reader.next()) {}
    kz::run::checkLineData(bytes);
    kz::run::lineDataText(bytes);
    kz::run::describeLineData(bytes);
    return 0;
}
