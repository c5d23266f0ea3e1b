// Damaged memo files: a block longer than the file, a pointer past the end
// or into the header, a file cut inside a block's header, a text without
// its end mark. Each reads to a clear error or a plain text, never past
// the file, never without end (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/xbase_model.h"

namespace kz {
namespace {

std::string be(std::uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string le(std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

enum class Kind { Fpt, Dbt3, Dbt4 };

struct Case {
    const char* what;
    Kind kind;
    std::string pointer;  // the record's memo field
    std::string memo;     // the whole memo file
    EngineError read;     // the record read
    int text;             // the memo text's result
    std::string shows;    // what the text reads as
};

std::string fptHeader(int block) {
    std::string h = be(0, 4) + std::string(2, '\0') + be(static_cast<std::uint32_t>(block), 2);
    h.resize(512, '\0');
    return h;
}

std::string fptBlock(std::uint32_t length, const std::string& text) { return be(1, 4) + be(length, 4) + text; }

std::string dbt4Header() {
    std::string h(512, '\0');
    h.replace(20, 2, le(512, 2));
    return h;
}

// Runs one case: the record read and the memo text, read 255 characters
// at a time with a bound on the rounds.
void run(const Case& c, const test::TempDir& dir) {
    SCOPED_TRACE(c.what);
    test::DbfBuilder b;
    b.version = c.kind == Kind::Fpt ? 0xF5 : (c.kind == Kind::Dbt3 ? 0x83 : 0x8B);
    b.fields = {{"NAME", 'C', 10}, {"NOTE", 'M', 10}};
    std::string pointer = c.pointer;
    pointer.insert(0, 10 - std::min<std::size_t>(10, pointer.size()), ' ');
    b.records.push_back(b.record({"Alpha", pointer}));
    test::writeFile(dir / "M.DBF", b.bytes());
    test::writeFile(dir / (c.kind == Kind::Fpt ? "M.FPT" : "M.DBT"), c.memo);

    CKzComposite model;
    std::string path = (dir / "M.DBF").string();
    int slot = -1;
    ASSERT_EQ(test::xbase(model).mfopen(path, slot, true, "M"), EngineError::Ok);
    for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
    FieldEntry* note = model.FindFieldByName("NOTE");
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    EXPECT_EQ(model.ReadUntilAccepted(nullptr), c.read);
    model.engine.lastError = EngineError::Ok;
    std::string out;
    int r = model.mfgetmch(*note, note->value, 255, false);
    // Consume 254 at a time (255 would restart): the last character of a
    // full window is read again at the front of the next.
    for (int guard = 0; r == 0 && guard < 1000; ++guard) {
        const std::size_t length = std::strlen(note->textValue());
        const std::size_t take = std::min<std::size_t>(length, 254);
        out.append(note->textValue(), take);
        if (take == length) break;
        r = model.mfgetmch(*note, note->value, static_cast<int>(take), false);
    }
    EXPECT_EQ(r, c.text) << "text read: " << out;
    if (c.text == 0) {
        EXPECT_EQ(out, c.shows);
    }
    model.EndRecordAccess();
}

TEST(MemoDamage, EachReadsToAClearErrorOrItsText) {
    test::TempDir dir;
    const int readError = static_cast<int>(EngineError::MemoReadError);
    const std::string fine = fptHeader(64) + fptBlock(4, "fine") + std::string(52, '\0');
    const Case cases[] = {
        {"a whole memo", Kind::Fpt, "8", fine, EngineError::Ok, 0, "fine"},
        {"a block longer than the file", Kind::Fpt, "8", fptHeader(64) + fptBlock(9000, "fine"), EngineError::Ok,
         readError, ""},
        {"the largest length", Kind::Fpt, "8", fptHeader(64) + fptBlock(0xFFFFFFFFu, "fine"), EngineError::Ok,
         readError, ""},
        {"a file cut inside the block's header", Kind::Fpt, "8", fptHeader(64) + be(1, 4) + std::string(2, '\0'),
         EngineError::Ok, readError, ""},
        {"a pointer past the end", Kind::Fpt, "1000", fine, EngineError::MemoReadError, 0, ""},
        {"a pointer into the header", Kind::Fpt, "0", fine, EngineError::Ok, 0, ""},
        {"a pointer that is no number", Kind::Dbt3, "1x", std::string(512, '\0') + "text\x1A\x1A", EngineError::Ok, 0,
         "text"},
        {"letters only", Kind::Dbt3, "abc", std::string(512, '\0') + "text\x1A\x1A", EngineError::Ok, 0, ""},
        {"a text without its end mark", Kind::Dbt3, "1", std::string(512, '\0') + std::string(600, 'x'),
         EngineError::Ok, 0, std::string(600, 'x')},
        {"a dBASE IV block longer than the file", Kind::Dbt4, "1",
         dbt4Header() + "\xFF\xFF" + le(8, 2) + le(100000, 4) + "text", EngineError::Ok, readError, ""},
        {"a dBASE IV block without its mark", Kind::Dbt4, "1", dbt4Header() + "text\x1A\x1A", EngineError::Ok, 0,
         "text"},
    };
    for (const Case& c : cases) run(c, dir);
}

}  // namespace
}  // namespace kz
