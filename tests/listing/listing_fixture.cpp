/*
 * Builds sample reports in a given folder, opens them again and turns them into listing lines that
 * can be compared with stored ones. Each report is made inside saveWith, which lends the document
 * an export settings store while the content is built and the caller's edit is applied, then
 * writes those settings into the content before the file is saved. openReport loads the file into
 * an empty document, listingOf makes its lines independent of the folder, and golden supplies the
 * expected lines. Failures are raised as fatal assertions, which leave only the function they
 * occur in, so callers wrap these calls in ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/listing/listing_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chart/chart_record.h"
#include "chart/kz_chart.h"
#include "chart/report_chart_services.h"
#include "document/embedded_item_record.h"
#include "document/label_stocks.h"
#include "document/report_script.h"
#include "export/kz_export.h"
#include "expr/query/query_lines.h"
#include "expr/run/work_area.h"
#include "model/relation_change.h"
#include "platform/dialogs/message_sink.h"
#include "run/pass/run_from_document.h"
#include "services/units.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/embedded_storage.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::listing::test {

std::time_t FixedEnvironment::now() const { return 1065017100; }  // 2003-10-01 14:05 UTC

// Existence is checked on the real disk, so a missing file is still told apart; only the time of a
// file that exists is made up.
std::optional<std::time_t> FixedEnvironment::modified(const std::string& path) const {
    if (!std::filesystem::exists(path)) return std::nullopt;
    return 930754800;  // 1999-06-30 15:00 UTC
}

// Detaches the model while document and model both exist, before the members are destroyed in
// reverse order: exports, doc, model. The document is null if openReport never filled this object.
OpenReport::~OpenReport() {
    if (doc) doc->SetRecordModel(nullptr, nullptr);
}

namespace {

// Gives the index of the first field with exactly this name, or -1, which must be checked before
// it is used as an index.
int fieldNamed(const CKzComposite& model, const std::string& name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name) return static_cast<int>(i);
    return -1;
}

// Places what a text definition read, as the layout view would.
void placeDefinition(CKzDoc& doc, const doc::ScriptResult& result) {
    for (doc::FieldPlacement p : result.placements) {
        // A negative field number means that the placement belongs to no field, so there is
        // nothing to place.
        if (p.field < 0) continue;
        // Scales the position by characters per inch over ten, and the added 5 rounds to the
        // nearest column. For left 38 at 12 characters per inch: 456 + 5 = 461, which gives column
        // 46.
        p.column = (p.left * doc.CharsPerInch() + 5) / 10;
        doc.fieldPlacements.push_back(p);
    }
    doc.UpdateLastBandLine();
    // The document was filled in memory and not from a file, so it is marked as open by hand.
    doc.reportOpen = true;
}

// A band without a line gives 0, the same answer as for the very first line, so callers must ask
// for bands that the report has.
int firstLineOf(const CKzDoc& doc, int band) {
    for (std::size_t i = 0; i < doc.bandLines.size(); ++i)
        if (doc.bandLines[i].band == band) return static_cast<int>(i);
    return 0;
}

// The grouped orders with a line, two boxes, a picture and a bar chart in
// the summary, a conditional record line, a fixed-height footer and export
// files.
void addOrdersExtras(CKzDoc& doc, CKzComposite& model, const std::filesystem::path& dir) {
    const int record = firstLineOf(doc, 60), footer = firstLineOf(doc, 70), summary = firstLineOf(doc, 110);
    doc.bandLines[static_cast<std::size_t>(record)].conditionField = fieldNamed(model, "QTY");
    doc.bandLines[static_cast<std::size_t>(footer)].heightUnit = 1;
    doc.bandLines[static_cast<std::size_t>(footer)].fixedHeight = 120;

    // The boxes are stored in the order rule, frame, open. The box mutations in the golden test
    // reach the frame as boxes.at(1), so a further box belongs after these three.
    doc::BoxObject rule;  // a horizontal line over the summary
    rule.flags = 0x40;
    rule.borders = 0x80;
    // Objects store their line in a single byte, so the index has to stay below 256.
    rule.line = static_cast<std::uint8_t>(summary);
    rule.left = 384;
    rule.width = 192;
    doc.boxes.push_back(rule);
    doc::BoxObject frame;  // a box on all four sides, shaded
    frame.line = static_cast<std::uint8_t>(summary);
    frame.left = 10;
    // Box sizes count 96 units to the inch: width 96 is listed as 1.00 and height 24 as 0.25.
    frame.width = 96;
    frame.height = 24;
    frame.borders = 0x0F;
    frame.shading = 3;
    frame.shadeFg = 12;
    frame.shadeBg = 15;
    frame.borderColor = 9;
    doc.boxes.push_back(frame);
    doc::BoxObject open;  // no sides at all
    open.line = static_cast<std::uint8_t>(summary);
    open.left = 600;
    open.width = 48;
    open.height = 12;
    open.borders = 0;
    doc.boxes.push_back(open);

    kz::test::writeFile(dir / "logo.png", "not really a picture");
    doc::PictureObject picture;
    picture.line = static_cast<std::uint8_t>(firstLineOf(doc, 5));
    picture.left = 480;
    // Picture sizes are in hundredths of an inch: 125 and 50 are listed as 1.25 and 0.50.
    picture.xinch = 125;
    picture.yinch = 50;
    picture.option = 2;
    picture.path = (dir / "logo.png").string();
    doc.pictures.push_back(picture);

    // The chart services below take the run layout, so it is built before a series can be added.
    run::RunLayout layout;
    run::RunFields fields;
    std::string error;
    ASSERT_TRUE(run::buildRunLayout(doc, model, layout, fields, &error)) << error;
    chart::ReportChartServices services(model, &layout);
    chart::ChartEntry bars;
    bars.flags = chart::kStoredChartFlags;
    bars.bandLine = static_cast<std::uint8_t>(summary);
    bars.frame = {96, 10, 384, 154};
    bars.height = 145;
    // This refers to the chart owned by the entry, so what is set here goes into the record
    // written from the entry below.
    chart::CKzChart& c = *bars.chart;
    c.chartType = chart::kGraphBar;
    c.chartStyle = 1;
    c.palette = 5;
    c.horizontalGrid = 1;
    c.chartTitle = "Amounts";
    c.valueTitle = "Dollars";
    c.baseFont = "Arial";
    const int city = fieldNamed(model, "CITY"), amount = fieldNamed(model, "AMOUNT");
    // fieldNamed gives -1 for a missing field, which must not reach AddSeries as a field index.
    ASSERT_TRUE(city >= 0 && amount >= 0);
    ASSERT_TRUE(c.AddSeries(services, city, amount, city, 1, -1, -1, -1, 1));
    // The document keeps a chart in its written form. A later change has to read the record, alter
    // the chart and write it again.
    doc.charts.push_back({chart::writeChartRecord(bars)});

    // Both paths lie in the report's folder, so listingOf can replace that part and the lines
    // match in every run.
    doc.paths.set(kPathTextExport, (dir / "orders.txt").string());
    doc.paths.set(kPathDataFileExport, (dir / "orders.csv").string());
    doc.settings[kRsOutputKind] = 0;
}

void saveWith(const std::filesystem::path& table, const std::filesystem::path& report,
              const std::function<void(CKzDoc&, CKzComposite&)>& make) {
    doctest::saveNewReport(table, report, [&](CKzDoc& doc, CKzComposite& model) {
        // The store lives only as long as this callback. It is set before make runs, so that an
        // edit can reach it through the document's ExportStore.
        CKzExport exports(&doc);
        doc.SetExportSettingsStore(exports);
        make(doc, model);
        // The export settings are the report's own: stored with it.
        doc.StoreFromModel();
        // Comes after make, so that export settings changed by an edit are saved too.
        exports.storeToContent(doc.paths, doc.Content());
        // The document outlives the local store, so it must let go of it here. A fatal assertion
        // inside make returns from make alone, so this line is still reached.
        doc.SetExportSettingsStore(noExportSettingsStore());
    });
}

}  // namespace

void makeOrdersReport(const std::filesystem::path& dir, const ReportEdit& edit) {
    // Overwriting allows a report to be made again in the same folder.
    std::filesystem::copy_file(kz::test::sourceFile("samples/orders.dbf"), dir / "orders.dbf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(kz::test::sourceFile("samples/orders.spt"), dir / "orders.spt",
                               std::filesystem::copy_options::overwrite_existing);
    saveWith(dir / "orders.dbf", dir / "orders.kzd", [&](CKzDoc& doc, CKzComposite& model) {
        doc.paths.set(kPathMasterTable, (dir / "orders.dbf").string());
        doc::ModelScriptHost host(doc, model);
        doc::ScriptResult result;
        ASSERT_EQ(doc::ReadReportScript(doc, dir / "orders.spt", host, &result), Outcome::Done);
        placeDefinition(doc, result);
        // The extras come before the caller's edit, so that an edit can change the boxes, the
        // picture and the chart.
        ASSERT_NO_FATAL_FAILURE(addOrdersExtras(doc, model, dir));
        // An edit left out is an empty function, and calling that would throw.
        if (edit) {
            ASSERT_NO_FATAL_FAILURE(edit(doc, model));
        }
    });
}

namespace {

// A dBASE table with a memo file: a name, a logical and a memo field, one
// record whose memo is in block 1 of the memo file.
void writeTypesTable(const std::filesystem::path& dir) {
    struct Field {
        const char* name;
        char type;
        int width;
    };
    const Field fields[] = {{"NAME", 'C', 10}, {"PAID", 'L', 1}, {"NOTE", 'M', 10}};
    // The header is 32 bytes, one 32-byte descriptor for each of three fields and an end mark:
    // 129. A record is the deletion mark and the field widths: 1 + 10 + 1 + 10 = 22.
    const int headerLength = 32 + 32 * 3 + 1, recordLength = 1 + 10 + 1 + 10;
    std::string b(32, '\0');
    // Marks a dBASE III table that has a memo file.
    b[0] = static_cast<char>(0x83);
    // The date of the last update: year less 1900, month, day.
    b[1] = 126, b[2] = 12, b[3] = 15;
    // Low byte of the record count; it has to agree with the single record appended below.
    b[4] = 1;
    // Stored low byte first: 129 gives 0x81 and 0x00. The record length of 22 fits its low byte,
    // and the high byte stays zero.
    b[8] = static_cast<char>(headerLength & 0xFF), b[9] = static_cast<char>(headerLength >> 8);
    b[10] = static_cast<char>(recordLength);
    for (const Field& f : fields) {
        std::string d(32, '\0');
        // The name is padded with the zeros already there; the type follows at byte 11 and the
        // width at byte 16.
        std::copy(f.name, f.name + std::strlen(f.name), d.begin());
        d[11] = f.type;
        d[16] = static_cast<char>(f.width);
        b += d;
    }
    // Ends the field descriptors, and is the 1 in the header length.
    b += '\x0D';
    // A blank for "not deleted", the name padded to 10, the logical value, and the memo's block
    // number right-aligned in 10: 22 characters.
    b += " Ann       T         1";
    b += '\x1A';
    kz::test::writeFile(dir / "types.dbf", b);
    // Block 0 is the memo file's header, so the text appended next starts at offset 512, which is
    // block 1.
    std::string memo(512, '\0');
    memo[0] = 2;  // the next free block
    memo += "Paid in full";
    memo += "\x1A\x1A";
    // Filled up to two whole blocks, in keeping with the next free block being 2.
    memo.resize(1024, '\0');
    kz::test::writeFile(dir / "types.dbt", memo);
}

}  // namespace

void makeTypesReport(const std::filesystem::path& dir, const ReportEdit& edit) {
    writeTypesTable(dir);
    kz::test::writeFile(dir / "types.spt",
                        "[Report]\nMasterTable=types.dbf\nReportName=Every kind of value\n"
                        "[RecordFormat]\nAveryLabel=L-ADDR-30\n"
                        "[Record]\nCharField=NAME,T,0\nCharField=PAID,F,1.2\nCharField=NOTE,F,1.6,0,,20\n"
                        "CalcDateTime=STAMP,F,3.8,0,,3,2,\"NOW()\"\nCalcTime=CLOCK,F,5.8,0,,1,\"TOTIME(NOW())\"\n");
    saveWith(dir / "types.dbf", dir / "types.kzd", [&](CKzDoc& doc, CKzComposite& model) {
        doc.paths.set(kPathMasterTable, (dir / "types.dbf").string());
        // This path is a setting shared by the whole process. It is needed only while the
        // definition with its label stock is read, and is put back before the result is asserted,
        // so that a failed read does not leave it changed.
        doc::setLabelsFilePath(kz::test::sourceFile("resources/labels/kzlabels.ini").string());
        doc::ModelScriptHost host(doc, model);
        doc::ScriptResult result;
        const Outcome read = doc::ReadReportScript(doc, dir / "types.spt", host, &result);
        doc::setLabelsFilePath("kzlabels.ini");
        ASSERT_EQ(read, Outcome::Done);
        placeDefinition(doc, result);
        // An embedded document beside the fields of the record line.
        doc::EmbeddedItemRecord item;
        item.line = static_cast<std::uint8_t>(firstLineOf(doc, 60));
        // The edges are inclusive: 700 to 795 is 96 units, one inch, matching the 100 hundredths
        // below; 48 units match the 50 hundredths.
        item.left = 700, item.right = 700 + 95, item.bottom = item.top + 47, item.height = 48;
        item.widthHundredths = 100, item.heightHundredths = 50;
        item.displayMode = 2;
        doc.embedded.push_back({kz::test::embeddedObjectStorage("Embedding 1"), item});
        if (edit) {
            ASSERT_NO_FATAL_FAILURE(edit(doc, model));
        }
    });
}

void makeStudentsReport(const std::filesystem::path& dir, const ReportEdit& edit) {
    const auto data = kz::test::sharedFixture("xbase/codebase/DATA");
    for (const char* name : {"STUDENT.DBF", "ENROLL.DBF", "ENROLL.CDX", "CLASSES.DBF", "CLASSES.CDX"})
        std::filesystem::copy_file(data / name, dir / name, std::filesystem::copy_options::overwrite_existing);
    saveWith(dir / "STUDENT.DBF", dir / "students.kzd", [&](CKzDoc& doc, CKzComposite& model) {
        model.host = &doc;
        ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
        // Finds a table's own field and passes over duplicates; null if there is none. Slot 0 is
        // the master table.
        const auto field = [&](int table, const char* name) -> FieldEntry* {
            for (auto& f : model.fields)
                if (f->tableSlot == table && f->name == name && !f->isDuplicate()) return f.get();
            return nullptr;
        };
        const auto add = [&](const char* table, const char* alias, FieldEntry* link, const char* index, const char* tag,
                             std::uint8_t type) {
            RelationRequest r;
            r.tablePath = (dir / (std::string(table) + ".DBF")).string();
            r.alias = alias;
            r.linkField = link;
            r.indexPath = (dir / index).string();
            r.tag = tag;
            r.type = type;
            // An ASSERT cannot be used here because the lambda returns a value, so callers judge
            // the slot it returns.
            EXPECT_EQ(model.AddRelation(r), EngineError::Ok) << table;
            if (r.newSlot >= 0) model.Slot(r.newSlot)->tableNumber = static_cast<std::uint8_t>(r.newSlot);
            return r.newSlot;
        };
        // ENROLL has to be added first: the link to CLASSES starts from a field in its slot, which
        // does not exist until then.
        const int enroll = add("ENROLL", "ENROLL", field(0, "ID"), "ENROLL.CDX", "ENR_ID", kRelationScan);
        ASSERT_GE(enroll, 0);
        add("CLASSES", "CLASSES", field(enroll, "C_CODE_TAG"), "CLASSES.CDX", "CODE_TAG", kRelationExact);
        expr::QueryEnvironment env;
        // The query asks for AGE above 20 and, joined by the second line's connective, L_NAME
        // equal to Smith. The text value carries its own quotation marks, the number none.
        std::vector<expr::QueryLine> lines(2);
        lines[0].fieldId = model.GetFieldIndex(field(0, "AGE"));
        lines[0].op = expr::kQueryGreater;
        lines[0].valueText = "20";
        lines[1].connective = 1;
        lines[1].fieldId = model.GetFieldIndex(field(0, "L_NAME"));
        lines[1].op = expr::kQueryEqual;
        lines[1].valueText = "\"Smith\"";
        expr::QueryStatus status{};
        int bad = 0;
        // The lines are validated before they are encoded, and a failure names the line at fault.
        ASSERT_TRUE(expr::ValidateQuery(model, env, lines, status, bad)) << static_cast<int>(status) << " line " << bad;
        expr::QueryEncodeError error{};
        bool changed = false;
        ASSERT_TRUE(expr::EncodeQuery(model, env, lines, error, changed));
        if (edit) {
            ASSERT_NO_FATAL_FAILURE(edit(doc, model));
        }
    });
}

void openReport(const std::filesystem::path& file, OpenReport& out) {
    out.model = std::make_unique<CKzComposite>();
    out.doc = std::make_unique<CKzDoc>();
    out.exports = std::make_unique<CKzExport>(out.doc.get());
    XbaseTables::attach(*out.model);
    out.model->host = out.doc.get();
    expr::exprState(*out.model);
    // The model and the export settings store are connected before the file is opened, so that
    // loading can fill them.
    out.doc->SetRecordModel(out.model.get(), nullptr);
    out.doc->SetExportSettingsStore(*out.exports);
    ASSERT_EQ(out.doc->OpenReportFile(file), Outcome::Done);
}

std::vector<std::string> listingOf(OpenReport& report, const std::filesystem::path& dir) {
    // Static, so that it outlives every listing input that is given it.
    static const FixedEnvironment env;
    ListingInput in(*report.doc, *report.model, env);
    in.shortDatePicture = "M/d/yy";
    std::vector<std::string> lines = buildSpecificationListing(in);
    const std::string folder = dir.string();
    // Temporary folders differ from run to run, so "/tmp/x/orders.csv" becomes "<dir>/orders.csv".
    // The search goes on from the replaced place to catch further occurrences in the line. The
    // folder must not be empty, since an empty text is found everywhere.
    for (std::string& l : lines)
        for (std::size_t at = l.find(folder); at != std::string::npos; at = l.find(folder, at))
            l.replace(at, folder.size(), "<dir>");
    return lines;
}

std::vector<std::string> golden(const std::string& name, const std::vector<std::string>& lines) {
    const auto path = kz::test::sourceFile("tests/listing/data/" + name);
    const char* update = std::getenv("KZ_UPDATE_GOLDEN");
    // Only the exact value 1 updates the file. It is then read back, so the comparison in an
    // updating run is of the lines with themselves.
    if (update && std::string(update) == "1") kz::test::writeFile(path, listingText(lines));
    std::vector<std::string> out;
    std::string text = kz::test::readFile(path);
    std::size_t start = 0;
    // Each line feed ends one line: "a\n\nb\n" gives "a", an empty line and "b". Text after the
    // last line feed is dropped.
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

}  // namespace kz::listing::test
