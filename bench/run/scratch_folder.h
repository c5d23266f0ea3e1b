#pragma once
// A benchmark's scratch folder: made once under the temporary folder as
// kzbench-<name>-XXXXXX and removed with everything in it when the program
// ends (kept when KZ_BENCH_KEEP is set, to look at the files made).
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kz::bench {

inline std::filesystem::path makeScratchFolder(const std::string& name) {
    static std::vector<std::string> made;
    std::string dir = (std::filesystem::temp_directory_path() / ("kzbench-" + name + "-XXXXXX")).string();
    if (!::mkdtemp(dir.data())) std::abort();
    if (made.empty() && !std::getenv("KZ_BENCH_KEEP"))
        std::atexit([] {
            for (const std::string& d : made) {
                std::error_code ec;
                std::filesystem::remove_all(d, ec);
            }
        });
    made.push_back(dir);
    return dir;
}

}  // namespace kz::bench
