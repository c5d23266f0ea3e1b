// Fuzz target: the input read as a viewer control file, whole and as a
// byte range, with and without the semicolon option, and a look-up.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "services/control_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    const auto path = kz::fuzz::writeInput("control.kzs", data, size);
    for (const bool keep : {false, true}) {
        kz::CKzControlFile reader;
        reader.setKeepSemicolons(keep);
        if (auto list = reader.readEntries(path)) reader.findEntry("RI_REPORT", *list);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            reader.readEntries(fd, static_cast<std::int64_t>(size / 3), static_cast<std::int64_t>(size - size / 4));
            ::close(fd);
        }
    }
    return 0;
}
