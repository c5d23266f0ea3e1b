#pragma once
// The user's turn when a data source refuses a connection for want of a
// user name or a password: the designer asks for them in its logon dialog
// and the connection is tried again with them; the default asks nobody, so
// the connection fails with the data source's own message.
#include <string>

#include "sql/secret_text.h"

namespace kz::sql {

class LogonPrompt {
public:
    virtual ~LogonPrompt() = default;
    // Asks for the logon of dataSource; message is the data source's word
    // on the last try. user comes filled with the one known and receives
    // the one typed, password the one typed. False: the user cancelled.
    virtual bool askLogon(const std::string& /*dataSource*/, const std::string& /*message*/, std::string& /*user*/,
                          SecretText& /*password*/) {
        return false;
    }
    // Whether it asks anybody (the default does not).
    virtual bool asks() const { return false; }
};

// The prompt that asks nobody.
LogonPrompt& noLogonPrompt();

// Whether a refused connection wants a user name or a password: the ODBC
// state of an invalid authorisation (28xxx), or a driver's message that
// says so where the driver gives another state.
bool isLogonRefusal(const std::string& sqlState, const std::string& message);

}  // namespace kz::sql
