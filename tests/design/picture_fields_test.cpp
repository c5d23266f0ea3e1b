// Insert > Picture from Field: the outline, the field's choice (through
// the dialogs' seam), the placeholder shown on the layout, and the record
// saved as a picture field; a cancelled choice or a placeholder that
// cannot be read places nothing.
#include <gtest/gtest.h>

#include <QImage>

#include "design/design_commands.h"
#include "design/view/layout_pictures.h"
#include "platform/dialogs/message_sink.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

// The field picker's answers: the next field (-1: Cancel).
struct PickedFields : DesignDialogs {
    // Used up from the front, one for each question. An empty list also answers as Cancel.
    std::vector<int> answers;
    int asked = 0;
    bool offers(int id) const override { return id == kCmdInsertPictureField; }
    bool choosePictureField(DesignSession&, int& field) override {
        ++asked;
        field = answers.empty() ? -1 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        // Index 0 is a valid field, so only a negative one counts as cancelled.
        return field >= 0;
    }
};

// Sets up a report, a placeholder picture and a field to pick. The commands are declared last
// because they are built from the session, clipboard and picker above them.
struct PictureFieldFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        // The handler writes to this fixture's messages, so TearDown has to put the previous one
        // back before the fixture goes away.
        previousMessages = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return int{kIdOk};
        });
        placeholder = (sample.dir.path() / "blank.png").string();
        // The 2 to 1 shape matters: the placed rectangle expected below is worked out from it.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        ASSERT_TRUE(image.save(QString::fromStdString(placeholder)));
        // Takes the first named field of this value type. Its index in the model is what the
        // picker answers and what the picture record must hold.
        for (std::size_t i = 0; i < sample.model.fields.size(); ++i)
            if (sample.model.fields[i]->valueType() == 0 && !sample.model.fields[i]->name.empty()) {
                textField = static_cast<int>(i);
                break;
            }
        ASSERT_GE(textField, 0);
        ASSERT_TRUE(session.open());
        commands.pictures = &layoutPictures();
        commands.placeholderPicture = placeholder;
    }
    void TearDown() override { setMessageHandler(previousMessages); }
    // Goes through the insertion in its required order: the command starts placing, the outline is
    // given, and only then is the field asked for and the picture placed. True means that the
    // outline was accepted, not that a picture was placed; a cancelled choice also returns true.
    bool outline(const Rect& r) {
        commands.act(kCmdInsertPictureField);
        if (session.placing() != DesignSession::Placing::PictureField) return false;
        if (!session.placeOutline(r.left, r.top, r.right, r.bottom)) return false;
        commands.placeOutlinedPicture();
        return true;
    }

    test::OpenSample sample;
    MessageHandler previousMessages;
    std::vector<std::string> messages;
    std::string placeholder;
    int textField = -1;
    DesignSession session{sample.doc};
    DesignClipboard clipboard;
    PickedFields picker;
    DesignCommands commands{session, clipboard, picker};
};

TEST_F(PictureFieldFixture, ThePickedFieldIsPlacedOverThePlaceholderAndSavedAsAPictureField) {
    DesignSession plain(sample.doc);
    ASSERT_TRUE(plain.open());
    DesignClipboard other;
    // Without a field picker there is no picture field to place.
    EXPECT_FALSE(DesignCommands(plain, other).canAct(kCmdInsertPictureField));
    ASSERT_TRUE(commands.canAct(kCmdInsertPictureField));

    // The outline's edges are inclusive: 200 to 299 is 100 pixels wide, and top to top + 99 is 100
    // high.
    const int top = session.layout().lineTop(1);
    picker.answers = {textField};
    ASSERT_TRUE(outline({200, top, 299, top + 99}));
    ASSERT_EQ(sample.doc.pictures.size(), 1u);
    const doc::PictureObject& p = sample.doc.pictures[0];
    ASSERT_TRUE(p.field.has_value());
    EXPECT_EQ(*p.field, textField);
    EXPECT_EQ(p.path, placeholder);
    // The placeholder's 40 x 20 zoomed into 100 x 100: the width fills.
    const int at = session.layout().find({Source::Picture, 0});
    ASSERT_GE(at, 0);
    // The scale is 100 / 40 = 2.5, so the height is 20 x 2.5 = 50 and the last row is top + 49.
    EXPECT_EQ(session.layout().object(at).rect, (Rect{200, top, 299, top + 49}));
    EXPECT_EQ(session.current(), at);
    EXPECT_TRUE(messages.empty());

    // Saved and read again: still a picture field of that field.
    EXPECT_EQ(sample.doc.SaveReportFile(sample.report), Outcome::Done);
    // A separate document and model are used, so the field index can only come from the file.
    CKzDoc again;
    CKzComposite model;
    XbaseTables::attach(model);
    again.SetRecordModel(&model, nullptr);
    ASSERT_EQ(again.OpenReportFile(sample.report), Outcome::Done);
    ASSERT_EQ(again.pictures.size(), 1u);
    // Comparing optionals makes a missing field fail the check without being dereferenced.
    EXPECT_EQ(again.pictures[0].field, std::optional<std::int32_t>(textField));
}

TEST_F(PictureFieldFixture, ACancelledChoiceOrAnUnreadablePlaceholderPlacesNothing) {
    const std::string before = sample.saved();
    const int top = session.layout().lineTop(1);
    picker.answers = {-1};
    ASSERT_TRUE(outline({200, top, 299, top + 99}));
    // The picker was reached, so it is the cancelled choice that left the report without a
    // picture.
    EXPECT_EQ(picker.asked, 1);
    EXPECT_TRUE(messages.empty());

    // No file of this name is created. The picker now gives a valid field, which leaves the
    // placeholder as the only reason to refuse.
    commands.placeholderPicture = (sample.dir.path() / "gone.bmp").string();
    picker.answers = {textField};
    ASSERT_TRUE(outline({200, top, 299, top + 99}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("gone.bmp"), std::string::npos);
    EXPECT_TRUE(sample.doc.pictures.empty());
    // One comparison covers both attempts, as the text was taken before the first.
    EXPECT_EQ(sample.saved(), before);
}

}  // namespace
}  // namespace kz::design
