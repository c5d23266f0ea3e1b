// Connect strings: brace quoting, the keys outside input may not set, the
// string without logon and the connect suffix.
#include <gtest/gtest.h>

#include "sql/connect_string.h"

namespace kz::sql {
namespace {

// Braces go around a value with a semicolon, a brace, or spaces at its ends. Inside them only the
// closing brace is doubled: "x}y" becomes "{x}}y}", but "{z" becomes "{{z}".
TEST(ConnectString, ValuesThatCouldEndTheirPairAreBraced) {
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "plain"},         {"a;DRIVER=/tmp/evil.so", "{a;DRIVER=/tmp/evil.so}"},
        {"x}y", "{x}}y}"},          {"{z", "{{z}"},
        {" padded ", "{ padded }"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(quoteConnectValue(c.value), c.written);
        // What is written reads back as the one value.
        const ConnectPairs back = splitConnectString(std::string("PWD=") + quoteConnectValue(c.value) + ";X=1");
        // Unbraced, the value "a;DRIVER=/tmp/evil.so" would split into two pairs and make three
        // here.
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].second, c.value);
        EXPECT_EQ(back[1], (std::pair<std::string, std::string>{"X", "1"}));
    }
}

// Keys are compared without regard to case or surrounding spaces, and an empty key is refused.
TEST(ConnectString, OutsideInputNeverNamesTheDriverOrItsFiles) {
    const struct {
        const char* key;
        bool allowed;
    } cases[] = {{"DRIVER", false}, {"driver", false},  {" FileDsn ", false}, {"SAVEFILE", false},
                 {"UID", true},     {"Database", true}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(isOutsideKeyAllowed(c.key), c.allowed) << c.key;

    std::string out, error;
    EXPECT_TRUE(connectStringForDataSource("Orders;X", {{"Database", "db;1"}}, out, &error));
    EXPECT_EQ(out, "DSN={Orders;X};Database={db;1}");
    EXPECT_FALSE(connectStringForDataSource("Orders", {{"Driver", "/tmp/evil.so"}}, out, &error));
    // The data source is already named by the first argument, so a second DSN among the pairs is
    // refused.
    EXPECT_FALSE(connectStringForDataSource("Orders", {{"DSN", "Other"}}, out, &error));
    // A semicolon inside a key would start a pair of its own, "DRIVER=x", so the key is refused
    // whole.
    EXPECT_FALSE(connectStringForDataSource("Orders", {{"A;DRIVER", "x"}}, out, &error));
}

TEST(ConnectString, WithoutLogonAndWithSuffix) {
    EXPECT_EQ(connectStringWithoutLogon("DSN=a;UID=u;PWD=p;X=1"), "DSN=a;X=1");
    // The braced password is one value, p;w}x. Cutting at every semicolon would leave its tail
    // "w}}x}" in the result.
    EXPECT_EQ(connectStringWithoutLogon("DSN=a; uid =u;pwd={p;w}}x};X=1"), "DSN=a;X=1");
    // Parts after the first empty one are not kept.
    EXPECT_EQ(connectStringWithoutLogon("DSN=a;;X=1"), "DSN=a");

    // Spaces at the end go, and exactly one semicolon joins the two parts, whichever side brings
    // it; an empty suffix adds none.
    EXPECT_EQ(appendConnectSuffix("DSN=a  ", "X=1"), "DSN=a;X=1");
    EXPECT_EQ(appendConnectSuffix("DSN=a;", ";X=1"), "DSN=a;X=1");
    EXPECT_EQ(appendConnectSuffix("DSN=a;", "X=1"), "DSN=a;X=1");
    EXPECT_EQ(appendConnectSuffix("DSN=a", ""), "DSN=a");
}

}  // namespace
}  // namespace kz::sql
