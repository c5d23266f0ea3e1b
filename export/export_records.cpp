/*
 * Converts between the export records of a stored report and the live settings, which are split
 * between CKzExport and the file names in ReportPaths. Each record type has its own path slot,
 * while the HTML options travel apart from the records with a file name of their own. Loading
 * applies the records in order on top of the present settings, and storing rebuilds the list from
 * nothing.
 */
#include "export/export_records.h"

#include "export/kz_export.h"

namespace kz {

namespace {

// These numbers are stored as the record's type and matched again on loading, so changing one
// would make existing records of that type go unrecognised.
enum ExportRecord : std::uint16_t {
    kRecText = 89,
    kRecXbase = 100,
    kRecWorksheet = 101,
    kRecRichText = 119,
    kRecWordMerge = 120,
    kRecDataFile = 121,
    kRecViewerFile = 142,
};

// The order of the three options must mirror delimitedRecord, or a stored report would load with
// its band, file type and flags mixed up. A separator of 12 characters is cut to its first 10.
void loadDelimited(const doc::ExportFile& e, DelimitedExportOptions& o) {
    o.band = e.option1;
    o.fileType = e.option2;
    o.flags = e.option3;
    o.separator = e.delimiter.substr(0, kMaxSeparatorLength);
}

doc::ExportFile delimitedRecord(std::uint16_t type, const DelimitedExportOptions& o) {
    doc::ExportFile e;
    e.type = type;
    e.option1 = o.band;
    e.option2 = o.fileType;
    e.option3 = o.flags;
    e.delimiter = o.separator;
    return e;
}

}  // namespace

Outcome loadExportSettings(const doc::ReportContent& content, CKzExport& x, ReportPaths& paths) {
    for (const doc::ExportFile& e : content.exportFiles) {
        // Every record carries an export type and the last one wins, even when its record type is
        // not known below. HTML options, when present, override them all.
        x.exportType = normalisedExportType(e.exportType);
        switch (e.type) {
        case kRecText:
            x.textExportFlags = e.option1;
            paths.set(kPathTextExport, e.fileName);
            break;
        case kRecXbase:
            x.xbaseExportBand = e.option1;
            paths.set(kPathXbaseExport, e.fileName);
            break;
        case kRecWorksheet:
            x.worksheetExportBand = e.option1;
            paths.set(kPathWorksheetExport, e.fileName);
            break;
        case kRecRichText: paths.set(kPathRichTextExport, e.fileName); break;
        case kRecViewerFile:
            x.viewerExportFlags = e.option1;
            paths.set(kPathViewerFileExport, e.fileName);
            break;
        case kRecDataFile:
            loadDelimited(e, x.dataFileOptions);
            paths.set(kPathDataFileExport, e.fileName);
            break;
        case kRecWordMerge:
            loadDelimited(e, x.mergeFileOptions);
            paths.set(kPathWordMergeExport, e.fileName);
            break;
        default: break;
        }
    }
    if (content.htmlOptions) {
        const auto type = x.htmlOptions.Decode(*content.htmlOptions);
        // On this failure, the settings and paths taken from the records above stay applied.
        if (!type) return Outcome::Failed;
        x.exportType = normalisedExportType(*type);
    }
    return Outcome::Done;
}

void storeExportSettings(const CKzExport& x, const ReportPaths& paths, doc::ReportContent& content) {
    content.exportFiles.clear();
    const auto put = [&](doc::ExportFile e, std::size_t slot) {
        // A type without a file name gets no record, so its options are not stored either. Those
        // written all carry the same current export type, so it does not matter which one is
        // loaded last.
        if (paths.empty(slot)) return;
        e.exportType = x.exportType;
        e.fileName = std::string(paths.get(slot));
        content.exportFiles.push_back(std::move(e));
    };
    doc::ExportFile e;
    e.type = kRecText;
    e.option1 = x.textExportFlags;
    put(e, kPathTextExport);
    // put takes its record by value, so e still holds the old options afterwards; the reset keeps
    // them out of the next record.
    e = {};
    e.type = kRecWorksheet;
    e.option1 = x.worksheetExportBand;
    put(e, kPathWorksheetExport);
    e = {};
    e.type = kRecXbase;
    e.option1 = x.xbaseExportBand;
    put(e, kPathXbaseExport);
    e = {};
    e.type = kRecRichText;
    put(e, kPathRichTextExport);
    e = {};
    e.type = kRecViewerFile;
    // The cast keeps the low eight bits of the flags, which is all that a later load gets back.
    e.option1 = static_cast<std::uint8_t>(x.viewerExportFlags);
    put(e, kPathViewerFileExport);
    put(delimitedRecord(kRecDataFile, x.dataFileOptions), kPathDataFileExport);
    put(delimitedRecord(kRecWordMerge, x.mergeFileOptions), kPathWordMergeExport);
    // The HTML options follow the same rule as put, but with the file name they hold themselves:
    // without one, nothing is stored and older options are dropped.
    if (x.htmlOptions.exportFile.empty())
        content.htmlOptions.reset();
    else
        content.htmlOptions = x.htmlOptions.Encode(x.exportType);
}

Outcome CKzExport::readFromContent(const doc::ReportContent& content, ReportPaths& paths) {
    return loadExportSettings(content, *this, paths);
}

void CKzExport::storeToContent(const ReportPaths& paths, doc::ReportContent& content) {
    storeExportSettings(*this, paths, content);
}

}  // namespace kz
