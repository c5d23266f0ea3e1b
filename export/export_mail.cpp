/*
 * Builds one mail message from the report's mail options, the transport settings and the exported
 * file, and hands it to the transport. SendExportMail relies on exportAttachments to decide which
 * files go along.
 */
#include "export/export_mail.h"

#include "document/report_data.h"
#include "export/viewer_page.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "services/settings_file.h"

namespace kz {

mail::TransportSettings mailTransportSettings(const SettingsFile& ini) {
    mail::TransportSettings s;
    s.smtpServer = ini.getString("Mail", "SmtpServer", "");
    s.user = ini.getString("Mail", "SmtpUser", "");
    s.passwordFile = ini.getString("Mail", "SmtpPasswordFile", "");
    s.from = ini.getString("Mail", "From", "");
    // The fallback is the value TransportSettings starts with, so a missing setting keeps that
    // default instead of an empty text.
    s.sendmail = ini.getString("Mail", "Sendmail", s.sendmail);
    return s;
}

std::vector<mail::Attachment> exportAttachments(const std::string& path) {
    const auto attachment = [](const std::string& p) {
        // The full native path is for reading the file; the bare file name is what the recipient
        // sees.
        return mail::Attachment{files::toNativePath(p).string(), std::string(files::fileNamePart(p))};
    };
    std::vector<mail::Attachment> out{attachment(path)};
    // The page is the one the viewer sheet wrote beside the file, named the
    // same way (the extension's case does not matter).
    if (codepage::lower(path).find(".pdi") != std::string::npos)
        out.push_back(attachment(quickViewerPage(path).pageName));
    return out;
}

// Only an empty path is refused here. Recipients are split but not checked, and the result and
// reason of sendMessage go back unchanged.
bool SendExportMail(const doc::MailOptions& options, const std::string& sendTo, const std::string& path,
                    const mail::TransportSettings& transport, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no file to send";
        return false;
    }
    mail::Message m;
    m.from = transport.from;
    m.to = mail::splitRecipients(sendTo);
    m.subject = options.subject;
    m.body = options.message;
    m.attachments = exportAttachments(path);
    return mail::sendMessage(transport, m, error);
}

}  // namespace kz
