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

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

struct OracleCase {
    const char* file;
    const char* tag;
    const char* type;  // the letter the index serves
};

class OracleWalk : public ::testing::TestWithParam<OracleCase> {};

TEST_P(OracleWalk, KeysAndRecordNumbersMatchTheOracle) {
    const OracleCase& c = GetParam();
    const std::string path = test::sharedFixture(std::string("xbase/") + c.file).string();
    bool ran = false;
    const auto expected = test::perlIndexKeys(path, c.tag, c.type, &ran);
    ASSERT_TRUE(ran) << "the oracle could not read " << c.file;
    ASSERT_FALSE(expected.empty());

    IndexEngine engine;
    engine.dbCharsAnsi = true;  // the oracle hands keys back as stored
    IndexHandle* handle = nullptr;
    ASSERT_EQ(engine.OpenIndexFile(path, handle, c.tag), 0) << "state " << engine.indexError;
    if (handle->kind == CdxIndex || handle->kind == IdxIndex || handle->kind == CompactIdxIndex)
        IndexEngine::SetKeyTypeLetter(handle, c.type[0] == 'C' ? 'C' : 'N');
    int end = 0;
    auto walked = test::walkIndex(engine, handle, &end);
    // The oracle lists the stored order; a descending FoxPro tag is walked
    // in the reverse of it and ends at the first stored key.
    const bool descending = handle->descending;
    if (descending) std::reverse(walked.begin(), walked.end());
    EXPECT_EQ(end, descending ? kNavBeforeStart : kNavPastEnd);
    ASSERT_EQ(walked.size(), expected.size());
    for (std::size_t i = 0; i < walked.size(); ++i) {
        EXPECT_EQ(walked[i].recno, expected[i].second) << "key " << i;
        if (c.type[0] == 'C' || handle->kind == NtxIndex) {
            EXPECT_EQ(trimmed(walked[i].key), trimmed(expected[i].first)) << "key " << i;
        } else {
            const double want = std::strtod(expected[i].first.c_str(), nullptr);
            EXPECT_DOUBLE_EQ(keyNumber(walked[i].key), want) << "key " << i << " oracle " << expected[i].first;
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(engine.CloseIndexFile(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, OracleWalk,
    ::testing::Values(OracleCase{"dbd-xbase/ndx-char.ndx", "", "C"}, OracleCase{"dbd-xbase/ndx-num.ndx", "", "N"},
                      OracleCase{"dbd-xbase/ndx-date.ndx", "", "D"}, OracleCase{"dbd-xbase/ntx-char.ntx", "", "C"},
                      OracleCase{"openminigui/BASIC/Hmg_Error_2/TEST.NTX", "", "C"},
                      OracleCase{"openminigui/BASIC/LVUpdate/PECAS002.ntx", "", "C"},
                      OracleCase{"openminigui/BASIC/EDIT_EXTENDED/test2age.ntx", "", "C"},
                      OracleCase{"sci/sci2000/test3.mdx", "LNAME", "C"},
                      OracleCase{"dbd-xbase/rooms.cdx", "ROOMNAME", "C"},
                      OracleCase{"dbd-xbase/rooms.cdx", "AUDIO", "C"},
                      OracleCase{"codebase/DATA/DATA1.CDX", "NAME_TAG", "C"},
                      OracleCase{"codebase/DATA/DATA1.CDX", "AGE_TAG", "N"},
                      OracleCase{"codebase/DATA/DATA1.CDX", "DATE_TAG", "N"},
                      OracleCase{"codebase/DATA/EXAMPLE.CDX", "CLASS_LIST", "N"},
                      OracleCase{"codebase/DATA/EXAMPLE.CDX", "ID", "N"},
                      OracleCase{"codebase/DATA/INFO.CDX", "INF_NAME", "C"},
                      OracleCase{"codebase/DATA/BANK.CDX", "BAL_TAG", "N"},
                      OracleCase{"go-dbase/database/employees.CDX", "PRIMARYKEY", "N"},
                      OracleCase{"codebase/cblinux/table1.CDX", "CHAR1A", "C"},
                      OracleCase{"javadbf/fixtures/foxpro-xsource/foxref_ref.cdx", "UNIQUEID", "C"}),
    [](const ::testing::TestParamInfo<OracleCase>& info) {
        std::string name = std::string(info.param.file) + "_" + info.param.tag;
        for (auto& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace kz
