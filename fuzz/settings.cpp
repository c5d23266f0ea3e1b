// Fuzz target: the input read as the program's settings file (every
// section and key, the default, user-interface and program settings) and as
// a command line of each edition.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/profile/profile.h"
#include "services/command_line.h"
#include "services/settings.h"
#include "services/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    const auto path = kz::fuzz::writeInput("kzd.ini", data, size);
    kz::profile::clearCache();
    for (const auto& section : kz::profile::sectionsAt(path))
        for (const auto& [key, value] : kz::profile::sectionEntriesAt(path, section))
            kz::profile::getIntAt(path, section, key, 0);
    const kz::SettingsFile ini(path.string());
    for (const kz::Edition edition : {kz::Edition::Xbase, kz::Edition::Sql}) {
        kz::SettingsProblems problems;
        kz::readDefaultSettings(ini, edition, 1, problems);
        kz::readUiSettings(ini, edition);
        kz::readAppSettings(ini, edition);
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const kz::Edition edition : {kz::Edition::Xbase, kz::Edition::Sql}) {
        kz::CommandLineTable table;
        kz::CommandLineOptions options;
        kz::parseCommandLine(text, edition, table, options, [](std::string_view) { return false; });
    }
    return 0;
}
