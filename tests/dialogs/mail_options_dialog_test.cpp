// Mail Options as a user works it: the Send To field chosen with the mouse
// from the opened list is the one OK stores.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>

#include "calc_fixture.h"
#include "dialogs/export/mail_options_dialog.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "tests/document/doc_test_support.h"

namespace kz::exportdlg {
namespace {

using fields::test::at;

TEST(MailOptionsDialog, AFieldClickedInTheOpenedSendToListIsStored) {
    fields::test::useSourceTemplates();
    ui::installDialogHandler([] { return nullptr; });
    fields::test::CalcModel calc;
    CKzDoc doc;
    doc.SetRecordModel(&calc.model, nullptr);
    doctest::MessageRecorder messages;
    doc.groups[0].field = calc.name;
    doc.groups[0].flags1 = 0x02;  // the group starts a new page: a burst level
    doc::MailOptions& mail = doc.Content().mail;
    mail = {};
    mail.sendBurst = mail.sendAuto = 1;
    mail.burstField = calc.name;
    mail.burstLevel = 10;

    QString chosen;
    bool popupShown = false;
    fields::test::whenModal("10074", [&](QDialog* d) {
        auto* sendTo = at<QComboBox>(d, kIdSendToField);
        ASSERT_NE(sendTo, nullptr);
        ASSERT_TRUE(sendTo->isVisible());
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        const int nameLine = sendTo->findText("NAME", Qt::MatchContains);
        ASSERT_GE(nameLine, 0);
        chosen = sendTo->itemText(nameLine);
        // The click opens the list; a click on the line chooses it. (The
        // list takes no release within the double-click time after it
        // opened: that time is made nothing here, as a user's pause.)
        const int doubleClick = QApplication::doubleClickInterval();
        QApplication::setDoubleClickInterval(0);
        QTest::mouseClick(sendTo, Qt::LeftButton);
        QCoreApplication::processEvents();
        QApplication::setDoubleClickInterval(doubleClick);
        QAbstractItemView* view = sendTo->view();
        popupShown = view->isVisible();
        const QRect line = view->visualRect(view->model()->index(nameLine, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, line.center());
        EXPECT_EQ(sendTo->currentText(), chosen);
        fields::test::click(d, kIdDlgOk);
        if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(runMailOptionsDialog(doc, true));
    EXPECT_TRUE(popupShown);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    EXPECT_EQ(mail.addressField, calc.name) << chosen.toStdString();
    doc.SetRecordModel(nullptr, nullptr);
    setDialogHandler(nullptr);
}

}  // namespace
}  // namespace kz::exportdlg
