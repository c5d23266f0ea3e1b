// What the viewer changes in a report as it reads it: the unused fields it
// drops, the overrides of its paths, the run's scope and the run's filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "document/kz_doc.h"
#include "expr/compile/compile.h"
#include "expr/definitions/calculated_field.h"
#include "model/composite.h"
#include "model/relation_change.h"
#include "platform/dialogs/message_sink.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "viewer/control_keys.h"
#include "viewer/report_reading.h"
#include "xbase/xbase_tables.h"

namespace kz::test {
namespace {

using namespace kz::viewer;

// Records the messages the reading shows.
struct Messages {
    std::vector<std::string> texts;
    // The handler that was in place before this object, put back by the destructor. Nested
    // instances must therefore end in the reverse of the order they were made.
    MessageHandler previous;
    // The installed handler holds this object's address, so an instance has to stay where it was
    // built until its destructor has run.
    Messages() {
        previous = setMessageHandler([this](int, std::string_view t) {
            texts.emplace_back(t);
            return 0;
        });
    }
    ~Messages() { setMessageHandler(previous); }
};

// The sample table in a model of its own, with a calculation on it.
struct SampleModel {
    CKzComposite model;
    SampleModel() {
        std::string path = (std::filesystem::path(kz::test::sourceFolder()) / "samples" / "orders.dbf").string();
        int slot = -1;
        EXPECT_EQ(XbaseTables::attach(model).mfopen(path, slot, true, nullptr), EngineError::Ok);
        // The entry gets a name and flags but no expression, code or used flag, so nothing marks
        // it as read by the report.
        FieldEntry* calc = model.AddFieldEntry();
        calc->name = "DOUBLE";
        calc->fieldFlags = kFfCalculation | kFfNumeric;
        calc->tableSlot = kClassAfterTables;
    }
    // Gives the first entry with that name, or -1. The drop test casts the result for QTY straight
    // to an index, so that name has to exist in the sample table.
    int index(const std::string& name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name) return static_cast<int>(i);
        return -1;
    }
};

TEST(ReportReading, DropsUnusedFieldsOnlyWhenTheRunAllowsIt) {
    // Each call builds its own model and document, so one case's drop cannot change what the next
    // one starts from. The result is the names that remain, in model order.
    auto drop = [](const RunValues& run, std::uint8_t revision, std::uint8_t minor, bool withQuery) {
        SampleModel m;
        CKzDoc doc;
        doc.SetRecordModel(&m.model, nullptr);
        doc.content.completeness = 1;
        doc.content.header.revision = revision;
        doc.content.header.minor = minor;
        if (withQuery) doc.content.queryCode = {1, 2, 3};
        // -1 stands for no field. A zero left in a sort or group slot would name the first field
        // and count as a reader of it.
        doc.sortFields.fill(-1);
        for (auto& g : doc.groups) g.field = -1;
        // AMOUNT is not placed anywhere, so the sort key is its one reader in this report.
        doc.sortFields[0] = m.index("AMOUNT");
        // As the report file stored them: only QTY is placed, the table's
        // other fields came in used from the table's opening.
        const FieldEntry* qty = m.model.fields[static_cast<std::size_t>(m.index("QTY"))].get();
        doc.entryLayouts.emplace_back(qty, doc::PlacedEntry{});
        // Clears the used flag on the calculation and leaves the table's fields as they are. For
        // those fields the flag cannot be what decides the drop, since unread ones carry it too.
        for (auto& f : m.model.fields)
            if (f->fieldFlags & kFfCalculation) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
        const int dropped = dropUnusedEntries(doc, run, m.model);
        // The names are copied out because the model ends with this call.
        std::vector<std::string> kept;
        for (const auto& f : m.model.fields) kept.push_back(f->name);
        // The sort follows its field to its new place.
        if (dropped) {
            // QTY stays in front at 0 and AMOUNT follows at 1, so a sort that still held AMOUNT's
            // old index would point past its field.
            EXPECT_EQ(doc.sortFields[0], 1);
        }
        return kept;
    };
    RunValues plain;
    // Of the six entries QTY stays for its placement and AMOUNT for the sort. The calculation and
    // the three other table fields go.
    EXPECT_EQ(drop(plain, 8, 1, false), (std::vector<std::string>{"QTY", "AMOUNT"}));
    RunValues filtered;
    filtered.queryLetter = 'O';
    filtered.filter = "QTY > 3";
    // The filter reads QTY alone, which is placed anyway, and still nothing goes. The drop is held
    // back by the run having a filter, not by the fields the filter names.
    EXPECT_EQ(drop(filtered, 8, 1, false).size(), 6u);
    RunValues sorted;
    // The report itself does not read CITY. If the drop went ahead, the run's own sort would lose
    // its field.
    sorted.sortFields[0] = "CITY";
    EXPECT_EQ(drop(sorted, 8, 1, false).size(), 6u);
    RunValues asked;
    asked.queryLetter = '?';
    // The letter is enough here: no filter text is set, and all six entries stay.
    EXPECT_EQ(drop(asked, 8, 1, false).size(), 6u);
    EXPECT_EQ(drop(plain, 3, 0, false).size(), 6u);  // a file of version 3.0 keeps all
    // Together with the line above this fixes the boundary at the minor number: 3.0 keeps six
    // entries, 3.1 is reduced to two.
    EXPECT_EQ(drop(plain, 3, 1, false).size(), 2u);
    EXPECT_EQ(drop(plain, 8, 1, true).size(), 6u);  // a stored query may read any field
}

// Charts for the drop's test: a chart record is the one field number it
// names.
struct OneFieldCharts : doc::ChartRecordCodec {
    // Reads the first byte without a length check, so a record given to this codec must hold at
    // least one byte.
    std::vector<std::int32_t> fieldNumbers(std::span<const std::uint8_t> record) const override { return {record[0]}; }
    // The map is indexed by a field's old number and holds its new one, negative for a dropped
    // field. With GONE at 0 dropped and READ at 1 moving to 0, a record {1} becomes {0}. An empty
    // result means success; any other text says why the record could not follow.
    std::string renumberFields(std::vector<std::uint8_t>& record, const std::vector<int>& map,
                               const CKzComposite&) const override {
        const int to = map[record[0]];
        // Returns before the record is written, so a chart whose field has gone keeps its old
        // number.
        if (to < 0) return "gone";
        record[0] = static_cast<std::uint8_t>(to);
        return {};
    }
};

// A report over a table whose GONE, before READ, nothing reads: the drop
// takes it out and READ moves up one place.
struct DropReport {
    // Declared first and so destroyed last: the folder with the table files outlives the model
    // that has them open.
    TempDir dir;
    CKzComposite model;
    CKzDoc doc;
    OneFieldCharts charts;
    // Slot number of the related table, set by the relation key case when it adds the relation; -1
    // until then.
    int relationSlot = -1;
    DropReport() {
        DbfBuilder main;
        // The order of the fields matters: GONE has to lie before READ, or taking it out would
        // leave READ's index unchanged and prove nothing about renumbering.
        main.fields = {{"GONE", 'C', 5}, {"READ", 'N', 6, 2}, {"CODE", 'C', 4}};
        main.records.push_back(main.record({"x", "  1.50", "A"}));
        writeFile(dir / "MAIN.DBF", main.bytes());
        DbfBuilder rel;
        rel.fields = {{"NOTE", 'C', 10}};
        rel.records.push_back(rel.record({"first"}));
        writeFile(dir / "REL.DBF", rel.bytes());
        XbaseTables::attach(model);
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        doc.NewEmptyReport();
        doc.chartRecords = &charts;
        doc.content.completeness = 1;
        // Version 8.1 is one at which a plain run is allowed to drop fields, as the test above
        // shows. With 3.0 GONE would stay whatever the reader.
        doc.content.header.revision = 8;
        doc.content.header.minor = 1;
        std::string master = (dir / "MAIN.DBF").string();
        EXPECT_EQ(model.OpenMasterTable(false, false, &master), EngineError::Ok);
    }
    // Passes over duplicates, so READ means the table's own entry even after the duplicate case
    // has added a second entry made from it.
    int index(const std::string& name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
        return -1;
    }
    // An index without an entry gives "(none)", so a reader left with a stale number fails the
    // name comparison readably instead of going through a null pointer.
    std::string nameOf(std::int32_t i) const {
        const FieldEntry* e = model.GetFieldEntry(i);
        return e ? e->name : "(none)";
    }
    // Compiles against the model as it stands and copies out as many bytes as the compile
    // reported. It has to be called before the drop, so that the code is in place as a reader of
    // READ when the drop looks for one.
    std::vector<std::uint8_t> compiled(std::string_view text) {
        expr::CompileOutput out;
        EXPECT_EQ(expr::compileExpression(model, text, out), 0) << text;
        const std::uint8_t* code = expr::codeArea(model);
        return {code, code + out.codeLength};
    }
    // A total is marked used so that it counts as a reader and is not itself an unused entry. A
    // source of -1 means it sums no field, which leaves its condition as the one possible link to
    // READ.
    FieldEntry* total(std::int32_t source) {
        FieldEntry* t = model.AddFieldEntry();
        t->name = "SUM";
        t->fieldFlags = kFfCalculation | kFfNumeric | kFfUsed;
        t->kindFlags = kKfTotal;
        t->tableSlot = kClassAfterTables;
        t->sourceIndex = source;
        return t;
    }
};

TEST(ReportReading, EveryReaderOfAFieldKeepsItThroughTheDrop) {
    // Each reader names READ; after the drop it still names READ at its new
    // place (or, for code, READ is still there). -1 from `read`: no index to
    // follow, only the field kept.
    struct Reader {
        const char* what;
        std::function<void(DropReport&, std::int32_t)> set;
        std::function<std::int32_t(DropReport&)> read;
        bool drops = true;  // whether GONE goes
    };
    // A read that gives -2 means the object that held the index is gone. Unlike -1 it is not taken
    // as "nothing to follow": it goes on to the name check and fails there.
    const std::vector<Reader> readers = {
        {"sort key", [](DropReport& r, std::int32_t f) { r.doc.sortFields[0] = f; },
         [](DropReport& r) { return r.doc.sortFields[0]; }},
        {"group key", [](DropReport& r, std::int32_t f) { r.doc.groups[0].field = f; },
         [](DropReport& r) { return r.doc.groups[0].field; }},
        {"band-line condition",
         [](DropReport& r, std::int32_t f) {
             r.doc.bandLines[0].band = doc::kBandRecord;
             r.doc.bandLines[0].conditionField = f;
         },
         [](DropReport& r) { return r.doc.bandLines[0].conditionField; }},
        {"record copies",
         [](DropReport& r, std::int32_t f) { r.doc.content.page.recordCopiesField = static_cast<std::uint16_t>(f); },
         [](DropReport& r) { return std::int32_t{r.doc.content.page.recordCopiesField}; }},
        {"mail address", [](DropReport& r, std::int32_t f) { r.doc.content.mail.addressField = f; },
         [](DropReport& r) { return r.doc.content.mail.addressField; }},
        {"mail burst", [](DropReport& r, std::int32_t f) { r.doc.content.mail.burstField = f; },
         [](DropReport& r) { return r.doc.content.mail.burstField; }},
        {"scope bound", [](DropReport& r, std::int32_t f) { r.model.scopeLowField = f; },
         [](DropReport& r) { return r.model.scopeLowField; }},
        {"picture from a field", [](DropReport& r, std::int32_t f) { r.doc.pictures.emplace_back().field = f; },
         [](DropReport& r) { return r.doc.pictures[0].field.value_or(-2); }},
        {"chart data", [](DropReport& r, std::int32_t f) { r.doc.charts.push_back({{static_cast<std::uint8_t>(f)}}); },
         [](DropReport& r) { return std::int32_t{r.doc.charts[0].record[0]}; }},
        {"calculation",
         [](DropReport& r, std::int32_t) {
             FieldEntry* calc = expr::CreateCalculatedField(r.model, "TWICE", "READ * 2");
             ASSERT_NE(calc, nullptr);
             // Without the used flag the calculation would itself be unread, and READ would have
             // no reader to keep it.
             calc->fieldFlags |= kFfUsed;
         },
         [](DropReport&) { return -1; }},
        {"total source", [](DropReport& r, std::int32_t f) { r.total(f); },
         [](DropReport& r) {
             // SUM is looked up by name again because its own index also changes when GONE is
             // taken out.
             const FieldEntry* sum = r.model.GetFieldEntry(r.index("SUM"));
             return sum ? sum->sourceIndex : -2;
         }},
        {"total condition",
         [](DropReport& r, std::int32_t) {
             // No source field is given, so READ is reached through the condition alone.
             FieldEntry* t = r.total(-1);
             t->totalCondText = "READ > 1";
             t->totalCondCode = r.compiled(t->totalCondText);
         },
         [](DropReport&) { return -1; }},
        {"duplicate",
         [](DropReport& r, std::int32_t f) {
             FieldEntry* dup = r.model.DuplicateFieldEntry(*r.model.GetFieldEntry(f));
             ASSERT_NE(dup, nullptr);
             // The placement names the duplicate, not READ. READ has to survive as the source of a
             // placed duplicate, one step removed from the layout.
             r.doc.fieldPlacements.push_back(doc::FieldPlacement{.field = r.model.GetFieldIndex(dup), .width = 6});
         },
         [](DropReport& r) {
             // index() skips duplicates, so the entry is searched for here. Its sourceIndex must
             // have been renumbered along with READ.
             for (const auto& e : r.model.fields)
                 if (e->isDuplicate()) return e->sourceIndex;
             return std::int32_t{-2};
         }},
        {"relation key",
         [](DropReport& r, std::int32_t f) {
             RelationRequest rel;
             rel.tablePath = (r.dir / "REL.DBF").string();
             rel.alias = "REL";
             // The request takes the linking field as a pointer, while the slot keeps it as an
             // index. It is that stored index the drop has to renumber.
             rel.linkField = r.model.GetFieldEntry(f);
             ASSERT_EQ(r.model.AddRelation(rel), EngineError::Ok);
             r.relationSlot = rel.newSlot;
         },
         [](DropReport& r) {
             const TableSlot* rel = r.model.Slot(r.relationSlot);
             return rel ? rel->linkField : -2;
         }},
        {"export entries",
         [](DropReport& r, std::int32_t) {
             // The entry names no field at all. Its presence is enough to hold back the whole
             // drop, so GONE is expected to stay.
             r.doc.content.exportEntries.push_back({0, "Sheet", "kzsheet", {}});
         },
         [](DropReport&) { return -1; }, false},
        {"query", [](DropReport& r, std::int32_t) { r.doc.content.queryCode = r.compiled("READ > 1"); },
         [](DropReport&) { return -1; }, false},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.what);
        // A new report for each case, so that READ has just the one reader under test and no
        // leftovers from the case before.
        DropReport r;
        const int read = r.index("READ");
        // Guards the test's own premise: READ must start behind GONE, at 1 against 0, for a missed
        // renumbering to show.
        ASSERT_GT(read, r.index("GONE"));
        reader.set(r, read);
        // A fatal assertion inside a reader's lambda leaves only that lambda, so the loop has to
        // stop by itself before it works on a half-built report.
        if (::testing::Test::HasFatalFailure()) return;
        dropUnusedEntries(r.doc, RunValues{}, r.model);
        EXPECT_EQ(r.index("GONE") < 0, reader.drops);
        ASSERT_GE(r.index("READ"), 0);
        // The old number 1 is CODE's place once GONE has left, so an index that was not renumbered
        // shows up here under the wrong name.
        if (const std::int32_t follows = reader.read(r); follows != -1) {
            EXPECT_EQ(r.nameOf(follows), "READ");
        }
    }
}

TEST(ReportReading, OverridePaths) {
    TempDir dir;
    std::filesystem::create_directory(dir / "archive");
    writeFile(dir / "archive" / "CUST.DBF", "");
    writeFile(dir / "ORD2024.DBF", "");
    // The data folder is never created. The first case still succeeds, so an empty override hands
    // back the source path without asking that the file exist.
    const std::string source = (dir / "data" / "CUST.DBF").string();
    std::string out;
    // The result tells how the path was found: 1 the source unchanged, 2 a full path given by the
    // override, 3 a bare name taken in the source's folder, 4 a folder joined with the source's
    // file name. Negative values are failures: -1 no such file, -2 a path that is too long.
    EXPECT_EQ(resolveOverridePath(&out, source, "", ".DBF"), 1);
    EXPECT_EQ(out, source);
    EXPECT_EQ(resolveOverridePath(&out, source, (dir / "archive").string() + "/", ".DBF"), 4);
    EXPECT_EQ(out, (dir / "archive" / "CUST.DBF").string());
    // The override has no extension, so the default is added: ORD2024 becomes ORD2024.DBF, which
    // exists.
    EXPECT_EQ(resolveOverridePath(&out, source, (dir / "ORD2024").string(), ".DBF"), 2);
    EXPECT_EQ(out, (dir / "ORD2024.DBF").string());
    // With no folder in the override the source's own folder is used, so this source lies in the
    // folder that holds ORD2024.DBF.
    EXPECT_EQ(resolveOverridePath(&out, (dir / "CUST.DBF").string(), "ORD2024", ".DBF"), 3);
    EXPECT_EQ(out, (dir / "ORD2024.DBF").string());
    EXPECT_EQ(resolveOverridePath(&out, source, (dir / "nowhere").string() + "/", ".DBF"), -1);
    EXPECT_EQ(out, (dir / "nowhere" / "CUST.DBF").string());  // named by the message of the missing table
    EXPECT_EQ(resolveOverridePath(&out, source, "/x/" + std::string(300, 'a'), ".DBF"), -2);
}

// An override naming a folder (with or without its closing separator)
// keeps the related table's own file name and takes it from that folder.
TEST(ReportReading, AFolderOverrideKeepsTheTablesFileName) {
    TempDir dir;
    std::filesystem::create_directory(dir / "archive");
    writeFile(dir / "archive" / "CUST.DBF", "");
    writeFile(dir / "archive" / "ITEMS.DBF", "");
    doc::ReportContent c;
    c.alias = "ORDERS";
    c.masterPath = "/data/ORDERS.DBF";
    for (const char* alias : {"CUST", "ITEMS"}) {
        doc::RelatedTableItem t;
        t.alias = alias;
        t.path = std::string("/data/") + alias + ".DBF";
        c.items.push_back(doc::StreamItem{t, false});
    }
    RunValues run;
    const std::string archive = (dir / "archive").string();
    // Two spellings in one go: the first value ends in a separator, the second has spaces around
    // the equals sign and no separator. Both must name the same folder.
    const std::string values[] = {"CUST=" + archive + "/", "ITEMS = " + archive};
    for (std::size_t n = 0; n < 2; ++n) {
        const AliasKey k = parseAliasOverride(values[n]);
        ASSERT_TRUE(k.ok) << values[n];
        run.aliases[n] = k.value;
    }
    Messages shown;
    applyRunPaths(c, run, "NDX");
    EXPECT_EQ(std::get<doc::RelatedTableItem>(c.items[0].item).path, archive + "/CUST.DBF");
    EXPECT_EQ(std::get<doc::RelatedTableItem>(c.items[1].item).path, archive + "/ITEMS.DBF");
    // The joined files exist in the archive folder, so neither override may raise a message.
    EXPECT_TRUE(shown.texts.empty());
}

TEST(ReportReading, AliasOverridesApplyToTheReportsTables) {
    Messages shown;
    doc::ReportContent c;
    c.alias = "ORDERS";
    c.masterPath = "/data/ORDERS.DBF";
    doc::RelatedTableItem cust;
    cust.alias = "CUST";
    cust.path = "/data/CUST.DBF";
    cust.indexPath = "/data/CUST.NDX";
    c.items.push_back(doc::StreamItem{cust, false});
    RunValues run;
    // The alias is given in lower case against the report's CUST, so the match must ignore case.
    run.aliases[0] = AliasOverride{"cust", "/other/C2.DBF", "/other/C2.NDX", "BYNAME"};
    // Slots count from 0 and the keys from 1, so slot 4 is the one the message calls RI_ALIAS5.
    run.aliases[4] = AliasOverride{"NOSUCH", "x.DBF", "", ""};
    run.masterTable = "/data/ORD2024.DBF";
    applyRunPaths(c, run, "NDX");
    const auto& t = std::get<doc::RelatedTableItem>(c.items[0].item);
    EXPECT_EQ(t.path, "/other/C2.DBF");
    EXPECT_EQ(t.indexPath, "/other/C2.NDX");
    EXPECT_EQ(t.tag, "BYNAME");
    EXPECT_EQ(c.masterPath, "/data/ORD2024.DBF");
    // Just one message: the unknown alias is reported, yet the valid override and the master
    // table's path are still applied.
    EXPECT_EQ(shown.texts, std::vector<std::string>{"Invalid value in RI_ALIAS5"});
}

TEST(ReportReading, TheRunsScopeForEachKeyType) {
    struct Case {
        char key;
        char letter;
        std::string low, high;
        bool ok;
        // Expected key bytes as text, compared only when ok is true.
        std::string lowKey, highKey;
    };
    // Bounds are compared by the key's type. As text "10" sorts before "5" and would pass, but as
    // numbers 10 lies above 5, so that scope is refused. Dates are likewise checked as calendar
    // days: month 13 and 30 February are both rejected.
    const Case cases[] = {
        {'C', 'O', "SMITH", "", true, "SMITH", ""},
        {'C', 'O', "SMITH", "JONES", false, "", ""},
        // Cut to the key's ten characters, the last one too.
        {'C', 'O', "ABCDEFGHIJKL", "ABCDEFGHIZZZ", true, "ABCDEFGHIJ", "ABCDEFGHIZ"},
        {'D', 'O', "1/5/2026", "12/31/26", true, "20260105", "20261231"},
        {'D', 'O', "13/01/2026", "", false, "", ""},
        {'D', 'O', "02/30/2026", "", false, "", ""},
        {'D', 'O', "12/31/2026", "01/01/2026", false, "", ""},
        {'N', 'O', "10", "5", false, "", ""},
        {'N', 'O', "x", "", false, "", ""},
    };
    for (const Case& c : cases) {
        Messages shown;
        doc::ReportContent content;
        content.index.keyType = static_cast<std::uint8_t>(c.key);
        content.index.keyLength = 10;
        RunValues run;
        run.scopeLetter = c.letter;
        run.lowScope = c.low;
        run.highScope = c.high;
        // Starts at a letter other than J, so that the J expected after a refused scope can only
        // have been set by the call.
        run.statusLetter = 'R';
        EXPECT_EQ(applyRunScope(content, run), c.ok) << c.key << " " << c.low;
        if (c.ok) {
            EXPECT_EQ(std::string(content.scope.lowKey.begin(), content.scope.lowKey.end()), c.lowKey);
            EXPECT_EQ(std::string(content.scope.highKey.begin(), content.scope.highKey.end()), c.highKey);
            EXPECT_TRUE(shown.texts.empty());
        } else {
            EXPECT_EQ(run.statusLetter, 'J');
            ASSERT_EQ(shown.texts.size(), 1u);
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for the prefix.
            EXPECT_EQ(shown.texts[0].rfind("Invalid scope value: ", 0), 0u);
        }
    }
    // A date-and-time key: the julian date with the time as the day's
    // fraction, in 8 bytes; a two-digit year takes its century by the
    // year-expansion rule; a blank end stays open.
    auto julianKey = [](const doc::Bytes& key) {
        // Gives 0 for a key that is not exactly eight bytes long, the same value the table uses
        // for an open end.
        double v = 0;
        if (key.size() == sizeof v) std::memcpy(&v, key.data(), sizeof v);
        return v;
    };
    const double jan5 = 2461046;  // 5 January 2026, midnight
    struct TimeCase {
        std::string low, high;
        bool ok;
        double lowKey, highKey;  // 0: an open end
    };
    // 18:00 and 6:00 pm are both 18/24 of a day, hence 0.75. In the last row the low end is
    // midnight of the 6th, one second after the high end, so the scope is reversed.
    const TimeCase timeCases[] = {
        {"1/5/26 18:00", "", true, jan5 + 0.75, 0},
        {"01/05/2026", "01/05/2026 6:00 pm", true, jan5, jan5 + 0.75},
        {"01/05/2026 25:00", "", false, 0, 0},
        {"01/06/2026", "01/05/2026 23:59:59", false, 0, 0},
    };
    for (const TimeCase& c : timeCases) {
        Messages shown;
        doc::ReportContent content;
        content.index.keyType = 'A';
        RunValues run;
        run.scopeLetter = 'O';
        run.lowScope = c.low;
        run.highScope = c.high;
        EXPECT_EQ(applyRunScope(content, run), c.ok) << c.low << " " << c.high;
        if (!c.ok) {
            EXPECT_EQ(run.statusLetter, 'J');
            continue;
        }
        EXPECT_DOUBLE_EQ(julianKey(content.scope.lowKey), c.lowKey) << c.low;
        EXPECT_DOUBLE_EQ(julianKey(content.scope.highKey), c.highKey) << c.high;
        // The check above cannot tell an open end from a key of the wrong size, since both read as
        // 0. An open end has to be truly empty.
        EXPECT_EQ(content.scope.highKey.empty(), c.highKey == 0);
    }
    // Record numbers: the low end at least 1; blank ends are the table's.
    doc::ReportContent records;
    RunValues run;
    run.scopeLetter = 'O';
    EXPECT_TRUE(applyRunScope(records, run));
    EXPECT_EQ(records.scope.lowRecord, 1u);
    // The largest signed 32-bit number stands for the open upper end.
    EXPECT_EQ(records.scope.highRecord, 2147483647u);
    {
        Messages shown;
        run.lowScope = "0";
        EXPECT_FALSE(applyRunScope(records, run));
        EXPECT_EQ(shown.texts, std::vector<std::string>{"Invalid scope value: 0"});
    }
    // E leaves the stored scope unread; S keeps it.
    doc::ReportContent stored;
    stored.scope.lowRecord = 5;
    RunValues keep;
    // The scope letter is left at its default here, and the stored low record of 5 must come
    // through unchanged.
    EXPECT_TRUE(applyRunScope(stored, keep));
    EXPECT_EQ(stored.scope.lowRecord, 5u);
    keep.scopeLetter = 'E';
    EXPECT_TRUE(applyRunScope(stored, keep));
    // The stored 5 is replaced by 1, the first record, as with a blank low end.
    EXPECT_EQ(stored.scope.lowRecord, 1u);
}

// A date scope on a real dBASE date index, whose keys are day numbers (a
// character index would hold the "yyyymmdd" text the content keeps): the
// records of the days inside the scope, each day three times in the table.
TEST(ReportReading, ADateScopeOnANumericDateIndex) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    CKzComposite model;
    XbaseTables& tables = XbaseTables::attach(model);
    std::string table = sharedFixture("xbase/dbd-xbase/ndx-date.dbf").string();
    int slot = -1;
    ASSERT_EQ(tables.mfopen(table, slot, true, nullptr), EngineError::Ok);
    ASSERT_EQ(model.OpenScopeIndex(sharedFixture("xbase/dbd-xbase/ndx-date.ndx").string(), ""), EngineError::Ok);
    // The index file says only "numeric"; the report's stored key type
    // (a date) stands, as the report's reading keeps it.
    model.scope.type = 'D';
    // Checked with the type already set to a date: the keys must still count as numbers, or the
    // bounds would be sought as "yyyymmdd" text.
    ASSERT_FALSE(model.ScopeHasTextKeys());
    ASSERT_EQ(model.AllocScopeValues(), EngineError::Ok);
    // Takes the bounds the whole way: typed text into the content's scope, from there into the
    // model, then a read of the records inside. The model is shared by all passes, so each one
    // must close its record access before the next prepares its own.
    auto pass = [&](const std::string& low, const std::string& high) {
        doc::ReportContent content;
        content.index.keyType = 'D';
        RunValues run;
        run.scopeLetter = 'O';
        run.lowScope = low;
        run.highScope = high;
        EXPECT_TRUE(applyRunScope(content, run));
        applyContentScopeToModel(model, content.scope, run);
        EXPECT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        EXPECT_EQ(model.RewindToScopeStart(), 0);
        std::vector<std::uint32_t> records;
        // The cap lies above the table's 297 records. It is reached only if the scan fails to end,
        // and turns an endless loop into a failed comparison.
        while (tables.skipToNextRecord(0, false) == MatchStatus::Found && records.size() < 400)
            records.push_back(model.Slot(0)->recordNumber);
        model.EndRecordAccess();
        // The index delivers equal days together, such as 23, 122, 221 for 10/1, so the numbers
        // are sorted to compare with a plain ascending list.
        std::sort(records.begin(), records.end());
        return records;
    };
    // 9/9/1997 is record 1 (and 100, 199): 10/1 to 10/3 are records 23 to 25.
    EXPECT_EQ(pass("10/1/1997", "10/03/1997"), (std::vector<std::uint32_t>{23, 24, 25, 122, 123, 124, 221, 222, 223}));
    // The table covers 99 days from 9/9/1997, so 12/16/1997 is the last one. An open upper end
    // then leaves that day's three records, and two open ends give 99 times 3, or 297.
    EXPECT_EQ(pass("12/16/1997", "").size(), 3u);
    EXPECT_EQ(pass("", "9/9/1997").size(), 3u);
    EXPECT_EQ(pass("", "").size(), 297u);
}

TEST(ReportReading, TheRunsFilter) {
    {
        SampleModel m;
        Messages shown;
        const std::size_t before = m.model.fields.size();
        EXPECT_EQ(compileRunFilter(m.model, "QTY > 3 .AND. CITY = \"Ashby\""), 0);
        // A compiled filter is kept as one more field entry at the end of the model's list,
        // holding the code.
        ASSERT_EQ(m.model.fields.size(), before + 1);
        EXPECT_FALSE(m.model.fields.back()->code.empty());
        EXPECT_TRUE(shown.texts.empty());
    }
    {
        SampleModel m;
        Messages shown;
        EXPECT_EQ(compileRunFilter(m.model, "(QTY > 3"), static_cast<int>(EngineError::QueryCompile));
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0].rfind("Unbalanced parenthesis at offset ", 0), 0u) << shown.texts[0];
        EXPECT_NE(shown.texts[0].find(" of RI_FILTER"), std::string::npos);
    }
    {
        SampleModel m;
        Messages shown;
        // The text compiles, but its result is a number and not true or false. That is a different
        // error from one in the syntax.
        EXPECT_EQ(compileRunFilter(m.model, "QTY + 1"), static_cast<int>(EngineError::InvalidFilter));
        EXPECT_EQ(shown.texts.size(), 1u);
    }
    // Code 11 has a text of its own, while 3 and 68 share 660.
    EXPECT_EQ(filterErrorTextId(11), 667u);
    EXPECT_EQ(filterErrorTextId(3), 660u);
    EXPECT_EQ(filterErrorTextId(68), 660u);
}

}  // namespace
}  // namespace kz::test
