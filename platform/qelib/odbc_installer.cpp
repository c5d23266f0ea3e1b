// The ODBC installer's profile and configuration calls.
#include "platform/qelib/odbc_installer.h"

#include <odbcinst.h>

#include <vector>

namespace kz::qe {

std::string getPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t size, std::string_view file) {
    if (size == 0) return {};
    std::vector<char> buffer(size, 0);
    const std::string s(section), k(key), d(defaultValue), f(file);
    const int n =
        SQLGetPrivateProfileString(s.c_str(), k.c_str(), d.c_str(), buffer.data(), static_cast<int>(size), f.c_str());
    if (n <= 0) return {};
    return std::string(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(n), size - 1));
}

bool writePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               std::string_view file) {
    const std::string s(section), k(key), v(value), f(file);
    return SQLWritePrivateProfileString(s.c_str(), k.c_str(), v.c_str(), f.c_str()) != 0;
}

bool configDataSource(int request, std::string_view driver, std::string_view attributes) {
    // The attributes as the installer takes them: each pair ended by a NUL,
    // the list by a second one.
    std::string list;
    for (char c : attributes) list += c == ';' ? '\0' : c;
    list += std::string(2, '\0');
    const std::string d(driver);
    return SQLConfigDataSource(nullptr, static_cast<WORD>(request), d.c_str(), list.c_str()) != 0;
}

}  // namespace kz::qe
