#pragma once
// What a chart's collection of data needs of the running report: the
// collection switch and pass number of the record model, the group breaks,
// the values the chart's band shows, the totals' kinds and parts, and the
// report's text comparison and value formatting. The defaults answer as a
// report that is not running.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace kz::chart {

// Key type codes of label and sort fields.
enum KeyType : int { kKeyText = 0, kKeyNumber = 1, kKeyDate = 2, kKeyDateTime = 3, kKeyTime = 4, kKeyLogical = 5 };
// Whether keys of a type are numbers and days (every type but text; an
// unknown type reads as text).
inline bool isNumberKeyType(int keyType) { return keyType >= kKeyNumber && keyType <= kKeyLogical; }

// A label or sort value in the form of its key type: text for character
// keys; number for numeric and time keys, and the time of a date-time key;
// day for date and date-time keys and for logical keys (0 or 1).
struct ChartKey {
    std::string text;
    double number = 0;
    std::int32_t day = 0;
};

// Total kinds of a value field; kNotTotal for a field that is not a total.
enum TotalKind : int {
    kTotalCount = 0,
    kTotalSum = 1,
    kTotalAverage = 2,
    kTotalMinimum = 3,
    kTotalMaximum = 4,
    kTotalStdDeviation = 5,
    kTotalVariance = 6,
    kNotTotal = 7,
};

// What a total has accumulated: its count, the mean of its values and the
// sum of squared distances from that mean (M2). Parts pool without the
// cancellation a difference of large sums suffers.
struct TotalParts {
    double count = 0, mean = 0, m2 = 0;
    double sum() const { return mean * count; }
    // The parts of both together.
    TotalParts pooled(const TotalParts& other) const;
    // Population variance and standard deviation, never below 0.
    double variance() const { return count > 0 && m2 > 0 ? m2 / count : 0; }
    double deviation() const { return std::sqrt(variance()); }
};

// Total kinds whose combined values need what their parts accumulated:
// average, standard deviation and variance.
inline bool keepsParts(int kind) {
    return kind == kTotalAverage || kind == kTotalStdDeviation || kind == kTotalVariance;
}

class ChartRunValues {
public:
    virtual ~ChartRunValues() = default;
    // The record model's chart-collection switch and its pass number (2 the
    // chart pre-pass, 3 the main pass).
    virtual bool collecting() const { return false; }
    virtual int passNumber() const { return 0; }
    // Group g (0 to 7): whether its break bit is set, whether it has a field.
    virtual bool groupBroke(int /*g*/) const { return false; }
    virtual bool groupDefined(int /*g*/) const { return false; }
    // The index of the outermost group whose value changed at this record
    // (9 when none).
    virtual int outermostBreak() const { return 9; }
    // A value field's value, and a label or sort field's value in the form of
    // its key type, as the chart's band shows them; nothing when there is none.
    virtual std::optional<double> number(int /*field*/) const { return std::nullopt; }
    virtual std::optional<ChartKey> key(int /*field*/, int /*keyType*/) const { return std::nullopt; }
    // A key that is not text (number, time, date, date-time, logical): its
    // number and day as key() gives them, read without making a key; false
    // when there is none. By default through key().
    virtual bool numberKey(int field, int keyType, double& number, std::int32_t& day) const;
    // A value field's total kind and parts; its reset group (0 to 7, 254
    // page, 255 report, -1 when not a total); whether it is a calculation.
    virtual int totalKind(int /*field*/) const { return kNotTotal; }
    virtual TotalParts totalParts(int /*field*/) const { return {}; }
    // A value field's value as number() gives it, and, for a total of a kind
    // that keeps them (keepsParts), its parts, in one read; false when
    // there is no value. kind is the field's total kind, found once by the
    // caller. By default through number() and totalParts().
    virtual bool chartValue(int field, int kind, double& value, TotalParts& parts) const;
    virtual int totalResetGroup(int /*field*/) const { return -1; }
    virtual bool isCalculation(int /*field*/) const { return false; }
    // The record model's text comparison (its collation), below, equal or above 0.
    virtual int compareText(const std::string& a, const std::string& b) const { return a.compare(b); }
    // A date, date-time, time or logical key in the label field's own
    // picture (at most 100 characters).
    virtual std::string formatKey(int field, int keyType, const ChartKey& key) const;
    // A field's name (the legend of a chart of several series).
    virtual std::string fieldName(int /*field*/) const { return {}; }
};
ChartRunValues& noChartRunValues();

}  // namespace kz::chart
