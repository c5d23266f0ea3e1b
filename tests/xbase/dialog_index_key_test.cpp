// The tag and key expression the data dialogs show for an index and pass on
// to the data dictionary: the tag chosen from a compound index's list, the
// expression lower-cased for the master-table dialog and as stored for the
// relation dialogs, and what an index that cannot be read answers.
#include <gtest/gtest.h>

#include "model/composite.h"
#include "tests/support/test_support.h"
#include "tests/xbase/cdx_builder.h"
#include "tests/xbase/ndx_builder.h"
#include "xbase/dialog_index_key.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

TEST(DialogIndexKeys, TagChoiceFormAndFailures) {
    test::TempDir dir;
    test::writeFile(dir / "CUST.CDX", test::CdxBuilder().bytes({{"CUSTNO", "Str(CustNo,6)", 6, {{"     1", 1}}},
                                                                {"NAME", "Upper(Name)+City", 10, {{"ADA", 1}}}}));
    test::writeFile(dir / "CUST.NDX", test::buildNdx({{"ADA", 0, 1}}, 10, false, "Name+City"));
    test::writeFile(dir / "BAD.CDX", std::string(700, '\x7F'));
    CKzComposite model;
    XbaseTables& tables = XbaseTables::attach(model);

    const std::string cdx = (dir / "CUST.CDX").string();
    const std::string ndx = (dir / "CUST.NDX").string();
    struct Case {
        const char* name;
        std::string index;
        const char* tag;
        KeyTextForm form;
        EngineError code;
        const char* chosenTag;
        const char* expression;
    } cases[] = {
        {"master dialog, tag named in another case", cdx, "name", KeyTextForm::Lowered, EngineError::Ok, "NAME",
         "upper(name)+city"},
        {"relation dialog, as stored", cdx, "NAME", KeyTextForm::AsStored, EngineError::Ok, "NAME", "Upper(Name)+City"},
        {"the beginning of a tag's name", cdx, "cu", KeyTextForm::AsStored, EngineError::Ok, "CUSTNO", "Str(CustNo,6)"},
        {"a single-key index has no tag", ndx, "", KeyTextForm::Lowered, EngineError::Ok, "", "name+city"},
        {"a single-key index ignores a tag", ndx, "NAME", KeyTextForm::AsStored, EngineError::Ok, "", "Name+City"},
        {"record-number order", "", "", KeyTextForm::Lowered, EngineError::Ok, "", ""},
        {"missing index", (dir / "NONE.CDX").string(), "NAME", KeyTextForm::Lowered, EngineError::CannotOpenIndex, "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogIndexKey key{"stale", "stale"};
        EXPECT_EQ(DialogKeyExpression(tables, c.index, c.tag, c.form, key), c.code);
        EXPECT_EQ(key.tag, c.chosenTag);
        EXPECT_EQ(key.expression, c.expression);
    }

    // A tag of no name in the list, or none given: the list's first tag,
    // the same either way.
    DialogIndexKey unknown, none;
    ASSERT_EQ(DialogKeyExpression(tables, cdx, "ZIP", KeyTextForm::AsStored, unknown), EngineError::Ok);
    ASSERT_EQ(DialogKeyExpression(tables, cdx, "", KeyTextForm::AsStored, none), EngineError::Ok);
    EXPECT_FALSE(unknown.tag.empty());
    EXPECT_EQ(unknown.tag, none.tag);
    EXPECT_EQ(unknown.expression, none.expression);

    // A damaged index answers a failure and shows nothing.
    DialogIndexKey bad{"stale", "stale"};
    EXPECT_NE(DialogKeyExpression(tables, (dir / "BAD.CDX").string(), "NAME", KeyTextForm::Lowered, bad),
              EngineError::Ok);
    EXPECT_EQ(bad.tag, "");
    EXPECT_EQ(bad.expression, "");
}

}  // namespace
}  // namespace kz
