// The code page of a table's texts: the header's mark (the language-driver
// byte) is believed over the settings; without one the settings decide.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "model/table_code_page.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/table_dump.h"

namespace kz::test {
namespace {

std::string hexOf(std::string_view bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Whether some record of the table, read with the setting given, holds the
// text (in the system's ANSI bytes) in one of its fields.
bool holdsText(const std::string& path, bool oemSetting, std::string_view ansi) {
    const TableDump dump = dumpTable(path, oemSetting);
    EXPECT_EQ(dump.openCode, EngineError::Ok) << path;
    const std::string wanted = hexOf(ansi);
    return std::any_of(dump.records.begin(), dump.records.end(),
                       [&](const std::string& r) { return r.find(wanted) != std::string::npos; });
}

TEST(TableCodePage, WindowsMarkedFixturesKeepTheirText) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    struct Case {
        const char* path;
        const char* text;  // Windows bytes, as the table holds them
    } const cases[] = {
        {"xbase/infused-dbf/dbase_31.dbf",
         "Kn\xE4"
         "ckebr\xF6"
         "d"},  // 0x03: Windows 1252
        {"xbase/javadbf/provincias_es.dbf",
         "\xC1"
         "lava"},                                                                      // 0x59: Spanish Windows
        {"xbase/infused-dbf/cp1251.dbf", "\xE0\xEC\xE1\xF3\xEB\xE0\xF2\xEE\xF0\xED"},  // 0xC9: 1251
    };
    for (const Case& c : cases)
        for (const bool oemSetting : {true, false})
            EXPECT_TRUE(holdsText(sharedFixture(c.path).string(), oemSetting, c.text))
                << c.path << (oemSetting ? " under OEM settings" : " under DBCHARS=ANSI");
}

// Every fixture table whose header names a Windows page reads the same
// under either setting, record by record: the mark decides, not the setting.
TEST(TableCodePage, EveryWindowsMarkedFixtureReadsAlikeUnderEitherSetting) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    std::ifstream index(sharedFixture("xbase/index.tsv"));
    std::string line;
    std::getline(index, line);
    int tables = 0, withHighBytes = 0;
    while (std::getline(index, line)) {
        const std::string path = line.substr(0, line.find('\t'));
        if (line.find("\ttable") == std::string::npos) continue;
        const std::string bytes = readFile(sharedFixture("xbase/" + path));
        if (bytes.size() < 32) continue;
        const int page = codePageOfLanguageDriver(static_cast<std::uint8_t>(bytes[29]));
        if (page != 874 && (page < 932 || page > 950) && (page < 1250 || page > 1258)) continue;
        const TableDump oem = dumpTable(sharedFixture("xbase/" + path).string(), true);
        if (oem.openCode != EngineError::Ok) continue;
        ++tables;
        withHighBytes += std::any_of(bytes.begin() + 32, bytes.end(), [](char c) { return (c & 0x80) != 0; });
        EXPECT_EQ(oem.records, dumpTable(sharedFixture("xbase/" + path).string(), false).records) << path;
    }
    EXPECT_GE(tables, 70);
    EXPECT_GE(withHighBytes, 10);
}

// A table of one name written in a DOS page or a Windows page, marked so or
// not marked at all.
TEST(TableCodePage, TheMarkOrElseTheSetting) {
    TempDir dir;
    DbfBuilder b;
    b.fields = {{"NAME", 'C', 16}};
    const std::string mueller =
        "M\xFC"
        "ller & S\xF6"
        "hne";  // in 1252
    const std::string dos437 =
        "M\x81"
        "ller & S\x94"
        "hne";
    const std::string dos850 = dos437;  // 850 keeps these two letters where 437 has them
    struct Case {
        std::uint8_t mark;
        std::string stored;
        bool oemSetting;
        std::string shown;
    } const cases[] = {
        {0x03, mueller, true, mueller}, {0x03, mueller, false, mueller}, {0x57, mueller, true, mueller},
        {0x01, dos437, true, mueller},  {0x01, dos437, false, mueller},  {0x02, dos850, false, mueller},
        {0x00, dos437, true, mueller},  {0x00, mueller, false, mueller}, {0xF0, mueller, false, mueller},
    };
    int n = 0;
    for (const Case& c : cases) {
        b.records = {b.record({c.stored})};
        std::string bytes = b.bytes();
        bytes[29] = static_cast<char>(c.mark);
        const std::string path = (dir / ("t" + std::to_string(n++) + ".dbf")).string();
        writeFile(path, bytes);
        EXPECT_TRUE(holdsText(path, c.oemSetting, c.shown))
            << "mark " << int(c.mark) << (c.oemSetting ? " OEM setting" : " ANSI setting");
    }
}

}  // namespace
}  // namespace kz::test
