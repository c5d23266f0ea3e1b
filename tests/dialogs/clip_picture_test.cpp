// The clipboard-picture dialog's OK: a bare name without an extension
// becomes a .BMP file in the picture folder, an existing file is replaced
// only after Yes, a path that cannot be made and a name of no picture kind
// are said so and keep the picture pasted-only; a written picture's record
// names its file.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "dialogs/layout/clip_picture.h"
#include "dialogs/layout/clip_picture_dialog.h"
#include "document/kz_doc.h"
#include "platform/dialogs/message_sink.h"
#include "platform/gdi/image_store.h"
#include "tests/dialogs/dialogs_test_support.h"

namespace kz::layout {
namespace {

struct ClipPictureFixture : ::testing::Test {
    void SetUp() override {
        previous = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            captions.emplace_back(messageCaption());
            return answer;
        });
        std::filesystem::create_directories(dir.path() / "pictures");
        doc.imageDirectory = (dir.path() / "pictures").string();
        pasted = (dir.path() / "pasted.png").string();
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(pasted)));
        doc::PictureObject p;
        p.path = pasted;
        doc.pictures.push_back(p);
    }
    void TearDown() override { setMessageHandler(previous); }

    kz::test::TempDir dir;
    CKzDoc doc;
    gdi::ImageStore store;
    MessageHandler previous;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    int answer = kIdOk;
    std::string pasted;
};

TEST_F(ClipPictureFixture, OkWritesThePictureWhereThePathSays) {
    ClipPictureSave model(doc, 0, store);
    EXPECT_EQ(model.pathText, doc.imageDirectory + "/");
    EXPECT_EQ(model.imageFile(), pasted);

    // Refused: the path stays the pasted file.
    model.pathText = (dir.path() / "no such folder" / "clip.png").string();
    EXPECT_EQ(model.ok(), Outcome::Failed);
    EXPECT_EQ(messages, std::vector<std::string>{"Cannot save clipboard picture"});
    const std::string odd = (dir.path() / "clip.xyz").string();
    model.pathText = odd;
    EXPECT_EQ(model.ok(), Outcome::Failed);
    EXPECT_EQ(messages.back(), "Cannot create picture file " + odd);
    EXPECT_FALSE(std::filesystem::exists(odd));
    EXPECT_EQ(doc.pictures[0].path, pasted);
    EXPECT_FALSE(doc.modified);

    // A bare name: a bitmap in the picture folder.
    messages.clear();
    model.pathText = "clip";
    ASSERT_EQ(model.ok(), Outcome::Done);
    const std::string bitmap = doc.imageDirectory + "/clip.BMP";
    EXPECT_EQ(doc.pictures[0].path, bitmap);
    EXPECT_TRUE(doc.modified);
    const QImage written(QString::fromStdString(bitmap), "BMP");
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_TRUE(messages.empty());

    // Over an existing file only after Yes.
    doc.pictures[0].path = pasted;
    const auto size = std::filesystem::file_size(bitmap);
    answer = kIdNo;
    EXPECT_EQ(model.ok(), Outcome::Declined);
    EXPECT_EQ(messages, std::vector<std::string>{"Overwrite file clip.BMP?"});
    EXPECT_EQ(captions.back(), "Picture File");
    EXPECT_EQ(doc.pictures[0].path, pasted);
    EXPECT_EQ(std::filesystem::file_size(bitmap), size);
    answer = kIdYes;
    EXPECT_EQ(model.ok(), Outcome::Done);
    EXPECT_EQ(doc.pictures[0].path, bitmap);
}

TEST_F(ClipPictureFixture, TheDialogShowsThePictureAndCancelLeavesItPasted) {
    fields::test::useSourceTemplates();
    ClipPictureSave model(doc, 0, store);
    bool shown = false;
    fields::test::whenModal("DClipImg", [&](QDialog* d) {
        shown = true;
        EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(d, 200))->text().toStdString(), doc.imageDirectory + "/");
        auto* image = d->findChild<QLabel*>(QStringLiteral("image"));
        EXPECT_TRUE(image && !image->pixmap().isNull());
        fields::test::click(d, 2);
    });
    EXPECT_FALSE(runClipPictureSave(nullptr, model));
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc.pictures[0].path, pasted);
}

}  // namespace
}  // namespace kz::layout
