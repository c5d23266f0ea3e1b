// Memo texts written by dBASE III PLUS, dBASE IV, dBASE 5, Clipper 5 and
// FoxPro 2.6 (soft returns, CR LF, blanks before soft returns, block chains
// of each memo kind) read as a report prints them, against dbfread's raw
// memos put through the printing rules by memo_oracle.py; read 254 and one
// character at a time. OEM letters without an ANSI character of their own
// (the Cyrillic of the FoxPro table read as code page 437) match any byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/test_support.h"
#include "tests/xbase/xbase_model.h"

namespace kz::test {
namespace {

// record number and field name -> hex of the text, or "-" for no memo.
using Expected = std::map<std::pair<std::uint32_t, std::string>, std::string>;

std::map<std::string, Expected> oracle(const std::vector<std::string>& paths) {
    TempDir dir;
    const std::string outFile = (dir / "memos.txt").string();
    std::string cmd = "/usr/bin/python3 '" + sourceFile("tests/xbase/memo_oracle.py").string() + "' '" + outFile + "'";
    for (const auto& p : paths) cmd += " '" + p + "'";
    std::map<std::string, Expected> out;
    if (std::system(cmd.c_str()) != 0) return out;
    std::ifstream in(outFile);
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        std::string path, record, field, text;
        std::getline(ss, path, '\t');
        std::getline(ss, record, '\t');
        std::getline(ss, field, '\t');
        std::getline(ss, text, '\t');
        out[path][{static_cast<std::uint32_t>(std::stoul(record)), field}] = text;
    }
    return out;
}

// Ours in hex against the oracle's, where "__" stands for any byte.
bool sameHex(const std::string& ours, const std::string& theirs) {
    if (ours.size() != theirs.size()) return false;
    for (std::size_t i = 0; i < ours.size(); i += 2)
        if (theirs.compare(i, 2, "__") != 0 && ours.compare(i, 2, theirs, i, 2) != 0) return false;
    return true;
}

std::string hex(const std::string& s) {
    std::string out;
    char buf[3];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// The whole memo of the current record, consuming step characters a call.
std::string memoText(CKzComposite& model, FieldEntry& memo, int step, int& result) {
    result = model.mfgetmch(memo, memo.value, 255, false);
    std::string out;
    for (int guard = 0; result == 0 && guard < 100000; ++guard) {
        const std::size_t length = std::strlen(memo.textValue());
        if (length == 0) break;
        const std::size_t take = std::min<std::size_t>({static_cast<std::size_t>(step), length, 254});
        out.append(memo.textValue(), take);
        if (take == length && length < 255) break;
        result = model.mfgetmch(memo, memo.value, static_cast<int>(take), false);
    }
    return out;
}

TEST(MemoFixtures, TextsReadAsDbfreadsRawMemosPrint) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    // The damaged memo files of dans-dbf-lib (fileExceptions) are read by
    // the damage and fixture-table tests.
    const std::vector<std::string> tables = {
        "clipper5/cars/cars.DBF",        "clipper5/rndtrip/TABLE2.DBF",  "clipper5/types/MEMOTEST.DBF",
        "dbase3plus/cars/cars.dbf",      "dbase3plus/cars_del/cars.dbf", "dbase3plus/rndtrip/TABLE2.DBF",
        "dbase3plus/types/MEMOTESx.DBF", "dbase3plus/usage/MYTABLE.DBF", "dbase4/cars/cars.DBF",
        "dbase4/rndtrip/TABLE2.DBF",     "dbase4/types/MEMOTEST.DBF",    "dbase5/cars/cars.DBF",
        "dbase5/rndtrip/TABLE2.DBF",     "dbase5/types/MEMOTEST.DBF",    "foxpro26/cars/cars.DBF",
        "foxpro26/rndtrip/TABLE2.DBF",   "foxpro26/types/MEMOTEST.DBF",  "foxpro26/foxprospecial/FPROALL.DBF",
        "russian_foxpro/rus.dbf",
    };
    std::vector<std::string> paths;
    for (const auto& t : tables) paths.push_back(sharedFixture("xbase/dans-dbf-lib/" + t).string());
    const auto expected = oracle(paths);
    ASSERT_EQ(expected.size(), paths.size()) << "memo_oracle.py did not run";

    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Expected& want = expected.at(path);
        CKzComposite model;
        std::string p = path;
        int slot = -1;
        ASSERT_EQ(xbase(model).mfopen(p, slot, true, "M"), EngineError::Ok);
        std::vector<FieldEntry*> memos;
        for (auto& f : model.fields) {
            f->fieldFlags |= kFfUsed;
            if (f->isMemo()) memos.push_back(f.get());
        }
        ASSERT_FALSE(memos.empty());
        ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        ASSERT_EQ(model.RewindToScopeStart(), 0);
        int compared = 0;
        while (model.ReadUntilAccepted(nullptr) == EngineError::Ok) {
            const std::uint32_t record = model.Slot(0)->recordNumber;
            for (FieldEntry* memo : memos) {
                const auto it = want.find({record, memo->name});
                ASSERT_NE(it, want.end()) << "record " << record << " " << memo->name;
                int r1 = 0, r2 = 0;
                const std::string whole = memoText(model, *memo, 254, r1);
                const std::string single = memoText(model, *memo, 1, r2);
                EXPECT_EQ(r1, 0);
                EXPECT_EQ(r2, 0);
                const std::string theirs = it->second == "-" ? std::string() : it->second;
                EXPECT_TRUE(sameHex(hex(whole), theirs))
                    << "record " << record << " " << memo->name << ": " << hex(whole) << "\n"
                    << theirs;
                EXPECT_EQ(single, whole) << "record " << record << " " << memo->name;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0);
        model.EndRecordAccess();
    }
}

}  // namespace
}  // namespace kz::test
