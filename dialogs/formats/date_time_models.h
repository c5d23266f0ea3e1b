#pragma once
// The date, date-time and time pages' models: the list positions of the
// selected fields' date and time codes, the date-time page's Show Date and
// Show Time boxes, and the samples (today's local date, the time 8:15:30)
// by the report's regional settings.
#include <string>

#include "dialogs/formats/page_model.h"

namespace kz::formats {

// The date sample of a list position (-1: empty).
std::string dateSample(int position, const FormatContext& context);
// The time sample of a list position (-1: empty).
std::string timeSample(int position, const FormatContext& context);
// The date-time sample: the parts that are shown, date first.
std::string dateTimeSample(int datePosition, int timePosition, bool showDate, bool showTime,
                           const FormatContext& context);

class DatePageModel : public PageModel {
public:
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;
    int position() const { return position_; }
    void setPosition(int position);

private:
    // kDiffering: the selected fields' codes differ, so OK changes them.
    enum Control : unsigned { kList = 1, kDiffering = 2 };
    int position_ = 0;
};

class DateTimePageModel : public PageModel {
public:
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;
    int datePosition() const { return datePosition_; }
    int timePosition() const { return timePosition_; }
    bool showDate() const { return showDate_; }
    bool showTime() const { return showTime_; }
    void setDatePosition(int position);
    void setTimePosition(int position);
    // The boxes toggle; a list keeps its position while its box is off.
    void clickShowDate();
    void clickShowTime();
    // The page cannot be left, nor the sheet confirmed, showing nothing.
    bool canLeave() const { return showDate_ || showTime_; }

private:
    enum Control : unsigned { kDate = 1, kTime = 2, kParts = 4, kDiffering = 8 };
    int datePosition_ = 0, timePosition_ = 0;
    bool showDate_ = true, showTime_ = true;
};

class TimePageModel : public PageModel {
public:
    void load(const PropertySelection& s) override;
    void apply(PropertySelection& s) const override;
    int position() const { return position_; }
    void setPosition(int position);

private:
    enum Control : unsigned { kList = 1, kDiffering = 2 };
    int position_ = 0;
};

}  // namespace kz::formats
