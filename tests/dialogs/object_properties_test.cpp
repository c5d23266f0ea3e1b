// The Object Properties dialog of an embedded document: its kind's texts,
// the sizes shown (current and original), the up-down steps, and OK's
// checks (25.40 inches at most, in a metric report as converted to inches;
// a crop no larger than the object; a size left as shown is the frame's
// own, not a pixel short); and the dialog under the offscreen platform.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "dialogs/layout/object_properties.h"
#include "dialogs/layout/object_properties_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/storage/compound_file.h"
#include "tests/dialogs/dialogs_test_support.h"

namespace kz::layout {
namespace {

using fields::test::click;
using fields::test::whenModal;

// Tests the sizes in Object Properties, mostly on the model alone and once through the dialog. The
// fixture's entry is a frame half as wide and half as high as its object, so the current and the
// original size cannot be confused. Sizes live in the model as texts in inches or centimeters;
// ok() checks them against the mode and turns them back into pixels, which width() and height()
// then give. Messages are collected and answered with OK, so a refusal can be read afterwards.
struct ObjectPropertiesFixture : ::testing::Test {
    void SetUp() override {
        previous = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return int{kIdOk};
        });
        // A frame of 100 x 50 pixels showing an object of 200 x 100.
        entry.width = 100, entry.height = 50;
        entry.extentX = 200, entry.extentY = 100;
        entry.typeName = "Paintbrush Picture";
    }
    void TearDown() override { setMessageHandler(previous); }
    ObjectProperties::Entry entry;
    MessageHandler previous;
    std::vector<std::string> messages;
};

// At 96 pixels an inch, 100 pixels are 1.04 inches and 50 are 0.52; the object's 200 and 100 give
// 2.08 and 1.04.
TEST_F(ObjectPropertiesFixture, ShowsItsKindAndSizesAndStepsWithinTheLimit) {
    ObjectProperties model(entry, {});
    EXPECT_EQ(model.typeText, "Embedded");
    EXPECT_EQ(model.typeName, "Paintbrush Picture");
    EXPECT_EQ(model.sizeCaption(), "Picture size (Inches)");
    EXPECT_EQ(std::make_pair(model.widthText, model.heightText),
              std::make_pair(std::string("1.04"), std::string("0.52")));
    model.showOriginalSize();
    EXPECT_EQ(std::make_pair(model.widthText, model.heightText),
              std::make_pair(std::string("2.08"), std::string("1.04")));
    // The first argument picks the width or the height, the second the direction. A step is 0.10,
    // so 2.08 becomes 2.18 and 1.04 becomes 0.94.
    model.step(true, 1);
    model.step(false, -1);
    EXPECT_EQ(std::make_pair(model.widthText, model.heightText),
              std::make_pair(std::string("2.18"), std::string("0.94")));
    // A full step would give 25.45, so it stops at the limit of 25.40.
    model.widthText = "25.35";
    model.step(true, 1);
    EXPECT_EQ(model.widthText, "25.40");
    model.showCurrentSize();
    EXPECT_EQ(model.widthText, "1.04");

    // 100 pixels are 2.6458 centimeters, shown as 2.64 and not rounded up.
    ObjectProperties metric(entry, {96, 96, true});
    EXPECT_EQ(metric.sizeCaption(), "Picture size (Centimeters)");
    EXPECT_EQ(metric.widthText, "2.64");
}

TEST_F(ObjectPropertiesFixture, OkChecksTheSizeByTheDisplayMode) {
    // The inputs come first, then what ok() must leave. A refused row expects the frame's 100 x 50
    // and no change, whatever was typed.
    struct Case {
        const char* name;
        int mode;
        const char *width, *height;
        bool metric;
        std::string message;  // empty: taken
        int w, h;
        bool changed;
    };
    // New sizes are cut to whole pixels: 25.40 inches are 2438.4 and give 2438. 64.60 centimeters
    // are about 25.43 inches and so over the limit. For a crop, 2.00 inches are 192 pixels and fit
    // in the object's 200, while 3.00 are 288 and do not. 1.04 inches would be cut to 99 pixels,
    // so a text left as shown has to keep the 100 instead.
    const Case cases[] = {
        {"left as shown: the frame's own size", 0, "1.04", "0.52", false, "", 100, 50, false},
        {"the mode alone", 2, "1.04", "0.52", false, "", 100, 50, true},
        {"stretch to a new size", 2, "3.00", "1.00", false, "", 288, 96, true},
        {"stretch at the limit", 2, "25.40", "1.00", false, "", 2438, 96, true},
        {"past the limit", 2, "25.41", "1.00", false, "Maximum picture width and height is 25.4 inches", 100, 50,
         false},
        {"metric: the limit on inches", 2, "64.60", "2.00", true,
         "Maximum picture width and height is 64.5 centimeters", 100, 50, false},
        {"crop within the object", 1, "2.00", "1.00", false, "", 192, 96, true},
        {"crop larger than the object", 1, "3.00", "1.00", false,
         "To make the picture larger than its original size,\nplease select Zoom or Stretch", 100, 50, false},
        {"no width", 0, "0.00", "1.00", false, "Invalid field width value", 100, 50, false},
        {"no height", 0, "1.00", "", false, "Invalid line height", 100, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        ObjectProperties model(entry, {96, 96, c.metric});
        model.mode = c.mode;
        model.widthText = c.width;
        model.heightText = c.height;
        const Outcome r = model.ok();
        EXPECT_EQ(r, c.message.empty() ? Outcome::Done : Outcome::Failed);
        // Compares the whole list: one message for a refusal, none when the size is taken.
        EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_EQ(model.width(), c.w);
        EXPECT_EQ(model.height(), c.h);
        EXPECT_EQ(model.changed(), c.changed);
    }
}

// The same object is built up step by step, so the order of the checks is tested too.
TEST(EmbeddedItemType, ALinkAStaticPictureOrAnEmbeddedDocument) {
    storage::Element object;
    object.isStorage = true;
    EXPECT_EQ(embeddedItemType(object), 2);
    object.stream(std::string(1, '\x01') + "Ole").data = {1, 0, 0, 2, 1, 0, 0, 0};
    EXPECT_EQ(embeddedItemType(object), 1);
    // The stream from the step before is still there, so the class id must outrank it for the
    // answer to be 3.
    object.clsid = {0x16, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    EXPECT_EQ(embeddedItemType(object), 3);
}

TEST_F(ObjectPropertiesFixture, TheDialogShowsTheModelAndOkTakesWhatWasTyped) {
    fields::test::useSourceTemplates();
    ObjectProperties model(entry, {});
    bool shown = false;
    // Set up before the dialog runs, since that call returns only when the dialog is closed. The
    // flag proves that the checks inside were reached.
    whenModal("7000", [&](QDialog* d) {
        shown = true;
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 1011))->text(), "Embedded");
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 1012))->text(), "Paintbrush Picture");
        click(d, 1005);  // Original Size
        EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(d, 1001))->text(), "2.08");
        click(d, 1);
    });
    EXPECT_TRUE(runObjectProperties(nullptr, model));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(model.changed());
    // The size comes from the text and not from the object: 2.08 x 96 is 199.68, cut to 199, and
    // 1.04 x 96 is 99.84, cut to 99. The texts differ from the frame's own, so they are converted.
    EXPECT_EQ(model.width(), 199);  // 2.08 inches at 96 pixels an inch
    EXPECT_EQ(model.height(), 99);
}

}  // namespace
}  // namespace kz::layout
