// Definitions compiled against a real table written by another program and
// evaluated by the interpreter over its records.
#include <gtest/gtest.h>

#include <string>

#include "expr/run/code_format.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/interpreter.h"
#include "model/composite.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::expr::test {
namespace {

// Takes each text through definition, compilation and evaluation, then compares the value buffers
// for the first two records. Fields must be flagged and record access prepared before the
// interpreter runs.
TEST(EndToEnd, CalculationsOverARealTable) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    CKzComposite model;
    XbaseTables& tables = XbaseTables::attach(model);
    model.compare.dbCharsAnsi = 1;
    std::string path = kz::test::sharedFixture("xbase/dbfread/examples/files/people.dbf");
    int slot = -1;
    ASSERT_EQ(tables.mfopen(path, slot, true, nullptr), EngineError::Ok);
    // The LONGNAME text qualifies its field with PEOPLE->, so the alias has to be in place before
    // the definitions are compiled.
    model.Slot(slot)->alias = "PEOPLE";

    struct Case {
        const char* name;
        const char* text;
        std::uint32_t type;
        const char* first;   // text result of record 1, or nullptr
        double firstNumber;  // number result of record 1
        double secondNumber;
    } cases[] = {
        {"GREETING", "TRIM(NAME) + '!'", 0, "Alice!", 0, 0},
        {"BORN", "YEAR(BIRTHDATE)", kFfNumeric, nullptr, 1987, 1980},
        {"AFTER", "BIRTHDATE > {01/01/1985}", kFfLogical, nullptr, 1, 0},
        {"NEXTDAY", "MONTH(BIRTHDATE + 1) * 100 + DAY(BIRTHDATE + 1)", kFfNumeric, nullptr, 302, 1113},
        {"LONGNAME", "IIF(LEN(TRIM(PEOPLE->NAME)) > 3, 'long', 'short')", 0, "long", 0, 0},
        {"TWICE", "BORN * 2", kFfNumeric, nullptr, 3974, 3960},
    };
    std::vector<FieldEntry*> calcs;
    for (const auto& c : cases) {
        FieldDefinitionRequest req;
        req.name = c.name;
        req.expression = c.text;
        int affected = 0;
        ASSERT_EQ(prepareFieldDefinition(model, req, affected), 0) << c.text;
        applyFieldDefinition(model, req);
        // The request starts without an entry, and applying it supplies the new one.
        ASSERT_NE(req.entry, nullptr);
        EXPECT_EQ(req.entry->valueType(), c.type) << c.text;
        calcs.push_back(req.entry);
    }
    // The flags are set before record access is prepared; the loop below then expects a value
    // buffer on each calculation.
    for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
    ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);

    Interpreter interp;
    interp.setFields(&model.fields);
    for (std::uint32_t record : {1u, 2u}) {
        TableSlot& t = *model.Slot(slot);
        t.recordNumber = record;
        // Loads the fields of the record number just set, so it must come before the evaluations.
        tables.lmfrdflds(t);
        for (std::size_t i = 0; i < calcs.size(); ++i) {
            FieldEntry* e = calcs[i];
            ASSERT_NE(e->value, nullptr) << cases[i].name;
            std::uint32_t flags = 0;
            // The result goes into the entry's own buffer, where a later calculation finds it. For
            // record 2, BORN writes 1980 and TWICE then gives 3960; a value left from record 1
            // would give 3974.
            ASSERT_EQ(interp.evaluate(e->code.data(), e->value, 0, &flags, nullptr), 0) << cases[i].text;
            if (cases[i].type == 0) {
                // The table holds an expected text for record 1 only; for record 2 a text
                // calculation just has to evaluate without an error.
                if (record == 1) {
                    EXPECT_STREQ(e->textValue(), cases[i].first) << cases[i].text;
                }
            } else if (cases[i].type == kFfLogical) {
                EXPECT_EQ(e->value[0] != 0, (record == 1 ? cases[i].firstNumber : cases[i].secondNumber) != 0)
                    << cases[i].text;
            } else {
                // Exact comparison works because the results are small whole numbers, which a
                // double holds without rounding.
                EXPECT_EQ(readDouble(e->value), record == 1 ? cases[i].firstNumber : cases[i].secondNumber)
                    << cases[i].text;
            }
        }
    }
    model.EndRecordAccess();
}

}  // namespace
}  // namespace kz::expr::test
