#pragma once
// A program folder of its own for one test: bin/, lib/kzreport/ with the
// built output driver, and private settings and work folders.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/profile/profile.h"
#include "tests/support/test_support.h"

namespace kz::test {

inline std::filesystem::path buildDir() { return buildFolder(); }
inline std::filesystem::path moduleDir() { return moduleFolder(); }
inline std::filesystem::path sourceDir() { return sourceFolder(); }
inline std::filesystem::path testModule(const std::string& name) {
    return buildDir() / "tests" / "modules" / (name + ".so");
}

struct ProgramFolder {
    TempDir root;
    std::filesystem::path bin, lib, config;

    explicit ProgramFolder(bool withDriver = true) {
        bin = root / "bin";
        lib = root / "lib" / "kzreport";
        config = root / "config";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(lib);
        std::filesystem::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0700);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        kz::profile::clearCache();
        if (withDriver) install(moduleDir() / "kzpd.so", "kzpd.so");
    }
    ~ProgramFolder() {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        kz::profile::clearCache();
    }
    void install(const std::filesystem::path& from, const std::string& name) {
        std::filesystem::copy_file(from, lib / name, std::filesystem::copy_options::overwrite_existing);
    }
    std::string binFolder() const { return bin.string() + "/"; }
    std::string libFolder() const { return lib.string() + "/"; }
};

}  // namespace kz::test
