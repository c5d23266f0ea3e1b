#pragma once
// A mail message with attachments as the export hands it on: its
// recipients checked, its header texts kept on one line each, and its
// text form (MIME, the attachments in base64) for a mail transport.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::mail {

struct Attachment {
    std::string path;  // the file sent (a Linux path)
    std::string name;  // the name the recipient sees
};

struct Message {
    std::string from;
    std::vector<std::string> to;
    std::string subject;  // Windows-1252
    std::string body;     // Windows-1252
    std::vector<Attachment> attachments;
};

// An address a message may go to: local part, "@", a domain of dotted
// labels; no blank, no control character, no angle bracket or quote, at
// most 254 characters.
bool isValidAddress(std::string_view address);

// The recipients of a Send To text: blanks, commas and semicolons separate
// them; empty pieces are dropped.
std::vector<std::string> splitRecipients(std::string_view sendTo);

// The message as sent: headers (To, From, Subject, Date, MIME), the text
// and each attachment's bytes in base64. Nothing, with the reason in
// *error, when an address is not valid or an attachment cannot be read.
// boundary: the MIME boundary (made from the time when empty).
std::optional<std::string> composeMessage(const Message& message, std::string* error = nullptr,
                                          std::string boundary = {});

std::string base64(std::string_view bytes);

}  // namespace kz::mail
