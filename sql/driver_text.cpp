// Converting driver text to and from the ANSI page.
#include "sql/driver_text.h"

#include "platform/codepage/codepage.h"

namespace kz::sql {

// Decides how 8-bit text is converted on its way to and from a driver, and how large a receiving
// cell must be. The charset is chosen first, with UTF-8 overriding the ANSI setting, and is then
// passed to the two conversions, which mirror each other.
DriverCharset driverCharsetOf(bool dbAnsi, bool utf8) {
    if (utf8) return DriverCharset::Utf8;
    return dbAnsi ? DriverCharset::Ansi : DriverCharset::Oem;
}

std::string driverTextToAnsi(std::string_view text, DriverCharset charset, int oemPage) {
    if (charset == DriverCharset::Ansi || codepage::isAscii(text.data(), text.size())) return std::string(text);
    if (charset == DriverCharset::Oem) return codepage::oemToAnsi(codepage::resolveOemCodePage(oemPage), text);
    return codepage::fromUtf8(text);
}

std::string ansiToDriverText(std::string_view text, DriverCharset charset, int oemPage) {
    if (charset == DriverCharset::Ansi || codepage::isAscii(text.data(), text.size())) return std::string(text);
    if (charset == DriverCharset::Oem) return codepage::ansiToOem(codepage::resolveOemCodePage(oemPage), text);
    return codepage::toUtf8(text);
}

std::size_t driverTextBytes(std::size_t characters, DriverCharset charset) {
    // Ten characters need 41 bytes in UTF-8 and 11 in the single-byte charsets.
    return (charset == DriverCharset::Utf8 ? 4 * characters : characters) + 1;
}

}  // namespace kz::sql
