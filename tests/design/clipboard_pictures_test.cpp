// Pictures through the clipboard and back to files: Edit > Paste Clipboard
// Image places the clipboard's picture at its own size at the edit cursor,
// where it waits in a private work file until a save gives it a file of
// the user's (a save without that question saves nothing); an embedded
// document's Save As Picture writes its presentation. A cancelled file
// dialog changes nothing.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "document/embedded_item_record.h"
#include "document/pasted_pictures.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "tests/design/design_fixture.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/embedded_storage.h"

namespace kz::design {
namespace {

struct ClipboardPictures : ::testing::Test {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        previousFiles = setFileDialogs(&files);
        previousMessages = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return int{kIdOk};
        });
    }
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        setFileDialogs(previousFiles);
        setMessageHandler(previousMessages);
    }
    test::OpenSample sample;
    ScriptedFileDialogs files;
    FileDialogs* previousFiles = nullptr;
    MessageHandler previousMessages;
    std::vector<std::string> messages;
};

// A save's question for pasted pictures that names a file for each, or cancels.
struct ScriptedSaving : doc::ClipPictureSaving {
    bool savePicture(CKzDoc& doc, int picture) override {
        asked.push_back(picture);
        if (target.empty()) return false;
        doc.pictures[static_cast<std::size_t>(picture)].path = target;
        return true;
    }
    std::string target;
    std::vector<int> asked;
};

TEST_F(ClipboardPictures, APastedImageWaitsInAWorkFileUntilASaveGivesItAFile) {
    DesignView view(sample.doc);
    DesignSession& s = view.session();
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(view.commands().canAct(kCmdPasteClipboardImage));

    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    ASSERT_TRUE(view.commands().canAct(kCmdPasteClipboardImage));
    s.setCursor(1, 100);
    ASSERT_TRUE(view.runCommand(kCmdPasteClipboardImage));
    EXPECT_TRUE(files.asked.empty());  // no file is asked for at paste time
    ASSERT_EQ(sample.doc.pictures.size(), 1u);
    const std::string work = sample.doc.pictures[0].path;
    EXPECT_TRUE(doc::isPastedPicturePath(work));
    EXPECT_EQ(QImage(QString::fromStdString(work)).pixel(5, 5), qRgb(255, 0, 0));
    const int at = s.layout().find({Source::Picture, 0});
    ASSERT_GE(at, 0);
    const int top = s.layout().lineTop(1);
    EXPECT_EQ(s.layout().object(at).rect, (Rect{100, top, 129, top + 19}));
    EXPECT_TRUE(messages.empty());

    // Without the question installed, or with it cancelled, nothing is saved.
    EXPECT_EQ(doc::SaveClipboardImages(sample.doc), Outcome::Declined);
    ScriptedSaving saving;
    doc::ClipPictureSaving* previous = doc::setClipPictureSaving(&saving);
    EXPECT_EQ(sample.doc.OnSaveReportAs(), Outcome::Declined);
    EXPECT_EQ(saving.asked, std::vector<int>{0});
    EXPECT_TRUE(files.asked.empty());  // the report's own file dialog never came up
    // Named, the picture keeps its file; asked once, then no more.
    saving.target = (sample.dir.path() / "kept.png").string();
    EXPECT_EQ(doc::SaveClipboardImages(sample.doc), Outcome::Done);
    EXPECT_EQ(sample.doc.pictures[0].path, saving.target);
    EXPECT_EQ(doc::SaveClipboardImages(sample.doc), Outcome::Done);
    EXPECT_EQ(saving.asked.size(), 2u);
    doc::setClipPictureSaving(previous);
}

TEST_F(ClipboardPictures, AnEmbeddedDocumentIsSavedAsAPictureOfItsPresentation) {
    DesignView view(sample.doc);
    DesignSession& s = view.session();
    const int line = s.layout().lastLine();
    const int top = s.layout().lineTop(line) + 2;
    doc::EmbeddedItemRecord record;
    record.line = static_cast<std::uint8_t>(line);
    record.left = 400, record.right = 480;
    record.top = top, record.bottom = top + 40, record.height = 41;
    record.topOffset = s.layout().lineBottom(line) - top;
    record.displayMode = 2;
    sample.doc.embedded.push_back({kz::test::embeddedObjectStorage(), record});
    ASSERT_TRUE(view.openReport());
    EXPECT_FALSE(view.commands().canAct(kCmdSaveAsPicture));  // nothing selected
    int at = -1;
    for (int i = 0; i < s.layout().count(); ++i)
        if (s.layout().object(i).ref.source == Source::Embedded) at = i;
    ASSERT_GE(at, 0);
    s.select(at, true);
    ASSERT_TRUE(view.commands().canAct(kCmdSaveAsPicture));

    const std::string path = (sample.dir.path() / "document.png").string();
    files.answers = {path};
    ASSERT_TRUE(view.runCommand(kCmdSaveAsPicture));
    const QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(s.layout().object(at).rect.width(), s.layout().object(at).rect.height()));
    // Its cached picture stretched: red at the left, blue at the right.
    EXPECT_EQ(saved.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(saved.pixel(saved.width() - 3, saved.height() - 3), qRgb(0, 0, 255));

    // A name of no picture kind is not written, and said so.
    const std::string odd = (sample.dir.path() / "document.xyz").string();
    files.answers = {odd};
    ASSERT_TRUE(view.runCommand(kCmdSaveAsPicture));
    EXPECT_FALSE(std::filesystem::exists(odd));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot create picture file " + odd);
}

}  // namespace
}  // namespace kz::design
