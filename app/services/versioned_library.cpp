/*
 * Opens shared libraries after a check of their path and returns handles that the caller releases
 * with freeModule. Both loaders end in the same check and dlopen call. The versioned one also asks
 * the library for its API version and shows a message on failure, while the plain one reports only
 * through the error string.
 */
#include "app/services/versioned_library.h"

#include <dlfcn.h>

#include <filesystem>

#include "app/services/message_sink.h"
#include "app/services/message_text.h"

namespace kz {

namespace {
constexpr unsigned kMsgCannotLoadLibrary = 624;
constexpr unsigned kMsgVersionError = 61001;
constexpr unsigned kCaptionVersionError = 61002;

ModuleHandle openTrusted(const CExplicitLibraryManager& manager, const std::string& path, std::string* error) {
    if (!manager.IsTrustedLibraryPath(path)) {
        if (error) *error = "not in the program's library folder";
        return nullptr;
    }
    ::dlerror();
    // RTLD_NOW makes an unresolved function fail here and not at a later call; RTLD_LOCAL keeps
    // the library's symbols from libraries loaded afterwards.
    ModuleHandle h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h && error) {
        // Reading dlerror also clears it, so the text is fetched once and tested for null.
        const char* e = ::dlerror();
        *error = e ? e : "cannot be loaded";
    }
    return h;
}
}  // namespace

ModuleHandle loadVersionedLibrary(const CExplicitLibraryManager& manager, const std::string& path, int required) {
    std::string error;
    ModuleHandle h = openTrusted(manager, path, &error);
    if (!h) {
        showMessage(kMsgError, messageText(kMsgCannotLoadLibrary, {std::string_view(path)}));
        return nullptr;
    }
    // Shared modules carry no version resource: a library without
    // getAPIVersion fails every requirement, its version counting as 0.
    int actual = 0;
    if (auto fn = reinterpret_cast<GetApiVersionFn>(::dlsym(h, "getAPIVersion"))) actual = fn();
    // The symbol is tested as well, because a missing function leaves the version at 0, which
    // would meet a requirement of 0.
    bool ok = actual >= required && moduleSymbol(h, "getAPIVersion") != nullptr;
    if (!ok) {
        showMessageCaptioned(kMsgError,
                             messageText(kMsgVersionError, {std::string_view(path), std::int64_t{required},
                                                            std::int64_t{actual}}),
                             messageText(kCaptionVersionError));
        ::dlclose(h);
        return nullptr;
    }
    return h;
}

ModuleHandle loadPlainLibrary(const CExplicitLibraryManager& manager, const std::string& nameOrPath,
                              std::string* error) {
    std::string path = nameOrPath;
    if (path.find('/') == std::string::npos) path = manager.libraryFolder() + path;
    // Only the program's own library folder, never the registered folder.
    std::filesystem::path p = std::filesystem::path(path).lexically_normal();
    // Normalising has already resolved any "..": with the folder /opt/lib/, the path
    // /opt/lib/../x.so becomes /opt/x.so, whose folder /opt/ is refused below. A file in a
    // subfolder is refused too.
    std::string folder = p.parent_path().string() + "/";
    if (p.is_relative() || folder != manager.libraryFolder()) {
        if (error) *error = "not in the program's library folder";
        return nullptr;
    }
    return openTrusted(manager, p.string(), error);
}

void* moduleSymbol(ModuleHandle module, const char* name) { return module ? ::dlsym(module, name) : nullptr; }

void freeModule(ModuleHandle module) {
    if (module) ::dlclose(module);
}

}  // namespace kz
