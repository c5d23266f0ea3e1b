#pragma once
// Libraries loaded at run time (drivers, the export library, user-function
// libraries). A library is loaded only from a known folder: the program's
// own library folder (<program folder>/../lib/kzreport) or a folder the
// settings name. A bare name is never handed to the system loader, which
// would search the current folder and LD_LIBRARY_PATH.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::dynlib {

// <folder of the running program>/../lib/kzreport
std::filesystem::path programLibraryFolder();
// Further folders libraries may be loaded from (absolute; others ignored).
void setConfiguredFolders(std::vector<std::filesystem::path> folders);
// The folders searched, in order: the program's, then the configured ones.
std::vector<std::filesystem::path> libraryFolders();

class Library {
public:
    Library() = default;
    ~Library();
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // A library by file name ("kzpd.so"): looked up in libraryFolders(),
    // the exact name first, then without regard to case. Names holding a
    // separator or "..", and empty names, are refused.
    static std::optional<Library> openByName(std::string_view fileName, std::string* error = nullptr);
    // A library by absolute path; it must lie in one of libraryFolders().
    static std::optional<Library> openByPath(const std::filesystem::path& path, std::string* error = nullptr);
    // A library of the system by its versioned name ("libcurl.so.4"), found
    // where the system finds the libraries a program is linked with. For the
    // services a run seldom needs (mail, the printers' server), so that a
    // run that needs none of them never maps them.
    static std::optional<Library> openSystem(std::string_view soname, std::string* error = nullptr);

    bool isOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol, or null (the reason in *error).
    void* symbol(std::string_view name, std::string* error = nullptr) const;
    template <typename F>
    F function(std::string_view name, std::string* error = nullptr) const {
        return reinterpret_cast<F>(symbol(name, error));
    }
    const std::filesystem::path& path() const { return path_; }
    void close();

private:
    void* handle_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace kz::dynlib
