// Parameter field definitions over a real record model: the prompt orders
// stay 0 to n-1 under sequences of new, cancelled, moved and deleted
// parameters; the default value compiled as a constant (a character value
// kept at its width); the validation checked without a field being made;
// a copy taking everything but the name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc_fixture.h"
#include "dialogs/params/parameter_fields.h"
#include "dialogs/params/parameter_prompt.h"
#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"

namespace kz::params {
namespace {

struct Told : fields::CalcPrompts {
    std::vector<std::string> messages;
    void error(std::string_view message) override { messages.emplace_back(message); }
};

struct ParameterReport : ::testing::Test {
    fields::test::CalcModel cm;
    CKzDoc doc;
    Told told;
    void SetUp() override {
        doc.SetRecordModel(&cm.model, nullptr);
        expr::exprState(cm.model);
    }

    // New in the list's way: defined, then added at the end on OK.
    FieldEntry* add(ParameterList& list, const std::string& name, const std::string& value = "1") {
        ParameterDefinition def(doc, nullptr, nullptr, told);
        ParameterForm form = def.start();
        form.name = name;
        form.defaultValue = value;
        if (!def.accept(form)) return nullptr;
        list.add(*def.entry());
        return def.entry();
    }
    std::vector<std::string> inOrder() const {
        std::vector<std::string> names;
        for (FieldEntry* e : FillParameterList(cm.model)) names.push_back(e->name);
        return names;
    }
    std::vector<int> orders() const {
        std::vector<int> o;
        for (FieldEntry* e : FillParameterList(cm.model)) o.push_back(e->promptOrder);
        return o;
    }
};

TEST_F(ParameterReport, OrdersStayZeroToNUnderEverySequence) {
    // Each step: N name (new), C name (defined through Format "Edit..." and
    // cancelled), U/D line (move up/down), X line (delete), K (close).
    struct Case {
        std::vector<std::string> steps;
        std::vector<std::string> names;
    } cases[] = {
        {{"N A", "N B", "N C", "K"}, {"A", "B", "C"}},
        {{"N A", "C T", "N B", "K"}, {"A", "B"}},
        {{"N A", "N B", "N C", "U 2", "K"}, {"A", "C", "B"}},
        {{"N A", "N B", "N C", "D 0", "X 2", "K"}, {"B", "A"}},
        {{"N A", "N B", "N C", "U 2", "X 0", "K"}, {"C", "B"}},
        {{"N A", "C T", "C S", "N B", "X 0", "N C", "U 1", "K"}, {"C", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.size());
        while (!FillParameterList(cm.model).empty()) {
            ParameterList all(doc);
            ASSERT_TRUE(all.remove(0, told));
        }
        ParameterList list(doc);
        for (const std::string& step : c.steps) {
            const std::string arg = step.size() > 2 ? step.substr(2) : "";
            switch (step[0]) {
            case 'N': ASSERT_TRUE(add(list, arg)); break;
            case 'C': {
                ParameterDefinition def(doc, nullptr, nullptr, told);
                ParameterForm form = def.start();
                form.name = arg;
                form.defaultValue = "'x'";
                ASSERT_TRUE(def.applyDefinition(form));
                def.cancel();
                break;
            }
            case 'U': list.moveUp(std::stoi(arg)); break;
            case 'D': list.moveDown(std::stoi(arg)); break;
            case 'X': ASSERT_TRUE(list.remove(std::stoi(arg), told)); break;
            case 'K': list.numberByLine(); break;
            }
        }
        EXPECT_EQ(inOrder(), c.names);
        std::vector<int> expected(c.names.size());
        for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
        EXPECT_EQ(orders(), expected);
        EXPECT_EQ(doc.entryParameters.size(), c.names.size());
    }
}

TEST_F(ParameterReport, TheDefaultValueIsOneConstant) {
    ParameterList list(doc);
    struct Case {
        const char* value;
        bool taken;
    } cases[] = {{"-5", true}, {"{01/02/1999}", true}, {"'abc'", true}, {".T.", true}, {"1+2", false}};
    int n = 0;
    for (const Case& c : cases) {
        told.messages.clear();
        EXPECT_EQ(add(list, "P" + std::to_string(n++), c.value) != nullptr, c.taken) << c.value;
        if (!c.taken) {
            ASSERT_EQ(told.messages.size(), 1u);
            EXPECT_EQ(told.messages[0], "Default value must be a constant");
        }
    }
}

TEST_F(ParameterReport, AnEditedCharacterParameterKeepsItsWidth) {
    ParameterList list(doc);
    FieldEntry* e = add(list, "CITY", "'Oslo      '");
    ASSERT_TRUE(e);
    EXPECT_EQ(ShowParameterDefault(cm.model, *e), "'Oslo'");
    ParameterDefinition def(doc, e, nullptr, told);
    ParameterForm form = def.start();
    EXPECT_EQ(form.defaultValue, "'Oslo'");
    form.defaultValue = "'ab'";
    ASSERT_TRUE(def.accept(form));
    // Stored with the kept blank for each blank.
    const std::string blanks(8, static_cast<char>(cm.model.compare.spaceDotChar));
    EXPECT_EQ(e->exprText.substr(0, 12), "'ab" + blanks + "'");
    EXPECT_EQ(form.defaultValue, "'ab'");
    // The picture dialogs' new width cuts or pads the value.
    EXPECT_EQ(refitCharacterDefault("'abcdef'", 3), "'abc'");
    EXPECT_EQ(refitCharacterDefault("\"ab\"", 4), "\"ab  \"");
}

TEST_F(ParameterReport, ValidationMustBeLogicalAndMakesNoField) {
    ParameterList list(doc);
    FieldEntry* e = add(list, "MINQTY", "5");
    ASSERT_TRUE(e);
    const std::size_t fields = cm.model.fields.size();
    ParameterDefinition def(doc, e, nullptr, told);
    ParameterForm form = def.start();
    EXPECT_FALSE(def.takeValidation(form, "MINQTY + 1"));
    ASSERT_EQ(told.messages.size(), 1u);
    EXPECT_EQ(told.messages[0], "Validate Expression must be logical type");
    EXPECT_TRUE(def.takeValidation(form, "MINQTY > 0"));
    EXPECT_EQ(cm.model.fields.size(), fields);
    form.caption = "Smallest quantity";
    form.errorText = "Must be positive";
    form.replace = true;
    ASSERT_TRUE(def.accept(form));
    const doc::ParameterData data = parameterDataOf(doc, *e);
    EXPECT_EQ(data.validation.value_or(""), "MINQTY > 0");
    EXPECT_EQ(data.options, kPromptAtRuntime | kReplaceWithInput);

    // A copy takes all but the name; its validation only while it is shown.
    ParameterDefinition copy(doc, nullptr, e, told);
    ParameterForm c = copy.start();
    EXPECT_EQ(copy.mode(), ParameterDefinition::Mode::Copy);
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.caption, "Smallest quantity");
    EXPECT_EQ(c.validation, "MINQTY > 0");
    c.name = "MINQTY2";
    c.validation.clear();
    ASSERT_TRUE(copy.accept(c));
    EXPECT_FALSE(parameterDataOf(doc, *copy.entry()).validation);
    EXPECT_EQ(parameterDataOf(doc, *copy.entry()).errorText, "Must be positive");
}

// A parameter a scope is set on: Delete asks first; No keeps it with its
// order and leaves no marks, Yes deletes it.
TEST_F(ParameterReport, DeletingAParameterTheScopeUsesAsksFirst) {
    ParameterList list(doc);
    ASSERT_TRUE(add(list, "FROM"));
    ASSERT_TRUE(add(list, "UPTO"));
    cm.model.scopeLowField = cm.model.GetFieldIndex(list.lines()[0]);
    int answer = kIdNo;
    std::vector<std::string> asked;
    const MessageHandler previous = setMessageHandler([&](int type, std::string_view text) {
        EXPECT_EQ(type, kMsgQuestionNo);
        asked.emplace_back(text);
        return answer;
    });
    EXPECT_FALSE(list.remove(0, told));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Deleting FROM will invalidate a scope setting. Do you wish to continue?");
    EXPECT_EQ(inOrder(), (std::vector<std::string>{"FROM", "UPTO"}));
    EXPECT_EQ(orders(), (std::vector<int>{0, 1}));
    for (const auto& f : cm.model.fields) EXPECT_EQ(f->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
    answer = kIdYes;
    EXPECT_TRUE(list.remove(0, told));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(inOrder(), (std::vector<std::string>{"UPTO"}));
    EXPECT_EQ(orders(), (std::vector<int>{0}));
    setMessageHandler(previous);
}

}  // namespace
}  // namespace kz::params
