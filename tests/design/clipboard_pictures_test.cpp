// Pictures through the clipboard and back to files: Edit > Paste Clipboard
// Image writes the clipboard's picture to the file the user names and
// places it at its own size at the edit cursor; an embedded document's
// Save As Picture writes its presentation. A cancelled file dialog changes
// nothing.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "document/embedded_item_record.h"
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

TEST_F(ClipboardPictures, APastedImageIsWrittenToItsFileAndPlacedAtTheCursor) {
    DesignView view(sample.doc);
    DesignSession& s = view.session();
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(view.commands().canAct(kCmdPasteClipboardImage));

    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    ASSERT_TRUE(view.commands().canAct(kCmdPasteClipboardImage));
    const std::string before = sample.saved();
    files.answers = {std::nullopt};  // Cancel
    ASSERT_TRUE(view.runCommand(kCmdPasteClipboardImage));
    EXPECT_TRUE(sample.doc.pictures.empty());
    EXPECT_EQ(sample.saved(), before);

    const std::string path = (sample.dir.path() / "pasted.png").string();
    files.answers = {path};
    s.setCursor(1, 100);
    ASSERT_TRUE(view.runCommand(kCmdPasteClipboardImage));
    ASSERT_EQ(sample.doc.pictures.size(), 1u);
    EXPECT_EQ(sample.doc.pictures[0].path, path);
    EXPECT_EQ(files.asked.back().mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(QImage(QString::fromStdString(path)).pixel(5, 5), qRgb(255, 0, 0));
    const int at = s.layout().find({Source::Picture, 0});
    ASSERT_GE(at, 0);
    const int top = s.layout().lineTop(1);
    EXPECT_EQ(s.layout().object(at).rect, (Rect{100, top, 129, top + 19}));
    EXPECT_TRUE(messages.empty());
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
