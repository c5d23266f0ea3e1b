// The export settings: the type table, default extensions, the refusal of
// the report's own tables, and the settings stored in the report file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "export/export_records.h"
#include "export/kz_export.h"
#include "model/composite.h"
#include "model/table_slot.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

// Checks the export settings on their own, with no export run. A settings object is reset,
// changed, and then either asked to complete and accept an output name or stored into report
// content and loaded again. File names live in the document's paths, apart from the settings, so
// storing and loading take both. Each load here goes into settings that were just made or reset,
// so a value that differs from the defaults must have come from the stored content.
TEST(ExportTypes, TypesThreeAndFourAreNeverOffered) {
    CKzExport x(nullptr);
    for (const auto& row : x.exportTypes)
        EXPECT_EQ(isOfferedExportType(row), row.type != 3 && row.type != 4) << row.type;
    EXPECT_EQ(normalisedExportType(3), 2);
    EXPECT_EQ(normalisedExportType(4), 2);
    EXPECT_EQ(normalisedExportType(9), 9);
}

// ApplyDefaultExtension changes the caller's string in place, and its result says whether the
// finished name may be written.
TEST(ExportSettings, DefaultExtensionByTypeAndFileType) {
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    // Type 6 takes its extension from the data file type (1 CSV, 3 SDF, 2 and 4 TXT) and type 7
    // from the merge file type (1 CSV, 2 TXT); for the other types both stay at 1. Type 3 gives
    // TXT, so the extension follows the raw type and not the normalised one, which would be 2 and
    // XLS. The unknown type 42 also ends as TXT.
    struct Case {
        int type;
        int dataFileType, mergeFileType;
        const char* ext;
    } cases[] = {
        {0, 1, 1, "TXT"}, {1, 1, 1, "DBF"}, {10, 1, 1, "DBF"}, {2, 1, 1, "XLS"}, {3, 1, 1, "TXT"},
        {5, 1, 1, "RTF"}, {6, 1, 1, "CSV"}, {6, 3, 1, "SDF"},  {6, 2, 1, "TXT"}, {6, 4, 1, "TXT"},
        {7, 1, 1, "CSV"}, {7, 1, 2, "TXT"}, {8, 1, 1, "HTM"},  {9, 1, 1, "pdi"}, {42, 1, 1, "TXT"},
    };
    for (const auto& c : cases) {
        x.exportType = static_cast<std::uint8_t>(c.type);
        x.dataFileOptions.fileType = static_cast<std::uint8_t>(c.dataFileType);
        x.mergeFileOptions.fileType = static_cast<std::uint8_t>(c.mergeFileType);
        std::string name = "/tmp/kz-export-nowhere/out";
        EXPECT_TRUE(x.ApplyDefaultExtension(name));
        EXPECT_EQ(name, std::string("/tmp/kz-export-nowhere/out.") + c.ext) << c.type;
        // A name that has an extension keeps it whatever the type, so "out.dat" stays even where
        // the default is XLS.
        std::string named = "/tmp/kz-export-nowhere/out.dat";
        x.ApplyDefaultExtension(named);
        EXPECT_EQ(named, "/tmp/kz-export-nowhere/out.dat");
    }
}

TEST(ExportSettings, RefusesTheReportsOwnFilesAsFiles) {
    test::TempDir dir;
    test::writeFile(dir / "master.dbf", "table");
    test::writeFile(dir / "master.fpt", "memo");
    test::writeFile(dir / "other.dbf", "other");
    // A hard link gives the same file a second name, so comparing names alone would let
    // "alias.dbf" through.
    ASSERT_EQ(::link((dir / "master.dbf").c_str(), (dir / "alias.dbf").c_str()), 0);
    CKzDoc doc;
    CKzComposite model;
    const int slot = model.AddTableSlot();
    ASSERT_GE(slot, 0);
    // The file on disk is "master.dbf"; the slot's upper-case Windows spelling must still lead to
    // it.
    model.Slot(slot)->path = test::windowsSpelling(dir / "MASTER.DBF");  // as a report stores it
    // The model is a local object, so the release function handed over with it does nothing.
    doc.SetRecordModel(&model, [](CKzComposite*) {});
    CKzExport x(&doc);
    x.exportType = 1;
    // "master" has no extension: type 1 adds DBF, and the completed name is then the table.
    // "master.fpt" is named by no slot and is refused as the memo file beside the table.
    for (const char* name : {"master.dbf", "master", "alias.dbf", "master.fpt"}) {
        std::string path = (dir / name).string();
        EXPECT_FALSE(x.ApplyDefaultExtension(path)) << name;
    }
    // This file exists too, so existence alone is no ground for refusal.
    std::string other = (dir / "other.dbf").string();
    EXPECT_TRUE(x.ApplyDefaultExtension(other));
    // The model was declared after the document and is destroyed before it, so the document has to
    // let go of it here.
    doc.SetRecordModel(nullptr, {});
}

TEST(ExportRecords, RoundTripThroughTheReportFile) {
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    x.exportType = 7;
    x.textExportFlags = 2;
    x.xbaseExportBand = 70;
    x.worksheetExportBand = 110;
    x.viewerExportFlags = 0;
    x.dataFileOptions = {71, 4, ";|", 0x11};
    x.mergeFileOptions = {60, 2, "", 0};
    x.htmlOptions.exportFile = "/out/r.htm";
    x.htmlOptions.imageFormat = "GIF";
    // Each slot gets its own text, so two names exchanged on the way would show.
    for (std::size_t slot : {1, 3, 9, 10, 11, 12, 14}) doc.Paths().set(slot, "/out/file" + std::to_string(slot));

    doc::ReportContent content;
    storeExportSettings(x, doc.Paths(), content);
    doc::EncodeResult er;
    const doc::Bytes bytes = doc::encodeReport(content, doc::Encoding::Storage, &er);
    ASSERT_TRUE(er.ok) << er.error;
    doc::MemoryRecordSource src(bytes.data(), bytes.size());
    doc::ReportContent read;
    ASSERT_EQ(doc::decodeReport(src, doc::Encoding::Storage, &read).status, doc::DecodeStatus::Ok);

    // A second document with its own paths: the names compared below can only have come through
    // the bytes.
    CKzDoc doc2;
    CKzExport y(&doc2);
    y.ResetToDefaults();
    ASSERT_EQ(loadExportSettings(read, y, doc2.Paths()), Outcome::Done);
    EXPECT_EQ(y.exportType, 7);
    EXPECT_EQ(y.textExportFlags, 2);
    EXPECT_EQ(y.xbaseExportBand, 70);
    EXPECT_EQ(y.worksheetExportBand, 110);
    EXPECT_EQ(y.viewerExportFlags, 0);
    EXPECT_EQ(y.dataFileOptions, x.dataFileOptions);
    EXPECT_EQ(y.mergeFileOptions, x.mergeFileOptions);
    EXPECT_FALSE(y.htmlOptions.IsDifferent(x.htmlOptions));
    for (std::size_t slot : {1, 3, 9, 10, 11, 12, 14}) EXPECT_EQ(doc2.Paths().get(slot), doc.Paths().get(slot));
}

TEST(ExportRecords, TypeWithoutFileNameReadsAsNewReportDefaults) {
    CKzDoc doc;
    CKzExport x(&doc);
    x.ResetToDefaults();
    x.exportType = 4;                        // never offered; reads as the worksheet export
    x.dataFileOptions = {71, 4, ";", 0x10};  // options without a file name are not kept
    // The only file name set, which is why one export file is stored and no HTML options are.
    doc.Paths().set(kPathWorksheetExport, "/out/w.xls");
    doc::ReportContent content;
    storeExportSettings(x, doc.Paths(), content);
    ASSERT_EQ(content.exportFiles.size(), 1u);
    EXPECT_FALSE(content.htmlOptions);

    CKzExport y(&doc);
    y.ResetToDefaults();
    // A leftover band of 99 has to go in the reset, because the content holds no data file options
    // that could overwrite it.
    y.dataFileOptions.band = 99;  // what the previous report had
    y.ResetToDefaults();
    ASSERT_EQ(loadExportSettings(content, y, doc.Paths()), Outcome::Done);
    EXPECT_EQ(y.exportType, 2);
    EXPECT_EQ(y.dataFileOptions, DelimitedExportOptions{});
    EXPECT_TRUE(y.dataFileOptions.fieldNames());
}

TEST(ExportRecords, DamagedHtmlRecordFailsTheRead) {
    doc::ReportContent content;
    // The type byte 8 and then three bytes, too few for even the first of the three four-byte
    // integers that follow the type in a stored record.
    content.htmlOptions = doc::Bytes{8, 1, 0, 0};
    CKzExport y(nullptr);
    EXPECT_EQ(loadExportSettings(content, y, *std::make_unique<ReportPaths>()), Outcome::Failed);
}

}  // namespace
}  // namespace kz
