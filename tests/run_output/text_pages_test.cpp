// Text lines on pages (the specification listing): a line each in the
// listing's face, a new page when less than a line's height is left, and
// a failed line or a cancel ending the output.
#include <gtest/gtest.h>

#include "run/job/text_pages.h"
#include "run/output/recording_output.h"

namespace kz::run {
namespace {

struct Host : RunHost {
    int cancelAt = -1, asked = 0;
    std::vector<unsigned> messages;
    int checkCancel() override { return ++asked == cancelAt ? kCancelled : kRunning; }
    void message(unsigned id, const std::string&) override { messages.push_back(id); }
};

TEST(TextPages, APageBreaksWhenLessThanALineIsLeft) {
    // Room for three lines between the margins.
    RecordingOutput out(360 + 3 * 120 + 360);
    Host host;
    const std::vector<std::string> lines = {"one", "two", "", "four", "five", "six", "seven"};
    EXPECT_EQ(PrintTextLines(lines, out, 4, host), kRunning);
    EXPECT_TRUE(out.breaches().empty()) << out.logText();
    EXPECT_EQ(out.calls(Ordinal::StartPage), 3);
    EXPECT_EQ(out.pagesEnded(), 3);
    EXPECT_EQ(out.calls(Ordinal::OpenLine), 7);
    const std::string log = out.logText();
    // Every line in the listing's face at 10 points.
    EXPECT_NE(log.find("copyCell [{3 4,0,100}seven]"), std::string::npos) << log;
    int tops = 0;
    for (std::size_t at = log.find("startPage top=360"); at != std::string::npos;
         at = log.find("startPage top=360", at + 1))
        ++tops;
    EXPECT_EQ(tops, 3) << log;
}

TEST(TextPages, AFailedLineOrACancelEndsTheOutput) {
    {
        RecordingOutput out;
        out.force(Ordinal::CopyCell, 0, 2);
        Host host;
        EXPECT_EQ(PrintTextLines({"a", "b", "c"}, out, 0, host), kFailed);
        EXPECT_EQ(out.calls(Ordinal::CopyCell), 2);
        EXPECT_EQ(host.messages, std::vector<unsigned>{626});
    }
    {
        RecordingOutput out;
        Host host;
        host.cancelAt = 2;
        EXPECT_EQ(PrintTextLines({"a", "b", "c"}, out, 0, host), kCancelled);
        EXPECT_EQ(out.calls(Ordinal::OpenLine), 1);
    }
}

TEST(TextPages, TheListingFaceIsAddedOnce) {
    std::vector<KzFontFace> faces(2);
    std::snprintf(faces[1].face, sizeof faces[1].face, "%s", "Courier New");
    EXPECT_EQ(textFaceNumber(faces), 1);
    faces.pop_back();
    EXPECT_EQ(textFaceNumber(faces), 1);
    EXPECT_EQ(faces.size(), 2u);
}

}  // namespace
}  // namespace kz::run
