// Tables written by another program (python3-dbf) at test time decode to
// the values their writer put in, as dbfread also reads them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "services/calendar.h"
#include "tests/support/test_support.h"
#include "tests/xbase/table_dump.h"
#include "tests/xbase/xbase_model.h"

namespace kz::test {
namespace {

class GeneratedTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        std::string cmd = "/usr/bin/python3 '" + sourceFile("tests/xbase/make_dbf_tables.py").string() + "' '" +
                          dir_->path().string() + "'";
        made_ = std::system(cmd.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path(const char* name) { return (*dir_ / name).string(); }
    static TempDir* dir_;
    static bool made_;
};

TempDir* GeneratedTables::dir_ = nullptr;
bool GeneratedTables::made_ = false;

TEST_F(GeneratedTables, DecodeAsDbfreadReadsThem) {
    ASSERT_TRUE(made_) << "make_dbf_tables.py failed";
    const char* names[] = {"db3.dbf", "clp.dbf", "fp.dbf", "vfp.dbf"};
    std::vector<std::string> paths;
    for (const char* n : names) paths.push_back(path(n));
    auto oracle = runOracle(paths);
    ASSERT_EQ(oracle.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        TableDump d = dumpTable(paths[i]);
        ASSERT_EQ(d.openCode, EngineError::Ok);
        std::vector<std::string> fields, records;
        for (const auto& l : oracle[i].second) (l[0] == 'F' ? fields : records).push_back(l);
        EXPECT_EQ(d.fields, fields);
        ASSERT_EQ(d.records.size(), records.size());
        for (std::size_t r = 0; r < records.size(); ++r) {
            EXPECT_EQ(d.recordErrors[r], EngineError::Ok);
            // Our null fields read as NULL where dbfread (which has no null
            // flags) shows the stored bytes.
            std::string ours = d.records[r], theirs = records[r];
            if (ours.find("NULL") == std::string::npos) {
                EXPECT_EQ(ours, theirs) << "record " << r + 1;
                continue;
            }
            std::size_t a = 0, b = 0;
            while (a != std::string::npos && b != std::string::npos) {
                std::size_t ea = ours.find('\t', a), eb = theirs.find('\t', b);
                std::string va = ours.substr(a, ea == std::string::npos ? ea : ea - a);
                std::string vb = theirs.substr(b, eb == std::string::npos ? eb : eb - b);
                if (va != "NULL") {
                    EXPECT_EQ(va, vb) << "record " << r + 1;
                }
                a = ea == std::string::npos ? ea : ea + 1;
                b = eb == std::string::npos ? eb : eb + 1;
            }
        }
    }
}

TEST_F(GeneratedTables, VisualFoxProNullsWhereTheWriterPutThem) {
    ASSERT_TRUE(made_);
    std::string p = path("nulls.dbf");
    auto oracle = runOracle({p});
    ASSERT_EQ(oracle.size(), 1u);
    std::vector<std::string> records;
    for (const auto& l : oracle[0].second)
        if (l[0] != 'F') records.push_back(l);
    TableDump d = dumpTable(p);
    ASSERT_EQ(d.openCode, EngineError::Ok);
    ASSERT_EQ(d.records.size(), 4u);
    ASSERT_EQ(records.size(), 4u);
    // Fields a..h; 1 marks a null the writer put there.
    const char* nulls[] = {"00000000", "11111100", "01011000", "01101100"};
    auto split = [](const std::string& s) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t t; (t = s.find('\t', start)) != std::string::npos; start = t + 1)
            out.push_back(s.substr(start, t - start));
        out.push_back(s.substr(start));
        return out;
    };
    for (std::size_t r = 0; r < 4; ++r) {
        auto ours = split(d.records[r]), theirs = split(records[r]);
        ASSERT_EQ(ours.size(), 9u);
        ASSERT_EQ(theirs.size(), 9u);
        EXPECT_EQ(ours[0], theirs[0]);
        for (std::size_t k = 0; k < 8; ++k) {
            if (nulls[r][k] == '1')
                EXPECT_EQ(ours[k + 1], "NULL") << "record " << r + 1 << " field " << k;
            else
                EXPECT_EQ(ours[k + 1], theirs[k + 1]) << "record " << r + 1 << " field " << k;
        }
    }
}

TEST_F(GeneratedTables, VisualFoxProBlanksTypesAndMemoPositions) {
    ASSERT_TRUE(made_);
    CKzComposite m;
    m.compare.dbCharsAnsi = 1;
    std::string p = path("vfp.dbf");
    int slot = -1;
    ASSERT_EQ(xbase(m).mfopen(p, slot, true, nullptr), EngineError::Ok);
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    TableSlot& t = *m.Slot(slot);
    auto field = [&](const char* name) {
        for (auto& f : m.fields)
            if (f->name == name) return f.get();
        return static_cast<FieldEntry*>(nullptr);
    };
    t.recordNumber = 2;  // written with None (python3-dbf stores blanks, not null flags)
    xbase(m).lmfrdflds(t);
    for (const char* n : {"QTY", "PRICE", "WHEN", "CUR", "STAMP"}) EXPECT_GT(field(n)->nullBit, 0) << n;
    EXPECT_EQ(field("NAME")->nullBit, 0);
    EXPECT_TRUE(isBlankNumber(field("PRICE")->numberValue()));
    EXPECT_EQ(field("WHEN")->dayValue(), kBlankDate);
    EXPECT_EQ(field("STAMP")->dayValue(), kBlankDate);
    t.recordNumber = 1;
    xbase(m).lmfrdflds(t);
    EXPECT_EQ(field("CUR")->numberValue(), 3.5);
    EXPECT_EQ(field("STAMP")->dayValue(), dayFromYmd(2001, 5, 6));
    EXPECT_EQ(field("STAMP")->timeValue(), (7 * 3600 + 8 * 60 + 9) * 1e6);

    // The memo position names the block that holds the text the writer put in.
    const MemoValueHeader* h = memoHeaderOf(field("NOTES")->value);
    std::string fpt = readFile(*dir_ / "vfp.fpt");
    ASSERT_GT(h->readOffset, 0);
    ASSERT_LT(static_cast<std::size_t>(h->readOffset) + 8, fpt.size());
    EXPECT_EQ(fpt.substr(static_cast<std::size_t>(h->readOffset) + 8, 6), "A memo");
}

}  // namespace
}  // namespace kz::test
