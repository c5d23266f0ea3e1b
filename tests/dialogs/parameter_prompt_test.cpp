// The run-time parameter prompt over a real record model: which parameters
// are asked and in what order, values typed per type with the messages of
// values that are not of it, validation, Revert, the design default taken
// back after the run; and the Parameter Value Entry dialog driven with
// real keys and clicks.
#include <gtest/gtest.h>

#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calc_fixture.h"
#include "dialogs/params/parameter_prompt.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/work_area.h"
#include "model/parameter_order.h"
#include "platform/dialogs/dialog_timers.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"

namespace kz::params {
namespace {

constexpr std::uint32_t kInUse = 0x800;  // second flag word: used by the report

struct PromptReport {
    fields::test::CalcModel cm;
    CKzDoc doc;
    std::vector<std::string> messages;
    MessageHandler previous;

    PromptReport() {
        doc.SetRecordModel(&cm.model, nullptr);
        expr::exprState(cm.model);
        previous = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return 1;
        });
    }
    ~PromptReport() { setMessageHandler(previous); }

    FieldEntry* parameter(const char* name, const char* value, int order, std::uint8_t options = kPromptAtRuntime,
                          const char* validation = nullptr, const char* error = "") {
        expr::FieldDefinitionRequest req;
        req.kind = expr::DefParameter;
        req.name = name;
        req.expression = value;
        int affected = 0;
        EXPECT_EQ(expr::prepareFieldDefinition(cm.model, req, affected), 0) << name;
        expr::applyFieldDefinition(cm.model, req);
        FieldEntry* e = req.entry;
        e->promptOrder = order;
        e->useFlags |= kInUse;
        doc::ParameterData data;
        data.options = options;
        data.caption = std::string(name) + " caption";
        data.instructions = std::string("Type ") + name;
        data.errorText = error;
        if (validation) data.validation = validation;
        doc.entryParameters.emplace_back(e, data);
        return e;
    }
    void dayFirst() {
        auto& order = expr::compileState(cm.model).dateSettings.dateOrder.order;
        order[0] = 'd';
        order[1] = 'm';
    }
};

TEST(ParameterPrompt, AsksPromptedParametersInUseInPromptOrder) {
    PromptReport r;
    r.parameter("SECOND", "2", 1);
    r.parameter("QUIET", "3", 2, 0);  // Prompt at Runtime off
    FieldEntry* unused = r.parameter("UNUSED", "4", 3);
    unused->useFlags &= ~kInUse;
    r.parameter("FIRST", "'a'", 0);
    ParameterPrompt prompt(r.doc);
    ASSERT_EQ(prompt.count(), 2);
    EXPECT_EQ(prompt.label(0), "FIRST caption");
    EXPECT_EQ(prompt.label(1), "SECOND caption");
    EXPECT_EQ(prompt.instructions(1), "Type SECOND");

    // A memo field in use makes every parameter count as used.
    const int notes = r.cm.addField("NOTES", 0, kFfMemo, 10);
    r.cm.model.GetFieldEntry(notes)->useFlags |= kInUse;
    EXPECT_EQ(ParameterPrompt(r.doc).count(), 3);
}

TEST(ParameterPrompt, TypedValuesByTypeAndTheirMessages) {
    struct Case {
        const char* defaultText;
        bool dayFirst;
        const char* typed;
        const char* message;   // empty: taken
        const char* constant;  // the stored text when taken
    } cases[] = {
        {"6", false, "-12.50", "", "-12.50"},
        {"6", false, "12,5x", "Numeric required. Enter only sign, digits, and decimal point.", ""},
        {"{01/02/1999}", false, "13/01/1999", "Date required. Enter in format MM/DD/YYYY", ""},
        {"{01/02/1999}", true, "13/01/1999", "", "{13/01/1999}"},
        {"{01/02/1999}", true, "32/01/1999", "Date required. Enter in format DD/MM/YYYY", ""},
        {"{12:00:00}", false, "25:61:00", "Time required. Enter in format HH:MM:SS", ""},
        {"'abc'", false, "it's", "", "\"it's\""},
        {"'abc'", false, "\"it's\"", "", "[\"it's\"]"},
    };
    for (const Case& c : cases) {
        PromptReport r;
        if (c.dayFirst) r.dayFirst();
        FieldEntry* p = r.parameter("P", c.defaultText, 0);
        ParameterPrompt prompt(r.doc);
        ASSERT_EQ(prompt.count(), 1);
        const std::string before = p->exprText;
        const auto message = prompt.accept(0, c.typed);
        EXPECT_EQ(message.value_or(""), c.message) << c.typed;
        EXPECT_EQ(prompt.accepted(0), !message) << c.typed;
        EXPECT_EQ(p->exprText, message ? before : c.constant) << c.typed;
    }
    // A date taken in a day-first report is the 13th of January.
    PromptReport r;
    r.dayFirst();
    r.parameter("P", "{01/02/1999}", 0);
    ParameterPrompt prompt(r.doc);
    ASSERT_FALSE(prompt.accept(0, "13/01/1999"));
    EXPECT_EQ(prompt.editText(0), "13/01/1999");
}

TEST(ParameterPrompt, ValidationRevertAndTheDesignDefaultAfterTheRun) {
    PromptReport r;
    FieldEntry* low = r.parameter("LOW", "6", 0, kPromptAtRuntime, "LOW > 5", "At least 6");
    FieldEntry* high = r.parameter("HIGH", "9", 1, kPromptAtRuntime | kReplaceWithInput, "HIGH > 5");
    ParameterPrompt prompt(r.doc);
    ASSERT_EQ(prompt.count(), 2);
    EXPECT_FALSE(prompt.validate(0));
    // A value that fails is taken, with the parameter's own message or the
    // general one.
    EXPECT_EQ(prompt.accept(0, "3").value_or(""), "At least 6");
    EXPECT_EQ(prompt.currentValue(0), "3");
    EXPECT_EQ(prompt.accept(1, "2").value_or(""), "Parameter does not pass validation");
    EXPECT_FALSE(prompt.accept(1, "12"));
    EXPECT_TRUE(r.doc.modified);  // Replace with Input Value: the report changes

    std::string edit;
    EXPECT_FALSE(prompt.revert(0, &edit));
    EXPECT_EQ(edit, "6");
    EXPECT_FALSE(prompt.accept(0, "8"));
    prompt.restoreDesignDefaults();
    EXPECT_EQ(low->exprText, "6");
    EXPECT_EQ(high->exprText, "12");
    EXPECT_EQ(ParameterPrompt(r.doc).currentValue(0), "6");

    // A validation that does not compile stops the run before the prompt.
    PromptReport broken;
    broken.parameter("P", "1", 0, kPromptAtRuntime, "P >");
    ParameterPrompt stops(broken.doc);
    EXPECT_EQ(stops.uncompiledValidation().value_or(""), "P");
    EXPECT_EQ(AskParameterValues(stops, true), 1);
    EXPECT_TRUE(broken.messages.empty());
    setFrameWindowPresent(true);
    EXPECT_EQ(AskParameterValues(stops), 1);
    setFrameWindowPresent(false);
    EXPECT_EQ(broken.messages, std::vector<std::string>{"Parameter field 'P' (Validation expression) must be edited"});
}

// The dialog with real widgets: a value typed and accepted moves to the
// next parameter; a logical one is set with its buttons; OK checks every
// value and Cancel leaves what was accepted.
TEST(ParameterPromptDialog, AcceptStepsOnAndOkRunsWithTheValues) {
    fields::test::useSourceTemplates();
    ui::installDialogHandler([] { return nullptr; });
    PromptReport r;
    FieldEntry* amount = r.parameter("AMOUNT_MIN", "6", 0, kPromptAtRuntime, "AMOUNT_MIN > 5");
    FieldEntry* flag = r.parameter("WITH_TAX", ".T.", 1);
    // The report prints its logical values as words of its own.
    r.doc.content.trueText = "Yes";
    r.doc.content.falseText = "R&D";
    ParameterPrompt prompt(r.doc);
    ASSERT_EQ(prompt.count(), 2);
    EXPECT_EQ(prompt.currentValue(1), "Yes");
    fields::test::whenModal("DParamRead", [&](QDialog* d) {
        auto* edit = qobject_cast<QLineEdit*>(ui::dialogItem(d, 1057));
        auto* values = qobject_cast<QListWidget*>(ui::dialogItem(d, 1056));
        EXPECT_EQ(values->item(0)->text(), "6");
        EXPECT_TRUE(edit->isVisibleTo(d));
        edit->selectAll();
        QTest::keyClicks(edit, "4");
        // Too small: refused on Accept, the dialog stays on it.
        fields::test::click(d, 1027);
        EXPECT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(qobject_cast<QListWidget*>(ui::dialogItem(d, 1044))->currentRow(), 0);
        // Clicking another parameter with a value that is no number pending
        // is refused, and both lists show the parameter still being edited.
        edit->selectAll();
        QTest::keyClicks(edit, "4x");
        for (int id : {1044, 1056}) {
            auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d, id));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
            QCoreApplication::processEvents();
            EXPECT_EQ(list->currentRow(), 0) << id;
            ASSERT_EQ(list->selectedItems().size(), 1) << id;
            EXPECT_EQ(list->row(list->selectedItems().front()), 0) << id;
            // Back in the New value box with its text selected, to be typed over.
            EXPECT_EQ(edit->selectedText(), "4x") << id;
        }
        EXPECT_EQ(r.messages.size(), 3u);
        edit->selectAll();
        QTest::keyClicks(edit, "40");
        QTest::keyClick(edit, Qt::Key_Return);  // Accept is the default button
        EXPECT_EQ(values->item(0)->text(), "40");
        EXPECT_EQ(qobject_cast<QListWidget*>(ui::dialogItem(d, 1044))->currentRow(), 1);
        EXPECT_FALSE(edit->isVisibleTo(d));
        // A click on a parameter: its value is selected, so typing replaces it.
        auto* names = qobject_cast<QListWidget*>(ui::dialogItem(d, 1044));
        const auto clickName = [names](int row) {
            QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(row)).center());
            QCoreApplication::processEvents();
        };
        clickName(0);
        EXPECT_EQ(edit->selectedText(), "40");
        clickName(1);
        EXPECT_EQ(names->currentRow(), 1);
        auto* no = qobject_cast<QRadioButton*>(ui::dialogItem(d, 1059));
        EXPECT_EQ(qobject_cast<QRadioButton*>(ui::dialogItem(d, 1058))->text(), "Yes");
        EXPECT_EQ(no->text(), "R&&D");
        d->layout()->activate();  // the buttons just shown get their place
        // On its mark: a radio button takes clicks on its mark and its text.
        QTest::mouseClick(no, Qt::LeftButton, {}, QPoint(6, no->height() / 2));
        EXPECT_TRUE(no->isChecked());
        fields::test::click(d, 1);
    });
    EXPECT_EQ(AskParameterValues(prompt), 0);
    EXPECT_EQ(amount->exprText, "40");
    EXPECT_EQ(flag->exprText, ".F.");
    EXPECT_FALSE(ParameterPrompt(r.doc).logicalValue(1));
    (void)flag;

    fields::test::whenModal("DParamRead", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(AskParameterValues(prompt), -1);
    EXPECT_EQ(amount->exprText, "40");
}

// The dialog's controls kept as plain values, and its timers as a fake
// clock: the test fires them.
struct TimedHost : DialogHost, DialogTimers {
    std::map<int, std::string> texts;
    std::map<int, int> timers;  // running timers and their periods
    int starts = 0;
    int result = -99;
    bool hasItem(int) const override { return true; }
    std::string itemText(int id) const override {
        const auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    void setItemText(int id, std::string_view text) override { texts[id] = std::string(text); }
    bool isChecked(int) const override { return false; }
    void setChecked(int, bool) override {}
    void enableItem(int, bool) override {}
    void showItem(int, bool) override {}
    void setFocusItem(int) override {}
    void setCaption(std::string_view) override {}
    void addListItem(int, std::string_view) override {}
    int currentIndex(int) const override { return 0; }
    void setCurrentIndex(int, int) override {}
    void endDialog(int r) override { result = r; }
    void setTimer(int id, int ms) override {
        timers[id] = ms;
        ++starts;
    }
    void killTimer(int id) override { timers.erase(id); }
};

// The viewers' prompt: every command waits another two minutes; when they
// run out the notice gives ten seconds. Its OK keeps the prompt open; left
// alone it closes and the run goes on with the values shown, a value typed
// but not accepted taken back.
TEST(ParameterPrompt, AViewerPromptLeftAloneGoesOnWithTheValuesShown) {
    PromptReport r;
    FieldEntry* amount = r.parameter("SIZE", "6", 0);
    ParameterPrompt prompt(r.doc);
    bool pressOk = true;
    int notices = 0;
    const DialogHandler previous = setDialogHandler([&](std::string_view name, const DialogProc& proc, std::intptr_t) {
        EXPECT_EQ(name, "DOK");
        ++notices;
        TimedHost notice;
        proc(notice, DialogEvent::Init, 0, 0);
        EXPECT_EQ(notice.timers[102], 10000);
        if (pressOk)
            proc(notice, DialogEvent::Command, kIdDlgOk, 0);
        else
            proc(notice, DialogEvent::Command, dialogTimerCommand(102), 0);
        EXPECT_TRUE(notice.timers.empty());
        return notice.result;
    });
    const DialogProc proc = parameterPromptProc(prompt, true);
    TimedHost h;
    proc(h, DialogEvent::Init, 0, 0);
    EXPECT_EQ(h.timers[102], 120000);
    h.texts[1057] = "9";
    const int before = h.starts;
    proc(h, DialogEvent::Command, 1057, 0);  // typing waits again
    EXPECT_EQ(h.starts, before + 1);

    proc(h, DialogEvent::Command, dialogTimerCommand(102), 0);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(h.result, -99);  // OK on the notice: the prompt stays, timed again
    EXPECT_EQ(h.timers[102], 120000);

    pressOk = false;
    proc(h, DialogEvent::Command, dialogTimerCommand(102), 0);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(h.result, kIdDlgOk);
    EXPECT_TRUE(h.timers.empty());
    EXPECT_EQ(amount->exprText, "6");  // the typed 9 was never accepted
    EXPECT_EQ(h.texts[1057], "6");

    // The designer's prompt has no timer.
    TimedHost designer;
    parameterPromptProc(prompt)(designer, DialogEvent::Init, 0, 0);
    EXPECT_TRUE(designer.timers.empty());
    setDialogHandler(previous);
    EXPECT_TRUE(r.messages.empty());
}

// The same in the real dialogs: their timers run out at once, the notice
// closes by its own timer and the run goes on; a prompt still open after
// that is closed by Escape, which would cancel the run.
TEST(ParameterPromptDialog, AViewerPromptLeftAloneRunsWhenTheNoticeTimesOut) {
    fields::test::useSourceTemplates();
    ui::installDialogHandler([] { return nullptr; });
    PromptReport r;
    FieldEntry* size = r.parameter("SIZE", "6", 0);
    ParameterPrompt prompt(r.doc);
    const auto runOut = [](QDialog* d) {
        for (QTimer* t : d->findChildren<QTimer*>())
            if (t->isActive()) t->start(0);
    };
    bool noticed = false;
    fields::test::whenModal("DParamRead", [&](QDialog* shown) {
        fields::test::whenModal("DOK", [&noticed, &runOut, shown](QDialog* notice) {
            noticed = true;
            runOut(notice);
            QTimer::singleShot(300, shown, [shown] {
                if (shown->isVisible()) QTest::keyClick(shown, Qt::Key_Escape);
            });
        });
        runOut(shown);
    });
    EXPECT_EQ(AskParameterValues(prompt, false, true), 0);
    EXPECT_TRUE(noticed);
    EXPECT_EQ(size->exprText, "6");
}

// A new value of a parameter that a sort field depends on, or any value
// while a scope is set on fields, drops the sorted-records file when the
// prompt's OK lets the run go on; one that changes nothing sorted keeps it.
TEST(ParameterPrompt, AValueThatChangesTheSortDropsTheSortedRecordsFile) {
    PromptReport r;
    FieldEntry* limit = r.parameter("LIMIT", "5", 0);
    FieldEntry* other = r.parameter("OTHER", "1", 1);
    const int doubled = r.cm.define("DOUBLED", "LIMIT*2");
    ASSERT_GE(doubled, 0);
    r.cm.model.host = &r.doc;  // the report's order, as the designer sets it up
    r.doc.sortFields[0] = doubled;
    struct Case {
        FieldEntry* parameter;
        bool scope;
        bool affects;
    } cases[] = {{limit, false, true}, {other, false, false}, {other, true, true}};
    for (const Case& c : cases) {
        r.cm.model.scopeLowField = c.scope ? r.cm.name : -1;
        EXPECT_EQ(ParameterChangeAffectsSort(r.cm.model, *c.parameter), c.affects) << c.parameter->name << c.scope;
        for (const auto& f : r.cm.model.fields) EXPECT_EQ(f->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
    }
    r.cm.model.scopeLowField = -1;

    test::TempDir dir;
    const std::filesystem::path sorted = dir.path() / "sorted.tmp";
    const auto run = [&](int line, const char* typed) {
        test::writeFile(sorted, "keys");
        r.doc.Paths().set(kPathSortedRecords, sorted.string());
        ParameterPrompt prompt(r.doc);
        const DialogProc proc = parameterPromptProc(prompt);
        TimedHost h;
        proc(h, DialogEvent::Init, 0, 0);
        if (line > 0) proc(h, DialogEvent::Command, 1044, line);
        h.texts[1057] = typed;
        proc(h, DialogEvent::Command, 1057, 0);
        proc(h, DialogEvent::Command, kIdDlgOk, 0);
        EXPECT_EQ(h.result, kIdDlgOk);
        return std::filesystem::exists(sorted);
    };
    EXPECT_TRUE(run(1, "3"));   // OTHER: nothing sorted depends on it
    EXPECT_FALSE(run(0, "7"));  // LIMIT: DOUBLED is a sort field
    EXPECT_EQ(limit->exprText, "7");
    EXPECT_TRUE(r.messages.empty());
}

}  // namespace
}  // namespace kz::params
