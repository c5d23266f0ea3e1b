// Replays files through a fuzz target's entry point, as the sanitizer build
// of the tests does: each argument is a file or a folder (walked in name
// order); "--shared=<folder>" names a folder of the shared fixtures, which
// skips the run (exit 77) when it is absent, or fails it when
// KZ_REQUIRE_FIXTURES=1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

void collect(const fs::path& p, std::vector<fs::path>& out) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
        for (const auto& e : fs::recursive_directory_iterator(p, ec))
            if (e.is_regular_file(ec)) out.push_back(e.path());
    } else if (fs::is_regular_file(p, ec)) {
        out.push_back(p);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--shared=", 0) == 0) {
            const fs::path folder = arg.substr(9);
            std::error_code ec;
            if (!fs::is_directory(folder, ec)) {
                const char* required = std::getenv("KZ_REQUIRE_FIXTURES");
                std::printf("shared fixtures folder %s is absent\n", folder.c_str());
                return required && std::strcmp(required, "1") == 0 ? 1 : 77;
            }
            collect(folder, files);
        } else {
            collect(arg, files);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::printf("no input to replay\n");
        return 1;
    }
    for (const auto& f : files) {
        // Named before it runs, so that a crash's log says which input.
        std::printf("%s\n", f.c_str());
        std::fflush(stdout);
        std::ifstream in(f, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
