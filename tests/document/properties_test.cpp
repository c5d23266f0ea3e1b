/*
 * Runs the summary's properties dialog with no screen: a handler set through setDialogHandler
 * calls the dialog procedure on a host that keeps item texts in a map, and plays the user. It
 * sends Init, notes what the items show, types a new title and comment, then ends by Cancel or Ok.
 * One summary is edited twice, Cancel first, so the Ok round starts from values Cancel had to
 * leave alone.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/dialogs/dialog_runner.h"
#include "document/kz_doc.h"
#include "document/repio.h"

using kz::CKzDoc;

namespace {

// A dialog host of plain texts, answered by a script.
class ScriptedHost : public kz::DialogHost {
public:
    std::map<int, std::string> texts;
    int result = -1;
    bool hasItem(int) const override { return true; }
    std::string itemText(int id) const override {
        auto it = texts.find(id);
        // An item never set reads as empty text and is not added to the map.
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
    int currentIndex(int) const override { return -1; }
    void setCurrentIndex(int, int) override {}
    void endDialog(int r) override { result = r; }
};

}  // namespace

TEST(Properties, OkCopiesBackAndMarksChangedCancelKeepsAll) {
    CKzDoc doc;
    doc.titleName = "sales.kzd";
    auto& s = doc.RepIO()->summary;
    s.title = "Sales";
    s.author = "ADMIN";
    std::map<int, std::string> shown;
    int button = kz::kIdDlgOk;
    // Captures by reference: changing `button` between the calls switches the answer, and `shown`
    // keeps the latest round.
    auto old = kz::setDialogHandler([&](std::string_view, const kz::DialogProc& proc, std::intptr_t v) {
        ScriptedHost host;
        proc(host, kz::DialogEvent::Init, 0, v);
        shown = host.texts;
        host.texts[1104] = "Sales by region";
        host.texts[1101] = "Monthly";
        if (button == kz::kIdDlgOk && proc(host, kz::DialogEvent::Command, kz::kIdDlgOk, 0)) return host.result;
        // Cancel never reaches the procedure; EditProperties learns of it from this return value
        // alone.
        return static_cast<int>(kz::kIdDlgCancel);
    });
    doc.modified = false;
    button = kz::kIdDlgCancel;
    EXPECT_EQ(s.EditProperties(), kz::Outcome::Declined);
    EXPECT_EQ(s.title, "Sales");
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(shown[1106], "sales.kzd");
    EXPECT_EQ(shown[1104], "Sales");
    EXPECT_EQ(shown[1102], "ADMIN");

    button = kz::kIdDlgOk;
    EXPECT_EQ(s.EditProperties(), kz::Outcome::Done);
    EXPECT_EQ(s.title, "Sales by region");
    EXPECT_EQ(s.comments, "Monthly");
    EXPECT_EQ(s.author, "ADMIN");
    EXPECT_TRUE(doc.modified);
    // The handler refers to locals of this test, so the former one goes back before they end.
    kz::setDialogHandler(old);
}
