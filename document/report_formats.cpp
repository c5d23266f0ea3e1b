/*
 * Carries the number, date and time formats between the program's settings and a report's own set.
 * formatsFrom copies them out of the settings, and intlWithFormats lays them back over a copy of
 * the settings, where an empty text keeps the program's value. dateOrderOf stands apart and reads
 * the short date picture alone.
 */
#include "document/report_formats.h"

#include "platform/codepage/codepage.h"

namespace kz::doc {

namespace {
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(kz::codepage::toLower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

Formats formatsFrom(const kz::IntlSettings& intl) {
    Formats f;
    f.decimal = static_cast<std::uint8_t>(intl.decimal);
    f.thousands = static_cast<std::uint8_t>(intl.thousands);
    f.negCurrency = intl.negCurrency;
    f.longDate = intl.longDate;
    f.shortDate = intl.shortDate;
    f.am = intl.am;
    f.pm = intl.pm;
    f.timeSep = static_cast<std::uint8_t>(intl.timeSeparator);
    // The seconds flag is always set when the settings are read.
    f.timePic = (intl.timePic & (kz::kTime24Hour | kz::kTimeLeadingZero)) | kz::kTimeSeconds;
    return f;
}

kz::IntlSettings intlWithFormats(kz::IntlSettings program, const Formats& f) {
    if (f.decimal) program.decimal = static_cast<char>(f.decimal);
    if (f.thousands) program.thousands = static_cast<char>(f.thousands);
    // There is no test for an unset value here, so a 0 replaces the program's form too.
    program.negCurrency = f.negCurrency;
    if (!f.longDate.empty()) program.longDate = f.longDate;
    if (!f.shortDate.empty()) program.shortDate = f.shortDate;
    if (!f.am.empty()) program.am = lower(f.am);
    if (!f.pm.empty()) program.pm = lower(f.pm);
    // A zero separator becomes a blank; it does not keep the program's, as a zero decimal or
    // thousands character does.
    program.timeSeparator = f.timeSep ? static_cast<char>(f.timeSep) : ' ';
    program.timePic = static_cast<std::uint16_t>((f.timePic & (kz::kTime24Hour | kz::kTimeLeadingZero)) |
                                                 kz::kTimeSeconds | kz::kTimeFromReport);
    return program;
}

int dateOrderOf(const Formats& formats) {
    // The first day, month or year letter decides: dd/MM/yy gives 1 and yyyy-MM-dd gives 2.
    for (char c : formats.shortDate) {
        if (c == 'd' || c == 'D') return 1;
        if (c == 'y' || c == 'Y') return 2;
        if (c == 'M' || c == 'm') return 0;
    }
    return 0;
}

}  // namespace kz::doc
