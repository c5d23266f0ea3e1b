#pragma once
// The SQL designer's logon dialog, "DLogon": the user name and the password
// (masked) that a data source wants, asked when it refuses a connection for
// want of them, with the data source's own message. The password goes to
// the connection layer, which keeps it in memory only.
#include <string>

#include "sql/logon_prompt.h"

class QWidget;

namespace kz::sqldlg {

// "DLogon" over the owner: false after Cancel or without template. user
// comes filled and receives the one typed, password the one typed.
bool runLogonDialog(QWidget* owner, const std::string& dataSource, const std::string& message, std::string& user,
                    sql::SecretText& password);

// The prompt that opens "DLogon" over the program's active window.
sql::LogonPrompt& logonDialogPrompt();

}  // namespace kz::sqldlg
