/*
 * Composes a message into its text and passes that text to an SMTP server through libcurl when a
 * server is named, otherwise to a local sendmail program. Over SMTP, libcurl pulls the text piece
 * by piece through a callback; the program reads it from a temporary file that is deleted once it
 * has ended. Failures on either way come back as false with a reason.
 */
#include "platform/mail/mail_transport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files/file_ops.h"
#include "platform/mail/curl_library.h"
#include "platform/process/process.h"

namespace kz::mail {

namespace {

// Returns false so that a sender can report and leave in one statement; a null error drops the
// reason.
bool fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// The password file: a regular file of the user's own that nobody else can
// read or write.
std::optional<std::string> readPassword(const std::string& file, std::string* error) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        fail(error, "cannot read the password file " + file);
        return std::nullopt;
    }
    struct stat st {};
    // The checks use the open descriptor, not the path, so they apply to the very file read below.
    // Mode 0640 gives 0640 & 077 = 040 and is refused; 0600 and 0400 give 0.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        fail(error, "the password file " + file + " must be the user's own, readable by nobody else (mode 0600)");
        return std::nullopt;
    }
    std::string password;
    char buf[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) password.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    // Only the first line counts: "abc\r\n" gives "abc", and an empty file gives an empty
    // password, not a failure.
    const std::size_t end = password.find_first_of("\r\n");
    if (end != std::string::npos) password.resize(end);
    return password;
}

// Keeps the read position between callbacks; it borrows the text, which must outlive the transfer.
struct Upload {
    const std::string* text;
    std::size_t offset = 0;
};

// Copies at most size * count bytes and moves on. With 40000 bytes of text and room for 16384, the
// calls return 16384, 16384, 7232 and then 0, which tells libcurl that the upload is complete.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* u = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, u->text->size() - u->offset);
    std::memcpy(buffer, u->text->data() + u->offset, n);
    u->offset += n;
    return n;
}

bool sendSmtp(const TransportSettings& s, const Message& m, const std::string& text, std::string* error) {
    const CurlLibrary* lib = curlLibrary(error);
    if (!lib) return false;
    std::string password;
    if (!s.user.empty()) {
        auto p = readPassword(s.passwordFile, error);
        if (!p) return false;
        password = std::move(*p);
    }
    CURL* curl = lib->easyInit();
    if (!curl) return fail(error, "the mail library cannot be started");
    char errors[CURL_ERROR_SIZE] = {};
    curl_slist* recipients = nullptr;
    for (const std::string& to : m.to) recipients = lib->slistAppend(recipients, ("<" + to + ">").c_str());
    Upload upload{&text};
    const std::string from = "<" + s.from + ">";
    lib->easySetopt(curl, CURLOPT_URL, s.smtpServer.c_str());
    lib->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    lib->easySetopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    // libcurl keeps the pointer to this list, so it is freed only after the transfer.
    lib->easySetopt(curl, CURLOPT_MAIL_RCPT, recipients);
    lib->easySetopt(curl, CURLOPT_READFUNCTION, readUpload);
    lib->easySetopt(curl, CURLOPT_READDATA, &upload);
    lib->easySetopt(curl, CURLOPT_UPLOAD, 1L);
    lib->easySetopt(curl, CURLOPT_ERRORBUFFER, errors);
    lib->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    if (!s.user.empty()) {
        lib->easySetopt(curl, CURLOPT_USERNAME, s.user.c_str());
        lib->easySetopt(curl, CURLOPT_PASSWORD, password.c_str());
        // A password goes only over an encrypted connection.
        lib->easySetopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    }
    const CURLcode rc = lib->easyPerform(curl);
    lib->slistFreeAll(recipients);
    lib->easyCleanup(curl);
    std::fill(password.begin(), password.end(), '\0');
    // The error buffer starts empty; when libcurl wrote nothing into it, the general text for the
    // code serves.
    if (rc != CURLE_OK) return fail(error, errors[0] ? std::string(errors) : std::string(lib->easyStrerror(rc)));
    return true;
}

bool sendWithProgram(const TransportSettings& s, const Message& m, const std::string& text, std::string* error) {
    // The message goes to the program's standard input from a private file.
    const auto file = files::createWorkFile("kzmail", "txt");
    if (!file) return fail(error, "cannot make a temporary file");
    const int fd = file->fd;
    const std::string name = file->path.string();
    std::size_t written = 0;
    // write may take fewer bytes than asked, so each round goes on from the count reached.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (written != text.size()) {
        ::unlink(name.c_str());
        return fail(error, "cannot write a temporary file");
    }
    // -i: a line of one dot does not end the message; the recipients come
    // after "--", so none can be taken for an option.
    std::vector<std::string> args{"-i"};
    if (!s.from.empty()) args.insert(args.end(), {"-f", s.from});
    args.emplace_back("--");
    args.insert(args.end(), m.to.begin(), m.to.end());
    process::SpawnOptions options;
    options.standardInput = name;
    std::string why;
    // run returns only after the program has ended, so the file is no longer needed when it is
    // unlinked.
    const auto status = process::run(s.sendmail, args, options, &why);
    ::unlink(name.c_str());
    if (!status) return fail(error, s.sendmail + ": " + why);
    if (status->exitCode != 0) return fail(error, s.sendmail + " ended with " + std::to_string(status->exitCode));
    return true;
}

}  // namespace

bool transportAvailable(const TransportSettings& s) {
    if (!s.smtpServer.empty()) return true;
    return !s.sendmail.empty() && ::access(s.sendmail.c_str(), X_OK) == 0;
}

bool sendMessage(const TransportSettings& s, const Message& m, std::string* error) {
    const auto text = composeMessage(m, error);
    if (!text) return false;
    return s.smtpServer.empty() ? sendWithProgram(s, m, *text, error) : sendSmtp(s, m, *text, error);
}

}  // namespace kz::mail
