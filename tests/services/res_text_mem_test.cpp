// The text slots, the zero-filling heap wrappers and the dialog runner.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_runner.h"
#include "platform/dialogs/color_table.h"
#include "services/doc_services.h"
#include "services/mem.h"
#include "platform/dialogs/message_sink.h"
#include "services/res_text.h"

namespace {

// loadResText hands back a pointer into the slot's own storage, so text read through an old
// pointer changes when that slot is loaded again. A caller that needs two texts at once has to put
// them in different slots.
TEST(LoadResText, TwoSlots) {
    const char* a = kz::loadResText(1001, 0);
    const char* b = kz::loadResText(618, 1);
    EXPECT_STREQ(a, "Invalid or duplicate command line argument");
    kz::loadResText(3595, 0);  // a second load into slot 0 replaces the first
    EXPECT_STREQ(a, "Invalid Default Data Directory");
    EXPECT_STREQ(b, "The /G switch requires a valid Library file and Report name");
    // An unknown id gives an empty string here, unlike messageText, which makes up a visible
    // "Message" text with the number.
    EXPECT_STREQ(kz::loadResText(59999, 1), "");  // no such text
    // Both sides are char pointers, so this compares addresses and not text: slot 7 does not exist
    // and lands on slot 0.
    EXPECT_EQ(kz::loadResText(1001, 7), kz::loadResText(1001, 0));
}

TEST(Mem, ZeroFilledAndGrowsZeroFilled) {
    auto* p = static_cast<unsigned char*>(kz::memAlloc(66, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kz::memSize(p), 100u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
    // A non-zero fill lets the checks after growth tell kept bytes (offset 99) from newly zeroed
    // ones (offset 100 on).
    std::memset(p, 0xAB, 100);
    p = static_cast<unsigned char*>(kz::memRealloc(p, 5000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kz::memSize(p), 5000u);
    EXPECT_EQ(p[99], 0xAB);
    for (int i = 100; i < 5000; ++i) ASSERT_EQ(p[i], 0) << i;
    // A size that cannot be had leaves the block as it was.
    EXPECT_EQ(kz::memRealloc(p, static_cast<std::size_t>(-1)), nullptr);
    // After a failed memRealloc the caller still owns the old block, so p must not be overwritten
    // with the null result and still has to be freed.
    EXPECT_EQ(kz::memSize(p), 5000u);
    EXPECT_EQ(kz::memFree(p), 1);
    EXPECT_EQ(kz::memFree(nullptr), 0);
    // Converted to size_t, -8 becomes a size just below the largest one. Adding bookkeeping bytes
    // to it could wrap round to a small request, so null is the result to insist on.
    EXPECT_EQ(kz::memAlloc(0, static_cast<std::size_t>(-8)), nullptr);
}

TEST(DialogRunner, WithoutHandlerReportsAndAnswersMinusOne) {
    std::vector<std::string> shown;
    auto oldMsg = kz::setMessageHandler([&](int, std::string_view t) {
        shown.emplace_back(t);
        return 1;
    });
    auto old = kz::setDialogHandler(nullptr);
    auto proc = [](kz::DialogHost&, kz::DialogEvent, int, std::intptr_t) { return false; };
    EXPECT_EQ(kz::runDialog("DAbout", proc), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Cannot display dialog box. Check available memory.");
    // A missing procedure is noticed before the missing handler, which is why this gives 0 and no
    // second message, where the call above gave -1.
    EXPECT_EQ(kz::runDialog("DAbout", nullptr), 0);  // no procedure: nothing shown
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(kz::modalDepth(), 0);
    // Handlers are global and the message handler captures a local by reference, so both go back
    // before the test returns.
    kz::setDialogHandler(old);
    kz::setMessageHandler(oldMsg);
}

TEST(DialogRunner, NestedDialogsMarkTheFrameBusyOnce) {
    int begins = 0, ends = 0;
    kz::setModalHooks({[&] { ++begins; }, [&] { ++ends; }});
    auto old = kz::setDialogHandler([&](std::string_view name, const kz::DialogProc&, std::intptr_t v) {
        EXPECT_GE(kz::modalDepth(), 1);
        if (name == "Outer") {
            auto inner = [](kz::DialogHost&, kz::DialogEvent, int, std::intptr_t) { return true; };
            // The inner run enters this same handler again under the name "Inner", takes the final
            // return and yields its own value, 5.
            EXPECT_EQ(kz::runDialog("Inner", inner, 5), 5);
            EXPECT_EQ(ends, 0);  // still busy until the outer one ends
        }
        return static_cast<int>(v);
    });
    auto proc = [](kz::DialogHost&, kz::DialogEvent, int, std::intptr_t) { return true; };
    EXPECT_EQ(kz::runDialog("Outer", proc, 9), 9);
    // The hooks fire only when the depth leaves zero and when it comes back to zero, so two nested
    // dialogs give one begin and one end.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(kz::modalDepth(), 0);
    kz::setDialogHandler(old);
    kz::setModalHooks({});
}

}  // namespace

namespace {

TEST(ColorTable, NamesAndIndexes) {
    EXPECT_STREQ(kz::loadResText(kz::kColorTable[0].textId, 0), "Black");
    EXPECT_STREQ(kz::loadResText(kz::kColorTable[15].textId, 0), "White");
    EXPECT_EQ(kz::colorIndexOf(0x0000FF), 9);  // red is 0x00BBGGRR
    // With red in the low byte, 0xFFFF00 is full blue and green without red, which is cyan.
    EXPECT_EQ(kz::colorIndexOf(0xFFFF00), 14);
    // Zero is also the index of Black, so the result alone cannot tell an absent colour from
    // black.
    EXPECT_EQ(kz::colorIndexOf(0x123456), 0);  // absent
}

}  // namespace

namespace {

TEST(ValidateTotalName, Rules) {
    auto reserved = [](std::string_view n) { return n == "TRUE" || n == "true" || n == "Not"; };
    // Both callbacks match exact spellings, so "amount" counts as in use; it is accepted further
    // down only because it differs from the edited name "Amount" in nothing but case.
    auto inUse = [](std::string_view n) { return n == "Amount" || n == "amount" || n == "AMOUNT"; };
    struct Case {
        const char* name;
        const char* edited;
        unsigned expected;
    };
    const Case cases[] = {
        {"", "", 659},       {"Total1", "", 0},       {"_Total", "", 655},  // a letter first
        {"Tot al", "", 655}, {"1Total", "", 655},     {"Not", "", 655},     // reserved word
        {"AMOUNT", "", 656}, {"amount", "Amount", 0},                       // keeping its own name
        {"Caf\xE9", "", 0},                                                 // ANSI letters count as letters
    };
    for (const auto& c : cases)
        EXPECT_EQ(kz::validateTotalName(c.name, c.edited, reserved, inUse), c.expected) << c.name;
    EXPECT_STREQ(kz::loadResText(659, 0), "Field name required");
}

}  // namespace
