/*
 * Keeps list positions for the date, date-time and time pages and translates them to and from the
 * codes stored in the fields. Date codes live in picture, time codes and the two show bits in
 * format2. Each load reduces the selection to one position, and marks the page touched when the
 * fields differ, so that apply then gives them all the same code. Each apply skips fields of other
 * types and refits those it writes.
 */
#include "dialogs/formats/date_time_models.h"

#include "dialogs/formats/format_codes.h"
#include "model/field_entry.h"
#include "services/date_format.h"

namespace kz::formats {

namespace {

constexpr int kSampleHour = 8, kSampleMinute = 15, kSampleSecond = 30;

bool isType(const PropertyTarget& t, std::uint32_t type) { return t.field && (t.field->fieldFlags & type); }

// A field given another format shows as many characters as its new picture
// holds, in the design view and the status line alike; one written back
// unchanged keeps its width.
void fitToFormat(PropertyTarget& t, const FormatContext& context, bool formatChanged) {
    // Callers check isType first, which guarantees the field used below. The fit comes before the
    // copy, so displayWidth takes the layout width as it stands afterwards.
    fitFieldToText(t, context);
    if (formatChanged && t.layout) t.field->displayWidth = t.layout->hlen;
}

// The first target's position; differ tells whether another target of the
// type has another.
template <typename Index>
int firstPosition(const PropertySelection& s, std::uint32_t type, Index index, bool& differ) {
    // -1 means no target of the type seen yet. Positions 3, 3, 5 return 3 and set differ, which
    // commonPosition turns into 0. The flag is never cleared here, so callers start it at false.
    int position = -1;
    for (const PropertyTarget& t : s.objects) {
        if (!isType(t, type)) continue;
        const int p = index(*t.field);
        if (position < 0)
            position = p;
        else if (p != position)
            differ = true;
    }
    return position < 0 ? 0 : position;
}

// The position every target of the type shares, or 0 when they differ.
template <typename Index>
int commonPosition(const PropertySelection& s, std::uint32_t type, Index index, bool& differ) {
    const int position = firstPosition(s, type, index, differ);
    return differ ? 0 : position;
}

}  // namespace

std::string dateSample(int position, const FormatContext& context) {
    // Checked before the cast to size_t, which would turn -1 into a huge index.
    if (position < 0 || position >= static_cast<int>(kDateCodes.size())) return {};
    DateText text;
    FormatDatePart(context.today, false, kDateCodes[static_cast<std::size_t>(position)], context.intl, text);
    return std::string(text.view());
}

std::string timeSample(int position, const FormatContext& context) {
    if (position < 0 || position >= static_cast<int>(kTimeCodes.size())) return {};
    DateText text;
    const std::uint32_t code = kTimeCodes[static_cast<std::size_t>(position)];
    // This one code takes its format from the regional settings; the others are themselves the
    // flags that describe the format.
    if (code == kTimeBySettings)
        FormatTime(false, kSampleHour, kSampleMinute, kSampleSecond, context.intl, true, text);
    else
        FormatTimeWithFlags(false, kSampleHour, kSampleMinute, kSampleSecond, code, text);
    return std::string(text.view());
}

std::string dateTimeSample(int datePosition, int timePosition, bool showDate, bool showTime,
                           const FormatContext& context) {
    std::string date, time;
    if (showDate) {
        date = dateSample(datePosition, context);
        // A shown part without a sample empties the whole text, so half a date-time never appears.
        if (date.empty()) return {};
    }
    if (showTime) {
        time = timeSample(timePosition, context);
        if (time.empty()) return {};
    }
    if (showDate && showTime) return date + " " + time;
    return showDate ? date : time;
}

void DatePageModel::load(const PropertySelection& s) {
    // The old marks have to go before the comparison, because touch(kDiffering) below must survive
    // the load.
    untouch();
    bool differ = false;
    position_ = commonPosition(
        s, kFfDate, [](const FieldEntry& e) { return dateCodeIndex(e.picture); }, differ);
    if (differ) touch(kDiffering);
}

void DatePageModel::setPosition(int position) {
    if (position < 0 || position >= static_cast<int>(kDateCodes.size())) return;
    position_ = position;
    touch(kList);
}

void DatePageModel::apply(PropertySelection& s) const {
    if (!changed()) return;
    const std::uint32_t code = kDateCodes[static_cast<std::size_t>(position_)];
    for (PropertyTarget& t : s.objects) {
        if (!isType(t, kFfDate)) continue;
        const std::uint32_t old = t.field->picture;
        // Only the format is replaced: the alignment bits share this word and are carried over
        // from the old picture.
        t.field->picture = code | (t.field->picture & kDateAlignMask);
        fitToFormat(t, s.context, t.field->picture != old);
    }
}

void DateTimePageModel::load(const PropertySelection& s) {
    untouch();
    bool differ = false;
    datePosition_ = commonPosition(
        s, kFfDateTime, [](const FieldEntry& e) { return dateCodeIndex(e.picture); }, differ);
    // The times need a flag of their own. With differ already set by the dates, commonPosition
    // would return 0 even for times that agree.
    bool timesDiffer = false;
    timePosition_ = commonPosition(
        s, kFfDateTime, [](const FieldEntry& e) { return timeCodeIndex(e.format2); }, timesDiffer);
    // The parts shown are the first field's.
    const int parts = firstPosition(
        s, kFfDateTime, [](const FieldEntry& e) { return int(e.format2 & (kShowDatePart | kShowTimePart)); }, differ);
    showDate_ = (std::uint32_t(parts) & kShowDatePart) != 0;
    showTime_ = (std::uint32_t(parts) & kShowTimePart) != 0;
    // Time codes that differ matter where the time is shown.
    if (differ || (timesDiffer && showTime_)) touch(kDiffering);
}

void DateTimePageModel::setDatePosition(int position) {
    // A hidden part cannot be given a new position, and a rejected call leaves the page untouched.
    if (!showDate_ || position < 0 || position >= static_cast<int>(kDateCodes.size())) return;
    datePosition_ = position;
    touch(kDate);
}

void DateTimePageModel::setTimePosition(int position) {
    if (!showTime_ || position < 0 || position >= static_cast<int>(kTimeCodes.size())) return;
    timePosition_ = position;
    touch(kTime);
}

void DateTimePageModel::clickShowDate() {
    showDate_ = !showDate_;
    touch(kParts);
}

void DateTimePageModel::clickShowTime() {
    showTime_ = !showTime_;
    touch(kParts);
}

void DateTimePageModel::apply(PropertySelection& s) const {
    // With both boxes off nothing is written, so a field never ends up with neither part shown.
    if (!changed() || !canLeave()) return;
    for (PropertyTarget& t : s.objects) {
        if (!isType(t, kFfDateTime)) continue;
        FieldEntry& e = *t.field;
        // Both words are kept for the comparison at the end, since a change in either one means a
        // new format.
        const std::uint32_t oldPicture = e.picture, oldPicture2 = e.format2;
        // A part that is switched off keeps its code for when it comes back.
        e.format2 &= ~(kShowDatePart | kShowTimePart);
        if (showDate_) {
            // A touched page writes every shown part to each field, not just the one that was
            // changed.
            e.picture = kDateCodes[static_cast<std::size_t>(datePosition_)] | (e.picture & kDateAlignMask);
            e.format2 |= kShowDatePart;
        }
        // This assignment replaces the whole of format2, so it has to follow the date step and
        // carry its show bit over; otherwise the date would vanish whenever the time is shown.
        // With the time off, the old time code stays in place.
        if (showTime_)
            e.format2 =
                kTimeCodes[static_cast<std::size_t>(timePosition_)] | kShowTimePart | (e.format2 & kShowDatePart);
        fitToFormat(t, s.context, e.picture != oldPicture || e.format2 != oldPicture2);
    }
}

void TimePageModel::load(const PropertySelection& s) {
    untouch();
    bool differ = false;
    position_ = commonPosition(
        s, kFfTime, [](const FieldEntry& e) { return timeCodeIndex(e.format2); }, differ);
    if (differ) touch(kDiffering);
}

void TimePageModel::setPosition(int position) {
    if (position < 0 || position >= static_cast<int>(kTimeCodes.size())) return;
    position_ = position;
    touch(kList);
}

void TimePageModel::apply(PropertySelection& s) const {
    // Fields that already agree are not rewritten until the user picks a list entry.
    if (!changed()) return;
    for (PropertyTarget& t : s.objects) {
        if (!isType(t, kFfTime)) continue;
        const std::uint32_t old = t.field->format2;
        // The whole word can be replaced here, because a time field's alignment is kept in picture
        // and not in format2.
        t.field->format2 = kTimeCodes[static_cast<std::size_t>(position_)];
        fitToFormat(t, s.context, t.field->format2 != old);
    }
}

}  // namespace kz::formats
