#pragma once
// Handing an export on: the file mailed with the report's mail settings
// (subject, message, the Send To addresses), and the program's mail
// transport read from its settings file (section "Mail").
#include <string>
#include <vector>

#include "platform/mail/mail_transport.h"

namespace kz {

class SettingsFile;
namespace doc {
struct MailOptions;
}

// [Mail] SmtpServer, SmtpUser, SmtpPasswordFile (the password itself is
// never kept in the settings), From and Sendmail.
mail::TransportSettings mailTransportSettings(const SettingsFile& ini);

// The files a mailed export sends: the file, and beside a viewer file
// (".pdi") its HTML page.
std::vector<mail::Attachment> exportAttachments(const std::string& path);

// SendMail: the export file mailed to the addresses of sendTo. False, with
// the reason in *error, when there is no address, an address is not valid,
// the file cannot be read or the transport fails: nothing is sent then.
bool SendExportMail(const doc::MailOptions& options, const std::string& sendTo, const std::string& path,
                    const mail::TransportSettings& transport, std::string* error);

}  // namespace kz
