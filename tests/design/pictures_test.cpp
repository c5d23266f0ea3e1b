// Pictures on the layout: Insert > Picture from File (the outline, the
// file's choice, a click placing the picture at its own size, a file that
// cannot be read said in an error box) and the view drawing pictures from
// their files, a missing one as its frame and name.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "design/view/layout_pictures.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "tests/design/design_fixture.h"
#include "tests/support/scripted_file_dialogs.h"

namespace kz::design {
namespace {

struct PictureFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        previousFiles = setFileDialogs(&files);
        previousMessages = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return int{kIdOk};
        });
        red = (sample.dir.path() / "red.png").string();
        QImage image(33, 21, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(red)));
    }
    void TearDown() override {
        setFileDialogs(previousFiles);
        setMessageHandler(previousMessages);
    }
    // The picture of doc.pictures[index] as the layout holds it.
    Rect rectOf(const DesignSession& s, int index) const {
        const int i = s.layout().find({Source::Picture, index});
        return i >= 0 ? s.layout().object(i).rect : Rect{};
    }

    test::OpenSample sample;
    ScriptedFileDialogs files;
    FileDialogs* previousFiles = nullptr;
    MessageHandler previousMessages;
    std::vector<std::string> messages;
    std::string red;
};

TEST_F(PictureFixture, PlacedInTheOutlineOrByAClickAtTheirOwnSize) {
    DesignSession session(sample.doc);
    ASSERT_TRUE(session.open());
    DesignClipboard clipboard;
    DesignCommands commands(session, clipboard);
    commands.pictures = &layoutPictures();
    ASSERT_TRUE(commands.canAct(kCmdInsertPicture));
    const int top = session.layout().lineTop(1);
    struct Case {
        Rect outline;
        int width, height;  // of the placed picture
    };
    // An outline is made even and the picture zoomed into it, keeping its
    // shape; a click, or an outline under 9 pixels either way, takes the
    // image's 33 x 21 from its corner, made even (32 x 20, where the
    // height fills).
    const Case cases[] = {
        {{100, top, 199, top + 59}, 94, 60}, {{100, top, 200, top + 60}, 94, 60},   {{100, top, 100, top}, 31, 20},
        {{100, top, 300, top + 5}, 31, 20},  {{100, top, 199, top + 199}, 100, 64},  // the width fills
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outline.right);
        const std::size_t before = sample.doc.pictures.size();
        files.answers = {red};
        commands.act(kCmdInsertPicture);
        EXPECT_EQ(session.placing(), DesignSession::Placing::Picture);
        ASSERT_TRUE(session.placeOutline(c.outline.left, c.outline.top, c.outline.right, c.outline.bottom));
        commands.placeOutlinedPicture();
        ASSERT_EQ(sample.doc.pictures.size(), before + 1);
        EXPECT_EQ(sample.doc.pictures.back().path, red);
        EXPECT_EQ(rectOf(session, static_cast<int>(before)), (Rect{100, top, 100 + c.width - 1, top + c.height - 1}));
        EXPECT_EQ(session.current(), session.layout().find({Source::Picture, static_cast<int>(before)}));
    }
    ASSERT_EQ(files.asked.size(), 5u);
    EXPECT_EQ(files.asked[0].title, "Picture File");
    EXPECT_EQ(files.asked[0].helpContext, 1072u);
    EXPECT_TRUE(messages.empty());

    // Saved and opened again, the last picture is where it was placed.
    const Rect last = rectOf(session, 3);
    EXPECT_EQ(sample.doc.SaveReportFile(sample.report), Outcome::Done);
    CKzDoc again;
    CKzComposite model;
    XbaseTables::attach(model);
    again.SetRecordModel(&model, nullptr);
    ASSERT_EQ(again.OpenReportFile(sample.report), Outcome::Done);
    again.reportOpen = true;
    DesignSession reopened(again);
    ASSERT_TRUE(reopened.open());
    EXPECT_EQ(rectOf(reopened, 3), last);
}

TEST_F(PictureFixture, AFileThatCannotBeReadIsSaidAndNothingIsPlaced) {
    DesignSession session(sample.doc);
    ASSERT_TRUE(session.open());
    DesignClipboard clipboard;
    DesignCommands commands(session, clipboard);
    commands.pictures = &layoutPictures();
    const std::string before = sample.saved();
    const std::string missing = (sample.dir.path() / "gone.png").string();
    const std::string text = (sample.dir.path() / "notes.png").string();
    kz::test::writeFile(text, "no picture here");
    struct Case {
        std::optional<std::string> chosen;
        std::string message;  // empty: none
    };
    const Case cases[] = {
        {missing, "Cannot read picture file " + missing},
        {text, "Invalid picture file format"},
        {std::nullopt, ""},  // Cancel
    };
    for (const Case& c : cases) {
        messages.clear();
        files.answers = {c.chosen};
        commands.act(kCmdInsertPicture);
        ASSERT_TRUE(session.placeOutline(40, 20, 200, 80));
        commands.placeOutlinedPicture();
        EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        EXPECT_TRUE(sample.doc.pictures.empty());
    }
    EXPECT_EQ(sample.saved(), before);
}

TEST_F(PictureFixture, TheViewDrawsAPictureFromItsFileAndAMissingOneAsItsFrameAndName) {
    DesignView view(sample.doc);
    view.resize(900, 500);
    DesignSession& s = view.session();
    ASSERT_TRUE(s.isOpen());
    const int top = s.layout().lineTop(1);
    // Two pictures placed with the mouse: the outline is in layout pixels.
    QWidget* vp = view.viewport();
    const auto outline = [&](const Rect& r) {
        ASSERT_TRUE(view.runCommand(kCmdInsertPicture));
        QTest::mousePress(vp, Qt::LeftButton, {}, view.toViewport(r.left, r.top));
        QTest::mouseMove(vp, view.toViewport((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, view.toViewport(r.right, r.bottom));
    };
    files.answers = {red};
    outline({1200, top, 1299, top + 39});
    ASSERT_EQ(sample.doc.pictures.size(), 1u);
    EXPECT_EQ(rectOf(s, 0), (Rect{1200, top, 1262, top + 39}));  // zoomed: 33 x 21 at 40 high
    files.answers = {red};
    outline({1400, top, 1499, top + 39});
    ASSERT_EQ(sample.doc.pictures.size(), 2u);
    // The second one's file is gone.
    sample.doc.pictures[1].path = (sample.dir.path() / "elsewhere" / "lost.png").string();
    view.openReport();

    QImage image(s.layout().width(), s.layout().height(), QImage::Format_RGB32);
    QPainter p(&image);
    LayoutPainter(s, sample.doc, view.commands().options).paint(p, image.rect());
    p.end();
    const Rect shown = rectOf(s, 0), lost = rectOf(s, 1);
    int redPixels = 0, dark = 0;
    for (int y = shown.top; y <= shown.bottom; ++y)
        for (int x = shown.left; x <= shown.right; ++x) redPixels += image.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_EQ(redPixels, shown.width() * shown.height());
    for (int y = lost.top; y <= lost.bottom; ++y)
        for (int x = lost.left; x <= lost.right; ++x) {
            EXPECT_NE(image.pixel(x, y), qRgb(255, 0, 0));
            dark += qGray(image.pixel(x, y)) < 160;
        }
    EXPECT_GT(dark, 20);  // the frame and the name
}

}  // namespace
}  // namespace kz::design
