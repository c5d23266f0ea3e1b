#pragma once
// Handing a message on: to the system's sendmail program (started with an
// argument vector, the message on its standard input) or to an SMTP server
// (libcurl). The password of the server is read from a file only its owner
// can read, never from the settings, and never written anywhere.
#include <string>

#include "platform/mail/mail_message.h"

namespace kz::mail {

struct TransportSettings {
    // "smtp://host:port" or "smtps://host"; empty: sendmail.
    std::string smtpServer;
    std::string user;          // empty: no login
    std::string passwordFile;  // a file of mode 0600 whose first line is the password
    std::string from;          // the envelope and header sender
    std::string sendmail = "/usr/sbin/sendmail";
};

// Whether a message can be handed on at all: a server is named, or the
// sendmail program exists.
bool transportAvailable(const TransportSettings& settings);

// Sends the composed message; false with the reason in *error (the server's
// or the program's answer, never the password).
bool sendMessage(const TransportSettings& settings, const Message& message, std::string* error = nullptr);

}  // namespace kz::mail
