// Filling the date and date-time literal templates.
#include "sql/date_literals.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "services/calendar.h"

namespace kz::sql {

namespace {

// Turns a day number, with or without a time of day, into the text of an SQL literal. Both entry
// points split the value through the calendar calls and hand the parts to one left-to-right walk
// over the template, which replaces known keys and copies everything else. A null time pointer
// makes the walk leave time keys alone, and an empty date-time template skips the walk for a fixed
// ODBC form.
std::string twoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}

// The template with its date keys filled from d and, when time is given,
// its time keys (%h, %m, %s) from time; anything else stays as it stands.
std::string fillTemplate(const std::string& format, const DateRecord& d, const TimeRecord* time) {
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        // Only the template side is lowered, so the keys passed in must be lower case.
        const auto key = [&](std::string_view k) {
            // i stays below the size inside the loop, so this subtraction cannot wrap.
            if (format.size() - i < k.size()) return false;
            for (std::size_t j = 0; j < k.size(); ++j)
                if (std::tolower(static_cast<unsigned char>(format[i + j])) != k[j]) return false;
            return true;
        };
        // Longer keys must be tried before their own prefixes: with "%yy" first, "%yyyy" for 2024
        // would give "24yy", and "%m" would likewise take the front of "%mm".
        if (key("%yyyy")) {
            char b[8];
            std::snprintf(b, sizeof b, "%04d", static_cast<int>(d.year));
            out += b;
            i += 5;
        } else if (key("%yy")) {
            out += twoDigits(d.year);
            i += 3;
        } else if (key("%mm")) {
            out += twoDigits(d.month);
            i += 3;
        } else if (key("%dd")) {
            out += twoDigits(d.day);
            i += 3;
        } else if (time && key("%h")) {
            out += twoDigits(time->hour);
            i += 2;
        } else if (time && key("%m")) {
            out += twoDigits(time->minute);
            i += 2;
        } else if (time && key("%s")) {
            out += twoDigits(time->second);
            i += 2;
        } else {
            out += format[i++];
        }
    }
    return out;
}

}  // namespace

std::string FormatDateLiteral(std::int32_t day, const std::string& dateFormat) {
    return fillTemplate(dateFormat, dateOfDay(day), nullptr);
}

std::string FormatDateTimeLiteral(std::int32_t day, double micros, const std::string& datetimeFormat) {
    const DateRecord d = dateOfDay(day);
    TimeRecord t;
    splitTimeValue(micros, t);
    if (datetimeFormat.empty()) {
        char b[64];
        std::snprintf(b, sizeof b, "{ts '%04d-%02d-%02d %02d:%02d:%02d.%06u'}", static_cast<int>(d.year), d.month,
                      d.day, t.hour, t.minute, t.second, static_cast<unsigned>(t.micros));
        return b;
    }
    return fillTemplate(datetimeFormat, d, &t);
}

}  // namespace kz::sql
