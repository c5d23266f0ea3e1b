/*
 * Mails the parts of a burst export one after another and tallies the outcome. Each part's address
 * values are checked first, and a part that passes becomes one message handed to the host. A
 * refusal or a failed send becomes a line in notSent, and the loop goes on, so one bad part does
 * not stop those after it.
 */
#include "export/burst_mail.h"

#include "document/report_data.h"
#include "export/export_run.h"
#include "platform/files/path_names.h"
#include "platform/mail/mail_message.h"

namespace kz {

namespace {

// "Part 2 (ann@example.com, bob@example.com): ", the addresses left out
// when the records carried none.
std::string labelOf(std::size_t index, const std::vector<std::string>& values) {
    std::string list;
    bool any = false;
    for (const std::string& v : values) {
        any = any || !v.empty();
        list += (list.empty() ? "" : ", ") + (v.empty() ? std::string("(none)") : v);
    }
    return "Part " + std::to_string(index + 1) + (any ? " (" + list + ")" : std::string()) + ": ";
}

std::string reasonOf(PartAddress check) {
    switch (check) {
    case PartAddress::Empty: return "no address";
    case PartAddress::Differing: return "its records carry different addresses";
    case PartAddress::Invalid: return "not a valid address";
    case PartAddress::Good: break;
    }
    return {};
}

}  // namespace

PartAddress checkPartAddresses(const std::vector<std::string>& addresses) {
    // The count is tested before the texts are looked at, so an empty value beside a filled one is
    // Differing, not Empty.
    if (addresses.size() > 1) return PartAddress::Differing;
    const std::vector<std::string> recipients =
        addresses.empty() ? std::vector<std::string>() : mail::splitRecipients(addresses.front());
    // No value at all and one value that splits into no recipients both end here.
    if (recipients.empty()) return PartAddress::Empty;
    for (const std::string& r : recipients)
        if (!mail::isValidAddress(r)) return PartAddress::Invalid;
    return PartAddress::Good;
}

BurstDelivery mailBurstParts(const std::vector<ExportPart>& parts, const std::string& target,
                             const doc::MailOptions& options, ExportRunHost& host) {
    BurstDelivery d;
    const std::string name(files::fileNamePart(target));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ExportPart& part = parts[i];
        const std::string label = labelOf(i, part.addresses);
        const PartAddress check = checkPartAddresses(part.addresses);
        if (check != PartAddress::Good) {
            d.notSent.push_back(label + reasonOf(check));
            continue;
        }
        mail::Message m;
        // Good is answered only for exactly one value, so front() has an element here.
        m.to = mail::splitRecipients(part.addresses.front());
        m.subject = options.subject;
        m.body = options.message;
        // The message names the part's temporary file, which must still exist when sendMail runs;
        // recipients see the target's file name instead.
        m.attachments.push_back({part.file->tempPath().string(), name});
        std::string error;
        if (host.sendMail(m, &error))
            ++d.sent;
        else
            d.notSent.push_back(label + error);
    }
    return d;
}

}  // namespace kz
