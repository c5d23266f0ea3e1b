// Every index written by another program opens, lists its tags and walks
// its keys in the order and with the record numbers that an independent
// reader (the Perl XBase module) gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"
#include "tests/xbase_index/index_test_support.h"
#include "xbase/index/index_engine.h"

namespace kz {
namespace {

// Compares what IndexEngine reads from index files with a second source: a Perl reader for most
// kinds, and the table's own data for NSX. A parameterized test opens one tag per case, walks it
// and checks record numbers and keys entry by entry, with trailing spaces and zero bytes removed
// from text keys on both sides. The tests that compare keys set ANSI rules on the engine before
// they open an index. A last test checks tag lists and key information without walking.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// One tag to compare. The path is relative to the xbase fixture folder, and the type letter also
// decides whether keys are compared as text or as numbers.
struct OracleCase {
    const char* file;
    const char* tag;
    // The oracle gets this letter unchanged. In the comparison everything but C counts as a
    // number, so the D of the date index is compared numerically, except in NTX files.
    const char* type;  // the letter the index serves
};

// Parameters print as their file and tag, not as raw bytes.
void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.file << (c.tag[0] ? " " : "") << c.tag; }

// The class is empty because it just binds OracleCase as the parameter type of the suite.
class OracleWalk : public ::testing::TestWithParam<OracleCase> {};

TEST_P(OracleWalk, KeysAndRecordNumbersMatchTheOracle) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const OracleCase& c = GetParam();
    const std::string path = test::sharedFixture(std::string("xbase/") + c.file).string();
    bool ran = false;
    const auto expected = test::perlIndexKeys(path, c.tag, c.type, &ran);
    // A reader that could not run fails the test here instead of skipping it, so a missing oracle
    // does not pass unnoticed.
    ASSERT_TRUE(ran) << "the oracle could not read " << c.file;
    ASSERT_FALSE(expected.empty());

    IndexEngine engine;
    ComparisonRules ansi;  // the oracle hands keys back as stored
    ansi.dbCharsAnsi = 1;
    engine.useSettings(ansi);
    IndexHandle* handle = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, handle, c.tag), 0) << "state " << engine.indexError;
    // For these three kinds the test supplies the key type itself. It has to do so before the
    // walk, whose keys are then read as text or through keyNumber.
    if (handle->kind == CdxIndex || handle->kind == IdxIndex || handle->kind == CompactIdxIndex)
        IndexEngine::SetKeyTypeLetter(handle, c.type[0] == 'C' ? 'C' : 'N');
    int end = 0;
    auto walked = test::walkIndex(engine, handle, &end);
    // The oracle lists the stored order; a descending FoxPro tag is walked
    // in the reverse of it and ends at the first stored key.
    const bool descending = handle->descending;
    // Turning the walked list round lines it up with the stored order, so that entry i means the
    // same key on both sides.
    if (descending) std::reverse(walked.begin(), walked.end());
    EXPECT_EQ(end, descending ? kNavBeforeStart : kNavPastEnd);
    // The loop indexes both lists by the same i, so unequal lengths must end the test here.
    ASSERT_EQ(walked.size(), expected.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].recno, expected[i].second) << "key " << i;
        // NTX keys are compared as text whatever the letter of the case says.
        if (c.type[0] == 'C' || handle->kind == NtxIndex) {
            EXPECT_EQ(trimmed(walked[i].key), trimmed(expected[i].first)) << "key " << i;
        } else {
            const double want = std::strtod(expected[i].first.c_str(), nullptr);
            // The oracle's number has passed through decimal text, so this allows the few units in
            // the last place that EXPECT_DOUBLE_EQ tolerates.
            EXPECT_DOUBLE_EQ(keyNumber(walked[i].key), want) << "key " << i << " oracle " << expected[i].first;
        }
        // One missing key would shift all later entries, so the loop stops at the first mismatch.
        // An earlier failure, such as a wrong end result, also stops it after the first key.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(engine.CloseIndexFile(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, OracleWalk,
    ::testing::Values(
        OracleCase{"dbd-xbase/ndx-char.ndx", "", "C"}, OracleCase{"dbd-xbase/ndx-num.ndx", "", "N"},
        OracleCase{"dbd-xbase/ndx-date.ndx", "", "D"}, OracleCase{"dbd-xbase/ntx-char.ntx", "", "C"},
        OracleCase{"openminigui/BASIC/Hmg_Error_2/TEST.NTX", "", "C"},
        OracleCase{"openminigui/BASIC/LVUpdate/PECAS002.ntx", "", "C"},
        OracleCase{"openminigui/BASIC/EDIT_EXTENDED/test2age.ntx", "", "C"},
        OracleCase{"sci/sci2000/test3.mdx", "LNAME", "C"}, OracleCase{"dbd-xbase/rooms.cdx", "ROOMNAME", "C"},
        OracleCase{"dbd-xbase/rooms.cdx", "AUDIO", "C"}, OracleCase{"codebase/DATA/DATA1.CDX", "NAME_TAG", "C"},
        OracleCase{"codebase/DATA/DATA1.CDX", "AGE_TAG", "N"}, OracleCase{"codebase/DATA/DATA1.CDX", "DATE_TAG", "N"},
        OracleCase{"codebase/DATA/EXAMPLE.CDX", "CLASS_LIST", "N"}, OracleCase{"codebase/DATA/EXAMPLE.CDX", "ID", "N"},
        OracleCase{"codebase/DATA/INFO.CDX", "INF_NAME", "C"}, OracleCase{"codebase/DATA/BANK.CDX", "BAL_TAG", "N"},
        OracleCase{"go-dbase/database/employees.CDX", "PRIMARYKEY", "N"},
        OracleCase{"codebase/cblinux/table1.CDX", "CHAR1A", "C"},
        OracleCase{"javadbf/fixtures/foxpro-xsource/foxref_ref.cdx", "UNIQUEID", "C"}),
    [](const ::testing::TestParamInfo<OracleCase>& info) {
        // Googletest needs a unique name for each case. Some files appear with several tags, so
        // the file name alone would not do.
        return test::fixtureCaseName(info.param.file, info.param.tag);
    });

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// No reader here knows NSX files: its keys are checked against the table.
TEST(NsxFixture, TagsWalkInTheOrderOfTheTableData) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string path = test::sharedFixture("xbase/openminigui/BASIC/BROWSE_SEARCH/MUSIC.NSX").string();
    const auto table =
        test::readSmallTable(test::sharedFixture("xbase/openminigui/BASIC/BROWSE_SEARCH/MUSIC.DBF").string());
    IndexEngine engine;
    ComparisonRules ansi;
    ansi.dbCharsAnsi = 1;
    engine.useSettings(ansi);
    std::vector<IndexTag> tags;
    ASSERT_FALSE(engine.ListIndexTags(path, tags));
    // Five tags are listed, though the table below walks four of them; MUSIC5 is checked by name
    // alone.
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags.back().name, "MUSIC1");  // the list runs from the file's last tag
    EXPECT_EQ(tags.front().name, "MUSIC5");
    // The lower-case music2 is deliberate input: a tag must be found whatever the case of its
    // letters.
    struct {
        const char* tag;
        std::vector<std::string> fields;
        const char* expression;
    } cases[] = {{"MUSIC1", {"ARTIEST"}, "ARTIEST"},
                 {"music2", {"TITEL"}, "TITEL"},
                 {"MUSIC3", {"TAAL", "ARTIEST"}, "TAAL+ARTIEST"},
                 {"MUSIC4", {"JAAR"}, "JAAR"}};
    for (const auto& c : cases) {
        IndexHandle* h = nullptr;
        ASSERT_EQ(engine.OpenIndexFile(path, h, c.tag), 0) << c.tag;
        IndexKeyInfo info;
        ASSERT_EQ(engine.ReadIndexKeyInfo(h, info), 0);
        EXPECT_EQ(info.expression, c.expression);
        EXPECT_EQ(info.typeLetter, 'C');
        int end = 0;
        const auto walked = test::walkIndex(engine, h, &end);
        EXPECT_EQ(end, kNavPastEnd);
        // One key per table record is expected, so a skipped or repeated entry shows before the
        // keys are compared.
        ASSERT_EQ(walked.size(), table.records) << c.tag;
        for (std::size_t i = 0; i < walked.size(); ++i) {
            std::string want;
            // The expected key is the fields joined in the order of the expression: for MUSIC3,
            // TAAL and then ARTIEST of the record the index points to. Nothing is trimmed, so the
            // padding has to agree too.
            for (const auto& f : c.fields) want += table.field(walked[i].recno, f);
            EXPECT_EQ(walked[i].key, want) << c.tag << " " << i;
            if (i > 0) {
                // Equal neighbours are allowed, since several records may share a key.
                EXPECT_LE(walked[i - 1].key, walked[i].key) << c.tag << " " << i;
            }
        }
        engine.CloseIndexFile(h);
    }
}

TEST(TagLists, CompoundFilesListTheirTagsAndExpressions) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    IndexEngine engine;
    std::vector<IndexTag> tags;
    ASSERT_FALSE(engine.ListIndexTags(test::sharedFixture("xbase/dbd-xbase/rooms.cdx").string(), tags));
    std::vector<std::string> names;
    for (const auto& t : tags) names.push_back(t.name);
    // The compound directory comes back in descending order of names, so the expected list is
    // order-sensitive.
    EXPECT_EQ(names, (std::vector<std::string>{"ROOMNAME", "MAIN", "FILM", "FACILITY", "AUDIO"}));
    IndexHandle* h = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(test::sharedFixture("xbase/dbd-xbase/rooms.cdx").string(), h, "audio"), 0);
    IndexKeyInfo info;
    ASSERT_EQ(engine.ReadIndexKeyInfo(h, info), 0);
    // The tag AUDIO is keyed on the field roomname: tag name and expression are separate things,
    // and neither can be derived from the other.
    EXPECT_EQ(info.expression, "roomname");
    EXPECT_EQ(info.keyLength, 10);
    engine.CloseIndexFile(h);

    ASSERT_FALSE(engine.ListIndexTags(test::sharedFixture("xbase/sci/sci2000/test3.mdx").string(), tags));
    // The vector still held the five tags of rooms.cdx, so a size of 1 also shows that a new list
    // replaces the old one.
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].name, "LNAME");
    // Single-key files list no tags and succeed.
    ASSERT_FALSE(engine.ListIndexTags(test::sharedFixture("xbase/dbd-xbase/ndx-num.ndx").string(), tags));
    EXPECT_TRUE(tags.empty());

    // Unique and descending flags, and the NDX numeric type.
    ASSERT_EQ(engine.OpenIndexFile(test::sharedFixture("xbase/codebase/DATA/EXAMPLE.CDX").string(), h, "ID"), 0);
    ASSERT_EQ(engine.ReadIndexKeyInfo(h, info), 0);
    EXPECT_TRUE(info.unique);
    EXPECT_FALSE(info.descending);
    engine.CloseIndexFile(h);
    ASSERT_EQ(engine.OpenIndexFile(test::sharedFixture("xbase/dbd-xbase/ndx-num.ndx").string(), h, ""), 0);
    ASSERT_EQ(engine.ReadIndexKeyInfo(h, info), 0);
    EXPECT_EQ(info.typeLetter, 'N');
    EXPECT_EQ(info.expression, "field1");
    // A count of one shows that the handles closed earlier in this test gave their slots back.
    EXPECT_EQ(engine.openSlotCount(), 1);
    engine.CloseIndexFile(h);
    EXPECT_EQ(engine.openSlotCount(), 0);
}

}  // namespace
}  // namespace kz
