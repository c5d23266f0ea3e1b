// A report's lines, boxes and pictures as the run places and draws them:
// on the band lines the geometry computed, a box stored with height -1 as
// high as its line, pictures of one file shown alike sharing one image.
#include <gtest/gtest.h>

#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "run/output/recording_output.h"
#include "run/pass/report_run.h"
#include "run/pass/run_from_document.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::run::test {
namespace {

std::string cityTable() {
    std::string b = kz::doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();
    b[4] = 2;
    b += " Oslo       12.50";
    b += " Rome        5.25";
    return b + "\x1A";
}

int findLine(const CKzDoc& doc, int band) {
    for (int i = 0; i <= doc.lastBandLine; ++i)
        if (doc.bandLines[static_cast<std::size_t>(i)].band == band) return i;
    return -1;
}

TEST(DocumentGraphics, BoxesAndPicturesArePlacedOnTheComputedLines) {
    kz::test::TempDir dir;
    kz::MessageHandler old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    kz::test::writeFile(dir / "CITY.DBF", cityTable());
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.NewEmptyReport();
    int slot = -1;
    std::string table = (dir / "CITY.DBF").string();
    ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
    ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
    const int record = findLine(doc, kRecord);
    ASSERT_GE(record, 0);

    doc::BoxObject spanning;  // as high as the record line, whatever its fonts make of it
    spanning.line = static_cast<std::uint8_t>(record);
    spanning.left = 4, spanning.width = 300, spanning.height = -1, spanning.borders = 0x0F;
    doc::BoxObject rule;  // a horizontal line 2 pixels below the line's top
    rule.flags = 0x40, rule.borders = 0x80;
    rule.line = static_cast<std::uint8_t>(record);
    rule.top = 2, rule.width = 200, rule.height = 0;
    doc.boxes = {spanning, rule};
    doc::PictureObject logo;
    logo.line = static_cast<std::uint8_t>(record);
    logo.left = 320, logo.xinch = 50, logo.yinch = 10;  // half an inch by a tenth
    logo.path = (dir / "art" / "logo.png").string();
    doc::PictureObject again = logo;
    again.left = 400;
    doc::PictureObject cropped = logo;
    cropped.left = 480;
    cropped.option = 1;
    cropped.source = {10, 20, 110, 60};
    doc.pictures = {logo, again, cropped};

    kz::expr::exprState(model);
    DocumentRun prepared;
    std::string error;
    ASSERT_TRUE(prepareDocumentRun(doc, model, prepared, &error)) << error;
    const RunLayout& layout = prepared.layout;
    const RunLine& l = layout.lines[static_cast<std::size_t>(record)];
    std::vector<const RunObject*> boxes, pictures;
    for (const RunObject& o : layout.objects) {
        if (o.kind == ObjectKind::Box || o.kind == ObjectKind::Line) boxes.push_back(&o);
        if (o.kind == ObjectKind::Picture) pictures.push_back(&o);
    }
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(pictures.size(), 3u);
    const RunObject& box = boxes[0]->kind == ObjectKind::Box ? *boxes[0] : *boxes[1];
    const RunObject& line = boxes[0]->kind == ObjectKind::Line ? *boxes[0] : *boxes[1];
    EXPECT_TRUE(box.spans);
    EXPECT_EQ(box.top, l.bottom - l.height + 1);
    EXPECT_EQ(box.bottom, l.bottom);
    EXPECT_EQ(line.top, l.bottom - l.height + 3);
    EXPECT_EQ(line.bottom, line.top);
    EXPECT_EQ(pictures[0]->right - pictures[0]->left + 1, 48);
    EXPECT_EQ(pictures[0]->fileName, "logo.png");
    // One image for the two shown alike; the cropped one has its own.
    EXPECT_EQ(pictures[0]->image, 0);
    EXPECT_EQ(pictures[1]->image, 0);
    EXPECT_EQ(pictures[2]->image, 2);
    EXPECT_EQ(pictures[2]->cropWidth, 100);
    EXPECT_EQ(pictures[2]->cropHeight, 40);

    RecordingOutput out(7920);
    out.logOnly({Ordinal::Box, Ordinal::Line, Ordinal::Picture});
    ReportRun run(prepared.layout, prepared.fields, *prepared.source, out, prepared.settings);
    ASSERT_EQ(run.RunReport(), kRunning);
    out.endOutput(kRunning);
    EXPECT_TRUE(out.breaches().empty());
    // Per record: the box and the rule once its line is out, three pictures.
    EXPECT_EQ(out.calls(Ordinal::Box), 2);
    EXPECT_EQ(out.calls(Ordinal::Line), 2);
    EXPECT_EQ(out.calls(Ordinal::Picture), 6);
    const std::string log = out.logText();
    EXPECT_NE(log.find("x=4..303"), std::string::npos) << log;
    EXPECT_NE(log.find("crop=100x40 file=logo.png"), std::string::npos) << log;
    kz::setMessageHandler(old);
}

}  // namespace
}  // namespace kz::run::test
