// The Picture Properties dialogs: OK's checks of the size (zoom needs both
// sides changed, crop cannot grow past the image, 25.40 inches at most, in
// a metric report as converted to inches), the display mode, a new file
// staged until OK and refused when it cannot be read, and the dialog under
// the offscreen platform: Cancel leaves the picture as it was, OK stores
// what was typed.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "dialogs/layout/picture_properties.h"
#include "dialogs/layout/picture_properties_dialog.h"
#include "document/kz_doc.h"
#include "platform/dialogs/message_sink.h"
#include "platform/gdi/image_store.h"
#include "tests/dialogs/dialogs_test_support.h"

namespace kz::layout {
namespace {

using fields::test::click;
using fields::test::whenModal;

// A click on a radio button's indicator (its middle may lie past its text).
void choose(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// The fields of a picture record that a dialog may change.
auto fieldsOf(const doc::PictureObject& p) {
    return std::make_tuple(p.xinch, p.yinch, p.option, p.source, p.path, p.field, p.left, p.top, p.line);
}

struct PictureDialogFixture : ::testing::Test {
    void SetUp() override {
        previous = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return int{kIdOk};
        });
        wide = write("wide.png", 200, 100);
        small = write("small.png", 48, 24);
        // 200 x 100 pixels zoomed at their own size: 2.08 x 1.04 inches.
        doc::PictureObject p;
        p.line = 1;
        p.left = 40;
        p.path = wide;
        p.xinch = 208;
        p.yinch = 104;
        p.source = {0, 0, 200, 100};
        doc.pictures.push_back(p);
    }
    void TearDown() override { setMessageHandler(previous); }
    std::string write(const char* name, int w, int h) {
        const std::string path = (dir.path() / name).string();
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::green);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    doc::PictureObject& picture() { return doc.pictures[0]; }

    kz::test::TempDir dir;
    CKzDoc doc;
    gdi::ImageStore store;
    MessageHandler previous;
    std::vector<std::string> messages;
    std::string wide, small;
};

TEST_F(PictureDialogFixture, OkChecksTheSizeByTheDisplayMode) {
    struct Case {
        const char* name;
        int mode;
        const char *width, *height;
        bool metric;
        std::string message;  // empty: taken
        std::uint32_t xinch, yinch;
        int option;
    };
    const Case cases[] = {
        {"zoom, one side only: nothing changes", 0, "3.00", "1.04", false, "", 208, 104, 0},
        {"zoom, both sides: the shape kept", 0, "1.00", "1.00", false, "", 100, 50, 0},
        {"crop larger than the image", 1, "3.00", "1.00", false,
         "To make the picture larger than its original size,\nplease select Zoom or Stretch", 208, 104, 0},
        {"crop within the image: as typed", 1, "1.00", "0.50", false, "", 100, 50, 1},
        {"stretch at the limit", 2, "25.40", "1.00", false, "", 2540, 100, 2},
        {"stretch past the limit", 2, "25.41", "1.00", false, "Maximum picture width and height is 25.4 inches", 208,
         104, 0},
        {"metric: the limit on inches", 2, "64.60", "2.00", true,
         "Maximum picture width and height is 64.5 centimeters", 208, 104, 0},
        {"metric within the limit", 2, "64.50", "2.00", true, "", 6450, 200, 2},
        {"no width", 2, "0.00", "1.00", false, "Invalid field width value", 208, 104, 0},
        {"no height", 2, "1.00", "", false, "Invalid line height", 208, 104, 0},
        {"the mode alone", 2, "2.08", "1.04", false, "", 208, 104, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        doc.pictures.erase(doc.pictures.begin());
        doc.measuringSystem = c.metric ? 0 : 1;
        messages.clear();
        PictureProperties model(doc, 0, store);
        model.mode = c.mode;
        model.widthText = c.width;
        model.heightText = c.height;
        const Outcome r = model.ok();
        EXPECT_EQ(r, c.message.empty() ? Outcome::Done : Outcome::Failed);
        EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_EQ(picture().xinch, c.xinch);
        EXPECT_EQ(picture().yinch, c.yinch);
        EXPECT_EQ(picture().option, c.option);
        EXPECT_EQ(doc.modified, c.message.empty() && (c.xinch != 208 || c.option != 0));
        doc.modified = false;
    }
}

TEST_F(PictureDialogFixture, ANewFileIsStagedUntilOkAndOneThatCannotBeReadIsRefused) {
    const auto before = fieldsOf(picture());
    {
        PictureProperties model(doc, 0, store);
        EXPECT_EQ(model.fileText, wide);
        EXPECT_EQ(model.widthText, "2.08");
        // Original Size reads the typed file: 48 x 24 pixels are half by a quarter inch.
        model.fileText = small;
        ASSERT_EQ(model.showOriginalSize(), Outcome::Done);
        EXPECT_EQ(model.widthText, "0.50");
        EXPECT_EQ(model.heightText, "0.25");
        model.showCurrentSize();
        EXPECT_EQ(model.widthText, "2.08");
        // An OK whose size check fails leaves the report as it was.
        model.mode = 1;
        model.widthText = "1.00";
        EXPECT_EQ(model.ok(), Outcome::Failed);
        EXPECT_EQ(fieldsOf(picture()), before);  // the dialog's Cancel would end here
    }
    {
        PictureProperties model(doc, 0, store);
        for (const std::string& bad : {(dir.path() / "gone.png").string(), write("text.png", 1, 1)}) {
            if (bad.find("text") != std::string::npos) kz::test::writeFile(bad, "no picture");
            messages.clear();
            model.fileText = bad;
            EXPECT_EQ(model.ok(), Outcome::Failed);
            ASSERT_EQ(messages.size(), 1u);
        }
        EXPECT_EQ(messages[0], "Invalid picture file format");
        EXPECT_EQ(fieldsOf(picture()), before);
        // A new file taken by OK: placed into the present frame by the mode.
        model.fileText = small;
        ASSERT_EQ(model.ok(), Outcome::Done);
        EXPECT_EQ(picture().path, small);
        EXPECT_EQ(picture().xinch, 208u);  // 48 x 24 zoomed into 200 x 100
        EXPECT_EQ(picture().yinch, 104u);
        EXPECT_EQ(picture().source, (std::array<std::int32_t, 4>{0, 0, 48, 24}));
    }
    picture().path = "~clip0001";
    EXPECT_EQ(PictureProperties(doc, 0, store).fileText, "(from clipboard)");
}

TEST_F(PictureDialogFixture, TheDialogsCancelChangesNothingAndItsOkStoresWhatWasTyped) {
    fields::test::useSourceTemplates();
    const auto before = fieldsOf(picture());
    {
        PictureProperties model(doc, 0, store);
        whenModal("DImgMod", [](QDialog* d) {
            auto* width = qobject_cast<QLineEdit*>(ui::dialogItem(d, 206));
            width->selectAll();
            QTest::keyClicks(width, "9.99");
            choose(qobject_cast<QRadioButton*>(ui::dialogItem(d, 204)));
            click(d, 2);
        });
        EXPECT_FALSE(runPictureProperties(nullptr, model, nullptr));
        EXPECT_EQ(fieldsOf(picture()), before);
        EXPECT_FALSE(doc.modified);
    }
    {
        PictureProperties model(doc, 0, store);
        whenModal("DImgMod", [](QDialog* d) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(d, 206))->text(), "2.08");
            EXPECT_TRUE(qobject_cast<QRadioButton*>(ui::dialogItem(d, 202))->isChecked());
            auto* height = qobject_cast<QLineEdit*>(ui::dialogItem(d, 208));
            height->selectAll();
            QTest::keyClicks(height, "3.00");
            // The width's up arrow: one step of a tenth.
            auto* arrows = qobject_cast<QSpinBox*>(ui::dialogItem(d, 207));
            arrows->stepUp();
            EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(d, 206))->text(), "2.18");
            choose(qobject_cast<QRadioButton*>(ui::dialogItem(d, 204)));
            click(d, 1);
        });
        EXPECT_TRUE(runPictureProperties(nullptr, model, nullptr));
        EXPECT_EQ(picture().xinch, 218u);
        EXPECT_EQ(picture().yinch, 300u);
        EXPECT_EQ(picture().option, 2);
        EXPECT_TRUE(doc.modified);
    }
}

}  // namespace
}  // namespace kz::layout
