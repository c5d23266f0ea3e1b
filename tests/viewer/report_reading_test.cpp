// What the viewer changes in a report as it reads it: the unused fields it
// drops, the overrides of its paths, the run's scope and the run's filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "tests/support/test_support.h"
#include "viewer/report_reading.h"
#include "xbase/xbase_tables.h"

namespace kz::test {
namespace {

using namespace kz::viewer;

// Records the messages the reading shows.
struct Messages {
    std::vector<std::string> texts;
    MessageHandler previous;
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
        std::string path = (std::filesystem::path(KZ_TEST_SOURCE_DIR) / "samples" / "orders.dbf").string();
        int slot = -1;
        EXPECT_EQ(XbaseTables::attach(model).mfopen(path, slot, true, nullptr), EngineError::Ok);
        FieldEntry* calc = model.AddFieldEntry();
        calc->name = "DOUBLE";
        calc->fieldFlags = kFfCalculation | kFfNumeric;
        calc->tableSlot = kClassAfterTables;
    }
    int index(const std::string& name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name) return static_cast<int>(i);
        return -1;
    }
};

TEST(ReportReading, DropsUnusedFieldsOnlyWhenTheRunAllowsIt) {
    auto drop = [](const RunValues& run, std::uint8_t revision, std::uint8_t minor, bool withQuery) {
        SampleModel m;
        CKzDoc doc;
        doc.content.completeness = 1;
        doc.content.header.revision = revision;
        doc.content.header.minor = minor;
        if (withQuery) doc.content.queryCode = {1, 2, 3};
        doc.sortFields.fill(-1);
        for (auto& g : doc.groups) g.field = -1;
        doc.sortFields[0] = m.index("AMOUNT");
        // As the report file stored them: only QTY is placed, the table's
        // other fields came in used from the table's opening.
        const FieldEntry* qty = m.model.fields[static_cast<std::size_t>(m.index("QTY"))].get();
        doc.entryLayouts.emplace_back(qty, doc::PlacedEntry{});
        for (auto& f : m.model.fields)
            if (f->fieldFlags & kFfCalculation) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
        const int dropped = dropUnusedEntries(doc, run, m.model);
        std::vector<std::string> kept;
        for (const auto& f : m.model.fields) kept.push_back(f->name);
        // The sort follows its field to its new place.
        if (dropped) {
            EXPECT_EQ(doc.sortFields[0], 1);
        }
        return kept;
    };
    RunValues plain;
    EXPECT_EQ(drop(plain, 8, 1, false), (std::vector<std::string>{"QTY", "AMOUNT"}));
    RunValues filtered;
    filtered.queryLetter = 'O';
    filtered.filter = "QTY > 3";
    EXPECT_EQ(drop(filtered, 8, 1, false).size(), 6u);
    RunValues sorted;
    sorted.sortFields[0] = "CITY";
    EXPECT_EQ(drop(sorted, 8, 1, false).size(), 6u);
    RunValues asked;
    asked.queryLetter = '?';
    EXPECT_EQ(drop(asked, 8, 1, false).size(), 6u);
    EXPECT_EQ(drop(plain, 3, 0, false).size(), 6u);  // a file of version 3.0 keeps all
    EXPECT_EQ(drop(plain, 3, 1, false).size(), 2u);
    EXPECT_EQ(drop(plain, 8, 1, true).size(), 6u);  // a stored query may read any field
}

TEST(ReportReading, OverridePaths) {
    TempDir dir;
    std::filesystem::create_directory(dir / "archive");
    writeFile(dir / "archive" / "CUST.DBF", "");
    writeFile(dir / "ORD2024.DBF", "");
    const std::string source = (dir / "data" / "CUST.DBF").string();
    std::string out;
    EXPECT_EQ(resolveOverridePath(&out, source, "", ".DBF"), 1);
    EXPECT_EQ(out, source);
    EXPECT_EQ(resolveOverridePath(&out, source, (dir / "archive").string() + "/", ".DBF"), 4);
    EXPECT_EQ(out, (dir / "archive" / "CUST.DBF").string());
    EXPECT_EQ(resolveOverridePath(&out, source, (dir / "ORD2024").string(), ".DBF"), 2);
    EXPECT_EQ(out, (dir / "ORD2024.DBF").string());
    EXPECT_EQ(resolveOverridePath(&out, (dir / "CUST.DBF").string(), "ORD2024", ".DBF"), 3);
    EXPECT_EQ(out, (dir / "ORD2024.DBF").string());
    EXPECT_EQ(resolveOverridePath(&out, source, (dir / "nowhere").string() + "/", ".DBF"), -1);
    EXPECT_EQ(resolveOverridePath(&out, source, "/x/" + std::string(300, 'a'), ".DBF"), -2);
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
    run.aliases[0] = AliasOverride{"cust", "/other/C2.DBF", "/other/C2.NDX", "BYNAME"};
    run.aliases[4] = AliasOverride{"NOSUCH", "x.DBF", "", ""};
    run.masterTable = "/data/ORD2024.DBF";
    applyRunPaths(c, run, "NDX");
    const auto& t = std::get<doc::RelatedTableItem>(c.items[0].item);
    EXPECT_EQ(t.path, "/other/C2.DBF");
    EXPECT_EQ(t.indexPath, "/other/C2.NDX");
    EXPECT_EQ(t.tag, "BYNAME");
    EXPECT_EQ(c.masterPath, "/data/ORD2024.DBF");
    EXPECT_EQ(shown.texts, std::vector<std::string>{"Invalid value in RI_ALIAS5"});
}

TEST(ReportReading, TheRunsScopeForEachKeyType) {
    struct Case {
        char key;
        char letter;
        std::string low, high;
        bool ok;
        std::string lowKey, highKey;
    };
    const Case cases[] = {
        {'C', 'O', "SMITH", "", true, "SMITH", ""},
        {'C', 'O', "SMITH", "JONES", false, "", ""},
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
        run.statusLetter = 'R';
        EXPECT_EQ(applyRunScope(content, run), c.ok) << c.key << " " << c.low;
        if (c.ok) {
            EXPECT_EQ(std::string(content.scope.lowKey.begin(), content.scope.lowKey.end()), c.lowKey);
            EXPECT_EQ(std::string(content.scope.highKey.begin(), content.scope.highKey.end()), c.highKey);
            EXPECT_TRUE(shown.texts.empty());
        } else {
            EXPECT_EQ(run.statusLetter, 'J');
            ASSERT_EQ(shown.texts.size(), 1u);
            EXPECT_EQ(shown.texts[0].rfind("Invalid scope value: ", 0), 0u);
        }
    }
    // A date-and-time key: the julian date with the time as the day's
    // fraction, in 8 bytes; a two-digit year takes its century by the
    // year-expansion rule; a blank end stays open.
    auto julianKey = [](const doc::Bytes& key) {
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
        EXPECT_EQ(content.scope.highKey.empty(), c.highKey == 0);
    }
    // Record numbers: the low end at least 1; blank ends are the table's.
    doc::ReportContent records;
    RunValues run;
    run.scopeLetter = 'O';
    EXPECT_TRUE(applyRunScope(records, run));
    EXPECT_EQ(records.scope.lowRecord, 1u);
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
    EXPECT_TRUE(applyRunScope(stored, keep));
    EXPECT_EQ(stored.scope.lowRecord, 5u);
    keep.scopeLetter = 'E';
    EXPECT_TRUE(applyRunScope(stored, keep));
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
    ASSERT_FALSE(model.ScopeHasTextKeys());
    ASSERT_EQ(model.AllocScopeValues(), EngineError::Ok);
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
        while (tables.skipToNextRecord(0, false) == MatchStatus::Found && records.size() < 400)
            records.push_back(model.Slot(0)->recordNumber);
        model.EndRecordAccess();
        std::sort(records.begin(), records.end());
        return records;
    };
    // 9/9/1997 is record 1 (and 100, 199): 10/1 to 10/3 are records 23 to 25.
    EXPECT_EQ(pass("10/1/1997", "10/03/1997"), (std::vector<std::uint32_t>{23, 24, 25, 122, 123, 124, 221, 222, 223}));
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
        EXPECT_EQ(compileRunFilter(m.model, "QTY + 1"), static_cast<int>(EngineError::InvalidFilter));
        EXPECT_EQ(shown.texts.size(), 1u);
    }
    EXPECT_EQ(filterErrorTextId(11), 667u);
    EXPECT_EQ(filterErrorTextId(3), 660u);
    EXPECT_EQ(filterErrorTextId(68), 660u);
}

}  // namespace
}  // namespace kz::test
