// Embedded documents and charts in the design view: drawn in their frames
// (a document from its cached picture, a chart from sample data), named in
// the status prompt, and moved, sized, cleared, copied, cut, pasted and
// duplicated like the other graphic objects, each undone back to the same
// saved bytes; a copied document owns a whole storage of its own.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <set>

#include "app/format_dialogs.h"
#include "chart/chart_record.h"
#include "document/embedded_item_record.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "platform/storage/compound_file.h"
#include "tests/design/design_fixture.h"
#include "tests/support/embedded_storage.h"

namespace kz::design {
namespace {

enum class Kind { Embedded, Chart };

struct GraphicCase {
    Kind kind;
    const char* name;
};

class ViewPictures : public ::testing::TestWithParam<GraphicCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        view = std::make_unique<DesignView>(sample.doc);
        const DesignLayout& layout = view->session().layout();
        const int top = layout.lineTop(layout.lastLine()) + 2;
        if (GetParam().kind == Kind::Embedded) {
            doc::EmbeddedItemRecord record;
            record.line = static_cast<std::uint8_t>(layout.lastLine());
            record.left = 400, record.right = 480;
            record.top = top, record.bottom = top + 40, record.height = 41;
            record.topOffset = layout.lineBottom(layout.lastLine()) - top;
            record.displayMode = 2;  // stretched over its frame
            sample.doc.embedded.push_back({kz::test::embeddedObjectStorage(), record});
        } else {
            chart::ChartEntry entry;
            entry.bandLine = static_cast<std::uint8_t>(layout.lastLine());
            entry.frame = {400, top, 559, top + 99};
            entry.height = 100;
            entry.bandOffset = layout.lineBottom(layout.lastLine()) - top;
            sample.doc.charts.push_back({chart::writeChartRecord(entry), false});
        }
        ASSERT_TRUE(view->openReport());
        for (int i = 0; i < view->session().layout().count(); ++i)
            if (view->session().layout().object(i).graphic() &&
                view->session().layout().object(i).ref.source ==
                    (GetParam().kind == Kind::Embedded ? Source::Embedded : Source::Chart))
                ref = view->session().layout().object(i).ref;
        ASSERT_GE(ref.index, 0);
    }
    const DesignObject& object() const { return view->session().layout().object(view->session().layout().find(ref)); }
    // What a save keeps of the report: its records, and the embedded
    // documents' records, which go to their own streams.
    std::string saved() {
        std::string all = sample.saved();
        for (const doc::EmbeddedObject& e : sample.doc.embedded)
            if (e.record) {
                const doc::Bytes b = doc::encodeItemRecord(*e.record);
                all.append(b.begin(), b.end());
            }
        return all;
    }
    QImage painted() const {
        const DesignLayout& layout = view->session().layout();
        QImage image(layout.width(), layout.height(), QImage::Format_RGB32);
        QPainter p(&image);
        LayoutPainter(view->session(), sample.doc, view->commands().options).paint(p, image.rect());
        return image;
    }

    test::OpenSample sample;
    std::unique_ptr<DesignView> view;
    ObjectRef ref;
};

TEST_P(ViewPictures, DrawnInItsFrameAndNamedInThePrompt) {
    const QImage image = painted();
    const Rect r = object().rect;
    int coloured = 0, outside = 0;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) coloured += qGray(image.pixel(x, y)) < 200;
    for (int y = r.top; y <= r.bottom; ++y) outside += image.pixel(r.right + 8, y) != qRgb(255, 255, 255);
    EXPECT_GT(coloured, r.width() * r.height() / 10);
    EXPECT_EQ(outside, 0);
    if (GetParam().kind == Kind::Embedded) {
        // Its cached picture stretched: red at the left, blue at the right.
        EXPECT_EQ(image.pixel(r.left + 2, r.top + 2), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(r.right - 2, r.bottom - 2), qRgb(0, 0, 255));
    }

    DesignSession& s = view->session();
    s.select(s.layout().find(ref), true);
    s.makeCurrent(s.layout().find(ref));
    const PromptObject p = view->currentObject();
    EXPECT_EQ(p.index, ref.index);
    if (GetParam().kind == Kind::Embedded) {
        EXPECT_EQ(p.kind, PromptObject::Kind::Embedded);
        EXPECT_EQ(p.typeName, "Paintbrush Picture");
        EXPECT_EQ(p.widthPixels, r.width());
    } else {
        EXPECT_EQ(p.kind, PromptObject::Kind::Chart);
        // Format > Properties reaches the chart's own sheet.
        EXPECT_EQ(selectedChartIndex(s), ref.index);
    }
}

TEST_P(ViewPictures, MovedSizedAndClearedAndEachUndone) {
    DesignSession& s = view->session();
    s.snapToGrid = false;
    const std::string before = saved();
    const Rect was = object().rect;

    s.select(s.layout().find(ref), true);
    ASSERT_TRUE(s.moveSelection(30, 0));
    EXPECT_EQ(object().rect, was.moved(30, 0));
    if (GetParam().kind == Kind::Embedded) {
        EXPECT_EQ(object().run.line, s.layout().lastLine());
    }
    EXPECT_NE(saved(), before);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(saved(), before);

    const Rect bigger{was.left - 10, was.top, was.right + 20, was.bottom + 6};
    ASSERT_TRUE(s.resizeObject(s.layout().find(ref), bigger));
    EXPECT_EQ(object().rect, bigger);
    // Shown again from its records, it keeps the new frame.
    const std::string sized = saved();
    EXPECT_NE(sized, before);
    ASSERT_TRUE(view->openReport());
    EXPECT_EQ(object().rect, bigger);
    ASSERT_TRUE(s.resizeObject(s.layout().find(ref), was));
    EXPECT_EQ(object().rect, was);
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(saved(), sized);

    s.select(s.layout().find(ref), true);
    ASSERT_TRUE(s.clear());
    EXPECT_LT(s.layout().find(ref), 0);
    EXPECT_TRUE(GetParam().kind == Kind::Embedded ? sample.doc.embedded.empty() : sample.doc.charts.empty());
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(object().rect, bigger);
    EXPECT_EQ(saved(), sized);
}

// The object of the layout that a record of its kind at this index shows.
ObjectRef refOf(Kind kind, int index) { return {kind == Kind::Embedded ? Source::Embedded : Source::Chart, index}; }

TEST_P(ViewPictures, ACopyIsPastedAtTheEditCursorAndACutOneComesBackWhole) {
    DesignSession& s = view->session();
    const Rect was = object().rect;
    const Kind kind = GetParam().kind;
    const auto count = [&] { return kind == Kind::Embedded ? sample.doc.embedded.size() : sample.doc.charts.size(); };
    s.select(s.layout().find(ref), true);
    DesignClipboard clipboard;
    DesignCommands commands(s, clipboard);
    commands.act(kCmdCopy);
    const int line = s.layout().lastLine();
    s.setCursor(line, 40);
    const std::string before = saved();
    commands.act(kCmdPaste);
    ASSERT_EQ(count(), 2u);
    const int pasted = s.layout().find(refOf(kind, 1));
    ASSERT_GE(pasted, 0);
    EXPECT_EQ(s.layout().object(pasted).rect, was.moved(40 - was.left, 0));
    EXPECT_TRUE(s.isSelected(pasted));
    if (kind == Kind::Embedded) {
        // A document of its own: the same streams under a name of its own, drawn as the source is.
        const doc::EmbeddedObject& copy = sample.doc.embedded[1];
        EXPECT_NE(copy.storage.name, sample.doc.embedded[0].storage.name);
        EXPECT_EQ(copy.storage.name.rfind("Embedding ", 0), 0u);
        for (const storage::Element& stream : sample.doc.embedded[0].storage.children) {
            const storage::Element* same = copy.storage.find(stream.name);
            ASSERT_NE(same, nullptr) << stream.name;
            EXPECT_EQ(same->data, stream.data) << stream.name;
        }
        // Drawn from its own storage (away from the selection's handles).
        const QImage image = painted();
        const Rect r = s.layout().object(pasted).rect;
        const int middle = (r.top + r.bottom) / 2;
        EXPECT_EQ(image.pixel(r.left + r.width() / 4, middle), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(r.right - r.width() / 4, middle), qRgb(0, 0, 255));
    }
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(saved(), before);

    // Cut, then pasted where it was: the report is as it was.
    const int itsLine = object().run.line;
    s.deselectAll();
    s.select(s.layout().find(ref), true);
    commands.act(kCmdCut);
    EXPECT_EQ(count(), 0u);
    s.setCursor(itsLine, was.left);
    commands.act(kCmdPaste);
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(s.layout().object(s.layout().find(refOf(kind, 0))).rect, was);
}

TEST_P(ViewPictures, DuplicateCopiesTheObjectThatThenMovesAwayFromItsCopy) {
    DesignSession& s = view->session();
    const Rect was = object().rect;
    const Kind kind = GetParam().kind;
    s.select(s.layout().find(ref), true);
    ASSERT_TRUE(view->runCommand(kCmdDuplicateFields));
    ASSERT_TRUE(view->runCommand(kKeyRight));
    ASSERT_TRUE(view->runCommand(kKeyEnter));
    const Rect moved = object().rect;
    ASSERT_EQ(kind == Kind::Embedded ? sample.doc.embedded.size() : sample.doc.charts.size(), 2u);
    // The copy stays where the object was; the object moved a column.
    EXPECT_EQ(s.layout().object(s.layout().find(refOf(kind, 1))).rect, was);
    EXPECT_GT(moved.left, was.left);
    if (kind == Kind::Chart) return;
    // Saved and read again, each is a document of its own.
    const std::filesystem::path file = sample.dir.path() / "two.kzd";
    ASSERT_EQ(sample.doc.SaveReportFile(file), Outcome::Done);
    const std::optional<storage::Element> root = storage::readCompoundFile(file);
    ASSERT_TRUE(root);
    std::set<std::string> documents;
    for (const storage::Element& e : root->children)
        if (e.isStorage && e.find(doc::kItemRecordStream)) documents.insert(e.name);
    EXPECT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents.count(sample.doc.embedded[0].storage.name), 1u);
}

TEST_P(ViewPictures, WhileARunGoesOnAChartIsOnlyFramed) {
    const Rect r = object().rect;
    const auto inked = [&](const QImage& image) {
        int n = 0;
        for (int y = r.top + 2; y <= r.bottom - 2; ++y)
            for (int x = r.left + 2; x <= r.right - 2; ++x) n += image.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    const int drawn = inked(painted());
    sample.doc.runActive = true;
    const int running = inked(painted());
    sample.doc.runActive = false;
    EXPECT_GT(drawn, r.width() * r.height() / 10);
    // A document shows its own picture either way; a chart waits for the run.
    if (GetParam().kind == Kind::Chart)
        EXPECT_EQ(running, 0);
    else
        EXPECT_EQ(running, drawn);
}

INSTANTIATE_TEST_SUITE_P(Objects, ViewPictures,
                         ::testing::Values(GraphicCase{Kind::Embedded, "Embedded"}, GraphicCase{Kind::Chart, "Chart"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chart placed below the band lines there were hangs, as its sheet
// stored it, from a line above the one it stands on: the view and the
// prompt name the line it stands on, and once placed it hangs from that.
TEST(ViewChartLine, AChartBelongsToTheLineUnderItsTop) {
    test::OpenSample sample;
    ASSERT_NO_FATAL_FAILURE(sample.open());
    DesignView view(sample.doc);
    ASSERT_GT(view.session().layout().lastLine(), 0);
    const int line = view.session().layout().lastLine();
    const int top = view.session().layout().lineTop(line) + 2;
    chart::ChartEntry entry;
    entry.bandLine = 0;
    entry.frame = {400, top, 559, top + 99};
    entry.height = 100;
    entry.bandOffset = view.session().layout().lineBottom(0) - top;
    sample.doc.charts.push_back({chart::writeChartRecord(entry), false});
    ASSERT_TRUE(view.openReport());
    DesignSession& s = view.session();
    const int at = s.layout().find({Source::Chart, 0});
    ASSERT_GE(at, 0);
    EXPECT_EQ(s.layout().object(at).rect.top, top);
    s.makeCurrent(at);
    EXPECT_EQ(view.currentObject().kind, PromptObject::Kind::Chart);
    EXPECT_EQ(view.currentObject().bandLine, line);

    s.chartInserted(0);
    chart::ChartEntry stored;
    ASSERT_EQ(chart::readChartRecord(sample.doc.charts[0].record, stored).error, chart::ChartReadError::None);
    EXPECT_EQ(stored.bandLine, line);
    EXPECT_EQ(s.layout().object(s.layout().find({Source::Chart, 0})).rect.top, top);
    EXPECT_EQ(s.current(), s.layout().find({Source::Chart, 0}));
}

}  // namespace
}  // namespace kz::design
