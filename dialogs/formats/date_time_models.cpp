#include "dialogs/formats/date_time_models.h"

#include <algorithm>

#include "dialogs/formats/format_codes.h"
#include "model/field_entry.h"
#include "services/date_format.h"

namespace kz::formats {

namespace {

constexpr int kSampleHour = 8, kSampleMinute = 15, kSampleSecond = 30;

bool isType(const PropertyTarget& t, std::uint32_t type) { return t.field && (t.field->fieldFlags & type); }

// The position every target of the type shares, or 0 when they differ.
template <typename Index>
int commonPosition(const PropertySelection& s, std::uint32_t type, Index index) {
    int position = -1;
    for (const PropertyTarget& t : s.objects) {
        if (!isType(t, type)) continue;
        const int p = index(*t.field);
        if (position < 0)
            position = p;
        else if (p != position)
            return 0;
    }
    return position < 0 ? 0 : position;
}

}  // namespace

std::string dateSample(int position, const FormatContext& context) {
    if (position < 0 || position >= static_cast<int>(kDateCodes.size())) return {};
    DateText text;
    FormatDatePart(context.today, false, kDateCodes[static_cast<std::size_t>(position)], context.intl, text);
    return std::string(text.view());
}

std::string timeSample(int position, const FormatContext& context) {
    if (position < 0 || position >= static_cast<int>(kTimeCodes.size())) return {};
    DateText text;
    const std::uint32_t code = kTimeCodes[static_cast<std::size_t>(position)];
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
    position_ = commonPosition(s, kFfDate, [](const FieldEntry& e) { return dateCodeIndex(e.picture); });
    untouch();
}

void DatePageModel::setPosition(int position) {
    if (position < 0 || position >= static_cast<int>(kDateCodes.size())) return;
    position_ = position;
    touch(1);
}

void DatePageModel::apply(PropertySelection& s) const {
    if (!changed()) return;
    const std::uint32_t code = kDateCodes[static_cast<std::size_t>(position_)];
    for (PropertyTarget& t : s.objects) {
        if (!isType(t, kFfDate)) continue;
        t.field->picture = code | (t.field->picture & kDateAlignMask);
        fitFieldToText(t, s.context);
    }
}

void DateTimePageModel::load(const PropertySelection& s) {
    datePosition_ = commonPosition(s, kFfDateTime, [](const FieldEntry& e) { return dateCodeIndex(e.picture); });
    timePosition_ = commonPosition(s, kFfDateTime, [](const FieldEntry& e) { return timeCodeIndex(e.format2); });
    for (const PropertyTarget& t : s.objects) {
        if (!isType(t, kFfDateTime)) continue;
        showDate_ = (t.field->format2 & kShowDatePart) != 0;
        showTime_ = (t.field->format2 & kShowTimePart) != 0;
        break;
    }
    untouch();
}

void DateTimePageModel::setDatePosition(int position) {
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
    if (!changed() || !canLeave()) return;
    for (PropertyTarget& t : s.objects) {
        if (!isType(t, kFfDateTime)) continue;
        FieldEntry& e = *t.field;
        const bool date = touched(kParts) ? showDate_ : (e.format2 & kShowDatePart) != 0;
        const bool time = touched(kParts) ? showTime_ : (e.format2 & kShowTimePart) != 0;
        // A part that is switched off keeps its code for when it comes back;
        // one switched on without a layout of the list shows the page's.
        const bool dateWasShown = (e.format2 & kShowDatePart) != 0;
        const std::uint32_t dateCode = e.picture & ~kDateAlignMask;
        const bool listed = std::find(kDateCodes.begin(), kDateCodes.end(), dateCode) != kDateCodes.end();
        if (date && (touched(kDate) || (!dateWasShown && !listed)))
            e.picture = kDateCodes[static_cast<std::size_t>(datePosition_)] | (e.picture & kDateAlignMask);
        if (time && touched(kTime))
            e.format2 =
                kTimeCodes[static_cast<std::size_t>(timePosition_)] | (e.format2 & (kShowDatePart | kShowTimePart));
        e.format2 &= ~(kShowDatePart | kShowTimePart);
        if (date) e.format2 |= kShowDatePart;
        if (time) e.format2 |= kShowTimePart;
        fitFieldToText(t, s.context);
    }
}

void TimePageModel::load(const PropertySelection& s) {
    position_ = commonPosition(s, kFfTime, [](const FieldEntry& e) { return timeCodeIndex(e.format2); });
    untouch();
}

void TimePageModel::setPosition(int position) {
    if (position < 0 || position >= static_cast<int>(kTimeCodes.size())) return;
    position_ = position;
    touch(1);
}

void TimePageModel::apply(PropertySelection& s) const {
    if (!changed()) return;
    for (PropertyTarget& t : s.objects) {
        if (!isType(t, kFfTime)) continue;
        t.field->format2 = kTimeCodes[static_cast<std::size_t>(position_)];
        fitFieldToText(t, s.context);
    }
}

}  // namespace kz::formats
