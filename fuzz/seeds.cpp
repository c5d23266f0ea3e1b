// Writes the fuzz targets' seeds with the project's own writers, one folder
// a target under the folder named on the command line: report libraries of
// each cell size, report files, expressions, settings, command lines,
// sort-order files, text report definitions and control files. The shared
// fixtures are added to the corpus by the replay and scripts/fuzz.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/chart_record.h"
#include "drivers/writers/biff8_writer.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "document/repio.h"
#include "expr/compile/compile.h"
#include "export/export_records.h"
#include "export/kz_export.h"
#include "expr/query/query_lines.h"
#include "fuzz/expression_model.h"
#include "fuzz/fuzz_support.h"
#include "launcher/set_file.h"
#include "platform/storage/compound_file.h"
#include "run/page_record.h"
#include "services/library_engine.h"
#include "tests/document/sample_report.h"
#include "tests/launcher/example_set.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and zero bytes as given, and a seed of the same name is replaced.
void put(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// Names follow the position in the list, so a text inserted in the middle renames all seeds after
// it; add new ones at the end to keep the names.
void putAll(const fs::path& folder, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) put(folder, "seed-" + std::to_string(i), texts[i]);
}

// One filled document feeds the report file, the bare record stream and the libraries.
// SaveReportFile and the library calls get plain paths rather than going through put, so main
// makes both folders before this runs.
void reportSeeds(const fs::path& out) {
    kz::CKzDoc doc;
    kz::doctest::fillSampleReport(doc);
    doc.SaveReportFile(out / "report_file" / "orders.kzd");
    const auto lib = kz::doc::encodeReport(doc.content, kz::doc::Encoding::Library, nullptr);
    put(out / "report_file", "orders.records", std::string(lib.begin(), lib.end()));
    // Libraries of each cell size: two reports, one replaced, one deleted,
    // so that they hold a free chain too.
    for (const int cell : {32, 64, 128, 256, 512}) {
        const fs::path path = out / "library" / ("cells" + std::to_string(cell) + ".qv5");
        // Opened here only to create the file with the wanted cell size, and closed at once
        // because each save below opens the library again by its path.
        kz::LibraryFile* f = doc.Library().OpenOrCreateLibraryFile(path, kz::LibraryShare::DenyWrite, nullptr, 5, cell);
        doc.Library().CloseLibraryFile(f);
        doc.SaveLibraryReport(path, "Orders");
        doc.SaveLibraryReport(path, "Second");
        // Saving under a name already in the library is what makes the replaced entry; Third is
        // then saved after that replacement.
        doc.SaveLibraryReport(path, "Orders");
        doc.SaveLibraryReport(path, "Third");
        kz::LibraryFile* lib = doc.Library().OpenLibraryFile(path, kz::LibraryShare::DenyWrite,
                                                             kz::LibraryAccess::ReadWrite, nullptr, cell);
        // The entry to delete is found by its name alone, so nothing else in the node is filled.
        // The deletion comes last: a save after it could take up the freed cells again, and the
        // seed would lose its free chain.
        kz::LibraryDirNode node;
        node.name = "Second";
        if (lib) doc.Library().DeleteLibraryEntry(lib, node);
        doc.Library().CloseLibraryFile(lib);
    }
}

// Code as the compiler writes it, for each of the expression seeds.
void codeSeeds(const fs::path& out, const std::vector<std::string>& expressions) {
    // One model serves all the expressions. Each compilation leaves its code in the model's code
    // area, so the bytes are copied out to a file before the next one starts.
    kz::fuzz::ExpressionModel m;
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        kz::expr::CompileOutput compiled;
        kz::FieldEntry entry;
        // The same flags as the expression target sets, so that the code is compiled the way that
        // target compiles it.
        entry.fieldFlags = kz::kFfCalculation | kz::kFfUserDefined;
        // An expression that does not compile leaves a gap in the numbers instead of shifting
        // them: seed-3 here always comes from seed-3 of the expression folder.
        if (kz::expr::compileExpression(m.model, expressions[i], compiled, &entry) != 0) continue;
        const std::uint8_t* area = kz::expr::codeArea(m.model);
        put(out / "stored_code", "seed-" + std::to_string(i), std::string(area, area + compiled.codeLength));
    }
}

// Query code as the query editor encodes it: a condition on each field,
// joined by and and or, with brackets.
void querySeeds(const fs::path& out) {
    // Field numbers in the lines below are positions in this model, in the order its constructor
    // adds the fields: 0 is NAME, 1 AMOUNT, 2 PAID and 3 DUE. Changing that order changes which
    // type each condition is on.
    kz::fuzz::ExpressionModel m;
    kz::expr::QueryEnvironment env;
    // The query_code target decodes with this same date pattern; the date typed in the last
    // condition is written to match it.
    env.intl.shortDate = "MM/dd/yyyy";
    auto line = [](int field, std::uint8_t op, std::string text, std::uint8_t connective) {
        kz::expr::QueryLine l;
        l.connective = connective;
        l.fieldId = field;
        l.op = op;
        l.valueText = std::move(text);
        return l;
    };
    // The first line has connective 0, as no condition stands before it to be joined to. The
    // values are texts as a user types them, so the name carries its own quotes and the logical
    // value its dots.
    std::vector<kz::expr::QueryLine> lines = {
        line(1, kz::expr::kQueryGreater, "100", 0), line(0, kz::expr::kQueryEqual, "\"Smith\"", 2),
        line(2, kz::expr::kQueryEqual, ".T.", 1), line(3, kz::expr::kQueryLess, "01/02/2024", 1)};
    // The brackets enclose the second and third conditions, those on NAME and PAID, and leave the
    // ones on AMOUNT and DUE outside.
    lines[1].openBrackets = 1;
    lines[2].closeBrackets = 1;
    kz::expr::QueryEncodeError error;
    bool changed = false;
    // Encodes the first line, then the first two, and so on, so the seeds grow from one condition
    // to four and are numbered from 1. The run of two opens a bracket that only the third line
    // closes; any run the encoder refuses is passed over.
    for (std::size_t n = 1; n <= lines.size(); ++n) {
        const std::vector<kz::expr::QueryLine> some(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
        if (!kz::expr::EncodeQuery(m.model, env, some, error, changed)) continue;
        // The encoder leaves its result in the model's query, where the next round replaces it.
        // The same bytes go to two folders because both targets read stored query code.
        const auto code = m.model.query.code.bytes();
        put(out / "query_code", "seed-" + std::to_string(n), std::string(code.begin(), code.end()));
        put(out / "query_filter", "seed-" + std::to_string(n), std::string(code.begin(), code.end()));
    }
}

// Line data of each kind of page record, with an escaped 27 in the text.
void pageSeeds(const fs::path& out) {
    // The writer fills this buffer and does not own it, so the buffer must outlive the writer, and
    // only the first size() bytes are meant for the seed.
    char buf[512];
    kz::run::LineWriter w(buf, sizeof buf);
    w.font(1, 3, 10);
    w.position(120);
    // The space after 1b also ends the escape in the source: without it the d of due would be read
    // as another hex digit.
    w.text("Total \x1b due");
    w.centreIn(400);
    w.text("centred");
    w.centreInEnd();
    w.rightAligned();
    w.text("12.50");
    w.rightEnd(900);
    w.centred();
    w.text("x");
    w.centreEnd(300);
    w.lower(-12);
    w.colour(255, 0, 10);
    // The value 27 once more, here through the call for a single character instead of inside a
    // text.
    w.character(27);
    put(out / "page_records", "line", std::string(w.data(), w.size()));
    // Holds no page record at all, so the readers also start from line data that is only text.
    put(out / "page_records", "text", "plain text only");
}

// A default chart and one with titles, a value range and two series.
void chartSeeds(const fs::path& out) {
    using namespace kz::chart;
    // Each entry goes through the chart writer, so a change of the record's layout reaches the
    // seeds when they are made again.
    const auto putEntry = [&](const std::string& name, const ChartEntry& e) {
        const auto bytes = writeChartRecord(e);
        put(out / "chart_record", name, std::string(bytes.begin(), bytes.end()));
    };
    putEntry("default", ChartEntry{});
    ChartEntry e;
    // The second and fourth numbers span 300 when both ends are counted, 319 - 20 + 1, which
    // agrees with the height set next.
    e.frame = {10, 20, 410, 319};
    e.height = 300;
    e.chart->chartTitle = "Sales";
    e.chart->depthTitle = "Depth";
    e.chart->rangeMode = 1;
    e.chart->rangeMin = -2.5;
    e.chart->series.emplace_back().valueField = 1;
    // This reference is taken after the last series is added, since adding another could move the
    // elements and leave it dangling. The first series sets only its value field, this one its
    // sub-value and sub-sort fields too.
    ChartList& s = e.chart->series.emplace_back();
    s.valueField = 2;
    s.subValueField = 4;
    s.subSortField = 6;
    putEntry("series", e);
}

// A report whose export settings name a file for every type, with a
// character-separated data file and HTML options of their own, as a record
// stream and a report file; and the HTML options record alone.
void exportSettingsSeeds(const fs::path& out) {
    // Works on a document of its own, so the export settings stored in it do not reach the seeds
    // made by reportSeeds.
    kz::CKzDoc doc;
    kz::doctest::fillSampleReport(doc);
    kz::CKzExport x(nullptr);
    // Must come before the assignments below, which it would otherwise overwrite with defaults.
    x.ResetToDefaults();
    x.exportType = 7;
    x.dataFileOptions.fileType = 4;
    x.dataFileOptions.separator = "|";
    x.htmlOptions.exportFile = "C:\\WEB\\ORDERS.HTM";
    x.htmlOptions.imageFolder = "images";
    x.htmlOptions.backgroundImage = "paper.jpg";
    x.htmlOptions.imageFormat = "GIF";
    kz::ReportPaths paths;
    // Names and slots are paired by position, seven of each: ORDERS.DBF goes with
    // kPathXbaseExport. The loop counts by the slots, so a slot added without a name would read
    // past the end of the names.
    const char* names[] = {"ORDERS.TXT", "ORDERS.DBF", "ORDERS.XLS", "ORDERS.RTF",
                           "ORDERS.KZV", "ORDERS.CSV", "MERGE.TXT"};
    const std::size_t slots[] = {kz::kPathTextExport,     kz::kPathXbaseExport,      kz::kPathWorksheetExport,
                                 kz::kPathRichTextExport, kz::kPathViewerFileExport, kz::kPathDataFileExport,
                                 kz::kPathWordMergeExport};
    for (std::size_t i = 0; i < std::size(slots); ++i) paths.set(slots[i], names[i]);
    // Puts the settings and paths into the document's content. Both the record stream and the
    // report file are written from that content, so this has to come before either.
    kz::storeExportSettings(x, paths, doc.content);
    const auto lib = kz::doc::encodeReport(doc.content, kz::doc::Encoding::Library, nullptr);
    put(out / "export_settings", "orders.records", std::string(lib.begin(), lib.end()));
    // The put just above has already made this folder, which the save relies on.
    doc.SaveReportFile(out / "export_settings" / "orders.kzd");
    // The options are encoded for the export type chosen above, so this seed changes along with
    // that number.
    const auto html = x.htmlOptions.Encode(x.exportType);
    put(out / "export_settings", "html.options", std::string(html.begin(), html.end()));
}

// A dBASE III control table: a report, a printer letter, copies, a window
// flag and a field of the user's, two records, the second deleted.
void controlTableSeed(const fs::path& out) {
    // Builds the table byte by byte: a 32-byte header, a 32-byte descriptor for each field, an end
    // mark, then the records. The lengths in the header are worked out from the field list, but
    // the record texts are laid out by hand and must be changed together with it.
    struct Field {
        const char* name;
        char type;
        std::uint8_t length;
    };
    const Field fields[] = {{"RI_REPORT", 'C', 12}, {"RI_PRINTER", 'C', 4}, {"RI_COPIES", 'N', 3},
                            {"RI_WMAX", 'L', 1},    {"RI_PREVIEW", 'C', 1}, {"CUSTNO", 'C', 6}};
    // Each text starts with the deletion mark, a space for a live record or an asterisk for a
    // deleted one, followed by the fields padded to their widths with nothing between them.
    const std::vector<std::string> records = {" SALES       D     2TN1001  ", "*SALES       9     1FY1002  "};
    // Starts at 1 for the deletion mark. The fields add 12 + 4 + 3 + 1 + 1 + 6 = 27, so a record
    // is 28 bytes, the length of both texts above.
    std::uint16_t recordLength = 1;
    for (const Field& f : fields) recordLength = static_cast<std::uint16_t>(recordLength + f.length);
    // Header, descriptors and the end mark: 32 + 32 * 6 + 1 = 225, the offset at which the first
    // record begins.
    const auto headerLength = static_cast<std::uint16_t>(32 + 32 * std::size(fields) + 1);
    std::string t(32, '\0');
    t[0] = '\x03';
    // Bytes 1 to 3 are the date of the last update: years since 1900, month and day.
    t[1] = 126;
    t[2] = t[3] = 1;
    // The record count takes four bytes, low byte first. Setting the lowest is enough for two
    // records, as the others are already zero.
    t[4] = static_cast<char>(records.size());
    // Both lengths are two-byte numbers with the low byte first: 225 is stored as E1 00 and 28 as
    // 1C 00.
    t[8] = static_cast<char>(headerLength & 0xFF);
    t[9] = static_cast<char>(headerLength >> 8);
    t[10] = static_cast<char>(recordLength & 0xFF);
    t[11] = static_cast<char>(recordLength >> 8);
    for (const Field& f : fields) {
        std::string d(32, '\0');
        // Replaces as many zero bytes as the name is long, so the descriptor stays 32 bytes. A
        // name has eleven bytes including its closing zero, so ten characters, as in RI_PRINTER,
        // is the longest that fits.
        d.replace(0, std::char_traits<char>::length(f.name), f.name);
        d[11] = f.type;
        // Byte 17, the number of decimals, stays zero, which suits RI_COPIES as a whole number.
        d[16] = static_cast<char>(f.length);
        t += d;
    }
    // Ends the list of descriptors; it is the one extra byte counted in the header length.
    t += '\x0D';
    // Cuts a text that is too long down to the record length, but does not pad a short one, which
    // would shift the records after it.
    for (const std::string& r : records) t += r.substr(0, recordLength);
    // The end-of-file mark that dBASE writes after the last record.
    t += '\x1A';
    // Stored beside the text seeds, because the key_reader target reads every input both as text
    // and as a table.
    put(out / "key_reader", "control.dbf", t);
}

// The workbook stream of a worksheet export over two sheets: texts, a date,
// numbers and logical values.
void worksheetSeeds(const fs::path& out) {
    // A scratch folder for the writer, not a target's corpus, which is why it is removed again at
    // the end.
    const fs::path work = out / "worksheet-work";
    fs::create_directories(work);
    kz::exportw::Biff8Writer w;
    // The loop below writes four rows, more than one sheet may hold, so the export has to go on to
    // a second sheet.
    w.rowsPerSheet = 3;
    if (!w.open(work / "data.TMP",
                {{"CITY", 'C', 10, 0, 0}, {"ORDERED", 'D', 8, 0, 0}, {"AMOUNT", 'N', 8, 2, 0}, {"PAID", 'L', 1, 0, 0}},
                work))
        return;
    // Each row makes one call for each column, in the order the columns were given to open, and
    // then ends the row. Row 1 is Oslo, 45001, 1.25 and false.
    for (int i = 0; i < 4; ++i) {
        w.text(i % 2 ? "Oslo" : "Z\xFCrich");
        w.serial(45000 + i);
        w.number(1.25 * i);
        w.logical(i % 2 == 0);
        w.endRow();
    }
    // The file is read back only after close has succeeded, since until then the workbook is not
    // complete.
    if (!w.close()) return;
    // The seed is the Workbook stream taken out of its compound file, so the target starts
    // directly on worksheet records.
    if (auto root = kz::storage::readCompoundFile(work / "data.TMP"))
        if (const kz::storage::Element* book = root->find("Workbook"))
            put(out / "worksheet", "two-sheets", std::string(book->data.begin(), book->data.end()));
    std::error_code ec;
    fs::remove_all(work, ec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    kz::fuzz::quietMessages();
    const fs::path out = argv[1];
    std::error_code ec;
    // Deletes everything under the folder named on the command line, so that seeds no longer
    // written do not linger. Never name a folder that holds anything else. An absent folder is no
    // error.
    fs::remove_all(out, ec);
    // The report and library savers need these two folders to exist; the other seeds go through
    // put, which makes its own.
    fs::create_directories(out / "report_file");
    fs::create_directories(out / "library");
    reportSeeds(out);
    // Field names here must be those of the expression model. The last text gives STR a width
    // above 2147483647, the largest 32-bit signed number, and that number itself as the decimals.
    const std::vector<std::string> expressions = {"1+2*3",
                                                  "NAME + \"x\"",
                                                  "IIF(PAID, AMOUNT * 1.5, -AMOUNT)",
                                                  "STR(AMOUNT, 10, 2)",
                                                  "DTOC(DUE + 30)",
                                                  "SUBSTR(UPPER(TRIM(NAME)), 2, 3)",
                                                  "TRANSFORM(AMOUNT, \"999,999.99\")",
                                                  "CDOW(DATE())",
                                                  "ROUND(AMOUNT / 3, 2) >= 10 .AND. .NOT. PAID",
                                                  "LEFT(NOTES, 5)",
                                                  "VAL(\"12.50\") % 7",
                                                  "INLIST(1, 2, 3)",
                                                  "STOC(3600, HH:MM:SS)",
                                                  "DTEPART(YEAR, DUE)",
                                                  "SPELLNUM(1234)",
                                                  "REPLICATE(\"ab\", 40)",
                                                  "\"a\" $ NAME",
                                                  "MAX(AMOUNT, 5) - MIN(1, 2)",
                                                  "CTOD(\"01/02/2024\")",
                                                  "STR(1, 2547483647, 2147483647)"};
    putAll(out / "expression", expressions);
    // Takes the same list, so that the two folders number their seeds alike.
    codeSeeds(out, expressions);
    pageSeeds(out);
    chartSeeds(out);
    worksheetSeeds(out);
    querySeeds(out);
    // The first settings seed is one file written over two lines.
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    putAll(out / "settings", {"[Defaults]\nDataDir=C:\\DATA\nDefMeas=1\nRightM=50\n[Preferences]\nSplash=0\nMemoEd=1\n"
                              "[Save List]\nReport32=orders\nLibrary32=C:\\REPORTS\\LIB.QV5\n",
                              "[Special]\nSaveWizScript=1\n[Export]\nXGray=1,0,1\n", "C:\\DATA\\ORDERS.KZD /G /P",
                              "/T control.kzs", "lib.qv5 \"Monthly report\" /S"});
    // In the ANSI set C6 is the ligature AE and D6 is O with two dots. The first text maps
    // characters with an equals sign or a less-than sign, the second maps letter pairs with a
    // greater-than sign.
    putAll(out / "sort_order", {"DBCHARS=ANSI\nCOMPARISONS=IDENTICAL\nCASE=COMBINED\nSPACEDOT=183\n"
                                "A=a\nAE=\xC6\nO<\xD6\n",
                                "SRTCHARS=ANSI\nINDEXCASE=COMBINED\nINDEXSRT=USESRT\nCH>C\nLL>L\n"});
    // A single definition in one string. Its first lines end in CR LF and the later ones in LF
    // alone, and one section name is in small letters, so the seed covers both forms.
    putAll(out / "text_definition",
           {"[Report]\r\nMasterTable=ORDERS.DBF\r\nReportName=Orders\r\n[PageFormat]\nPageSize=3\nTopMargin=0.5\n"
            "Landscape=T\n[RecordFormat]\nRecordWidth=8\n[PageHeader]\nTextField=\"Name\",F,0,0,B\n[record]\n"
            "CharField=NAME\nNumField=AMOUNT,T,+0.1,2,,8,2,1\nDateField=DUE,F,5.0,0,,2\n[Summary]\n"
            "CalcNum=GrAmount,F,3.0,2,,,,0,1,AMOUNT,G,E,T\nCalcChar=Upper,F,0,0,,20,\"UPPER(NAME)\"\n"
            "[Sort]\nSortField1=NAME\nGroupField1=DUE\n[Actions]\nMenu=FilePrintPreview\n"});
    // NOTES is declared in the table definition but given in neither row, so the seed also holds a
    // field without a value.
    putAll(out / "wizard_input",
           {"[System]\r\nProduct=0\r\nPitch=12\r\nPageWidth=7.50\r\nWindow=0\r\n\r\n[TableDef]\r\n"
            "NAME=0,20\r\nAMOUNT=1,8,2\r\nDUE=2,8\r\nNOTES=4,10\r\n\r\n[Row1]\r\nNAME=Ann\r\nAMOUNT=12.50\r\n"
            "DUE=01/02/2026\r\n\r\n[Row2]\r\nNAME=Bob\r\nAMOUNT=9\r\nDUE=12/31/2025\r\n"});
    // The second text sets RI_WTOP to a letter where RI_WLEFT has a number, which leads the reader
    // to a value that is not numeric.
    putAll(out / "key_reader", {"RI_REPORT=SALES\nRI_PRINTER=C\nRI_OUTFILE=out.csv\nRI_COPIES=2\nRI_WMAX=Y\n"
                                "RI_QUERY=O\nRI_FILTER=QTY > 10\nRI_SORT1=NAME,D\nRI_GROUP1=NAME\nRI_DISPERR=N\n",
                                "RI_LIBRARY=LIB.QV5\nRI_REPORT=Monthly\nRI_PRINTER=L;html\nRI_STATUS=T\n"
                                "RI_WLEFT=10\nRI_WTOP=x\nRI_CHECKPOINT=P\nRI_STARTPAGE=3\n"});
    controlTableSeed(out);
    exportSettingsSeeds(out);
    // One text with two groups of keys, parted by a blank line.
    putAll(out / "control_file", {"RI_LIBRARY=C:\\REPORTS\\LIB.QV5\nRI_REPORT=Monthly\nRI_QUERY=AMOUNT > 5\n"
                                  "RI_PRINTER=PDF;port\nRI_COPIES=2\n\nRI_REPORT=Second\n"});
    // The body uses the markers 1 to 3, while the line before it holds a two-digit marker, a blank
    // place and a quoted one.
    const std::string reportView =
        "<<10>>, ,<<'a'>>\ndefine reportview V (A, B) as select a, b from t where x > <<1>> "
        "and y = <<2>> and z = <<3>> order by a";
    // Besides the view: a union with a semicolon inside quotes, a marker left open at the end of
    // its line, a connection string with a semicolon inside braces, and a time with a fraction of
    // a second.
    putAll(out / "sql_text", {reportView, "\nselect a from t where b = 'x;y' union select c from u group by c",
                              "<<1\nexec proc <<2>>", "DSN={a;b}};UID=u;PWD={p};X=1", "1999-12-31 23:59:58.5"});
    // The table and index targets start from the shared fixtures; a
    // minimal table of our own keeps their folders non-empty.
    put(out / "table", "empty.dbf",
        std::string("\x03\x7E\x01\x01\0\0\0\0\x41\0\x02\0", 12) + std::string(20, '\0') +
            std::string("NAME\0\0\0\0\0\0\0C\0\0\0\0\x01", 17) + std::string(15, '\0') + "\x0D\x1A");
    // An NDX page is 512 bytes, so this is one blank page. The index target writes each input
    // under all its extensions, so one seed serves every kind.
    put(out / "index", "empty.ndx", std::string(512, '\0'));
    // Report sets: the sample set plain and in the escaped form, and an old
    // version 1.2 set.
    kz::launcher::ReportSet set = kz::launcher::test::exampleSet();
    // Must be written before the description is changed below, or both seeds would hold the
    // escaped form.
    const std::string plainSet = kz::launcher::writeSetText(set);
    // Holds the double colon that parts the items of a set file, with a space at each end, so the
    // writer cannot put it out as it stands.
    set.Items[0].Description = " a::b: ";
    // The old set is typed by hand, with padded values, and its last line has no line end.
    putAll(out / "set_file", {plainSet, kz::launcher::writeSetText(set),
                              "FileVersion:: Version 1.1 XB\r\nRI_REPORT::   R\r\nRI_SCOPE::    O\r\n"
                              "Relation::    A::f.dbf::f.ndx::T\r\nRI_NOESC::    True\r\nSetEnd"});
    std::printf("seeds written to %s\n", out.c_str());
    return 0;
}
