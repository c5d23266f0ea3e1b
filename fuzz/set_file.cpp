// Fuzz target: the input read as a launcher report-set file; whatever is
// read is written and read again, and the writer must then reach a fixed
// point: what it writes reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "launcher/set_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::launcher::ReportSet set;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (kz::launcher::readSetText(text, set).outcome != kz::launcher::SetReadResult::Outcome::Read) return 0;
    const std::string first = kz::launcher::writeSetText(set);
    kz::launcher::ReportSet again;
    if (kz::launcher::readSetText(first, again).outcome != kz::launcher::SetReadResult::Outcome::Read) std::abort();
    const std::string second = kz::launcher::writeSetText(again);
    kz::launcher::ReportSet third;
    kz::launcher::readSetText(second, third);
    if (kz::launcher::writeSetText(third) != second || !(third.Items == again.Items)) std::abort();
    return 0;
}
