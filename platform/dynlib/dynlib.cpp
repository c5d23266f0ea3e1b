/*
 * Loads shared libraries at run time and looks up their symbols. Program modules are found by bare
 * name or absolute path and must really lie directly in one of the library folders, while system
 * libraries are left to the dynamic linker's own search. Both ways end in a Library, which owns
 * one handle and closes it when destroyed. The configured folder list is shared state behind a
 * mutex. Failures come back as an empty result, with the reason in the optional error string.
 */
#include "platform/dynlib/dynlib.h"

#include <dlfcn.h>
#include <mutex>

#include "platform/codepage/codepage.h"
#include "platform/process/process.h"

namespace kz::dynlib {
namespace {

std::mutex folderLock;
std::vector<std::filesystem::path> configured;

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// An empty result means the path could not be resolved, for instance because it does not exist;
// callers test for that before comparing.
std::filesystem::path canonicalOrEmpty(const std::filesystem::path& p) {
    std::error_code ec;
    auto c = std::filesystem::canonical(p, ec);
    return ec ? std::filesystem::path() : c;
}

// A NUL inside the name is refused because the C calls would stop there and open a different name
// from the one checked.
bool isBareName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::filesystem::path programLibraryFolder() {
    std::filesystem::path folder = process::programFolder();
    if (folder.empty()) return {};
    // Resolved by text alone: a program in /opt/kz/bin gives /opt/kz/lib/kzreport.
    return (folder / ".." / "lib" / "kzreport").lexically_normal();
}

void setConfiguredFolders(std::vector<std::filesystem::path> folders) {
    std::lock_guard<std::mutex> guard(folderLock);
    // The new list replaces the old one, and relative folders are dropped, as their meaning would
    // change with the working directory.
    configured.clear();
    for (auto& f : folders)
        if (f.is_absolute()) configured.push_back(std::move(f));
}

std::vector<std::filesystem::path> libraryFolders() {
    std::vector<std::filesystem::path> out;
    // The program's own folder comes first, so its modules win over configured ones of the same
    // name. The result is a copy, so searching and loading run without the lock.
    if (auto own = programLibraryFolder(); !own.empty()) out.push_back(own);
    std::lock_guard<std::mutex> guard(folderLock);
    out.insert(out.end(), configured.begin(), configured.end());
    return out;
}

Library::~Library() { close(); }

Library::Library(Library&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    // Only one object may hold the handle, or it would be closed twice.
    other.handle_ = nullptr;
}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        // The library held so far is released first, or its handle would be lost.
        close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        other.handle_ = nullptr;
    }
    return *this;
}

void Library::close() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

std::optional<Library> Library::openByName(std::string_view fileName, std::string* error) {
    if (!isBareName(fileName)) {
        setError(error, "not a library file name: " + std::string(fileName));
        return std::nullopt;
    }
    const std::string want = codepage::upper(fileName);
    // In each folder the exact spelling is tried before a match that ignores case. The first file
    // found decides: if it cannot be loaded, later folders are not tried.
    for (const auto& folder : libraryFolders()) {
        std::filesystem::path exact = folder / std::string(fileName);
        std::error_code ec;
        if (std::filesystem::is_regular_file(exact, ec)) return openByPath(exact, error);
        // A folder that cannot be read sets ec, which skips the loop and moves on to the next
        // folder.
        for (std::filesystem::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec))
            if (codepage::upper(d->path().filename().string()) == want && d->is_regular_file(ec))
                return openByPath(d->path(), error);
    }
    setError(error, "library not found: " + std::string(fileName));
    return std::nullopt;
}

std::optional<Library> Library::openByPath(const std::filesystem::path& path, std::string* error) {
    if (!path.is_absolute()) {
        setError(error, "library path is not absolute: " + path.string());
        return std::nullopt;
    }
    // The real file (links and ".." resolved) must lie in a library folder.
    const std::filesystem::path real = canonicalOrEmpty(path);
    if (real.empty()) {
        setError(error, "library not found: " + path.string());
        return std::nullopt;
    }
    bool allowed = false;
    for (const auto& folder : libraryFolders()) {
        const std::filesystem::path f = canonicalOrEmpty(folder);
        // Both sides are canonical, so a link leading out of the folder is refused, and so is a
        // file in a subfolder.
        if (!f.empty() && real.parent_path() == f) {
            allowed = true;
            break;
        }
    }
    if (!allowed) {
        setError(error, "library outside the library folders: " + path.string());
        return std::nullopt;
    }
    ::dlerror();
    // Opens the resolved path that was checked, not the one passed in. RTLD_NOW makes unresolved
    // functions fail here instead of at their first call.
    void* handle = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        setError(error, why ? why : "cannot load " + real.string());
        return std::nullopt;
    }
    Library lib;
    lib.handle_ = handle;
    lib.path_ = real;
    return lib;
}

std::optional<Library> Library::openSystem(std::string_view soname, std::string* error) {
    // The name has no slash, so dlopen searches the system's library paths: "libm.so.6" passes,
    // "m.so" does not.
    if (!isBareName(soname) || soname.rfind("lib", 0) != 0 || soname.find(".so") == std::string_view::npos) {
        setError(error, "not a system library name: " + std::string(soname));
        return std::nullopt;
    }
    const std::string name(soname);
    ::dlerror();
    // A system library loaded on use stays loaded, as a linked one would:
    // its own global state (a connection cache, a TLS context) lives until
    // the process ends instead of being pulled away when the handle goes.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = ::dlerror();
        setError(error, why ? why : "cannot load " + name);
        return std::nullopt;
    }
    Library lib;
    lib.handle_ = handle;
    lib.path_ = name;
    return lib;
}

void* Library::symbol(std::string_view name, std::string* error) const {
    if (!handle_) {
        setError(error, "library not loaded");
        return nullptr;
    }
    // dlsym needs a terminated string, which a string_view does not promise.
    std::string n(name);
    ::dlerror();
    void* p = ::dlsym(handle_, n.c_str());
    // A symbol whose value is null also counts as missing; dlerror may then have no text, hence
    // the fallback. A pointer returned is valid only while the library stays loaded.
    if (!p) {
        const char* why = ::dlerror();
        setError(error, why ? why : "symbol not found: " + n);
    }
    return p;
}

}  // namespace kz::dynlib
