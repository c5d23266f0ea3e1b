/*
 * Answers CDLL calls by loading a native library from the configured folder on first use and
 * calling a function in it that rewrites a text buffer in place. A call passes the settings gate
 * and the name check, then consults a process-wide cache of open libraries and of names that
 * failed, and last fetches the function by name. Changing the settings empties that cache first,
 * so a library from the earlier folder cannot answer for the new one.
 */
#include "expr/builtins/builtins_cdll.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "platform/dynlib/dynlib.h"

namespace kz::expr {

namespace {

UserLibrarySettings gSettings;

struct Cache {
    std::map<std::string, dynlib::Library, std::less<>> open;
    std::map<std::string, bool, std::less<>> failed;  // names that did not load, not retried
};

Cache& cache() {
    static Cache c;
    return c;
}

// Refuses separators, colons and any double dot, so the name stays a plain entry of the folder it
// is joined to; even "a..b" is refused.
bool bareName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find(':') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return false;
    return true;
}

}  // namespace

void setUserLibrarySettings(const UserLibrarySettings& settings) {
    closeUserLibraries();
    gSettings = settings;
    if (gSettings.enabled && gSettings.folder.is_absolute()) {
        auto folders = dynlib::libraryFolders();
        bool known = false;
        for (const auto& f : folders)
            if (f == gSettings.folder) known = true;
        if (!known) {
            // Keep the folders configured elsewhere, add this one.
            std::vector<std::filesystem::path> configured;
            auto program = dynlib::programLibraryFolder();
            for (const auto& f : folders)
                if (f != program) configured.push_back(f);
            configured.push_back(gSettings.folder);
            dynlib::setConfiguredFolders(configured);
        }
    }
}

const UserLibrarySettings& userLibrarySettings() { return gSettings; }

void closeUserLibraries() {
    cache().open.clear();
    cache().failed.clear();
}

bool callUserLibrary(std::string_view library, std::string_view function, char* buffer, std::size_t capacity) {
    if (!gSettings.enabled || !gSettings.folder.is_absolute() || !bareName(library)) return false;
    // A library is looked up in the cache without allocating; it is loaded
    // (and its name stored) only on its first use.
    Cache& c = cache();
    auto it = c.open.find(library);
    if (it == c.open.end()) {
        if (c.failed.find(library) != c.failed.end()) return false;
        std::string key(library);
        auto lib = dynlib::Library::openByPath(gSettings.folder / key);
        if (!lib) {
            c.failed[key] = true;
            return false;
        }
        it = c.open.emplace(key, std::move(*lib)).first;
    }
    using UserFn = std::int32_t (*)(char*);
    auto fn = it->second.function<UserFn>(function);
    // A missing function is not remembered, unlike a library that failed to load, so the next call
    // looks it up again.
    if (!fn) return false;
    // Needs a capacity of at least 1, since the last byte is written before and after the call.
    buffer[capacity - 1] = 0;
    std::int32_t ok = fn(buffer);
    buffer[capacity - 1] = 0;  // a library that overran its text still ends here
    return ok != 0;
}

}  // namespace kz::expr
