// Insert Field at the edit cursor: a field on the layout already comes
// again as a reference copy of it, text reaching past the report's width
// wraps within it, a number moves left to end within it, and no field goes
// on a new-page line or right of the report; saved and opened again.
#include <gtest/gtest.h>

#include "model/composite.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

class FieldInsert : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        ASSERT_TRUE(session.open());
        for (const DesignObject& o : session.layout().objects())
            if (o.run.kind == run::ObjectKind::Field && field < 0 &&
                !(sample.model.GetFieldEntry(o.ref.index)->fieldFlags & (kFfNumeric | kFfDate | kFfLogical)))
                field = o.ref.index;
        ASSERT_GE(field, 0);
        line = session.layout().lastLine();
    }
    test::OpenSample sample;
    DesignSession session{sample.doc};
    int field = -1;
    int line = 0;
};

TEST_F(FieldInsert, APlacedFieldComesAgainAsAReferenceCopy) {
    const int w = session.layout().columnWidth();
    session.setCursor(line, 2 * w);
    const std::size_t entries = sample.model.fields.size();
    const int placed = session.insertFieldAtCursor(field);
    ASSERT_GE(placed, 0);
    EXPECT_NE(placed, field);
    EXPECT_EQ(sample.model.fields.size(), entries + 1);
    const FieldEntry* copy = sample.model.GetFieldEntry(placed);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isDuplicate());
    EXPECT_EQ(copy->sourceIndex, field);
    const int at = session.layout().find({Source::Field, placed});
    ASSERT_GE(at, 0);
    EXPECT_EQ(session.layout().object(at).rect.left, 2 * w);
    EXPECT_EQ(session.layout().object(at).run.line, line);
    EXPECT_TRUE(session.isSelected(at));
    EXPECT_EQ(session.selectedCount(), 1);
    EXPECT_EQ(session.current(), at);

    // Saved and opened again, both placements print the one field.
    const std::string name = sample.model.GetFieldEntry(field)->name;
    (void)sample.saved();
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    DesignSession again(sample.doc);
    ASSERT_TRUE(again.open());
    int shown = 0;
    for (const DesignObject& o : again.layout().objects()) {
        if (o.ref.source != Source::Field) continue;
        const FieldEntry* e = sample.model.GetFieldEntry(o.ref.index);
        const FieldEntry* source = e->isDuplicate() ? sample.model.GetFieldEntry(e->sourceIndex) : e;
        shown += source && source->name == name ? 1 : 0;
    }
    EXPECT_EQ(shown, 2);
}

// The cursor steps past an inserted field: a second insert lands beside
// the first, a column clear of it, not on it.
TEST_F(FieldInsert, TheCursorStepsPastTheInsertedField) {
    const int w = session.layout().columnWidth();
    session.setCursor(line, 2 * w);
    const int first = session.layout().find({Source::Field, session.insertFieldAtCursor(field)});
    ASSERT_GE(first, 0);
    const Rect a = session.layout().object(first).rect;
    EXPECT_EQ(session.cursor().x, a.right + 1 + w);
    const int second = session.layout().find({Source::Field, session.insertFieldAtCursor(field)});
    ASSERT_GE(second, 0);
    EXPECT_GT(session.layout().object(second).rect.left, a.right);
    EXPECT_EQ(session.layout().object(second).run.line, line);
}

TEST_F(FieldInsert, TextPastTheReportsWidthWrapsWithinIt) {
    sample.doc.lineColumns = 40;
    const int w = session.layout().columnWidth();
    FieldEntry* e = sample.model.GetFieldEntry(field);
    e->displayWidth = 30;
    session.setCursor(line, 35 * w);  // five columns before the right margin
    const int placed = session.insertFieldAtCursor(field);
    ASSERT_GE(placed, 0);
    const int at = session.layout().find({Source::Field, placed});
    ASSERT_GE(at, 0);
    EXPECT_EQ(session.layout().object(at).rect.right + 1, session.reportWidth());
    EXPECT_TRUE(session.isWrappedField(placed));
}

// A number does not wrap: placed where it would reach past the report's
// width, it moves left to end there with its width kept, and stays there
// once saved and opened again.
TEST_F(FieldInsert, ANumberPastTheReportsWidthMovesLeftToEndThere) {
    int number = -1;
    for (const DesignObject& o : session.layout().objects())
        if (o.run.kind == run::ObjectKind::Field && number < 0 &&
            (sample.model.GetFieldEntry(o.ref.index)->fieldFlags & kFfNumeric))
            number = o.ref.index;
    ASSERT_GE(number, 0);
    sample.doc.lineColumns = 40;
    const int w = session.layout().columnWidth();
    session.setCursor(line, 2 * w);
    const int inside = session.layout().find({Source::Field, session.insertFieldAtCursor(number)});
    ASSERT_GE(inside, 0);
    const int width = session.layout().object(inside).rect.right - session.layout().object(inside).rect.left;
    ASSERT_GT(width, 2 * w);

    session.setCursor(line, session.reportWidth() - 2 * w);  // two columns before the right margin
    const int placed = session.insertFieldAtCursor(number);
    ASSERT_GE(placed, 0);
    const int at = session.layout().find({Source::Field, placed});
    ASSERT_GE(at, 0);
    const Rect r = session.layout().object(at).rect;
    EXPECT_LT(r.right, session.reportWidth());
    EXPECT_GE(r.right + w, session.reportWidth());
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_FALSE(session.isWrappedField(placed));

    (void)sample.saved();
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    DesignSession again(sample.doc);
    ASSERT_TRUE(again.open());
    int found = 0;
    for (const DesignObject& o : again.layout().objects()) {
        if (o.ref.source != Source::Field || o.run.line != line) continue;
        EXPECT_LT(o.rect.right, again.reportWidth());
        found += o.rect.left == r.left && o.rect.right == r.right ? 1 : 0;
    }
    EXPECT_EQ(found, 1);
}

TEST_F(FieldInsert, NoFieldGoesOnANewPageLineOrRightOfTheReport) {
    sample.doc.lineColumns = 40;
    session.setCursor(line, session.reportWidth());
    EXPECT_FALSE(session.canInsertField());
    EXPECT_EQ(session.insertFieldAtCursor(field), -1);
    session.setCursor(line, 0);
    EXPECT_TRUE(session.canInsertField());
    sample.doc.bandLines[static_cast<std::size_t>(line)].flags |= run::kLineNewPage;
    session.rebuild();
    EXPECT_FALSE(session.canInsertField());
}

}  // namespace
}  // namespace kz::design
