// A text export mailed in parts: one file per city, each mailed to the
// address its records carry through a loopback SMTP server; a part whose
// records disagree on the address, or carry none, is not sent; a cancelled
// run sends nothing and leaves the target whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "document/kz_doc.h"
#include "export/burst_mail.h"
#include "export/export_strings.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "services/settings_file.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/export/recording_export_host.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

struct Row {
    const char* city;
    const char* email;
    const char* amount;
};

// CITY C8, EMAIL C24, AMOUNT N8.2, in city order.
std::string mailTable(std::initializer_list<Row> rows) {
    std::string b = doctest::dbfTable({{"CITY", 'C', 8, 0}, {"EMAIL", 'C', 24, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();
    b[4] = static_cast<char>(rows.size());
    const auto padded = [](std::string s, std::size_t n, bool right) {
        return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
    };
    for (const Row& r : rows) b += " " + padded(r.city, 8, false) + padded(r.email, 24, false) + padded(r.amount, 8, true);
    return b + "\x1A";
}

using Host = test::RecordingExportHost;

class BurstExport : public ::testing::Test {
protected:
    void open(std::initializer_list<Row> rows) {
        old_ = setMessageHandler([](int, std::string_view) { return kIdOk; });
        test::writeFile(dir / "MAIL.DBF", mailTable(rows));
        ASSERT_NO_FATAL_FAILURE(doctest::saveInstantReport(dir / "MAIL.DBF", dir / "mail.kzd"));
        XbaseTables::attach(model);
        model.host = &doc;
        doc.SetRecordModel(&model, nullptr);
        doc.SetExportSettingsStore(x);
        ASSERT_EQ(doc.OpenReportFile(dir / "mail.kzd"), Outcome::Done);
        // Each city a group that starts a new page, mailed to its EMAIL.
        doc.groups[0].field = fieldNamed("CITY");
        doc.groups[0].flags1 = 0x02;
        doc::MailOptions& mail = doc.Content().mail;
        mail.sendAuto = mail.sendBurst = 1;
        mail.burstLevel = 10;
        mail.burstField = doc.groups[0].field;
        mail.addressField = fieldNamed("EMAIL");
        mail.subject = "Your orders";
        x.mailViaMapi = true;
        x.exportType = 0;
        x.SetOutputFileName(target.string());
        std::filesystem::create_directories(dir / "bin");
        const SettingsFile ini((dir / "bin" / "kzd.ini").string());
        ini.writeString("Mail", "SmtpServer", sink.url());
        ini.writeString("Mail", "From", "reports@example.com");
    }
    void TearDown() override { setMessageHandler(old_); }

    int fieldNamed(const std::string& name) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name) return static_cast<int>(i);
        return -1;
    }
    CExplicitLibraryManager libraries() const {
        const char* modules = std::getenv("KZ_MODULE_DIR");
        return CExplicitLibraryManager({}, (dir / "bin").string() + "/", {}, std::string(modules ? modules : "") + "/");
    }

    test::SmtpSink sink;
    test::TempDir dir;
    std::filesystem::path target = dir / "orders.txt";
    CKzComposite model;
    CKzDoc doc;
    CKzExport x{&doc};

private:
    MessageHandler old_;
};

TEST_F(BurstExport, EachCityIsMailedToItsAddress) {
    ASSERT_NO_FATAL_FAILURE(open({{"Lima", "ann@example.com", "12.50"},
                                  {"Lima", "ann@example.com", "7.25"},
                                  {"Oslo", "bob@example.com", "99.00"},
                                  {"Rome", "cid@example.com", "5.00"},
                                  {"Rome", "cid@example.com", "6.00"}}));
    const CExplicitLibraryManager lib = libraries();
    Host host(doc, lib, false);
    ExportRunReport report;
    ASSERT_EQ(DoExport(x, host, 0, 0, &report), 1) << host.lastText;
    EXPECT_TRUE(host.messages.empty()) << host.lastText;
    EXPECT_TRUE(report.burst);
    EXPECT_EQ(report.partsMailed, 3);

    const auto mails = sink.received();
    ASSERT_EQ(mails.size(), 3u);
    const struct {
        const char* to;
        const char* city;
        std::vector<const char*> amounts;
    } expected[] = {{"<ann@example.com>", "Lima", {"12.50", "7.25"}},
                    {"<bob@example.com>", "Oslo", {"99.00"}},
                    {"<cid@example.com>", "Rome", {"5.00", "6.00"}}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].city);
        EXPECT_EQ(mails[i].to, std::vector<std::string>{expected[i].to});
        EXPECT_NE(mails[i].text.find("Subject: Your orders\r\n"), std::string::npos);
        // The part is the export file, under its name, with its city's records alone.
        const std::string part = test::attachmentOf(mails[i].text, "orders.txt");
        for (const char* amount : expected[i].amounts) EXPECT_NE(part.find(amount), std::string::npos) << part;
        // Each opens with the report's title; none has the summary, whose
        // total is that of every city.
        EXPECT_NE(part.find("MAIL.DBF"), std::string::npos) << part;
        EXPECT_EQ(part.find("129.75"), std::string::npos) << part;
        for (const auto& other : expected) {
            if (&other != &expected[i]) {
                EXPECT_EQ(part.find(other.city), std::string::npos) << part;
            }
        }
        // The last part stays as the export file.
        if (i == 2) {
            EXPECT_EQ(test::readFile(target), part);
        }
    }
    // Nothing is left beside the target.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 4);  // the table, the report, the program folder and the export

    // A cancelled run sends nothing and leaves the target as it was.
    test::writeFile(target, "old");
    Host cancelled(doc, lib, false);
    cancelled.cancelAt = 0;
    EXPECT_EQ(DoExport(x, cancelled, 0, 0), 0);
    EXPECT_EQ(sink.received().size(), 3u);
    EXPECT_EQ(test::readFile(target), "old");
}

TEST_F(BurstExport, PartsWithoutOneGoodAddressAreNotSent) {
    ASSERT_NO_FATAL_FAILURE(open({{"Lima", "ann@example.com", "1.00"},
                                  {"Lima", "eve@example.com", "2.00"},
                                  {"Oslo", "", "3.00"},
                                  {"Paris", "dan@example", "3.50"},
                                  {"Rome", "cid@example.com", "4.00"}}));
    const CExplicitLibraryManager lib = libraries();
    Host host(doc, lib, false);
    ExportRunReport report;
    EXPECT_EQ(DoExport(x, host, 0, 0, &report), 0);
    EXPECT_EQ(report.partsMailed, 2);
    const auto mails = sink.received();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"<dan@example>"});
    EXPECT_EQ(mails[1].to, std::vector<std::string>{"<cid@example.com>"});
    // One message says which parts went nowhere, and why.
    EXPECT_EQ(host.messages, std::vector<unsigned>{kStrMailNotSent});
    EXPECT_NE(host.lastText.find("Part 1 (ann@example.com, eve@example.com): its records carry different addresses"),
              std::string::npos)
        << host.lastText;
    EXPECT_NE(host.lastText.find("Part 2: no address"), std::string::npos) << host.lastText;
    EXPECT_TRUE(std::filesystem::exists(target));

    // A burst level the report no longer has is refused before anything runs.
    doc.groups[0].field = -1;
    Host refused(doc, lib, false);
    EXPECT_EQ(DoExport(x, refused, 0, 0), 0);
    EXPECT_EQ(refused.messages, std::vector<unsigned>{kStrSelectBurstLevel});
    EXPECT_EQ(sink.received().size(), 2u);
}

TEST(BurstMail, PartAddresses) {
    const struct {
        std::vector<std::string> addresses;
        PartAddress check;
    } cases[] = {
        {{"ann@example.com"}, PartAddress::Good},
        {{"ann@example.com; bob@example.com"}, PartAddress::Good},  // one value naming two
        {{}, PartAddress::Empty},
        {{""}, PartAddress::Empty},
        {{" "}, PartAddress::Empty},  // the field the report no longer has
        {{"ann@example.com", "bob@example.com"}, PartAddress::Differing},
        {{"ann@example.com", ""}, PartAddress::Differing},
        {{"ann"}, PartAddress::Invalid},
        {{"ann@example.com\r\nBcc: eve@example.com"}, PartAddress::Invalid},
        {{std::string("ann@exa\x01mple.com")}, PartAddress::Invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkPartAddresses(c.addresses), c.check) << testing::PrintToString(c.addresses);
}

}  // namespace
}  // namespace kz
