// FORMAT INFORMATION: print options, page set-up and record layout, a row
// of the table below each, then the options of every export type the
// report names a file for.
#include <cctype>
#include <cstdio>

#include "document/kz_doc.h"
#include "document/label_stocks.h"
#include "export/kz_export.h"
#include "model/composite.h"
#include "listing/spec_common.h"
#include "platform/printers/paper_sizes.h"
#include "services/text_helpers.h"

namespace kz::listing {

namespace {

// Prints a report's format settings by walking a table of rows, then adds the options of its file
// exports. A row holds its spacing, label and printer function, and writeFormatInformation moves
// to the right place before calling that function, so most printers write only the text of one
// line. The values come from the document's numbered settings and its content. The export part
// runs after the table and does its own line breaks and indents, with one branch for each kind
// that has options to show.
struct Row;
using RowPrinter = void (*)(SpecWriter&, const ListingInput&, const char* label, int index);

// One line of the section. newLines and indent are applied before printer is called. index is the
// setting to read for the printers that serve several rows; a printer tied to one fixed setting
// ignores it and its rows hold 0.
struct Row {
    int newLines;
    int indent;
    RowPrinter printer;
    const char* label;
    int index;
};

const doc::ReportSettings& words(const ListingInput& in) { return in.doc.settings; }

void title(SpecWriter& w, const ListingInput&, const char* label, int) { w.sectionTitle(label); }
void labelOnly(SpecWriter& w, const ListingInput&, const char* label, int) { w.putString(label); }
void number(SpecWriter& w, const ListingInput& in, const char* label, int index) {
    w.print("%s %d", label, words(in)[static_cast<std::size_t>(index)]);
}
// A stored 0 means yes: these settings are kept as "off" flags.
void yesNoRow(SpecWriter& w, const ListingInput& in, const char* label, int index) {
    w.print("%s %s", label, words(in)[static_cast<std::size_t>(index)] == 0 ? "Yes" : "No");
}

// The value is in hundredths of the report's unit, so 150 gives "1.50 inches" or "1.50 cm.". The
// decimal sign is the report's own, not that of the system. The unit is only named here; no
// conversion takes place.
std::string measureText(const ListingInput& in, std::int32_t hundredths) {
    const char decimal = static_cast<char>(in.doc.Content().formats.decimal);
    return formatFixed(static_cast<std::uint16_t>(hundredths), 2, decimal) + " " +
           (metricReport(in.doc) ? "cm." : "inches");
}
void measure(SpecWriter& w, const ListingInput& in, const char* label, int index) {
    w.print("%s %s", label, measureText(in, words(in)[static_cast<std::size_t>(index)]).c_str());
}

void printer(SpecWriter& w, const ListingInput& in, const char* label, int) {
    const auto& p = in.doc.Content().printer;
    std::string driver = p ? p->driver : std::string();
    // toupper is defined only for values of unsigned char and EOF, so a driver name with bytes
    // above 127 needs the cast.
    for (char& c : driver) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    w.print("%s %s on %s (%s.DRV)", label, p ? p->device.c_str() : "", p ? p->port.c_str() : "", driver.c_str());
}
void firstPage(SpecWriter& w, const ListingInput& in, const char* label, int) {
    w.print("%s %lu", label, static_cast<unsigned long>(in.doc.Content().page.firstPage));
}
void lastPage(SpecWriter& w, const ListingInput& in, const char* label, int) {
    w.print("%s %lu", label, static_cast<unsigned long>(in.doc.Content().page.lastPage));
}
// The setting is used directly as a position in kSources, so the order of the entries must not
// change; 7 gives "Automatic". The empty entries hold the places of numbers that have no name
// here, and for those the label is printed alone.
void paperSource(SpecWriter& w, const ListingInput& in, const char* label, int index) {
    static constexpr const char* kSources[] = {"",
                                               "Upper Tray",
                                               "Lower Tray",
                                               "Middle",
                                               "Manual Feed",
                                               "Envelope Tray",
                                               "Envelope Manual",
                                               "Automatic",
                                               "Tractor Feed",
                                               "Small Format",
                                               "Large Format",
                                               "Large Capacity",
                                               "",
                                               "",
                                               "Cassette"};
    const int v = words(in)[static_cast<std::size_t>(index)];
    // The bounds must match the 15 entries above. For a value outside them not even the label is
    // written, and the row stays as an indented blank line.
    if (v >= 0 && v < 15) w.print("%s %s", label, kSources[v]);
}
// The print file is kept with the report's page settings, where the Print
// dialog puts it and the report file keeps it.
void printToFile(SpecWriter& w, const ListingInput& in, const char* label, int) {
    const std::string& file = in.doc.Content().page.outputFile;
    // The file name is shown only when the output kind is 2. Any other kind prints "No", even if a
    // file name is still stored.
    w.print("%s %s", label, words(in)[kRsOutputKind] == 2 ? file.c_str() : "No");
}
// This setting is stored the plain way round, nonzero for yes, so it cannot share yesNoRow, which
// reads 0 as yes.
void collate(SpecWriter& w, const ListingInput& in, const char* label, int) {
    w.print("%s %s", label, words(in)[kRsCollateCopies] != 0 ? "Yes" : "No");
}

// Names only the codes listed. For any other code the result is null, and pageLength then
// describes the paper by its measurements.
const char* paperName(int code) {
    switch (code) {
    case 1: return "Letter";
    case 3: return "Tabloid";
    case 4: return "Ledger";
    case 5: return "Legal";
    case 7: return "Executive";
    case 8: return "A3";
    case 9: return "A4";
    case 11: return "A5";
    case 13: return "B4 (JIS)";
    case 14: return "B5 (JIS)";
    default: return nullptr;
    }
}

// The report's paper by its size: a known paper by name, any other as a
// user-defined size in the report's measure, height first.
void pageLength(SpecWriter& w, const ListingInput& in, const char* label, int) {
    const std::int32_t width = words(in)[kRsPageWidth], length = words(in)[kRsPageLength];
    // Without a usable size there is nothing to name or convert, so the label stands alone.
    if (width <= 0 || length <= 0) {
        w.putString(label);
        return;
    }
    if (const char* name = paperName(printers::paperCodeOfSize(width, length))) {
        w.print("%s %s", label, name);
        return;
    }
    const bool landscape = words(in)[kRsLandscape] != 0;
    // The larger side counts as the height in portrait and the smaller one in landscape, whichever
    // way round the two settings are stored. The orientation setting alone decides.
    const std::int32_t down = landscape ? std::min(width, length) : std::max(width, length);
    const std::int32_t across = landscape ? std::max(width, length) : std::min(width, length);
    // Tenths of a millimetre: hundredths of a centimetre, or of an inch.
    const auto inUnit = [&](std::int32_t tenthsMm) {
        // Metric needs no arithmetic, as a tenth of a millimetre is a hundredth of a centimetre:
        // 2000 reads as 20.00. For inches, 254 tenths make one inch and adding 127, half of that,
        // rounds to the nearest: 2000 gives 200127 / 254 = 787, shown as 7.87. The 100LL does the
        // product in 64 bits, so a large size cannot overflow.
        return metricReport(in.doc) ? tenthsMm : static_cast<std::int32_t>((tenthsMm * 100LL + 127) / 254);
    };
    const char decimal = static_cast<char>(in.doc.Content().formats.decimal);
    const std::string h = formatFixed(static_cast<unsigned>(inUnit(down)), 2, decimal);
    const std::string a = formatFixed(static_cast<unsigned>(inUnit(across)), 2, decimal);
    // A portrait page of 1500 by 2000 in an inch report prints as "7.87 x 5.91 inches".
    w.print("%s User defined: %s x %s %s", label, h.c_str(), a.c_str(),
            metricReport(in.doc) ? "centimeters" : "inches");
}
void orientation(SpecWriter& w, const ListingInput& in, const char* label, int) {
    w.print("%s %s", label, words(in)[kRsLandscape] == 0 ? "Portrait" : "Landscape");
}
// Both ruler printers carry their own label and ignore the one passed in, which is why their rows
// in the table have an empty string.
void horizontalRuler(SpecWriter& w, const ListingInput& in, const char*, int) {
    w.print("%s %d", "Horizontal ruler spacing:", in.doc.CharsPerInch());
}
void verticalRuler(SpecWriter& w, const ListingInput& in, const char*, int) {
    const int lpi = words(in)[kRsLinesPerInch];
    // Zero or a negative setting counts as not set and is shown as 6 lines per inch.
    w.print("%s %d", "Vertical ruler spacing:", static_cast<int>(static_cast<std::uint16_t>(lpi > 0 ? lpi : 6)));
}
void whichRecords(SpecWriter& w, const ListingInput& in, const char* label, int) {
    const int v = words(in)[kRsDeletedSelection];
    // Only 1 and 2 have a meaning of their own; 0 and any other value are listed as "Non-deleted".
    w.print("%s %s", label, v == 1 ? "Deleted" : v == 2 ? "All" : "Non-deleted");
}
void labelType(SpecWriter& w, const ListingInput& in, const char* label, int) {
    // The label is printed even when no label stock is set, with nothing after it.
    w.print("%s", label);
    if (!in.doc.labelStockName.empty()) w.print(" %s", in.doc.labelStockName.c_str());
}
void recordOrder(SpecWriter& w, const ListingInput& in, const char* label, int) {
    w.print("%s %s", label, doc::IsLabelOrderDown(in.doc) ? "Down" : "Across");
}
void recordsAcross(SpecWriter& w, const ListingInput& in, const char* label, int) {
    // The setting holds one less than the number of records, so a stored 0 prints as 1.
    w.print("%s %d", label, words(in)[kRsRecordsAcrossMinus1] + 1);
}
// The number of copies can come from a field or be a fixed number. 0xFFFF marks that no field is
// set; a field number the model does not know also falls back to the fixed number.
void recordCopies(SpecWriter& w, const ListingInput& in, const char* label, int) {
    const std::uint16_t field = in.doc.Content().page.recordCopiesField;
    const FieldEntry* e = field != 0xFFFF ? in.model.GetFieldEntry(field) : nullptr;
    if (!e) {
        w.print("%s %d", label, words(in)[kRsRecordCopies]);
        return;
    }
    const bool calculated = (e->fieldFlags & kFfCalculation) != 0;
    // The parentheses after the name tell a calculated field from one stored in a table.
    w.print("%s %s%s", label, qualifiedName(in.model, field).c_str(), calculated ? "()" : "");
}

// The order here is the order on the page. Headings are indented by 8 and their settings by 10,
// and the section title takes two line breaks where other rows take one. A new row needs a printer
// that fits its setting: yesNoRow for settings kept as "off" flags, measure for hundredths of a
// unit, number for plain values.
constexpr Row kRows[] = {
    {2, 0, title, "FORMAT INFORMATION", 0},
    {1, 8, labelOnly, "Print Options", 0},
    {1, 10, printer, "Current printer:", 0},
    {1, 10, number, "Number of report copies:", kRsReportCopies},
    {1, 10, firstPage, "Starting page number:", 0},
    {1, 10, lastPage, "Ending page number:", 0},
    {1, 10, paperSource, "Paper Source:", kRsRecordOptions},
    {1, 10, printToFile, "Print to File:", 0},
    {1, 10, collate, "Collate copies:", 0},
    {1, 8, labelOnly, "Page Setup", 0},
    {1, 10, pageLength, "Page length:", 0},
    {1, 10, measure, "Top margin:", kRsTopMargin},
    {1, 10, measure, "Bottom margin:", kRsBottomMargin},
    {1, 10, measure, "Left margin:", kRsLeftMargin},
    {1, 10, measure, "Right margin:", kRsRightMargin},
    {1, 10, orientation, "Page orientation:", 0},
    {1, 10, yesNoRow, "Interline spacing:", kRsInterlineSpacing},
    {1, 10, horizontalRuler, "", 0},
    {1, 10, verticalRuler, "", 0},
    {1, 8, labelOnly, "Record Layout", 0},
    {1, 10, yesNoRow, "Compress record/group lines?", kRsCompressLines},
    {1, 10, yesNoRow, "Suppress record lines?", kRsSuppressRecordLines},
    {1, 10, yesNoRow, "Begin new line on semicolon?", kRsSemicolonNewLine},
    {1, 10, yesNoRow, "Headers/footers in summary?", kRsSummaryHeadersFooters},
    {1, 10, yesNoRow, "Break record area?", kRsBreakRecordArea},
    {1, 10, whichRecords, "Print which records?", 0},
    {1, 10, labelType, "Label type:", 0},
    {1, 10, recordOrder, "Record order:", 0},
    {1, 10, recordsAcross, "Records across:", 0},
    {1, 10, number, "Columns across:", kRsColumnsAcross},
    {1, 10, measure, "Record width:", kRsRecordWidth},
    {1, 10, measure, "Record height:", kRsRecordHeight},
    {1, 10, recordCopies, "Record copies:", 0},
};

// ---- export options ----------------------------------------------------------

std::string bandTypeName(const ListingInput& in, int band) {
    // Only these band numbers are passed on to bandNameOf: 5, 60, 110 and the runs 20 to 27 and 70
    // to 77. Any other number gives an empty name, and bandTypeLine then leaves the text out.
    const bool known =
        band == 5 || band == 110 || band == 60 || (band >= 20 && band <= 27) || (band >= 70 && band <= 77);
    return known ? bandNameOf(in, band) : std::string();
}

// Writes the indent even when the band has no name, and does not end the line. The caller has to
// call newLine afterwards.
void bandTypeLine(SpecWriter& w, const ListingInput& in, int band) {
    w.padBlanks(12);
    if (const std::string name = bandTypeName(in, band); !name.empty()) w.print("%s %s", "Band type:", name.c_str());
}

// Serves both the data file and the merge file, which keep their options in the same structure. It
// ends its own last line, so the caller adds no line break.
void delimitedOptions(SpecWriter& w, const ListingInput& in, const DelimitedExportOptions& o) {
    bandTypeLine(w, in, o.band);
    w.newLine();
    w.padBlanks(12);
    // Whatever is not 1, 2 or 3 is described as user-specified, but the separator line below
    // appears only for exactly 4.
    const char* type = o.fileType == 1   ? "Comma Separated Value"
                       : o.fileType == 2 ? "Tab Separated Value"
                       : o.fileType == 3 ? "Fixed Width"
                                         : "User-specified Character Separated Value";
    w.print("%s %s", "File Type:", type);
    if (o.fileType == 4) {
        w.newLine();
        w.padBlanks(14);
        w.print("%s %s", "Separator:", o.separator.empty() ? "<none>" : o.separator.c_str());
    }
    w.newLine();
    w.padBlanks(12);
    w.print("%s %s", "Character set:", o.dosCharset() ? "DOS (PC)" : "Windows (ANSI)");
    w.newLine();
    w.padBlanks(12);
    w.print("%s %s", "Field Names:", o.fieldNames() ? "On first line" : "Not included on first line");
    w.newLine();
}

// An HTML option goes on from the line before it (the file name's): on a
// line of its own when it would not fit the page there (a long file name).
void htmlOptionText(SpecWriter& w, const std::string& text) {
    constexpr std::size_t kIndent = 10;
    // A text that ends exactly at the last column still fits. With the column at 30, the indent of
    // 10 and a text of 25 need 65 columns. Since each option ends its own line, only the first one
    // written can share the line with the file name.
    if (w.column() + kIndent + text.size() > kSpecPageColumns) w.newLine();
    w.padBlanks(static_cast<int>(kIndent));
    w.putString(text);
    w.newLine();
}

void htmlOptions(SpecWriter& w, const HtmlExportOptions& o) {
    if (o.block.borderOn)
        htmlOptionText(w, "Table Border Width: " + std::to_string(static_cast<int>(o.block.borderSetting)));
    // The colour is listed when the background kind is 1, and also when no image is named, so one
    // of the two lines is always printed. The image line needs both another kind and an image
    // name.
    if (o.block.backgroundKind == 1 || o.backgroundImage.empty()) {
        std::string name = "Black";
        for (int i = 0; i < 16; ++i) {
            // The table's values are 0x00BBGGRR, as the option stores them.
            static constexpr std::uint32_t kColours[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                                         0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                                         0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
            // The position in kColours is the number handed to colourName, so the two orders must
            // agree. With red in the lowest byte, 0x0000FF at position 9 is pure red.
            if (kColours[i] == o.backgroundColour) {
                name = colourName(i);
                break;
            }
        }
        // The text needs 11 characters, "0x", eight digits and a blank, plus the ending zero, so
        // 16 bytes are enough.
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%08x ", o.backgroundColour);
        htmlOptionText(w, "Background Color: " + std::string(colour) + name);
    } else {
        w.labelledText(std::string_view("Background Image:"), o.backgroundImage, 12, false, 14, true);
    }
    w.padBlanks(10);
    w.print("Image File Format: %s", o.imageFormat.c_str());
    w.newLine();
    w.newLine();
}

void exportOptions(SpecWriter& w, const ListingInput& in) {
    // The application hands the document its export settings; a document
    // made without it may still hold them as its settings store.
    const CKzExport* ex = in.doc.Export() ? in.doc.Export() : dynamic_cast<const CKzExport*>(&in.doc.ExportStore());
    enum Kind { Text, Xbase, Worksheet, Rtf, Html, Viewer, DataFile, MergeFile };
    struct Type {
        // A copy of the path, so the entry does not depend on what the lookup returned staying
        // alive.
        Kind kind;
        const char* name;
        std::string file;
    };
    const auto path = [&](std::size_t slot) { return std::string(in.doc.paths.get(slot)); };
    const Type types[] = {
        {Text, "Text", path(kPathTextExport)},
        {Xbase, "Xbase", path(kPathXbaseExport)},
        {Worksheet, "Worksheet", path(kPathWorksheetExport)},
        {Rtf, "Rich Text Format (RTF)", path(kPathRichTextExport)},
        {Html, "HTML", ex ? ex->htmlOptions.exportFile : std::string()},
        {Viewer, "ActiveX Viewer File", path(kPathViewerFileExport)},
        {DataFile, "Text Data File", path(kPathDataFileExport)},
        {MergeFile, "Word Merge File", path(kPathWordMergeExport)},
    };
    bool first = true;
    for (const Type& t : types) {
        // An export type counts as used only if it has a file name. The heading waits for the
        // first such type, so a report without export files gets no "Export Options" at all.
        if (t.file.empty()) continue;
        if (first) {
            w.newLine();
            w.padBlanks(8);
            w.putString("Export Options");
            w.newLine();
            first = false;
        }
        w.padBlanks(10);
        w.print("%s %s", t.name, "Export");
        // For HTML the line is left open here because htmlOptionText measures the current column
        // to decide whether its first text still fits.
        w.labelledText(std::string_view("File name:"), t.file, 12, false, 14, true);
        // The HTML options go on from the file name's line.
        if (t.kind != Html) w.newLine();
        if (!ex) continue;
        // Each branch has to leave the output at the start of a line, as the next type begins with
        // its indent. RTF and the viewer file have no options and end with their file name.
        switch (t.kind) {
        case Text:
            w.padBlanks(12);
            w.print("%s %s",
                    "Character set:", (ex->textExportFlags & kTextAnsiCharset) ? "Windows (ANSI)" : "DOS (PC)");
            w.newLine();
            w.padBlanks(12);
            w.print("%s %s",
                    "Carriage returns:", (ex->textExportFlags & kTextBreakPerBand) ? "Once per band" : "Every line");
            w.newLine();
            break;
        case Xbase:
            // The band line does not end itself, so here and for the worksheet the line break
            // follows it.
            bandTypeLine(w, in, ex->xbaseExportBand);
            w.newLine();
            break;
        case Worksheet:
            bandTypeLine(w, in, ex->worksheetExportBand);
            w.newLine();
            break;
        case Html: htmlOptions(w, ex->htmlOptions); break;
        case DataFile: delimitedOptions(w, in, ex->dataFileOptions); break;
        case MergeFile: delimitedOptions(w, in, ex->mergeFileOptions); break;
        default: break;
        }
    }
}

}  // namespace

// The line breaks come before a row, not after it, so the last row leaves its line open.
// exportOptions therefore begins its heading with a line break of its own.
void writeFormatInformation(SpecWriter& w, const ListingInput& in) {
    for (const Row& r : kRows) {
        for (int i = 0; i < r.newLines; ++i) w.newLine();
        w.padBlanks(r.indent);
        r.printer(w, in, r.label, r.index);
    }
    exportOptions(w, in);
}

}  // namespace kz::listing
