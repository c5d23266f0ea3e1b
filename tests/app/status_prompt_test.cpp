// The status bar's prompts: each kind of object described with its band
// and size in the report's measure, fields with their table, type and
// width or their comment, the print condition of selected band lines, and
// the prompt pane of the frame (cut to 100 characters, left alone while
// the frame's mode word is set).
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <filesystem>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "app/status_prompt.h"
#include "document/kz_doc.h"
#include "document/report_script.h"
#include "dialogs/fields/field_kinds.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "xbase/xbase_tables.h"

namespace {

using kz::PromptObject;
using Kind = kz::PromptObject::Kind;

int fieldNamed(const kz::CKzComposite& model, const std::string& name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

int lineOfBand(const kz::CKzDoc& doc, int band) {
    for (std::size_t i = 0; i < doc.bandLines.size(); ++i)
        if (doc.bandLines[i].band == band) return static_cast<int>(i);
    return -1;
}

// The sample orders report, grouped by city, read from its definition.
class Prompts : public ::testing::Test {
protected:
    void SetUp() override {
        old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
        kz::XbaseTables::attach(model);
        doc.SetRecordModel(&model, nullptr);
        std::filesystem::copy_file(kz::test::sourceFile("samples/orders.dbf"), dir / "orders.dbf");
        std::filesystem::copy_file(kz::test::sourceFile("samples/orders.spt"), dir / "orders.spt");
        doc.NewEmptyReport();
        int slot = -1;
        std::string table = (dir / "orders.dbf").string();
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), kz::EngineError::Ok);
        doc.paths.set(kz::kPathMasterTable, table);
        kz::doc::ModelScriptHost host(doc, model);
        kz::doc::ScriptResult result;
        ASSERT_EQ(kz::doc::ReadReportScript(doc, dir / "orders.spt", host, &result), kz::Outcome::Done);
        doc.reportOpen = true;
        doc.measuringSystem = 1;
    }
    void TearDown() override { kz::setMessageHandler(old); }
    std::string prompt(PromptObject o, kz::PromptOptions options = {}, bool* missing = nullptr) {
        if (o.bandLine < 0) o.bandLine = lineOfBand(doc, 60);
        return kz::objectPrompt(doc, model, o, options, missing);
    }
    kz::test::TempDir dir;
    kz::CKzComposite model;
    kz::CKzDoc doc;
    kz::MessageHandler old;
};

TEST_F(Prompts, FieldsByKind) {
    const int amount = fieldNamed(model, "AMOUNT"), customer = fieldNamed(model, "CUSTOMER");
    ASSERT_GE(amount, 0);
    ASSERT_GE(customer, 0);
    model.fields[static_cast<std::size_t>(amount)]->decimals = 2;
    model.fields[static_cast<std::size_t>(amount)]->width = 10;
    EXPECT_EQ(prompt({Kind::Field, amount}), "AMOUNT:  (Numeric / 7.2)");
    EXPECT_EQ(prompt({Kind::Field, customer}).rfind("CUSTOMER:  (Character / ", 0), 0u);

    // A comment stands for the name while the view has the focus, or
    // whenever the field lists do not show comments.
    model.fields[static_cast<std::size_t>(customer)]->description = "Who ordered";
    kz::PromptOptions options;
    options.fieldListComments = true;
    EXPECT_EQ(prompt({Kind::Field, customer}, options), "Who ordered");
    options.viewHasFocus = false;
    EXPECT_EQ(prompt({Kind::Field, customer}, options).rfind("CUSTOMER:  (Character", 0), 0u);

    // A field its table no longer has says so.
    model.fields[static_cast<std::size_t>(amount)]->useFlags |= 0x100;
    bool missing = false;
    EXPECT_EQ(prompt({Kind::Field, amount}, {}, &missing), "AMOUNT:  (Missing Numeric / 7.2)");
    EXPECT_TRUE(missing);

    // A total: its description and nothing of a comment unless asked for.
    const int total = fieldNamed(model, "CityQty");
    ASSERT_GE(total, 0);
    ASSERT_TRUE(kz::fields::isTotal(*model.fields[static_cast<std::size_t>(total)]));
    EXPECT_EQ(prompt({Kind::Field, total}).rfind("CityQty: ", 0), 0u) << prompt({Kind::Field, total});
    model.fields[static_cast<std::size_t>(total)]->description = "Quantity of the city";
    options = {};
    options.showCalcComment = true;
    EXPECT_EQ(prompt({Kind::Field, total}, options), "Quantity of the city");
    // A field entry that is gone: nothing.
    EXPECT_EQ(prompt({Kind::Field, 9999}), "");
}

TEST_F(Prompts, ObjectsWithBandAndSize) {
    kz::doc::TextObject text;
    text.text = std::string("Grand") + static_cast<char>(model.compare.spaceDotChar) + "total";
    doc.textObjects.push_back(text);
    const int t = static_cast<int>(doc.textObjects.size()) - 1;
    EXPECT_EQ(prompt({Kind::Text, t}), "Text: \"Grand total\"");
    // The line-draw face keeps its blanks as character 250: shown as
    // blanks too, and the report's own kept blank stays as it is there.
    auto& faces = doc.Content().fontFaces;
    faces.push_back("Darevez-AD");
    kz::doc::TextObject drawn;
    drawn.layout.font = static_cast<std::uint8_t>(faces.size() - 1);
    drawn.text = std::string("City\xfatotal") + static_cast<char>(model.compare.spaceDotChar);
    doc.textObjects.push_back(drawn);
    EXPECT_EQ(prompt({Kind::Text, t + 1}),
              std::string("Text: \"City total") + static_cast<char>(model.compare.spaceDotChar) + "\"");

    PromptObject box{Kind::Box, 0, -1, 192, 48};
    EXPECT_EQ(prompt(box), "Box (Record,2.00W x 0.50H inches)");
    PromptObject line{Kind::Line, 0, -1, 144, 1};
    EXPECT_EQ(prompt(line), "Line (Record,1.50 inches)");
    EXPECT_EQ(prompt({Kind::Chart, 0, lineOfBand(doc, 5)}), "Chart (Title)");
    // An embedded document by its kind's name, empty when its item has none.
    PromptObject embedded{Kind::Embedded, 0, -1, 96, 48};
    embedded.typeName = "Paintbrush Picture";
    EXPECT_EQ(prompt(embedded), "OLE Object: Paintbrush Picture  (Record, 1.00W x 0.50H inches)");
    embedded.typeName.clear();
    EXPECT_EQ(prompt(embedded), "OLE Object:   (Record, 1.00W x 0.50H inches)");
    // A picture by its stored size, kept in the report's unit.
    kz::doc::PictureObject picture;
    picture.path = "/pictures/logo.bmp";
    picture.xinch = 104, picture.yinch = 52;
    doc.pictures.push_back(picture);
    const PromptObject pictureObject{Kind::Picture, static_cast<int>(doc.pictures.size()) - 1};
    EXPECT_EQ(prompt(pictureObject), "Picture: logo.bmp  (Record, 1.04W x 0.52H inches)");
    doc.measuringSystem = 0;
    EXPECT_EQ(prompt(box), "Box (Record,5.08W x 1.27H cm.)");
    doc.pictures.back().xinch = 264, doc.pictures.back().yinch = 132;
    EXPECT_EQ(prompt(pictureObject), "Picture: logo.bmp  (Record, 2.64W x 1.32H cm.)");
    // The report's decimal character, as its numbers print.
    doc.Content().formats.decimal = ',';
    EXPECT_EQ(prompt(box), "Box (Record,5,08W x 1,27H cm.)");
}

TEST_F(Prompts, PrintWhenOnlyForOneSharedCondition) {
    const int qty = fieldNamed(model, "QTY");
    const int a = lineOfBand(doc, 60), b = lineOfBand(doc, 70);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    auto& la = doc.bandLines[static_cast<std::size_t>(a)];
    auto& lb = doc.bandLines[static_cast<std::size_t>(b)];
    la.conditionField = lb.conditionField = qty;
    EXPECT_EQ(kz::printWhenPrompt(doc, model, {a, b}), "Print when QTY is TRUE");
    la.flags |= 0x08;
    lb.flags |= 0x08;
    EXPECT_EQ(kz::printWhenPrompt(doc, model, {a}), "Print when QTY is FALSE");
    lb.flags = 0;  // flags differ
    EXPECT_FALSE(kz::printWhenPrompt(doc, model, {a, b}));
    lb.conditionField = fieldNamed(model, "AMOUNT");  // conditions differ
    lb.flags = la.flags;
    EXPECT_FALSE(kz::printWhenPrompt(doc, model, {a, b}));
    lb.conditionField = -1;  // a line without condition
    EXPECT_FALSE(kz::printWhenPrompt(doc, model, {a, b}));
    EXPECT_FALSE(kz::printWhenPrompt(doc, model, {}));
}

// A view whose current object is a text object.
struct CurrentText : kz::PromptSource {
    PromptObject object{Kind::Text, 0};
    PromptObject currentObject() const override { return object; }
};

TEST(PromptPane, CutTo100AndLeftAloneWhileTheModeWordIsSet) {
    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    kz::CKzApp app(kz::ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    kz::CKzDoc* doc = app.document();
    doc->NewEmptyReport();
    doc->reportOpen = true;
    kz::doc::TextObject text;
    text.text = std::string(150, 'x');
    doc->textObjects.push_back(text);
    CurrentText source;
    kz::CMainFrame* frame = app.mainFrame();
    frame->SetPromptSource(&source);
    const QString shown = frame->statusPaneText(0);
    EXPECT_EQ(shown.size(), 100);
    EXPECT_TRUE(shown.startsWith("Text: \"xxx"));
    // While a box has the focus (mode word set) the prompt stays.
    frame->modeWord = 1;
    doc->textObjects[0].text = "short";
    frame->UpdatePrompt();
    EXPECT_EQ(frame->statusPaneText(0), shown);
    frame->UpdatePrompt(true);
    EXPECT_EQ(frame->statusPaneText(0), "Text: \"short\"");
    frame->modeWord = 0;
    frame->SetPromptSource(nullptr);
    doc->reportOpen = false;
}

TEST(PromptPane, TextThatLooksLikeMarkupShowsAsTyped) {
    // An expression building HTML: the pane shows its tags, not bold text.
    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    kz::CKzApp app(kz::ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({"/G"}));
    kz::CKzDoc* doc = app.document();
    doc->NewEmptyReport();
    doc->reportOpen = true;
    kz::doc::TextObject text;
    text.text = "'<b>'+TRIM(CITY)+'</b>'";
    doc->textObjects.push_back(text);
    CurrentText source;
    kz::CMainFrame* frame = app.mainFrame();
    frame->SetPromptSource(&source);
    auto* pane = frame->findChild<QLabel*>("pane0");
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), "Text: \"'<b>'+TRIM(CITY)+'</b>'\"");
    EXPECT_EQ(pane->textFormat(), Qt::PlainText);
    // Laid out as plain text: as wide as its characters, tags and all.
    EXPECT_GE(pane->sizeHint().width(), QFontMetrics(pane->font()).horizontalAdvance(pane->text()));
    frame->SetPromptSource(nullptr);
    doc->reportOpen = false;
}

TEST(PromptPane, EveryLabelOfADialogTemplateIsPlainText) {
    // The labels the dialogs fill with names, paths and expressions.
    kz::test::ProgramFolder folder;
    kz::CKzApp app(kz::ProgramKind{}, folder.binFolder());
    for (const char* name : {"DCalcUDF", "DFldTot", "DLogon", "DAbout"}) {
        std::unique_ptr<QDialog> dialog = kz::ui::loadDialogTemplate(name, nullptr);
        ASSERT_TRUE(dialog) << name;
        const auto labels = dialog->findChildren<QLabel*>();
        EXPECT_FALSE(labels.isEmpty()) << name;
        for (const QLabel* l : labels)
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << name << " " << l->objectName().toStdString();
    }
}

}  // namespace
