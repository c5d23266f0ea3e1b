/*
 * The constructor opens a listening socket and then starts a thread that accepts a connection,
 * talks to it until it ends, and closes it before taking the next. Each session cuts command lines
 * out of a byte buffer and gathers one message at a time. A message joins the list, guarded by the
 * mutex, before its DATA gets the final 250, so a test whose client has seen that reply finds it
 * in received(). The free functions then decode attachments from the stored text.
 */
#pragma once
// A loopback SMTP server for the mail tests: it accepts every message on a
// port of 127.0.0.1 and keeps what it received (envelope and text) until
// the test reads it. One connection at a time, on a thread of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kz::test {

struct ReceivedMail {
    // All that follows the colon of the MAIL line, brackets and parameters included: "MAIL
    // FROM:<x> SIZE=9" is kept as "<x> SIZE=9". Each entry of `to` is cut the same way.
    std::string from;
    std::vector<std::string> to;
    std::string text;  // the DATA, dot-stuffing undone, without the final dot
};

class SmtpSink {
public:
    SmtpSink() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void)::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The port was left at 0 for bind, so the kernel picked a free one; getsockname reads it
        // back for url(), and test programs running side by side do not collide.
        socklen_t len = sizeof addr;
        (void)::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        (void)::listen(listener_, 4);
        // Started last, when the listener is ready and every member is constructed, as serve()
        // uses them at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~SmtpSink() {
        // Shutting the listener down makes a blocked accept4 fail, which ends serve(); the flag
        // ends the loop when the thread is between two connections.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
    // Returns a copy made under the lock, so the caller can read it while the thread goes on
    // storing mail.
    std::vector<ReceivedMail> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return mails_;
    }

private:
    // One recv may bring several lines or part of one, so the buffer must live as long as the
    // connection: "A\r\nB" yields "A" and leaves "B" for the next call. False means the connection
    // ended or failed before a full line came.
    static bool readLine(int fd, std::string& buffer, std::string& line) {
        for (;;) {
            const std::size_t end = buffer.find("\r\n");
            if (end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // MSG_NOSIGNAL turns a write to a client that has gone into a plain error; SIGPIPE would by
    // default end the whole test program.
    static void say(int fd, const std::string& text) { (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    void serve() {
        while (!stop_) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            session(fd);
            ::close(fd);
        }
    }

    void session(int fd) {
        say(fd, "220 sink\r\n");
        std::string buffer, line;
        ReceivedMail mail;
        while (readLine(fd, buffer, line)) {
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO" || verb == "HELO") {
                say(fd, "250-sink\r\n250 8BITMIME\r\n");
            } else if (verb == "MAIL") {
                // Starts from an empty message, since one connection may send several and the
                // recipients and text are appended to.
                mail = {};
                mail.from = line.substr(line.find(':') + 1);
                say(fd, "250 OK\r\n");
            } else if (verb == "RCPT") {
                mail.to.push_back(line.substr(line.find(':') + 1));
                say(fd, "250 OK\r\n");
            } else if (verb == "DATA") {
                say(fd, "354 go on\r\n");
                while (readLine(fd, buffer, line) && line != ".")
                    mail.text += (line.starts_with("..") ? line.substr(1) : line) + "\r\n";
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    mails_.push_back(mail);
                }
                say(fd, "250 OK\r\n");
            } else if (verb == "QUIT") {
                say(fd, "221 bye\r\n");
                return;
            } else {
                say(fd, "250 OK\r\n");
            }
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<ReceivedMail> mails_;
};

// The bytes of base64 text (other characters skipped).
inline std::string unbase64(std::string_view text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '+') v = 62;
        if (c == '/') v = 63;
        if (v < 0) continue;
        // "TWE=" gives 19, 22 and 4: after 12 bits, 1238 >> 4 is 77, 'M', with 4 bits left; after
        // the next 6, the low byte of 79236 >> 2 is 97, 'a'. The last 2 bits and the '=' yield
        // nothing. Bits shifted off the top were already written.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The bytes of the attachment of that name in a received message's text;
// "<none>" when it has none of that name.
inline std::string attachmentOf(const std::string& text, const std::string& name) {
    const std::size_t at = text.find("filename=\"" + name + "\"");
    if (at == std::string::npos) return "<none>";
    const std::size_t start = text.find("\r\n\r\n", at) + 4;
    // The base64 alphabet has no '-', so the first "--" after the part's blank line begins the
    // next boundary.
    const std::size_t end = text.find("--", start);
    return unbase64(text.substr(start, end - start));
}

}  // namespace kz::test
