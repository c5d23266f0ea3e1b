// Logon values: the secret text, the prompt that asks nobody, and what
// tells a refusal for want of a logon.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/qelib/odbc_installer.h"
#include "sql/logon_prompt.h"
#include "sql/secret_text.h"
#include "sql/sql_session.h"

namespace kz::sql {

void SecretText::set(std::string_view text) {
    clear();
    text_.assign(text);
}

void SecretText::clear() {
    if (!text_.empty()) explicit_bzero(text_.data(), text_.size());
    text_.clear();
    text_.shrink_to_fit();
}

LogonPrompt& noLogonPrompt() {
    static LogonPrompt none;
    return none;
}

bool isLogonRefusal(const std::string& sqlState, const std::string& message) {
    if (sqlState.rfind("28", 0) == 0) return true;
    // Drivers that report a refused logon as a failed connection (08001)
    // say so in their message.
    std::string lower(message);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* said : {"no password supplied", "password authentication failed", "authentication failed",
                             "login failed", "access denied for user", "invalid username/password"})
        if (lower.find(said) != std::string::npos) return true;
    // A user the server does not know (PostgreSQL's role of the system's
    // user name, where the data source names none): it wants another.
    const std::size_t role = lower.find("role \"");
    return role != std::string::npos && lower.find("\" does not exist", role) != std::string::npos;
}

std::string SqlSession::logonUserFor(std::string_view name) const {
    if (const auto found = logons_.find(name); found != logons_.end() && !found->second.user.empty())
        return found->second.user;
    if (!user_.empty()) return user_;
    // The user the data source names for itself, under the keys drivers use.
    for (const char* key : {"UID", "Username", "User", "UserName"})
        if (std::string user = qe::getPrivateProfileString(std::string(name), key, {}, 128, qe::kOdbcIni);
            !user.empty())
            return user;
    return {};
}

}  // namespace kz::sql
