/*
 * Turns a field's raw value buffer into plain text and supplies the hook object for models without
 * a run. The default formatFieldValue passes its value to formatPlainValue, whose overload with a
 * date order does the work: the entry's value type decides how the bytes are read, and dateText
 * and timeText write the parts of dates and times. Blank or invalid values give an empty text,
 * which is still padded to the requested width.
 */
#include "model/run_hooks.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/field_entry.h"
#include "model/plain_dates.h"
#include "services/calendar.h"

namespace kz {

std::string RunHooks::formatFieldValue(const FieldEntry& entry, const std::uint8_t* value, int width) {
    return formatPlainValue(entry, value, width);
}

RunHooks& noRunHooks() {
    // One instance is shared by all callers and lives until the program ends, so the reference may
    // be kept.
    static RunHooks none;
    return none;
}

namespace {

std::string dateText(std::int32_t day, const DateOrder& dates) {
    if (!isValidDay(day)) return {};
    const DateRecord d = dateOfDay(day);
    std::string text;
    // The order's letters decide the sequence; a letter other than y or d, in either case, stands
    // for the month.
    for (const char part : dates.order) {
        if (!text.empty()) text += dates.separator;
        char buf[16];
        if (part == 'y' || part == 'Y')
            std::snprintf(buf, sizeof buf, "%04d", d.year);
        else
            std::snprintf(buf, sizeof buf, "%02d", part == 'd' || part == 'D' ? d.day : d.month);
        text += buf;
    }
    return text;
}

std::string timeText(double micros) {
    if (isBlankNumber(micros) || !std::isfinite(micros) || micros < 0) return {};
    const long long seconds = static_cast<long long>(micros / kMicrosPerSecond);
    char buf[16];
    // Fractions of a second are dropped: 3725.9 seconds give 01:02:05. Hours wrap at 100 to keep
    // two digits.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return buf;
}

}  // namespace

std::string formatPlainValue(const FieldEntry& entry, const std::uint8_t* value, int width) {
    return formatPlainValue(entry, value, width, DateOrder{});
}

std::string formatPlainValue(const FieldEntry& entry, const std::uint8_t* value, int width, const DateOrder& dates) {
    std::string text;
    bool number = false;
    if (value) {
        const std::uint32_t type = entry.valueType();
        if (type & kFfNumeric) {
            double d;
            std::memcpy(&d, value, sizeof d);
            // Set for a blank number too, so its empty text is padded on the number's side.
            number = true;
            if (!isBlankNumber(d) && std::isfinite(d)) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(entry.decimals), d);
                text = buf;
            }
        } else if (type & kFfLogical) {
            text = value[0] ? "T" : "F";
        } else if (type & (kFfDate | kFfDateTime | kFfTime)) {
            std::int32_t day;
            double micros;
            // The day fills the first four bytes and the time follows directly, so the double may
            // be unaligned and is copied out instead of being read in place.
            std::memcpy(&day, value, sizeof day);
            std::memcpy(&micros, value + 4, sizeof micros);
            if (type & kFfDate) {
                text = dateText(day, dates);
            } else if (type & kFfTime) {
                text = timeText(micros);
            } else {
                text = dateText(day, dates);
                const std::string t = timeText(micros);
                // The space is written only when both parts are there; one valid part stands
                // alone.
                if (!text.empty() && !t.empty()) text += ' ';
                text += t;
            }
        } else if (!(type & kFfMemo)) {
            // The text must end with a zero byte; a memo value is not read and gives an empty
            // text.
            text = reinterpret_cast<const char*>(value);
        }
    }
    // A negative width means no padding, and a text longer than the width is not cut.
    if (width >= 0 && text.size() < static_cast<std::size_t>(width)) {
        const std::size_t pad = static_cast<std::size_t>(width) - text.size();
        text = number ? std::string(pad, ' ') + text : text + std::string(pad, ' ');
    }
    return text;
}

}  // namespace kz
