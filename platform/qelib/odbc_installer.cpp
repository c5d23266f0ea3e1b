// The ODBC installer's profile and configuration calls, made through the
// installer library loaded at first use: a program without it still runs
// and says why a data source cannot be set up.
#include "platform/qelib/odbc_installer.h"

#include <dlfcn.h>
#include <odbcinst.h>
#include <sql.h>
#include <unistd.h>

#include <vector>

#include "platform/dialogs/message_sink.h"
#include "platform/qelib/installer_library.h"

namespace kz::qe {

namespace {

constexpr const char* kInstallerName = "libodbcinst.so.2";
constexpr const char* kCaption = "ODBC Installer Error";

struct Installer {
    void* handle = nullptr;
    std::filesystem::path path;
};

void* openAbsolute(const std::filesystem::path& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The copy beside the driver manager and the system folder's, by absolute
// path (no search through the loader's path), the chosen one kept for the
// life of the process.
const Installer& installer() {
    static const Installer chosen = [] {
        Installer out;
        std::filesystem::path beside;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&SQLAllocHandle), &info) && info.dli_fname)
            beside = std::filesystem::path(info.dli_fname).parent_path() / kInstallerName;
        std::filesystem::path system;
        for (const char* folder :
             {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
            std::error_code ec;
            if (std::filesystem::exists(std::filesystem::path(folder) / kInstallerName, ec)) {
                system = std::filesystem::path(folder) / kInstallerName;
                break;
            }
        }
        void* b = openAbsolute(beside);
        void* s = openAbsolute(system);
        std::error_code ec;
        const bool same = b && s && (b == s || std::filesystem::equivalent(beside, system, ec));
        switch (chooseInstallerCopy(b != nullptr, s != nullptr, same, b ? libraryVersionOf(beside) : std::nullopt,
                                    s ? libraryVersionOf(system) : std::nullopt)) {
        case InstallerCopy::Beside:
            out = {b, beside};
            if (s) dlclose(s);
            break;
        case InstallerCopy::System:
            out = {s, system};
            if (b) dlclose(b);
            break;
        case InstallerCopy::None: break;
        }
        return out;
    }();
    return chosen;
}

// The installer's function, or null after telling the user why.
template <typename F>
F installerFunction(const char* name) {
    const Installer& i = installer();
    if (!i.handle) {
        showMessageCaptioned(
            kMsgInformation,
            std::string("The ODBC installer library (") + kInstallerName + ") is not installed on this system.",
            kCaption);
        return nullptr;
    }
    if (void* f = dlsym(i.handle, name)) return reinterpret_cast<F>(f);
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("kzreport");
    showMessageCaptioned(kMsgInformation,
                         "The program " + program + ", or one of its libraries attempted to call the function " + name +
                             " which is not supported in the loaded ODBC installer library (" + i.path.string() +
                             ").  Press OK to proceed.",
                         kCaption);
    return nullptr;
}

}  // namespace

std::string getPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t size, std::string_view file) {
    if (size == 0) return {};
    using Get = int (*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR);
    const auto get = installerFunction<Get>("SQLGetPrivateProfileString");
    if (!get) return {};
    std::vector<char> buffer(size, 0);
    const std::string s(section), k(key), d(defaultValue), f(file);
    const int n = get(s.c_str(), k.c_str(), d.c_str(), buffer.data(), static_cast<int>(size), f.c_str());
    // The installer answers 0 for a missing key without copying the default.
    if (n <= 0) return std::string(defaultValue.substr(0, size - 1));
    return std::string(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(n), size - 1));
}

bool writePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view file) {
    using Write = BOOL (*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
    const auto write = installerFunction<Write>("SQLWritePrivateProfileString");
    if (!write) return false;
    const std::string s(section), k(key), v(value), f(file);
    return write(s.c_str(), k.c_str(), v.c_str(), f.c_str()) != 0;
}

bool configDataSource(int request, std::string_view driver, std::string_view attributes) {
    using Config = BOOL (*)(HWND, WORD, LPCSTR, LPCSTR);
    const auto config = installerFunction<Config>("SQLConfigDataSource");
    if (!config) return false;
    // The attributes as the installer takes them: each pair ended by a NUL,
    // the list by a second one.
    std::string list;
    for (char c : attributes) list += c == ';' ? '\0' : c;
    list += std::string(2, '\0');
    const std::string d(driver);
    return config(nullptr, static_cast<WORD>(request), d.c_str(), list.c_str()) != 0;
}

bool removeDataSource(std::string_view name) {
    using Remove = BOOL (*)(LPCSTR);
    using Write = BOOL (*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
    const auto remove = installerFunction<Remove>("SQLRemoveDSNFromIni");
    const auto write = installerFunction<Write>("SQLWritePrivateProfileString");
    if (!remove || !write) return false;
    const std::string n(name);
    // The installer removes the section only: the data source's line in
    // the list goes too (a null value deletes the key), else the driver
    // manager still lists a data source that is not there.
    const bool section = remove(n.c_str()) != 0;
    const bool listed = write("ODBC Data Sources", n.c_str(), nullptr, kOdbcIni) != 0;
    return section && listed;
}

}  // namespace kz::qe
