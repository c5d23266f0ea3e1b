// Fuzz target: the input read as a sort-order file, for each edition and
// for an OEM code page with and without its own character rules.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "xbase/index/sort_order_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kz::parseSortOrder(bytes, false, 437);
    kz::parseSortOrder(bytes, true, 850);
    kz::parseSortOrder(bytes, false, 866);
    return 0;
}
