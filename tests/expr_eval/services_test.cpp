// Built-ins that reach the rest of the system: look-ups (through a narrow
// double of the data engine's look-up, which has not landed), the query
// description, report names and user libraries.
#include <gtest/gtest.h>

#include <cstring>

#include "services/calendar.h"
#include "eval_fixture.h"
#include "expr/builtins/builtins_cdll.h"

namespace kz::expr {
namespace {

// Answers look-ups from a prepared byte vector and keeps the request it was given. The names and
// the key are copied into strings during the call, so the tests can compare them after the
// evaluation has returned. The found and hasQuery switches let the same double play both outcomes.
struct LookupDouble : EvalServices {
    LookupRequest last;
    std::string table, index, field, tag, key;
    bool found = true;
    std::vector<std::uint8_t> answer;
    bool lookupValue(const LookupRequest& r, std::uint8_t* out, std::size_t cap) override {
        last = r;
        table = r.tableFile;
        index = r.indexFile;
        field = r.returnField;
        tag = r.tag;
        key = r.textKey;
        if (!found) return false;
        // At most cap bytes are written, and an answer shorter than cap leaves the rest of out as
        // it was. The text answers below therefore bring their own closing 0.
        std::memcpy(out, answer.data(), std::min(cap, answer.size()));
        return true;
    }
    std::string_view defaultIndexExtension() override { return "NDX"; }
    bool queryText(char* buf, std::size_t cap) override {
        if (!hasQuery) return false;
        std::snprintf(buf, cap, "%s", "Include all records where AMOUNT > 5");
        return true;
    }
    std::size_t reportName(bool full, char* buf, std::size_t cap) override {
        return std::size_t(std::snprintf(buf, cap, "%s", full ? "/r/SALES.KZD" : "SALES.kzd"));
    }
    bool hasQuery = false;
};

TEST(ServiceBuiltins, LookupArgumentsAndResults) {
    test::EvalModel m;
    LookupDouble svc;
    m.interp.setServices(&svc);
    double price = 12.5;
    svc.answer.assign(reinterpret_cast<std::uint8_t*>(&price), reinterpret_cast<std::uint8_t*>(&price) + 8);
    // The literal is split after \xb7 because a hex escape takes every hex digit that follows: in
    // one piece, the 1 would become part of the escape.
    auto r = m.eval(
        "NLOOKUP(\"A\xb7"
        "1\", \"PRICE\", \"parts\", \"partno\", \"ptag\")");
    EXPECT_DOUBLE_EQ(r.number(), 12.5);
    // A name given without an extension gets one: .DBF for the table, and for the index the one
    // defaultIndexExtension() returns. The tag arrives in capitals though it was written in small
    // letters.
    EXPECT_EQ(svc.table, "parts.DBF");
    EXPECT_EQ(svc.index, "partno.NDX");
    EXPECT_EQ(svc.tag, "PTAG");
    EXPECT_EQ(svc.field, "PRICE");
    EXPECT_EQ(svc.key, "A 1");  // space dots become blanks in keys
    EXPECT_EQ(svc.last.keyKind, 0);

    // A miss gives the empty value of the result's type: a blank number, 0 for a logical, an empty
    // text, kBlankDate for a date. A numeric key also shows as keyKind 4, where the text key above
    // gave 0.
    svc.found = false;
    r = m.eval("ISBLANK(NLOOKUP(5, \"PRICE\", \"parts.dbf\", \"partno.ndx\"))");
    EXPECT_EQ(r.dest[0], 1);
    EXPECT_EQ(svc.last.keyKind, 4);
    EXPECT_EQ(m.eval("LLOOKUP(5, \"OK\", \"parts\", \"partno\")").dest[0], 0);
    EXPECT_EQ(m.eval("CLOOKUP(5, \"NAME\", \"parts\", \"partno\")").text(), "");
    EXPECT_EQ(m.eval("DLOOKUP(5, \"D\", \"parts\", \"partno\")").day(), kz::kBlankDate);

    svc.found = true;
    // Logical and date answers arrive as characters. A date is eight digits, year first; month 13
    // gives kInvalidDate rather than the kBlankDate of a miss.
    svc.answer = {'t', 0};
    EXPECT_EQ(m.eval("LLOOKUP(5, \"OK\", \"parts\", \"partno\")").dest[0], 1);
    svc.answer = {'1', '9', '9', '8', '0', '3', '0', '5', 0};
    EXPECT_EQ(m.eval("DLOOKUP(5, \"D\", \"parts\", \"partno\")").day(), kz::dayFromYmd(1998, 3, 5));
    svc.answer = {'1', '9', '9', '8', '1', '3', '0', '5', 0};
    EXPECT_EQ(m.eval("DLOOKUP(5, \"D\", \"parts\", \"partno\")").day(), kz::kInvalidDate);
    // Date-time fields come as a Julian day and milliseconds.
    std::int32_t pair[2] = {kz::julianFromDay(100), 3600 * 1000 + 999};
    svc.answer.assign(reinterpret_cast<std::uint8_t*>(pair), reinterpret_cast<std::uint8_t*>(pair) + 8);
    r = m.eval("DTLOOKUP(5, \"S\", \"parts\", \"partno\")");
    EXPECT_EQ(r.day(), 100);
    // The 3,600,999 milliseconds are 3600.999 seconds, which round to 3601; the time is held in
    // millionths of a second, hence 3601e6.
    EXPECT_DOUBLE_EQ(r.time(), 3601e6);

    // Date keys: Julian days, except through a Clipper index.
    m.eval("NLOOKUP({01/01/2000}, \"PRICE\", \"parts\", \"partno\")");
    EXPECT_EQ(svc.last.keyKind, 512);
    EXPECT_DOUBLE_EQ(svc.last.numberKey, kz::kDay2000 + kz::kJulianOffset);
    // The .ntx extension in the call takes the place of the default NDX and selects the plain day
    // number as key, without kJulianOffset.
    m.eval("DLOOKUP({01/01/2000}, \"D\", \"parts\", \"partno.ntx\")");
    EXPECT_DOUBLE_EQ(svc.last.numberKey, kz::kDay2000);
}

TEST(ServiceBuiltins, QueryAndReportName) {
    test::EvalModel m;
    LookupDouble svc;
    m.interp.setServices(&svc);
    EXPECT_EQ(m.eval("QUERY()").text(), "Include all records");
    svc.hasQuery = true;
    EXPECT_EQ(m.eval("QUERY()").text(), "Include all records where AMOUNT > 5");
    // The short form loses its extension in the built-in, since the double hands over SALES.kzd;
    // the full form passes through unchanged.
    EXPECT_EQ(m.eval("REPNAME()").text(), "SALES");
    EXPECT_EQ(m.eval("REPNAME(1)").text(), "/r/SALES.KZD");
    m.interp.setServices(nullptr);
    EXPECT_EQ(m.eval("REPNAME()").text(), "Untitled");
}

TEST(ServiceBuiltins, ResultsStayWithinMaxText) {
    test::EvalModel m;
    // The uncut result would have 400 characters: 99 a's, 200 b's, then 101 a's. The limit of 254
    // falls among the b's, and offset 99 is the 100th character, where the insertion starts.
    auto r = m.eval("STUFF(REPLICATE(\"a\", 200), 100, 0, REPLICATE(\"b\", 200))");
    EXPECT_EQ(r.text().size(), 254u);
    EXPECT_EQ(r.text().substr(99, 3), "bbb");
    r = m.eval("TRANSFORM(\"abc\", REPLICATE(\"-\", 250) + \"xxxxxxxx\")");
    EXPECT_LE(r.text().size(), 254u);
    r = m.eval("STRREP(REPLICATE(\"a\", 200), \"a\", \"bb\")");
    EXPECT_EQ(r.text().size(), 254u);
}

TEST(ServiceBuiltins, UserLibrariesStayOffAndBare) {
    test::EvalModel m;
    EXPECT_TRUE(m.eval("CDLL(\"libc.so.6\", \"abs\", \"1\")").blank());  // off by default
    UserLibrarySettings on;
    // These settings are shared by every caller in the process, so the defaults must be put back
    // at the end or later tests would run with libraries enabled.
    on.enabled = true;
    on.folder = "/usr/lib/x86_64-linux-gnu";
    setUserLibrarySettings(on);
    char buf[64] = "x";
    // Paths and parent references are refused even when libraries are on.
    EXPECT_FALSE(callUserLibrary("/usr/lib/x86_64-linux-gnu/libc.so.6", "abs", buf, sizeof buf));
    EXPECT_FALSE(callUserLibrary("../libc.so.6", "abs", buf, sizeof buf));
    EXPECT_FALSE(callUserLibrary("nosuchlib.so", "f", buf, sizeof buf));
    setUserLibrarySettings(UserLibrarySettings{});
}

}  // namespace
}  // namespace kz::expr

namespace kz::expr {
namespace {

// Stands in for a run started by the viewer, with one known parameter. For another name it returns
// false without touching buf or length, and RIPARAM() then yields an empty text.
struct ViewerRun : EvalServices {
    bool parameterValue(std::string_view name, char* buf, std::size_t cap, std::size_t& length) override {
        if (name != "REGION") return false;
        length = std::size_t(std::snprintf(buf, cap, "North"));
        return true;
    }
    QueryOverride queryOverride(char* buf, std::size_t cap) override {
        std::snprintf(buf, cap, "AMOUNT > 9");
        // Only the condition is supplied here; QUERY() puts "Include all records where" in front
        // of it. The text from queryText() is used whole instead.
        return QueryOverride::Replaced;
    }
};

TEST(ServiceBuiltins, ViewerRunValues) {
    test::EvalModel m;
    ViewerRun run;
    m.interp.setServices(&run);
    m.interp.settings().program.role = Role::Viewer;
    m.interp.settings().viewerRunMode = 3;
    auto r = m.eval("RIPARAM(\"REGION\")");
    EXPECT_EQ(r.text(), "North");
    EXPECT_FALSE(r.blank());
    EXPECT_EQ(m.eval("RIPARAM(\"OTHER\")").text(), "");
    EXPECT_EQ(m.eval("KZUNIN()").number(), 3);
    EXPECT_EQ(m.eval("QUERY()").text(), "Include all records where AMOUNT > 9");
    // viewerRunMode still holds 3, but KZUNIN() reports it only in the viewer role, so the same
    // call now gives 0.
    m.interp.settings().program.role = Role::Designer;
    EXPECT_EQ(m.eval("KZUNIN()").number(), 0);
}

TEST(ServiceBuiltins, SqlEditionComparesWithoutWildcards) {
    test::Harness h;
    h.interp.settings().program.edition = Edition::Sql;
    auto eq = [&](const char* a, const char* b) {
        // The pattern is pushed second, as the right operand of the comparison; the logical result
        // is the first byte of dest.
        return h.run(test::Code().text(a).text(b).op(OpEqual).end()).dest[0];
    };
    EXPECT_EQ(eq("ABC", "A*"), 0);
    EXPECT_EQ(eq("abc", "ABC"), 1);  // through the collation, case folded
    EXPECT_EQ(eq("A*", "A*"), 1);
}

}  // namespace
}  // namespace kz::expr
