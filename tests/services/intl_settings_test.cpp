/*
 * Checks how international settings are built from text values looked up by key, and how a
 * locale's date format becomes a date picture. Each test hands intlSettingsFrom a lookup over a
 * small map; keys that are absent fall back to defaults, and the others are normalised into the
 * fields of IntlSettings.
 */
#include "services/intl_settings.h"

#include "services/doc_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kz {
namespace {

// The lookup owns its map, so it stays usable after this call. An absent key gives nullopt, which
// is not the same as an empty value: no sTime means a colon, an empty one a blank.
IntlLookup from(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view key) -> std::optional<std::string> {
        auto it = values.find(std::string(key));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

TEST(IntlSettings, DefaultsWhenNothingIsSet) {
    const IntlSettings s = intlSettingsFrom(from({}));
    EXPECT_EQ(s.decimal, '.');
    EXPECT_EQ(s.thousands, ',');
    EXPECT_EQ(s.currencyMode, 0);
    EXPECT_TRUE(s.currencyPrefix);
    EXPECT_EQ(s.currency, "$");
    EXPECT_EQ(s.negCurrency, 0);
    EXPECT_EQ(s.shortDate, "M/D/Y");
    EXPECT_EQ(s.longDate, "MMMM d, yyyy");
    EXPECT_EQ(s.am, "am");
    EXPECT_EQ(s.pm, "pm");
    EXPECT_EQ(s.timeSeparator, ':');
    EXPECT_EQ(s.timePic, kTimeSeconds | kTimeLeadingZero);
    EXPECT_EQ(s.measure, kMeasureInches);
    // The struct's own defaults are the same.
    const IntlSettings d;
    EXPECT_EQ(d.currency, s.currency);
    EXPECT_EQ(d.timePic, s.timePic);
}

TEST(IntlSettings, ReadsAndNormalisesValues) {
    const IntlSettings s = intlSettingsFrom(from({
        {"sDecimal", ","},
        {"sThousand", "."},
        {"iCurrency", "3"},
        {"sCurrency", "EUR"},
        {"iNegCurr", "8"},
        {"sShortDate", "dd.MM.yyyy"},
        {"sLongDate", "' 'dddd, d. MMMM yyyy"},
        {"s1159", "VORM"},
        {"s2359", "NachM"},
        {"sTime", ""},
        {"iTime", "1"},
        {"iTLZero", "0"},
        {"iMeasure", "0"},
    }));
    EXPECT_EQ(s.decimal, ',');
    EXPECT_EQ(s.thousands, '.');
    // iCurrency 3 puts the currency after the amount with a blank before it, giving " EUR"; 2 puts
    // it in front with a blank behind, giving "DM ".
    EXPECT_FALSE(s.currencyPrefix);
    EXPECT_EQ(s.currency, " EUR");
    EXPECT_EQ(s.negCurrency, 8);
    // The quoted blank at the start of the long date is dropped.
    EXPECT_EQ(s.longDate, "dddd, d. MMMM yyyy");
    EXPECT_EQ(s.am, "vorm");
    EXPECT_EQ(s.pm, "nachm");
    EXPECT_EQ(s.timeSeparator, ' ');  // an empty sTime gives a blank
    // iTime 1 adds the 24-hour flag and iTLZero 0 takes the leading-zero flag out, while the
    // seconds flag stays as in the defaults.
    EXPECT_EQ(s.timePic, kTimeSeconds | kTime24Hour);
    EXPECT_EQ(s.measure, kMeasureMetric);

    const IntlSettings t =
        intlSettingsFrom(from({{"iCurrency", "2"}, {"sCurrency", "DM"}, {"s1159", "morning!"}, {"iMeasure", "x"}}));
    EXPECT_TRUE(t.currencyPrefix);
    EXPECT_EQ(t.currency, "DM ");
    EXPECT_EQ(t.am, "morning");            // at most 7 characters
    EXPECT_EQ(t.measure, kMeasureInches);  // not a number: the default
}

}  // namespace
}  // namespace kz

// The locale's date formats this system can write, and those it cannot.
TEST(IntlSettings, DatePictureFromLocaleFormat) {
    EXPECT_EQ(kz::datePictureFromLocaleFormat("%m/%d/%y"), "MM/dd/yy");
    EXPECT_EQ(kz::datePictureFromLocaleFormat("%d.%m.%Y"), "dd.MM.yyyy");
    EXPECT_EQ(kz::datePictureFromLocaleFormat("%Y-%m-%e"), "yyyy-MM-d");
    // One part that cannot be written makes the whole format nullopt; no partial picture comes
    // back.
    EXPECT_EQ(kz::datePictureFromLocaleFormat("%A %d %B %Y"), std::nullopt);
    EXPECT_EQ(kz::datePictureFromLocaleFormat("%Ey"), std::nullopt);
    EXPECT_EQ(kz::datePictureFromLocaleFormat(""), std::nullopt);
}
