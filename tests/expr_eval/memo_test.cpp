// Memo values in conditions, comparisons, text functions and results,
// through a double of the data engine's memo reading.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "code_builder.h"
#include "eval_fixture.h"

namespace kz::expr {
namespace {

struct MemoDouble : EvalServices {
    std::map<const FieldEntry*, std::string> text;
    int failWith = 0;
    int reads = 0, resets = 0, errorsShown = 0, headersCopied = 0;
    std::string lastPattern;
    long readMemo(FieldEntry& memo, bool, std::size_t offset, char* buf, std::size_t max) override {
        ++reads;
        if (failWith) return -failWith;
        const std::string& t = text[&memo];
        if (offset >= t.size()) return 0;
        std::size_t n = std::min(max, t.size() - offset);
        std::memcpy(buf, t.data() + offset, n);
        return long(n);
    }
    bool matchMemo(const char* pattern, FieldEntry& memo) override {
        lastPattern = pattern;
        return text[&memo].find("needle") != std::string::npos;
    }
    void copyMemoHeader(const FieldEntry&, bool, std::uint8_t*) override { ++headersCopied; }
    void resetMemoValues() override { ++resets; }
    void showEngineError(EngineError) override { ++errorsShown; }
};

TEST(Memo, ConditionsComparisonsAndResults) {
    test::EvalModel m;
    MemoDouble svc;
    m.interp.setServices(&svc);
    auto& notes = m.addField("NOTES", kFfMemo, 10);
    notes.previousState = 0;
    svc.text[&notes] = std::string(300, ' ') + "\n\t ";  // only white space, longer than one read

    EXPECT_EQ(m.eval("IIF(NOTES, 1, 2)").number(), 2);
    EXPECT_GT(svc.reads, 2);  // read on one character at a time past the first block
    EXPECT_GE(svc.resets, 1);
    EXPECT_EQ(m.eval("ISBLANK(NOTES)").dest[0], 1);
    svc.text[&notes] = std::string(260, ' ') + "x";
    EXPECT_EQ(m.eval("IIF(NOTES, 1, 2)").number(), 1);
    EXPECT_EQ(m.eval("ISBLANK(NOTES)").dest[0], 0);

    // A read error is shown and the memo counts as not empty.
    svc.failWith = 3000;
    EXPECT_EQ(m.eval("IIF(NOTES, 1, 2)").number(), 1);
    EXPECT_EQ(svc.errorsShown, 1);
    svc.failWith = 0;

    // Comparing a memo with text matches through the data engine.
    svc.text[&notes] = "hay needle hay";
    EXPECT_EQ(m.eval("NOTES = \"*needle*\"").dest[0], 1);
    EXPECT_EQ(svc.lastPattern, "*needle*");

    // A memo popped as text reads its text (hand-assembled: the compiler
    // takes no memo where text is asked for).
    std::uint32_t id = std::uint32_t(m.model.GetFieldIndex(&notes));
    std::uint8_t text[600];
    std::vector<std::uint8_t> upper = test::Code().fieldRef(id).call(10, 1).end().bytes;
    EXPECT_EQ(m.interp.evaluate(upper.data(), text, 0, nullptr, nullptr), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "HAY NEEDLE HAY");

    // As the result the memo's header is handed over.
    auto r = m.eval("NOTES");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(svc.headersCopied, 1);
    std::uint8_t dest[64];
    int previousMemo = 0;
    std::vector<std::uint8_t> code = test::Code().op(OpPushPreviousField).u32(id).end().bytes;
    EXPECT_EQ(m.interp.evaluate(code.data(), dest, 0, nullptr, &previousMemo), 0);
    EXPECT_EQ(previousMemo, 1);
}

}  // namespace
}  // namespace kz::expr
