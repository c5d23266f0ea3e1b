#include "tests/support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kz::test {

namespace {
fs::path envPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) throw std::runtime_error(std::string(name) + " is not set");
    return fs::path(value);
}
}  // namespace

fs::path sharedFixture(const std::string& relative) { return envPath("KZ_FIXTURES") / relative; }

fs::path sourceFile(const std::string& relative) { return envPath("KZ_SOURCE_DIR") / relative; }

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kztest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string windowsSpelling(const fs::path& p) {
    std::string s = "C:" + p.string();
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

}  // namespace kz::test
