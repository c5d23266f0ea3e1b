// A report saved and opened again is the report that was saved: the master
// table's alias (named by a calculation), its index and numeric scope set in
// the Master Table dialog, a parameter made after the calculation, and a
// date-time field's time format from the text definition. Saved, reopened
// in the designer, the dialogs show what was set and their OK changes
// nothing: saved again, the report's records are the first save's (its
// time stamps aside), and the viewer prints the same rows after each save.
// The parameters' prompt order comes back too.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/kz_app.h"
#include "dialogs/data/master_table_dialog.h"
#include "dialogs/params/parameter_field_dialogs.h"
#include "dialogs/params/parameter_fields.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/table_slot.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/storage/compound_file.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/xbase/ndx_builder.h"

namespace kz {
namespace {

using test::click;
using test::control;
using test::press;
using test::type;
using test::typeInto;
using test::whenUp;

// Record i gets the i-th name, i + 1 as QTY and amountOf(i) as AMOUNT, and the array's size sets
// the record count; changing the list shifts the rows the first test looks for.
constexpr const char* kNames[] = {"Adams", "Baker", "Clark", "Davis", "Evans", "Ford",
                                  "Grant", "Hill",  "Irwin", "Jones", "King",  "Lee"};

void putLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The term i % 3 puts the amounts out of record order, so an index on AMOUNT gives a different
// sequence. Record 8 (i = 7) has 84 + 100 = 184, record 10 (i = 9) has 105 + 0 = 105.
double amountOf(std::size_t i) { return 10.5 * static_cast<double>(i + 1) + static_cast<double>(i % 3) * 100; }

// ORDERS.DBF (a Visual FoxPro table: CUSTOMER C20, QTY N5, AMOUNT N10.2,
// STAMP T) of twelve orders stamped a minute apart from 1:05:09 pm.
std::string ordersTable() {
    const struct {
        const char* name;
        char type;
        int length, decimals;
    } fields[] = {{"CUSTOMER", 'C', 20, 0}, {"QTY", 'N', 5, 0}, {"AMOUNT", 'N', 10, 2}, {"STAMP", 'T', 8, 0}};
    std::string t(32, '\0');
    t[0] = 0x30;
    // Main header, four descriptors of 32 bytes, the end mark and the 263 bytes Visual FoxPro
    // keeps after it: 32 + 128 + 1 + 263 = 424, stored low byte first in bytes 8 and 9.
    const std::size_t headerLength = 32 + 32 * std::size(fields) + 1 + 263;
    putLe32(t, 4, std::size(kNames));
    t[8] = static_cast<char>(headerLength & 0xFF);
    t[9] = static_cast<char>(headerLength >> 8);
    t[10] = 1 + 20 + 5 + 10 + 8;
    // Byte 0 of a record is the deletion mark, so the fields start at 1, 21, 26 and 36.
    int offset = 1;
    for (const auto& f : fields) {
        std::string d(32, '\0');
        std::memcpy(d.data(), f.name, std::strlen(f.name));
        d[11] = f.type;
        putLe32(d, 12, static_cast<std::uint32_t>(offset));
        d[16] = static_cast<char>(f.length);
        d[17] = static_cast<char>(f.decimals);
        offset += f.length;
        t += d;
    }
    t += '\r';
    t += std::string(263, '\0');
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        char row[64];
        // The leading space marks the record as not deleted. With widths of 20, 5 and 10 the text
        // is 36 bytes, and the 8 bytes of the stamp bring the row to the 44 given in the header.
        std::snprintf(row, sizeof row, " %-20s%5d%10.2f", kNames[i], static_cast<int>(i + 1), amountOf(i));
        std::string stamp(8, '\0');
        // A T field is two numbers: the Julian day and the milliseconds since midnight. Day
        // 2459000 is 30 May 2020, and each order is a day as well as a minute after the one
        // before.
        putLe32(stamp, 0, 2459000 + static_cast<std::uint32_t>(i));
        putLe32(stamp, 4, (13 * 3600 + 5 * 60 + 9 + static_cast<std::uint32_t>(i) * 60) * 1000);
        t += row + stamp;
    }
    return t + "\x1A";
}

// The report file's records with their time stamps held still, and the
// file's other streams but the summary (its save times and revision).
std::vector<std::string> withoutTimes(const std::filesystem::path& report) {
    std::string error;
    const auto root = storage::readCompoundFile(report, &error);
    EXPECT_TRUE(root.has_value()) << error;
    if (!root) return {};
    std::vector<std::string> out;
    for (const storage::Element& e : root->children) {
        if (e.name.find("SummaryInformation") != std::string::npos) continue;
        if (e.name != "Contents") {
            out.push_back(e.name + ":" + std::string(e.data.begin(), e.data.end()));
            continue;
        }
        // Contents is decoded and its header reset before it is encoded again, so two saves
        // compare equal when their records agree, whatever the header held. The comparison is thus
        // of the re-encoded records, not of the raw bytes.
        doc::MemoryRecordSource source(e.data.data(), e.data.size());
        doc::ReportContent c;
        EXPECT_EQ(doc::decodeReport(source, doc::Encoding::Storage, &c).status, doc::DecodeStatus::Ok);
        c.header = {};
        const doc::Bytes bytes = doc::encodeReport(c, doc::Encoding::Storage, nullptr);
        out.push_back("Contents:" + std::string(bytes.begin(), bytes.end()));
    }
    return out;
}

class ReopenedReport : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(folder.root / "ORDERS.DBF", ordersTable());
        std::vector<test::NdxKey> keys;
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            keys.push_back({"", amountOf(i), static_cast<std::uint32_t>(i + 1)});
        test::writeFile(folder.root / "AMOUNT.NDX", test::buildNdx(keys, 8, true, "AMOUNT"));
        // The calculation names its table as orders. The first test renames that alias to cust, so
        // the word "same" in the printed rows shows that the reference still reaches the master
        // table.
        test::writeFile(folder.root / "r.spt",
                        "[Report]\nMasterTable=ORDERS.DBF\nReportName=Round trip\n\n"
                        "[Record]\nCharField=CUSTOMER,F,0.3\nNumField=QTY,F,2.6\nNumField=AMOUNT,F,3.4,,,8,2,0\n"
                        "DateTimeField=STAMP,F,4.6,0,,13,6\n"
                        "CalcChar=C6,F,7.0,0,,8,\"iif(orders->qty=qty, 'same', 'other')\"\n");
        report = folder.root / "r.kzd";
        // A fatal failure in runKzsample would by itself end just that helper; the macro ends
        // SetUp as well, so the setup does not go on without a report.
        ASSERT_NO_FATAL_FAILURE(test::runKzsample(folder.root / "r.spt", report));
        ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
        // A message is recorded and answered with OK, so no box waits for a user, and the tests
        // can demand that none came. The handler captures this, so TearDown must put the old one
        // back.
        oldMessages = setMessageHandler([this](int, std::string_view t) {
            messages.emplace_back(t);
            return int(kIdOk);
        });
    }
    void TearDown() override { setMessageHandler(oldMessages); }

    // The rows the viewer prints of the report as a text file.
    std::string viewerRows(const char* name) {
        const auto keys = folder.root / (std::string(name) + ".txt");
        test::writeFile(keys, "RI_REPORT=" + report.string() +
                                  "\nRI_PRINTER=T\nRI_OUTFILE=" + (folder.root / name).string() + "\nRI_DISPERR=N\n");
        // The viewer is a process of its own, so it sees what was saved in the file and nothing of
        // the app's memory. The cd makes the report's folder current, which is where kzdrun.out is
        // looked for on failure.
        const std::string command = "cd '" + folder.root.path().string() + "' && QT_QPA_PLATFORM=offscreen '" +
                                    (test::buildDir() / "bin" / "kzdrun").string() + "' '/T" + keys.string() +
                                    "' > log.txt 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << test::readFile(folder.root / "kzdrun.out");
        return test::readFile(folder.root / (std::string(name) + ".TXT"));
    }

    test::ProgramFolder folder;
    std::filesystem::path report;
    std::vector<std::string> messages;
    MessageHandler oldMessages;
};

TEST_F(ReopenedReport, MasterAliasIndexScopeAndTimeFormatComeBackAsSaved) {
    fields::EditorSettings settings;
    {
        CKzApp app(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({report.string()}));
        CKzDoc& doc = *app.document();
        ScriptedFileDialogs files;
        files.answers = {(folder.root / "AMOUNT.NDX").string()};
        // The scripted dialogs are a local object handed over by pointer, so the old ones are set
        // again before the block ends. Their one answer is the index file that the Index... button
        // asks for.
        FileDialogs* oldFiles = setFileDialogs(&files);
        // The callback is registered first because runMasterTableDialog does not return until the
        // dialog is closed. 204 and 205 set the lower limit, 209 and 210 the upper one.
        whenUp("Database", [&](QDialog* d) {
            type(d, 201, "cust");
            press(d, 215);  // Index...
            click(d, 216);  // Numeric
            click(d, 204);
            type(d, 205, "100");
            click(d, 209);
            type(d, 210, "200");
            press(d, 1);
        });
        EXPECT_TRUE(data::runMasterTableDialog(nullptr, doc, *doc.RecordModel(), settings));
        setFileDialogs(oldFiles);
        ASSERT_EQ(doc.RecordModel()->Slot(0)->alias, "cust");
        // A parameter made after the calculation: the file must give the
        // reopened report the same field numbers.
        whenUp("DEditParam", [](QDialog* d) {
            typeInto(d, 1015, "CharP");
            typeInto(d, 1037, "\"abc\"");
            // With no parameter yet, the edit dialog comes up first and the list follows its OK.
            // The list's callback must therefore be in place before press(d, 1).
            whenUp("DParamFld", [](QDialog* list) { press(list, 2); });
            press(d, 1);
        });
        EXPECT_TRUE(params::runParameterFieldDialog(nullptr, doc, settings));
        ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
        doc.modified = false;
    }
    EXPECT_EQ(messages, std::vector<std::string>{});
    const std::vector<std::string> saved = withoutTimes(report);
    const std::string rows = viewerRows("first");
    // Amounts from 100 to 200 in the index's order, the time as formatted.
    EXPECT_NE(rows.find("Jones                  10      105.00      08/06/2020  1:14:09 pm  same"), std::string::npos)
        << rows;
    // Here i = 7: 30 May and 7 days is 6 June, 1:05:09 and 7 minutes is 1:12:09, and the amount is
    // 184.
    EXPECT_NE(rows.find("Hill                   8       184.00      06/06/2020  1:12:09 pm  same"), std::string::npos)
        << rows;
    EXPECT_EQ(rows.find("Adams"), std::string::npos) << rows;

    {
        CKzApp app(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({report.string()}));
        CKzDoc& doc = *app.document();
        CKzComposite& model = *doc.RecordModel();
        ASSERT_NE(model.Slot(0), nullptr) << (messages.empty() ? "" : messages.back());
        EXPECT_EQ(model.Slot(0)->alias, "cust");
        // Nothing is typed this time: the dialog is filled from the reopened report, and its OK
        // takes the same values back. Comparing the next save with the first shows whether that
        // changes anything.
        whenUp("Database", [&](QDialog* d) {
            EXPECT_EQ(control<QLineEdit>(d, 201)->text(), "cust");
            EXPECT_TRUE(control<QRadioButton>(d, 216)->isChecked());
            EXPECT_TRUE(control<QRadioButton>(d, 204)->isChecked());
            EXPECT_EQ(control<QLineEdit>(d, 205)->text(), "100");
            EXPECT_TRUE(control<QRadioButton>(d, 209)->isChecked());
            EXPECT_EQ(control<QLineEdit>(d, 210)->text(), "200");
            press(d, 1);
        });
        EXPECT_TRUE(data::runMasterTableDialog(nullptr, doc, model, settings));
        whenUp("DParamFld", [](QDialog* list) {
            EXPECT_EQ(control<QListWidget>(list, 1044)->count(), 1);
            press(list, 2);  // Close
        });
        params::runParameterFieldDialog(nullptr, doc, settings);
        ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
        doc.modified = false;
    }
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(withoutTimes(report), saved);
    EXPECT_EQ(viewerRows("second"), rows);
}

// The parameters' prompt order set in the Parameter Fields list is the
// order the reopened report lists and asks them in.
TEST_F(ReopenedReport, TheParametersComeBackInTheirPromptOrder) {
    fields::EditorSettings editor;
    const auto names = [](CKzDoc& doc) {
        std::vector<std::string> out;
        for (const FieldEntry* e : params::FillParameterList(*doc.RecordModel())) out.push_back(e->name);
        return out;
    };
    {
        CKzApp app(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app.InitInstance({report.string()}));
        CKzDoc& doc = *app.document();
        // Each callback is registered just before the press that brings its dialog up: OK here
        // opens the list, New in the list opens the second edit dialog.
        whenUp("DEditParam", [](QDialog* first) {
            typeInto(first, 1015, "CharP");
            typeInto(first, 1037, "\"abc\"");
            whenUp("DParamFld", [](QDialog* list) {
                whenUp("DEditParam", [](QDialog* second) {
                    typeInto(second, 1015, "NumP");
                    typeInto(second, 1037, "5");
                    press(second, 1);
                });
                press(list, 1033);  // New
                // Move Up works on the current line, which after New is the added parameter;
                // CharP, NumP becomes NumP, CharP.
                press(list, 1027);  // Move Up: NumP first
                auto* lines = control<QListWidget>(list, 1044);
                ASSERT_EQ(lines->count(), 2);
                EXPECT_EQ(lines->item(0)->text(), "NumP");
                press(list, 2);
            });
            press(first, 1);
        });
        EXPECT_TRUE(params::runParameterFieldDialog(nullptr, doc, editor));
        // Checked before the save as well, so a failure tells whether the order was lost in the
        // dialog or in the file.
        EXPECT_EQ(names(doc), (std::vector<std::string>{"NumP", "CharP"}));
        ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
        doc.modified = false;
    }
    CKzApp app(ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({report.string()}));
    EXPECT_EQ(names(*app.document()), (std::vector<std::string>{"NumP", "CharP"}));
    EXPECT_EQ(messages, std::vector<std::string>{});
}

}  // namespace
}  // namespace kz
