/*
 * Builds the complete text of a mail message, headers, body and attachments, as one string.
 * composeMessage checks the addresses first, then writes the headers and one base64 part for the
 * body and for each attachment, and gives nothing back if a step fails. splitRecipients and
 * isValidAddress can also be used before that, to turn a typed list into addresses and test them.
 */
#include "platform/mail/mail_message.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

namespace kz::mail {

namespace {

// Allows visible ASCII except the characters that have a meaning of their own in an address
// header. The dot passes, so isValidAddress looks at the ends of the local part itself.
bool isAtomChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    switch (c) {
    case '<':
    case '>':
    case '(':
    case ')':
    case '[':
    case ']':
    case '\\':
    case ',':
    case ';':
    case ':':
    case '"':
    case '@': return false;
    default: return true;
    }
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A header text on one line: line breaks and other control characters
// become blanks, so that no text can add a header of its own.
std::string oneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// Plain ASCII goes out as it is. Otherwise the bytes are encoded unconverted, so the text must
// already be in windows-1252.
std::string encodedWord(std::string_view s) {
    const std::string line = oneLine(s);
    if (isAscii(line)) return line;
    return "=?windows-1252?B?" + base64(line) + "?=";
}

// Base64 in lines of 76 characters.
std::string wrapped(const std::string& b64) {
    std::string out;
    // Each line ends with a line break, the last one too, so the boundary that follows starts on a
    // line of its own. 200 characters give lines of 76, 76 and 48.
    for (std::size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + "\r\n";
    return out;
}

// The name is written between quotes in the part's headers, so a quote or backslash in it is
// dropped.
std::string quotedName(std::string_view name) {
    std::string out;
    for (char c : oneLine(name))
        if (c != '"' && c != '\\') out += c;
    return out;
}

std::string dateHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

}  // namespace

bool isValidAddress(std::string_view a) {
    if (a.empty() || a.size() > 254) return false;
    const std::size_t at = a.rfind('@');
    // Because at is also the length of the local part, at > 64 limits that part to 64 characters.
    // An earlier '@' is left in the local part, where isAtomChar refuses it.
    if (at == std::string_view::npos || at == 0 || at + 1 >= a.size() || at > 64) return false;
    const std::string_view local = a.substr(0, at);
    const std::string_view domain = a.substr(at + 1);
    if (local.front() == '.' || local.back() == '.') return false;
    for (char c : local)
        if (!isAtomChar(c)) return false;
    std::size_t label = 0;
    // Runs one step past the end so that the last label is closed by the same code as the others.
    for (std::size_t i = 0; i <= domain.size(); ++i) {
        if (i == domain.size() || domain[i] == '.') {
            if (label == 0 || label > 63) return false;
            // The label's last and first characters. In "a.bc" the end is reached at i = 4 with
            // label = 2, so these are domain[3] and domain[2]. The test for an empty label must
            // come first, or i - 1 would wrap at i = 0.
            if (domain[i - 1] == '-' || domain[i - label] == '-') return false;
            label = 0;
            continue;
        }
        const char c = domain[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
        ++label;
    }
    return true;
}

std::vector<std::string> splitRecipients(std::string_view sendTo) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : sendTo) {
        if (c == ' ' || c == ',' || c == ';' || c == '\t' || c == '\r' || c == '\n') {
            if (!piece.empty()) out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(piece);
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three bytes, the last group rounded up: 5 bytes give 7 / 3
    // * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left. One byte gives two characters and "==": "M" is 0x4D, its bits
    // split into 19 and 16, and the result is "TQ==". Two bytes give three characters and one "=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> composeMessage(const Message& m, std::string* error, std::string boundary) {
    const auto fail = [error](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (m.to.empty()) return fail("no recipient");
    // The addresses go into the headers unchanged, which relies on this check: it lets no comma,
    // blank or line break through.
    for (const std::string& to : m.to)
        if (!isValidAddress(to)) return fail("not a valid address: " + oneLine(to));
    if (!m.from.empty() && !isValidAddress(m.from)) return fail("not a valid address: " + oneLine(m.from));
    // A boundary passed in is used as it is. Base64 has no hyphen, so no line of a part's content
    // can look like a boundary line.
    if (boundary.empty())
        boundary = "kzreport-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());

    std::ostringstream out;
    std::string to;
    for (const std::string& a : m.to) to += (to.empty() ? "" : ", ") + a;
    // An empty sender is allowed and leaves the From line out.
    if (!m.from.empty()) out << "From: " << m.from << "\r\n";
    out << "To: " << to << "\r\n";
    out << "Subject: " << encodedWord(m.subject) << "\r\n";
    out << "Date: " << dateHeader() << "\r\n";
    out << "MIME-Version: 1.0\r\n";
    out << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\r\n\r\n";
    out << "--" << boundary << "\r\n";
    out << "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out << wrapped(base64(m.body));
    for (const Attachment& a : m.attachments) {
        // Each file is read whole into memory. One that cannot be read fails the message, so mail
        // does not go out with an attachment missing.
        std::ifstream in(a.path, std::ios::binary);
        if (!in) return fail("cannot read " + a.path);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return fail("cannot read " + a.path);
        const std::string name = quotedName(a.name);
        out << "--" << boundary << "\r\n";
        out << "Content-Type: application/octet-stream; name=\"" << name << "\"\r\n";
        out << "Content-Transfer-Encoding: base64\r\n";
        out << "Content-Disposition: attachment; filename=\"" << name << "\"\r\n\r\n";
        out << wrapped(base64(bytes));
    }
    // The two closing hyphens mark the end of the last part.
    out << "--" << boundary << "--\r\n";
    return out.str();
}

}  // namespace kz::mail
