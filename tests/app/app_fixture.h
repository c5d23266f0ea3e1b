#pragma once
// A program folder of its own for one test: bin/, lib/kzreport/ with the
// built output driver, and private settings and work folders.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // The designer's settings file (kzd.ini) holding the text.
    void writeSettings(const std::string& text) const {
        std::filesystem::create_directories(config / "kzreport");
        std::ofstream(config / "kzreport" / "kzd.ini") << text;
    }
    std::string binFolder() const { return bin.string() + "/"; }
    std::string libFolder() const { return lib.string() + "/"; }
};

// The report kzsample makes of a layout script.
inline void runKzsample(const std::filesystem::path& script, const std::filesystem::path& report) {
    const std::string command = "'" + (buildDir() / "bin" / "kzsample").string() + "' '" + script.string() + "' '" +
                                report.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The samples' orders table and layout script copied into the folder and
// made into orders.kzd there: report is its path.
inline void makeSampleOrdersReport(const std::filesystem::path& folder, std::filesystem::path& report) {
    for (const char* f : {"orders.dbf", "orders.spt"})
        std::filesystem::copy_file(sourceDir() / "samples" / f, folder / f);
    report = folder / "orders.kzd";
    runKzsample(folder / "orders.spt", report);
}

}  // namespace kz::test
