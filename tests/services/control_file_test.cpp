/*
 * Feeds control text and files to the reader, then compares the name and value pairs it returns,
 * in order, and the status it leaves behind. Tests on plain text build a new reader for each case,
 * so no status carries over. The test on files keeps one reader and asks for the status right
 * after the call in question, because a later call can replace it. A refused read gives no list,
 * and the entries that could still be read are then asked for separately.
 */
#include "services/control_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// An unset entries means the read was refused; status stands beside it because a returned list can
// come with more than one status.
struct Result {
    int status;
    std::optional<Entries> entries;
};

Result read(std::string_view text) {
    kz::CKzControlFile reader;
    kz::ControlTextSource source(text);
    auto list = reader.readEntryList(source);
    Result r{reader.status(), std::nullopt};
    if (list) {
        r.entries.emplace();
        for (const auto& e : *list) r.entries->emplace_back(e.name, e.value);
    }
    return r;
}

}  // namespace

TEST(ControlFile, Entries) {
    // text is a std::string because one case holds a zero byte, which a char pointer would end at.
    // The literals break after \x1A and \x0C because a hex escape swallows the hex digits behind
    // it, and B and C are such digits.
    const struct {
        const char* name;
        std::string text;
        Entries want;
    } cases[] = {
        {"blanks and comment", "  RI_REPORT  =  Sales  ; the report\n", {{"RI_REPORT", "Sales"}}},
        {"scope keeps blanks",
         "RI_LOSCOPE=  5\nri_hiscope=  9 \nOTHER=  x\n",
         {{"RI_LOSCOPE", "  5"}, {"ri_hiscope", "  9"}, {"OTHER", "x"}}},
        {"empty value", "A=\nB= ;only comment\n", {{"A", ""}, {"B", ""}}},
        {"value with =", "A=b=c\n", {{"A", "b=c"}}},
        {"CR LF, LF CR, CR, LF",
         std::string("A=1\r\nB=2\n\rC=3\rD=4\nE=5"),
         {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}}},
        {"CR CR gives an empty line", std::string("A=1\r\rB=2"), {{"A", "1"}, {"B", "2"}}},
        {"after Ctrl-Z and form feed",
         std::string("A=1\x1A"
                     "B=2\x0C"
                     "C=3"),
         {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
        {"a zero ends the range", std::string("A=1\0B=2\n", 8), {{"A", "1"}}},
        {"comments and sections skipped", "[Run]\n;x\n  A=1\n", {{"A", "1"}}},
        // A UTF-8 file's later mark is the character U+FEFF, which the
        // ANSI page lacks.
        {"a UTF-8 byte-order mark at the start",
         "\xEF\xBB\xBFRI_REPORT=Sales\nB=\xEF\xBB\xBF",
         {{"RI_REPORT", "Sales"}, {"B", "?"}}},
        // A file that is UTF-8 throughout is read as UTF-8; one with a
        // single byte that is not (a Windows program's) as ANSI, whole.
        {"UTF-8",
         "RI_REPORT=/srv/Z\u00FCrich/sales.kzd\nRI_OUTFILE=z\u00FC.xlsx\n",
         {{"RI_REPORT", "/srv/Z\xFCrich/sales.kzd"}, {"RI_OUTFILE", "z\xFC.xlsx"}}},
        {"Windows-1252",
         "RI_REPORT=/srv/Z\xFCrich/sales.kzd\nRI_OUTFILE=z\xFC.xlsx\n",
         {{"RI_REPORT", "/srv/Z\xFCrich/sales.kzd"}, {"RI_OUTFILE", "z\xFC.xlsx"}}},
        {"ANSI with a value that reads as UTF-8", "A=\xC3\xBC\nB=\xFC\n", {{"A", "\xC3\xBC"}, {"B", "\xFC"}}},
    };
    for (const auto& c : cases) {
        Result r = read(c.text);
        ASSERT_TRUE(r.entries) << c.name << " status " << r.status;
        EXPECT_EQ(*r.entries, c.want) << c.name;
        EXPECT_TRUE(r.status == 0 || r.status == 100) << c.name;
    }
    // The section line is passed over and A=1 is still returned, but the status tells that
    // something was skipped.
    EXPECT_EQ(read("[S]\nA=1\n").status, kz::kControlSkipped);
    EXPECT_EQ(read("A=1\n").status, kz::kControlOk);
}

TEST(ControlFile, Failures) {
    // Names clash without regard to case. The long line is "A=" plus 1022 characters, 1024 in all,
    // one more than the longest line accepted below.
    const struct {
        const char* name;
        std::string text;
        int status;
    } cases[] = {
        {"nothing but blanks, comments, sections", "\n  \n; c\n[S]\n", kz::kControlNoEntry},
        {"empty", "", kz::kControlNoEntry},
        {"same name twice", "RI_REPORT=A\nri_report=B\n", kz::kControlDuplicate},
        {"line without =", "A=1\nB=2\nJUNK\nC=3\n", kz::kControlBadLine},
        {"line of 1024", "A=" + std::string(1022, 'x') + "\n", kz::kControlBadLine},
    };
    for (const auto& c : cases) {
        Result r = read(c.text);
        EXPECT_FALSE(r.entries) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
    // Many lines: the duplicate found at the very end, in time bounded by the
    // number of lines rather than their square.
    std::string many;
    // Names run from K0 to K199999, and the added k17 clashes with K17 only when case is ignored.
    // Comparing each name with all earlier ones would take about 20 billion steps.
    for (int i = 0; i < 200000; ++i) many += "K" + std::to_string(i) + "=v\n";
    EXPECT_EQ(read(many).status, kz::kControlOk);
    EXPECT_EQ(read(many + "k17=w\n").status, kz::kControlDuplicate);

    Result r = read("A=" + std::string(1021, 'x') + "\n");  // 1023 characters
    ASSERT_TRUE(r.entries);
    EXPECT_EQ((*r.entries)[0].second.size(), 1021u);
}

TEST(ControlFile, FileRangesAndLookUp) {
    kz::test::TempDir tmp;
    // Both parts name RI_REPORT, so each range reads well alone while the whole file is refused as
    // a duplicate.
    const std::string first = "RI_REPORT=SALES.REP\nRI_OUTPUT=PRINT\n";
    const std::string second = "RI_REPORT=OTHER.REP ; comment\n";
    kz::test::writeFile(tmp / "ctl.txt", first + second);

    int fd = ::open((tmp / "ctl.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    kz::CKzControlFile reader;
    auto one = reader.readEntries(fd, 0, static_cast<std::int64_t>(first.size()));
    // The second range starts at byte 36, right behind the first part, and -1 lets it run to the
    // end of the file.
    auto two = reader.readEntries(fd, static_cast<std::int64_t>(first.size()), -1);
    ::close(fd);
    ASSERT_TRUE(one && two);
    ASSERT_EQ(one->size(), 2u);
    ASSERT_EQ(two->size(), 1u);
    EXPECT_EQ((*two)[0].value, "OTHER.REP");

    const kz::ControlEntry* e = reader.findEntry("ri_output", *one);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->value, "PRINT");
    EXPECT_EQ(reader.status(), kz::kControlOk);
    // A failed look-up returns null and replaces the status that the successful one left.
    EXPECT_FALSE(reader.findEntry("RI_NONE", *one));
    EXPECT_EQ(reader.status(), kz::kControlNotFound);

    EXPECT_FALSE(reader.readEntries(tmp / "ctl.txt"));  // whole file: the same name twice
    EXPECT_EQ(reader.status(), kz::kControlDuplicate);
    EXPECT_FALSE(reader.readEntries(tmp / "missing.txt"));

    // Without this setting the text from the semicolon on is dropped, as with OTHER.REP above. It
    // stays on the reader, so it is switched on after the other checks.
    reader.setKeepSemicolons(true);
    kz::ControlTextSource src("A=x;y\n");
    auto kept = reader.readEntryList(src);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)[0].value, "x;y");
}

TEST(ControlFile, ARefusedSourceStillGivesItsReadableLines) {
    // The refusal is kept, and every line that reads is there to ask, those
    // after the bad line too (a long line is passed over whole).
    const struct {
        // The long line ends in "=C" on purpose: if reading resumed in its middle, that tail would
        // pass for an entry of its own.
        const char* name;
        std::string text;
        int status;
        Entries readable;
    } cases[] = {
        {"a long line in the middle",
         "A=1\nB=" + std::string(5000, 'x') + "=C\nD=2\n",
         kz::kControlBadLine,
         {{"A", "1"}, {"D", "2"}}},
        {"a long last line", "A=1\nB=" + std::string(1100, 'y'), kz::kControlBadLine, {{"A", "1"}}},
        {"lines without =", "JUNK\n;c\nA=1\nMORE JUNK\nD=2\n", kz::kControlBadLine, {{"A", "1"}, {"D", "2"}}},
        {"a name twice", "A=1\na=2\nD=3\n", kz::kControlDuplicate, {{"A", "1"}, {"a", "2"}, {"D", "3"}}},
    };
    for (const auto& c : cases) {
        kz::CKzControlFile reader;
        kz::ControlTextSource source(c.text);
        EXPECT_FALSE(reader.readEntryList(source)) << c.name;
        EXPECT_EQ(reader.status(), c.status) << c.name;
        Entries got;
        // Both entries of a clashing pair are kept, in source order, so a caller sees A=1 and a=2.
        for (const auto& e : reader.entriesDespiteFailure()) got.emplace_back(e.name, e.value);
        EXPECT_EQ(got, c.readable) << c.name;
    }
}
