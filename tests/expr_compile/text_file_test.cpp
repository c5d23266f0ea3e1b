// The report's text file through a narrow stand-in for the data engine's
// text-file reader (which makes one field entry per named block).
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "compile_fixture.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"

namespace kz::expr::test {
namespace {

// Each test works on a model whose text-file hook looks paths up in `blocks` and adds entries to
// the model it is given, so no file on disk is needed.
class TextFileTest : public ::testing::Test {
protected:
    CompilerModel m;
    std::map<std::string, std::vector<std::string>> blocks = {
        {"letters.txt", {"INTRO", "BODY"}},
        {"short.txt", {"INTRO"}},
    };
    void SetUp() override {
        textFileService(m.model).open = [this](CKzComposite& model, const std::string& path, const std::string&) {
            auto it = blocks.find(path);
            // An unknown path is refused before any entry is added, so the model stays as it was.
            if (it == blocks.end()) return EngineError::CannotOpenText;
            for (const auto& name : it->second) {
                FieldEntry* e = model.AddFieldEntry();
                e->name = name;
                e->tableSlot = 252;
                e->width = 60;
                e->displayWidth = 60;
            }
            return EngineError::Ok;
        };
    }
    // Runs the check and applies the change only if it passed. The count of fields to be removed
    // and the faulty input are handed out even when the check refuses.
    EngineError change(const std::string& path, const std::string& alias, int* count = nullptr,
                       int* inError = nullptr) {
        TextFileRequest req;
        req.path = path;
        req.alias = alias;
        int n = 0;
        EngineError rc = checkTextFileChange(m.model, req, n);
        if (count) *count = n;
        if (inError) *inError = req.fieldInError;
        if (rc == EngineError::Ok) applyTextFileChange(m.model, req);
        return rc;
    }
};

TEST_F(TextFileTest, AttachRenameChangeAndDetach) {
    int inError = 0;
    // The alias clashes with the table CUST although the case differs. The input in error is 2 for
    // the alias and 1 for the path.
    EXPECT_EQ(change("letters.txt", "cust", nullptr, &inError), EngineError::DuplicateAlias);
    EXPECT_EQ(inError, 2);
    EXPECT_EQ(change("letters.txt", "A B", nullptr, &inError), EngineError::InvalidAlias);
    EXPECT_EQ(change("missing.txt", "TXT", nullptr, &inError), EngineError::CannotOpenText);
    EXPECT_EQ(inError, 1);

    ASSERT_EQ(change("letters.txt", "TXT"), EngineError::Ok);
    EXPECT_EQ(getTextFileInfo(m.model).alias, "TXT");
    FieldEntry* intro = m.define("GREET", "TXT->INTRO + 'x'");
    FieldEntry* body = m.define("MAIN", "TXT->BODY");
    // Counted with both text fields and both calculations in place; the later checks measure
    // against this number.
    std::size_t fields = m.model.fieldCount();

    // Only the alias changes: every field stays and the texts follow.
    int count = -1;
    ASSERT_EQ(change("letters.txt", "DOC", &count), EngineError::Ok);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m.model.fieldCount(), fields);
    // Only the first 16 characters, the length of the rewritten expression, are compared, so
    // trailing blanks in the stored text do not matter.
    EXPECT_EQ(intro->exprText.substr(0, 16), "DOC->INTRO + 'x'");
    EXPECT_EQ(m.compile("DOC->INTRO").error, 0);

    // Another file without BODY: BODY and the calculation reading it go.
    ASSERT_EQ(change("short.txt", "DOC", &count), EngineError::Ok);
    // The two are BODY and MAIN. INTRO exists in both files, so it and GREET stay.
    EXPECT_EQ(count, 2);
    bool mainLeft = false;
    // MAIN is looked up by name, because its entry should be gone and the old pointer must not be
    // followed.
    for (auto& f : m.model.fields) mainLeft |= f->name == "MAIN";
    EXPECT_FALSE(mainLeft);
    (void)body;
    EXPECT_EQ(m.compile("DOC->INTRO").error, 0);

    // Detach: the text file's fields and what reads them go.
    ASSERT_EQ(change("", "", &count), EngineError::Ok);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(getTextFileInfo(m.model).path, "");
    // INTRO and GREET go now, BODY and MAIN went before: four fewer than at the count above.
    EXPECT_EQ(m.model.fieldCount(), fields - 4);
}

}  // namespace
}  // namespace kz::expr::test
