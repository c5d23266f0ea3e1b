// Driver text to the ANSI page and back, by the data source's charset.
#include <gtest/gtest.h>

#include "sql/driver_text.h"

namespace kz::sql {
namespace {

TEST(DriverText, ConvertsByCharset) {
    const struct {
        DriverCharset charset;
        const char* driver;
        const char* ansi;
    } cases[] = {
        {DriverCharset::Utf8, "Z\xC3\xBCrich \xE2\x82\xAC", "Z\xFCrich \x80"},  // u-umlaut, euro sign
        {DriverCharset::Utf8, "plain", "plain"},
        {DriverCharset::Oem, "Z\x81rich", "Z\xFCrich"},  // code page 437
        {DriverCharset::Ansi, "Z\xFCrich", "Z\xFCrich"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(driverTextToAnsi(c.driver, c.charset, 437), c.ansi) << c.driver;
        EXPECT_EQ(ansiToDriverText(c.ansi, c.charset, 437), c.driver) << c.ansi;
    }
    // What the page lacks, and broken UTF-8, read as '?'.
    EXPECT_EQ(driverTextToAnsi("\xE6\x97\xA5!", DriverCharset::Utf8, 437), "?!");
    EXPECT_EQ(driverTextToAnsi("a\xC3", DriverCharset::Utf8, 437), "a?");
    EXPECT_EQ(driverTextBytes(10, DriverCharset::Utf8), 41u);
    EXPECT_EQ(driverTextBytes(10, DriverCharset::Oem), 11u);
}

}  // namespace
}  // namespace kz::sql
