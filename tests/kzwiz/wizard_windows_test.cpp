// The wizard's windows end to end for the three kinds, driven with the
// mouse and the keyboard: the script each Finish writes, the exit status,
// and the work files a Cancel or a failed start-up leaves.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <sys/stat.h>

#include "platform/ui/message_dialog.h"

#include "tests/kzwiz/kzwiz_fixture.h"
#include "wizard/end_wizard.h"

namespace kz::kzwiz::test {
namespace {

bool has(const std::string& text, const std::string& line) { return text.find(line + "\r\n") != std::string::npos; }

// An option button is pressed on its round indicator.
void choose(QDialog* form, const std::string& option) {
    auto* b = control<QRadioButton>(form, option);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Return presses the focused button of a step, as Space does: a step opens
// with the focus on Next.
TEST_F(WizardWindowsTest, ReturnPressesTheFocusedButton) {
    ASSERT_TRUE(start());
    click(form("frmStart"), "cmdBasic");
    QDialog* s1 = form("frmS2IR");
    ASSERT_TRUE(s1->isVisible());
    auto* next = control<QPushButton>(s1, "cmdNext");
    next->setFocus();
    QTest::keyClick(next, Qt::Key_Return);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "You must specify at least one Field Value");
    QTest::keyClick(control<QPushButton>(s1, "cmdBack"), Qt::Key_Enter);
    EXPECT_TRUE(form("frmStart")->isVisible());
}

TEST_F(WizardWindowsTest, ColumnarReportThroughItsFourSteps) {
    ASSERT_TRUE(start());
    QDialog* startPage = form("frmStart");
    ASSERT_TRUE(startPage->isVisible());
    EXPECT_EQ(startPage->windowTitle(), "K&Z Xbase Report Wizard");
    click(startPage, "cmdBasic");
    QDialog* s1 = form("frmS2IR");
    ASSERT_TRUE(s1->isVisible());
    EXPECT_FALSE(startPage->isVisible());
    EXPECT_EQ(s1->windowTitle(), "K&Z Xbase Report Wizard - Columnar Step 1 of 4");
    // Next with nothing placed is refused.
    click(s1, "cmdNext");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "You must specify at least one Field Value");
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLabel>(s1, "lblF0")));
    // A double click puts AMOUNT into the first free slot.
    auto* list = control<QListWidget>(s1, "lstFields");
    const QRect amount = list->visualItemRect(list->findItems("AMOUNT", Qt::MatchExactly).front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, amount.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, amount.center());
    EXPECT_EQ(control<QLabel>(s1, "lblF0")->text(), "CUSTOMER");
    EXPECT_EQ(control<QLineEdit>(s1, "txtF0")->text(), "CUSTOMER");
    EXPECT_EQ(control<QLabel>(s1, "lblF1")->text(), "AMOUNT");
    // A heading typed over the field's name.
    QLineEdit* heading = control<QLineEdit>(s1, "txtF0");
    heading->selectAll();
    QTest::keyClicks(heading, "Customer");
    click(s1, "cmdNext");

    QDialog* s2 = form("frmS3IR");
    ASSERT_TRUE(s2->isVisible());
    auto* numeric = control<QComboBox>(s2, "cboNList");
    ASSERT_EQ(numeric->count(), 1);
    EXPECT_EQ(numeric->currentText(), "AMOUNT");
    EXPECT_TRUE(control<QRadioButton>(s2, "optTT0")->isChecked());
    choose(s2, "optTT1");
    click(s2, "cmdNext");

    QDialog* s3 = form("frmBCSort");
    ASSERT_TRUE(s3->isVisible());
    ASSERT_NO_FATAL_FAILURE(dragField(s3, "CUSTOMER", control<QListWidget>(s3, "lstSort")->viewport()));
    auto* preview = control<QListWidget>(s3, "lstPreview");
    ASSERT_EQ(preview->count(), 3);
    EXPECT_EQ(preview->item(0)->text(), "Greenfield Farms");
    EXPECT_EQ(preview->item(1)->text(), "Harbour Cafe");
    click(s3, "cmdNext");

    QDialog* s4 = form("frmS4IR");
    ASSERT_TRUE(s4->isVisible());
    EXPECT_TRUE(control<QCheckBox>(s4, "chkSummary")->isChecked());
    EXPECT_EQ(control<QLabel>(s4, "lblS1")->text(), "Sum");
    EXPECT_FALSE(control<QPushButton>(s4, "cmdNext")->isEnabled());
    // The date dropped on the waste bin; a title typed over the placeholder.
    drag(control<QLabel>(s4, "lblDate"), {2, 2}, control<QLabel>(s4, "Picture4"));
    EXPECT_TRUE(control<QLabel>(s4, "lblDate")->text().isEmpty());
    QLineEdit* title = control<QLineEdit>(s4, "txtTitle");
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_TRUE(title->text().isEmpty());
    QTest::keyClicks(title, "Orders");
    click(s4, "cmdFinish");

    EXPECT_EQ(finished, std::vector<int>{wiz::kExitScriptWritten});
    EXPECT_FALSE(std::filesystem::exists(input()));
    const std::string text = scriptText();
    EXPECT_TRUE(text.starts_with("; Title: \r\n; Command: ")) << text;
    for (const char* line :
         {"[PageHeader]", "TextField=\"Customer\", F,0.00, 0, U", "TextField=\"AMOUNT\", F,2.31, 2, U",
          "CharField=CUSTOMER, F,0.0, 0, , 22", "NumField=AMOUNT, F,1.9, 2, , 9,2",
          "TextField=\"Orders\", F, 3.50, 1, B", "CalcNum=wizGrTot1, F, 1.9, 2, , 9, 2, 0, 1, AMOUNT, G, A, T",
          "Menu=FilePrintPreview", "[Sort]"})
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    EXPECT_TRUE(text.ends_with("SortField1=CUSTOMER\r\n")) << text;
    EXPECT_EQ(text.find("wizDate"), std::string::npos);
}

TEST_F(WizardWindowsTest, GroupedReportFinishedFromItsFirstStep) {
    ASSERT_TRUE(start());
    click(form("frmStart"), "cmdGrouped");
    QDialog* s1 = form("frmS2GC");
    ASSERT_TRUE(s1->isVisible());
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLabel>(s1, "lblF0")));
    click(s1, "cmdNext");
    ASSERT_EQ(messages, std::vector<std::string>{"You must specify a group field"});
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CITY", control<QLabel>(s1, "lblGH")));
    EXPECT_EQ(control<QLabel>(s1, "lblGH")->text(), "CITY");
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "AMOUNT", control<QLineEdit>(s1, "txtF1")));
    // The columns moved: AMOUNT dragged in front of CUSTOMER.
    drag(control<QLabel>(s1, "lblF1"), {2, 2}, control<QLabel>(s1, "lblF0"));
    EXPECT_EQ(control<QLabel>(s1, "lblF0")->text(), "AMOUNT");
    EXPECT_EQ(control<QLabel>(s1, "lblF1")->text(), "CUSTOMER");
    click(s1, "cmdNext");
    QDialog* s2 = form("frmGCTotals");
    ASSERT_TRUE(s2->isVisible());
    choose(s2, "optTT2");
    // On to the sort step, which takes the group field first, and back.
    click(s2, "cmdNext");
    ASSERT_TRUE(form("frmGCSort")->isVisible());
    EXPECT_EQ(control<QListWidget>(form("frmGCSort"), "lstSort")->item(0)->text(), "CITY");
    click(form("frmGCSort"), "cmdBack");
    click(s2, "cmdBack");
    ASSERT_TRUE(s1->isVisible());
    click(s1, "cmdFinish");
    EXPECT_EQ(finished, std::vector<int>{wiz::kExitScriptWritten});
    const std::string text = scriptText();
    for (const char* line : {"[GroupHeader1]\r\n[GroupHeader1]\r\nCharField=CITY, F, 0.0, 0, BI, 14",
                             "[GroupHeader1]\r\nTextField=\"AMOUNT\", F,0.44, 2, U",
                             "CalcNum=wizGpTot0, F, 0.1, 2, , 8, 2, 0, 2, AMOUNT, 1, A, T",
                             "CalcNum=wizGrTot0, F, 0.1, 2, , 8, 2, 0, 2, AMOUNT, G, A, T", "SortField1=CITY"})
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
}

// Typed ampersands show in the preview as the label prints them: one for
// one, a run of them as one.
TEST_F(WizardWindowsTest, TheLabelPreviewShowsAmpersandsAsTheyPrint) {
    kz::test::writeFile(dir / "wzi.ini", ordersInput({someOrders().front()}));
    ASSERT_TRUE(start());
    click(form("frmStart"), "cmdLabels");
    QDialog* s1 = form("frmS2");
    ASSERT_TRUE(s1->isVisible());
    QLineEdit* text = control<QLineEdit>(s1, "txtF4");
    text->setFocus();
    QTest::keyClicks(text, "R&D");
    EXPECT_EQ(control<QLabel>(s1, "lblSample0")->text(), "R&D");
    text->clear();
    QTest::keyClicks(text, "A&&B");
    EXPECT_EQ(control<QLabel>(s1, "lblSample0")->text(), "A&B");
}

TEST_F(WizardWindowsTest, LabelsWithPreviewSortAndAStock) {
    ASSERT_TRUE(start());
    click(form("frmStart"), "cmdLabels");
    QDialog* s1 = form("frmS2");
    ASSERT_TRUE(s1->isVisible());
    click(s1, "cmdNext");
    EXPECT_EQ(messages, std::vector<std::string>{"Label contains no data"});
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLineEdit>(s1, "txtF0")));
    EXPECT_EQ(control<QGroupBox>(s1, "fSample")->title(), "Preview Record  1");
    EXPECT_EQ(control<QLabel>(s1, "lblSample0")->text(), "Greenfield Farms");
    // Typed text: a blank becomes the middle dot.
    QLineEdit* text = control<QLineEdit>(s1, "txtF7");
    text->setFocus();
    QTest::keyClicks(text, "Town of");
    EXPECT_EQ(text->text(), QString::fromUtf8("Town\u00B7of"));
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CITY", control<QLineEdit>(s1, "txtF8")));
    EXPECT_EQ(control<QLabel>(s1, "lblSample1")->text(), QString::fromUtf8("Town\u00B7of Ashby"));
    click(s1, "cmdPreview");
    click(s1, "cmdPreview");
    EXPECT_EQ(control<QGroupBox>(s1, "fSample")->title(), "Preview Record  3");
    EXPECT_EQ(control<QLabel>(s1, "lblSample0")->text(), "Harbour Cafe");
    click(s1, "cmdNext");
    QDialog* s2 = form("frmS3");
    ASSERT_TRUE(s2->isVisible());
    ASSERT_NO_FATAL_FAILURE(dragField(s2, "CITY", control<QListWidget>(s2, "lstSort")->viewport()));
    click(s2, "cmdNext");
    QDialog* s3 = form("frmS4");
    ASSERT_TRUE(s3->isVisible());
    auto* stocks = control<QComboBox>(s3, "cboLList");
    EXPECT_EQ(stocks->itemText(0), "User-defined");
    stocks->setCurrentIndex(stocks->findText("A-ADDR-14"));
    EXPECT_EQ(control<QGroupBox>(s3, "fSpec")->title(), "Avery Label Specification (dimensions in centimeters)");
    EXPECT_EQ(control<QLineEdit>(s3, "txtHeight")->text(), "3.810");
    EXPECT_FALSE(control<QLineEdit>(s3, "txtHeight")->isEnabled());
    click(s3, "cmdFinish");
    EXPECT_EQ(finished, std::vector<int>{wiz::kExitScriptWritten});
    const std::string script = scriptText();
    const std::vector<std::string> lines = {"AveryLabel=A-ADDR-14", "[Record]\r\nCharField=CUSTOMER, T, +.1, 0",
                                            "[Record]\r\nTextField=\"Town\xB7of\", T, +.1, 0\r\nTextField=\"\xB7\", T, "
                                            "+.1, 0\r\nCharField=CITY, T, +.1, 0",
                                            "SortField1=CITY"};
    for (const std::string& line : lines) EXPECT_TRUE(has(script, line)) << line << "\n" << script;
}

// With a single sample record the preview follows the text as it is typed,
// as with several.
TEST_F(WizardWindowsTest, TheLabelPreviewFollowsTypedTextWithOneSample) {
    kz::test::writeFile(dir / "wzi.ini", ordersInput({someOrders().front()}));
    ASSERT_TRUE(start());
    click(form("frmStart"), "cmdLabels");
    QDialog* s1 = form("frmS2");
    ASSERT_TRUE(s1->isVisible());
    QLineEdit* text = control<QLineEdit>(s1, "txtF4");
    text->setFocus();
    QTest::keyClicks(text, "Hel");
    EXPECT_EQ(control<QLabel>(s1, "lblSample0")->text(), "Hel");
    QTest::keyClicks(text, "lo");
    EXPECT_EQ(control<QLabel>(s1, "lblSample0")->text(), "Hello");
    EXPECT_EQ(control<QGroupBox>(s1, "fSample")->title(), "Preview Record  1");
}

TEST_F(WizardWindowsTest, UserDefinedLabelSizesUnderACommaLocale) {
    ASSERT_TRUE(start(","));
    click(form("frmStart"), "cmdLabels");
    QDialog* s1 = form("frmS2");
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLineEdit>(s1, "txtF0")));
    click(s1, "cmdNext");
    click(form("frmS3"), "cmdNext");
    QDialog* s3 = form("frmS4");
    ASSERT_TRUE(QTest::qWaitForWindowActive(s3));
    EXPECT_EQ(control<QLineEdit>(s3, "txtWidth")->text(), "3,5");
    click(s3, "Spin1Up");
    EXPECT_EQ(control<QLineEdit>(s3, "txtHeight")->text(), "2,125");
    // A size is checked when its box is left, not on every key: the "0"
    // of "0,75" stays, and a size typed beyond the limits is corrected
    // when the user goes on.
    QLineEdit* width = control<QLineEdit>(s3, "txtWidth");
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "0,75");
    EXPECT_EQ(width->text(), "0,75");
    QTest::keyClick(width, Qt::Key_Tab);
    EXPECT_EQ(width->text(), "0,75");
    QLineEdit* across = control<QLineEdit>(s3, "txtNoA");
    across->setFocus();
    across->selectAll();
    QTest::keyClicks(across, "150");
    EXPECT_EQ(across->text(), "150");
    QTest::keyClick(across, Qt::Key_Tab);
    EXPECT_EQ(across->text(), "99");
    click(s3, "Spin3Up");
    EXPECT_EQ(across->text(), "99");
    // Typed and finished at once: Finish checks it first.
    QLineEdit* height = control<QLineEdit>(s3, "txtHeight");
    height->setFocus();
    height->selectAll();
    QTest::keyClicks(height, "12");
    EXPECT_EQ(height->text(), "12");
    click(s3, "cmdFinish");
    EXPECT_EQ(height->text(), "10");
    const std::string script = scriptText();
    EXPECT_TRUE(has(script, "[RecordFormat]\r\nRecordsAcross=99\r\nRecordWidth=0.75\r\nRecordHeight=10")) << script;
}

TEST_F(WizardWindowsTest, CancelRemovesTheWorkFilesUnlessTheDesignerKeepsThem) {
    for (const bool keep : {false, true}) {
        kz::test::writeFile(dir / "kzd.ini", keep ? "[Special]\r\nSaveWizScript=1\r\n" : "");
        kz::test::writeFile(input(), ordersInput(someOrders()));
        std::filesystem::remove(script());
        finished.clear();
        messages.clear();
        ASSERT_TRUE(start());
        click(form("frmStart"), "cmdBasic");
        // No answered: nothing changes.
        answer = kIdNo;
        click(form("frmS2IR"), "cmdCancel");
        EXPECT_TRUE(finished.empty());
        answer = kIdYes;
        QTest::keyClick(form("frmS2IR"), Qt::Key_Escape);
        EXPECT_EQ(messages, (std::vector<std::string>{"Cancel Wizards?", "Cancel Wizards?"}));
        EXPECT_EQ(finished, std::vector<int>{wiz::kExitNoScript}) << keep;
        EXPECT_EQ(std::filesystem::exists(input()), keep);
        EXPECT_EQ(std::filesystem::exists(script()), keep);
        // What is kept is the work begun: the script's first comment lines.
        if (keep) {
            EXPECT_EQ(scriptText().substr(0, 11), "; Title: \r\n");
        }
    }
    // Esc on the start page ends at once, without a question.
    kz::test::writeFile(input(), ordersInput(someOrders()));
    finished.clear();
    messages.clear();
    ASSERT_TRUE(start());
    QTest::keyClick(form("frmStart"), Qt::Key_Escape);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(finished, std::vector<int>{wiz::kExitNoScript});
}

// A table of many fields, one of them a ten-character name, on a designer
// window whose centre is at (380, 290) on the screen.
std::string manyFieldsInput() {
    std::string t =
        "[System]\r\nProduct=0\r\nPitch=12\r\nPageWidth=7.50\r\nWindow=0\r\nWindowRect=80,90,600,400\r\n"
        "\r\n[TableDef]\r\nCUSTOMER=0,20\r\nLONGNAME10=0,10\r\n";
    for (int i = 1; i <= 30; ++i) t += "F" + std::to_string(i) + "=0,5\r\n";
    return t + "\r\n[Row1]\r\nCUSTOMER=Greenfield Farms\r\nLONGNAME10=x\r\n";
}

TEST_F(WizardWindowsTest, EveryWindowStandsOverTheDesignerWithItsCaptionWhole) {
    kz::test::writeFile(input(), manyFieldsInput());
    ASSERT_TRUE(start());
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    int centred = 0;
    for (const char* name : {"frmStart", "frmS2IR", "frmS3IR", "frmBCSort", "frmS4IR", "frmS2GC", "frmGCTotals",
                             "frmGCSort", "frmGCLayout", "frmS2", "frmS3", "frmS4"}) {
        const QRect g = form(name)->geometry();
        EXPECT_GT(g.width(), QFontMetrics(titleFont).horizontalAdvance(form(name)->windowTitle())) << name;
        // A window that fits on the screen there is centred on the designer.
        if (g.width() / 2 > 380 || g.height() / 2 > 290 || 380 + g.width() / 2 > screen.width() ||
            290 + g.height() / 2 > screen.height())
            continue;
        EXPECT_LE(std::abs(g.center().x() - 380), 1) << name;
        EXPECT_LE(std::abs(g.center().y() - 290), 1) << name;
        ++centred;
    }
    EXPECT_GE(centred, 8);
}

// A step that stands partly below the screen once it is framed (the window
// manager's title bar added to a window placed at the screen's edge) is
// brought wholly onto the screen when it first shows; one the user moves
// off it afterwards stays where it was put.
TEST_F(WizardWindowsTest, AStepFramedPastTheScreensEdgeIsBroughtOntoIt) {
    ASSERT_TRUE(start());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QDialog* step = form("frmS2IR");
    const int below = screen.y() + screen.height() - step->frameGeometry().height() + 19;
    step->move(step->x(), below);
    click(form("frmStart"), "cmdBasic");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(step));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_LE(step->frameGeometry().bottom(), screen.bottom());
    EXPECT_GE(step->frameGeometry().top(), screen.top());

    step->move(step->x(), below);
    click(step, "cmdBack");
    click(form("frmStart"), "cmdBasic");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(step));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(step->frameGeometry().y(), below);
}

// Every window is tall enough for its rows where it stands: a text box
// (the grouped layout's title box under its long instructions among them)
// shows its text whole.
TEST_F(WizardWindowsTest, EveryTextBoxStandsAtItsFullHeight) {
    ASSERT_TRUE(start());
    for (const char* name : {"frmS2IR", "frmS3IR", "frmBCSort", "frmS4IR", "frmS2GC", "frmGCTotals", "frmGCSort",
                             "frmGCLayout", "frmS2", "frmS3", "frmS4"}) {
        QDialog* f = form(name);
        f->show();
        QApplication::processEvents();
        for (const QLineEdit* box : f->findChildren<QLineEdit*>()) {
            if (!box->isVisible()) continue;
            EXPECT_GE(box->height(), box->minimumSizeHint().height()) << name << " " << box->objectName().toStdString();
        }
        f->hide();
    }
}

TEST_F(WizardWindowsTest, FieldsDraggedOutOfTheListShowWholeAndLeaveTheListAsItWas) {
    kz::test::writeFile(input(), manyFieldsInput());
    ASSERT_TRUE(start());
    click(form("frmStart"), "cmdBasic");
    QDialog* s1 = form("frmS2IR");
    auto* list = control<QListWidget>(s1, "lstFields");
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);  // the list scrolls
    // Pressed on LONGNAME10, moved down over the list and out below it,
    // released on the first slot.
    const QRect from = list->visualItemRect(list->item(1));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from.center());
    ASSERT_EQ(list->currentRow(), 1);
    for (const int y : {from.center().y() + 3 * from.height(), list->viewport()->height() + 40})
        QTest::mouseMove(list->viewport(), QPoint(from.center().x(), y));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    QTest::mouseRelease(control<QLabel>(s1, "lblF0"), Qt::LeftButton);
    auto* field = control<QLabel>(s1, "lblF0");
    auto* heading = control<QLineEdit>(s1, "txtF0");
    EXPECT_EQ(field->text(), "LONGNAME10");
    EXPECT_EQ(heading->text(), "LONGNAME10");
    // The next drag takes the field it starts on.
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLabel>(s1, "lblF1")));
    EXPECT_EQ(control<QLabel>(s1, "lblF1")->text(), "CUSTOMER");
    // Ten characters show whole in the slot's boxes: the label inside its
    // frame, the heading inside the line edit's frame and margins.
    const int name = field->fontMetrics().horizontalAdvance(QStringLiteral("LONGNAME10"));
    EXPECT_GE(field->contentsRect().width(), name);
    EXPECT_GE(heading->width() - 8, heading->fontMetrics().horizontalAdvance(QStringLiteral("LONGNAME10")));
}

// The Back and Cancel questions in the real message box: the plain letter
// of a button's access key answers it, as Alt with it does.
TEST_F(WizardWindowsTest, PlainLettersAnswerTheQuestions) {
    ui::installMessageHandler(nullptr, [] { return std::string("K&Z Xbase Report Wizard"); });
    ASSERT_TRUE(start());
    click(form("frmStart"), "cmdBasic");
    QDialog* s1 = form("frmS2IR");
    ASSERT_NO_FATAL_FAILURE(dragField(s1, "CUSTOMER", control<QLabel>(s1, "lblF0")));
    std::vector<std::string> asked;
    auto answerWith = [&asked](char letter) {
        QTimer::singleShot(0, [&asked, letter] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            asked.push_back(box->findChild<QLabel*>("id200")->text().toStdString());
            QTest::keyClick(box, letter);
        });
    };
    answerWith('n');
    click(s1, "cmdBack");
    EXPECT_TRUE(s1->isVisible());
    answerWith('n');
    click(s1, "cmdCancel");
    EXPECT_TRUE(finished.empty());
    answerWith('y');
    click(s1, "cmdCancel");
    EXPECT_EQ(asked, (std::vector<std::string>{"You will lose your work.  Are you sure?", "Cancel Wizards?",
                                               "Cancel Wizards?"}));
    EXPECT_EQ(finished, std::vector<int>{wiz::kExitNoScript});
}

// An input that is no file (a pipe here, which would block its open) is
// refused at once, named with its cause, and left where it was.
TEST_F(WizardWindowsTest, AnInputThatIsNoFileIsNamedAndLeftAlone) {
    std::filesystem::remove(input());
    ASSERT_EQ(::mkfifo(input().c_str(), 0600), 0);
    EXPECT_FALSE(start());
    EXPECT_EQ(messages, std::vector<std::string>{"The wizard's input file cannot be read: " + input().string() +
                                                 " is not a file"});
    EXPECT_EQ(finished, std::vector<int>{wiz::kExitFailed});
    EXPECT_TRUE(std::filesystem::is_fifo(input()));
}

TEST_F(WizardWindowsTest, AFailedStartUpEndsTheWizard) {
    kz::test::writeFile(input(), "[System]\r\nProduct=0\r\n");
    EXPECT_FALSE(start());
    EXPECT_EQ(messages, std::vector<std::string>{"No TableDef Section"});
    EXPECT_EQ(helpOffered, std::vector<bool>{false});  // the critical box has OK alone
    EXPECT_EQ(finished, std::vector<int>{wiz::kExitFailed});
    EXPECT_FALSE(std::filesystem::exists(input()));
    EXPECT_FALSE(std::filesystem::exists(script()));

    kz::test::writeFile(input(), ordersInput(someOrders()));
    std::filesystem::remove(dir / "kzlabels.ini");
    messages.clear();
    finished.clear();
    EXPECT_FALSE(start());
    EXPECT_EQ(messages, std::vector<std::string>{"Error Opening 'kzlabels.ini'"});
    EXPECT_EQ(finished, std::vector<int>{wiz::kExitFailed});
}

}  // namespace
}  // namespace kz::kzwiz::test
