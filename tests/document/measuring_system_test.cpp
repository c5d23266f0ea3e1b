// A change of measuring system converts every stored measure, and fields
// whose width is fixed in the report's unit follow the pitch.
#include <gtest/gtest.h>

#include <cstdlib>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;
using namespace kz::doc;

TEST(MeasuringSystem, InchesToCentimetresAndBackKeepEveryMeasure) {
    CKzDoc doc;
    doc.NewEmptyReport();
    doc.settings[kz::kRsTopMargin] = 50;
    doc.settings[kz::kRsBottomMargin] = 75;
    doc.settings[kz::kRsLeftMargin] = 33;
    doc.settings[kz::kRsRightMargin] = 125;
    doc.settings[kz::kRsRecordWidth] = 300;
    doc.settings[kz::kRsRecordHeight] = 17;
    doc.pictures.resize(1);
    doc.pictures[0].xinch = 150;
    doc.pictures[0].yinch = 99;
    doc.bandLines[0].band = kBandRecord;
    doc.bandLines[0].heightUnit = 2;
    doc.bandLines[0].fixedHeight = 45;
    doc.bandLines[1].band = kBandRecord;
    doc.bandLines[1].heightUnit = 1;  // 1/720 inch: no unit of the system
    doc.bandLines[1].fixedHeight = 720;
    const auto before = doc.settings.word;
    const NewReportDefaults defaults = doc.newReportDefaults;

    doc.ChangeMeasuringSystem(0);
    EXPECT_EQ(doc.settings[kz::kRsTopMargin], 127);  // half an inch in hundredths of a centimetre
    EXPECT_EQ(doc.settings[kz::kRsRecordWidth], 762);
    EXPECT_EQ(doc.pictures[0].xinch, 381u);
    EXPECT_EQ(doc.bandLines[0].fixedHeight, 114);
    EXPECT_EQ(doc.bandLines[1].fixedHeight, 720);
    EXPECT_EQ(doc.newReportDefaults.leftMargin, 127);
    doc.ChangeMeasuringSystem(0);  // the same system: nothing moves
    EXPECT_EQ(doc.settings[kz::kRsTopMargin], 127);

    doc.ChangeMeasuringSystem(1);
    for (std::size_t w : {kz::kRsTopMargin, kz::kRsBottomMargin, kz::kRsLeftMargin, kz::kRsRightMargin,
                          kz::kRsRecordWidth, kz::kRsRecordHeight})
        EXPECT_LE(std::abs(doc.settings[w] - before[w]), 1) << "word " << w;
    EXPECT_EQ(doc.settings[kz::kRsPageWidth], before[kz::kRsPageWidth]);  // paper is always metric
    EXPECT_LE(std::abs(static_cast<int>(doc.pictures[0].xinch) - 150), 1);
    EXPECT_LE(std::abs(static_cast<int>(doc.pictures[0].yinch) - 99), 1);
    EXPECT_LE(std::abs(doc.bandLines[0].fixedHeight - 45), 1);
    EXPECT_LE(std::abs(doc.newReportDefaults.topMargin - defaults.topMargin), 1);
    EXPECT_LE(std::abs(doc.newReportDefaults.rightMargin - defaults.rightMargin), 1);
}

// Character and memo fields get their widths from the table open: a memo
// that wraps is measured in the report's unit, and its width in characters
// follows the pitch; a wide logical field is cut to 15.
TEST(MeasuringSystem, FixedWidthFieldsFollowThePitch) {
    kz::doctest::MessageRecorder recorder;
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "T.DBF", kz::doctest::dbfTable({{"NAME", 'C', 20, 0}, {"OK", 'L', 1, 0}}));
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;  // as the programs connect them
    struct HostBack {
        kz::CKzComposite& model;
        ~HostBack() { model.host = &kz::noModelHost(); }
    } hostBack{model};
    doc.NewEmptyReport();
    std::string path = (dir / "T.DBF").string();
    int slot = -1;
    ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
    kz::FieldEntry& name = *model.fields[0];
    EXPECT_EQ(name.displayWidth, 20);
    EXPECT_EQ(name.useFlags & 0x05u, 0u);  // counted in characters

    doc.setCharFieldWidth(name, 20, true);  // as a wrapping field is given its width
    EXPECT_EQ(name.useFlags & 0x05u, 0x01u);
    EXPECT_EQ(name.measuredWidth, 200);  // two inches
    doc.charsPerInch = 15;
    doc.UpdatePageLayout();
    EXPECT_EQ(name.displayWidth, 30);  // the same two inches at 15 characters an inch
    doc.ChangeMeasuringSystem(0);
    EXPECT_EQ(name.useFlags & 0x05u, 0x04u);
    EXPECT_EQ(name.measuredWidth, 508);

    kz::FieldEntry& ok = *model.fields[1];
    doc.setCharFieldWidth(ok, 40, true);  // not for a logical field
    EXPECT_EQ(ok.measuredWidth, 0);
    ok.useFlags |= 0x04u;
    ok.displayWidth = 20;
    doc.UpdatePageLayout();
    EXPECT_EQ(ok.displayWidth, 15);
}

// A report read back has its own measuring system and the margins the run
// reads: a centimetre report with an inch at the top and half an inch at
// the bottom.
TEST(MeasuringSystem, AReopenedReportKeepsItsSystemAndMargins) {
    kz::doctest::MessageRecorder recorder;
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "T.DBF", kz::doctest::dbfTable({{"NAME", 'C', 20, 0}}));
    {
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        std::string path = (dir / "T.DBF").string();
        int slot = -1;
        ASSERT_EQ(model.source().openTable(path, slot, true, nullptr), kz::EngineError::Ok);
        ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
        doc.ChangeMeasuringSystem(0);
        doc.settings[kz::kRsTopMargin] = 254;
        doc.settings[kz::kRsBottomMargin] = 127;
        doc.UpdatePageLayout();
        EXPECT_EQ(doc.topMargin720, 720);
        ASSERT_EQ(doc.SaveReportFile(dir / "cm.kzd"), kz::Outcome::Done);
    }
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    ASSERT_EQ(doc.OpenReportFile(dir / "cm.kzd"), kz::Outcome::Done);
    EXPECT_EQ(doc.measuringSystem, 0);
    EXPECT_EQ(doc.topMargin720, 720);
    EXPECT_EQ(doc.bottomMargin720, 360);
}

// The program measures in its own system (the settings' DefMeas, else the
// intl iMeasure): a report saved in the other one is converted as it opens,
// and the reports made after it are in the program's system again.
TEST(MeasuringSystem, AReportOfTheOtherSystemOpensInTheProgramsSystem) {
    kz::doctest::MessageRecorder recorder;
    kz::test::TempDir dir;
    kz::test::writeFile(dir / "T.DBF", kz::doctest::dbfTable({{"NAME", 'C', 20, 0}}));
    std::string table = (dir / "T.DBF").string();
    struct Case {
        std::uint8_t saved, program;
        std::int32_t top, bottom;          // as saved, in the saved system
        std::int32_t wantTop, wantBottom;  // as opened, in the program's
    };
    const Case cases[] = {
        {1, 0, 50, 100, 127, 254},  // half an inch and an inch in hundredths of a centimetre
        {0, 1, 127, 254, 50, 100},  // and back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        const auto file = dir / ("r" + std::to_string(c.saved) + ".kzd");
        {
            kz::CKzComposite model;
            kz::XbaseTables::attach(model);
            CKzDoc doc;
            doc.SetRecordModel(&model, nullptr);
            doc.NewEmptyReport();
            int slot = -1;
            ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
            ASSERT_EQ(doc.BuildInstantReport(), kz::Outcome::Done);
            doc.ChangeMeasuringSystem(c.saved);
            doc.settings[kz::kRsTopMargin] = c.top;
            doc.settings[kz::kRsBottomMargin] = c.bottom;
            doc.UpdatePageLayout();
            ASSERT_EQ(doc.SaveReportFile(file), kz::Outcome::Done);
        }
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.programMeasuringSystem = c.program;
        doc.measuringSystem = c.program;
        doc.newReportDefaults.topMargin = c.wantTop;
        ASSERT_EQ(doc.OpenReportFile(file), kz::Outcome::Done);
        EXPECT_EQ(doc.measuringSystem, c.program);
        EXPECT_EQ(doc.settings[kz::kRsTopMargin], c.wantTop);
        EXPECT_EQ(doc.settings[kz::kRsBottomMargin], c.wantBottom);
        EXPECT_EQ(doc.topMargin720, 360);  // the page the run prints is the same
        EXPECT_EQ(doc.bottomMargin720, 720);
        EXPECT_FALSE(doc.modified);  // converting as it opens changes nothing the user made
        doc.NewEmptyReport();
        EXPECT_EQ(doc.measuringSystem, c.program);
        EXPECT_EQ(doc.settings[kz::kRsTopMargin], c.wantTop);  // the new report's default, not converted again
    }
}
