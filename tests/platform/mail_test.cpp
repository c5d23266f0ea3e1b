// The mail layer: address checks, the recipients of a Send To text, and a
// message with an attachment handed to a loopback SMTP server and to a
// sendmail program, received byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/mail/mail_message.h"
#include "platform/mail/mail_transport.h"
#include "tests/support/smtp_sink.h"
#include "tests/support/test_support.h"

namespace kz::mail {
namespace {

using test::attachmentOf;

TEST(Mail, Addresses) {
    struct Case {
        const char* address;
        bool valid;
    } cases[] = {
        {"ann@example.com", true},
        {"first.last+tag@mail.example.org", true},
        {"a@b", true},
        {"", false},
        {"ann", false},
        {"@example.com", false},
        {"ann@", false},
        {"ann@@example.com", false},
        {"ann example@example.com", false},
        {"ann@example.com\r\nBcc: eve@example.com", false},
        {"ann\n@example.com", false},
        {"<ann@example.com>", false},
        {"\"ann\"@example.com", false},
        {"ann@exa_mple.com", false},
        {"ann@-example.com", false},
        {"ann@example..com", false},
        {".ann@example.com", false},
        {"-oQ/tmp/x@example.com", true},  // an address, never an option: it follows "--"
    };
    for (const auto& c : cases) EXPECT_EQ(isValidAddress(c.address), c.valid) << c.address;
}

TEST(Mail, RecipientsOfASendToText) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitRecipients("a@x.com, b@y.com"), (V{"a@x.com", "b@y.com"}));
    EXPECT_EQ(splitRecipients("a@x.com;;b@y.com"), (V{"a@x.com", "b@y.com"}));
    EXPECT_EQ(splitRecipients(";a@x.com"), (V{"a@x.com"}));
    EXPECT_EQ(splitRecipients("   "), V{});
}

struct MailSend : ::testing::Test {
    test::TempDir dir;
    Message message;
    std::string bytes;

    void SetUp() override {
        for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7 % 256);
        bytes += "\r\n.\r\n";  // a lone dot line inside the data
        test::writeFile(dir / "report.txt", bytes);
        message.from = "kz@example.com";
        message.to = {"ann@example.com", "bob@example.com"};
        message.subject = "Sales\r\nBcc: eve@example.com";
        message.body = "The report.";
        message.attachments = {{(dir / "report.txt").string(), "report.txt"}};
    }
};

TEST_F(MailSend, ToAnSmtpServer) {
    test::SmtpSink sink;
    TransportSettings s;
    s.smtpServer = sink.url();
    s.from = "kz@example.com";
    std::string error;
    ASSERT_TRUE(sendMessage(s, message, &error)) << error;
    const auto mails = sink.received();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, (std::vector<std::string>{"<ann@example.com>", "<bob@example.com>"}));
    EXPECT_EQ(attachmentOf(mails[0].text, "report.txt"), bytes);
    // The subject's line break cannot add a header.
    EXPECT_NE(mails[0].text.find("Subject: Sales  Bcc: eve@example.com\r\n"), std::string::npos);
    EXPECT_EQ(mails[0].text.find("\r\nBcc:"), std::string::npos);
}

TEST_F(MailSend, FailuresAreReported) {
    TransportSettings s;
    std::string error;
    // An invalid recipient: nothing is sent.
    message.to = {"ann@example.com", "bad address"};
    s.smtpServer = "smtp://127.0.0.1:1";
    EXPECT_FALSE(sendMessage(s, message, &error));
    EXPECT_NE(error.find("not a valid address"), std::string::npos);
    // No server listening.
    message.to = {"ann@example.com"};
    EXPECT_FALSE(sendMessage(s, message, &error));
    EXPECT_FALSE(error.empty());
    // A password file others can read is refused, and the password never
    // shows in the answer.
    test::SmtpSink sink;
    s.smtpServer = sink.url();
    s.user = "kz";
    s.passwordFile = (dir / "secret").string();
    test::writeFile(dir / "secret", "hunter2\n");
    ::chmod(s.passwordFile.c_str(), 0644);
    EXPECT_FALSE(sendMessage(s, message, &error));
    EXPECT_NE(error.find("0600"), std::string::npos);
    EXPECT_EQ(error.find("hunter2"), std::string::npos);
    EXPECT_TRUE(sink.received().empty());
}

TEST_F(MailSend, ToASendmailProgram) {
    // A program of the test's own: it keeps its arguments and its input.
    const std::filesystem::path program = dir / "sendmail";
    test::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.message\"\n");
    ::chmod(program.c_str(), 0700);
    TransportSettings s;
    s.sendmail = program.string();
    s.from = "kz@example.com";
    EXPECT_TRUE(transportAvailable(s));
    message.to = {"ann@example.com", "-oQ/tmp/x@example.com"};
    std::string error;
    ASSERT_TRUE(sendMessage(s, message, &error)) << error;
    EXPECT_EQ(test::readFile(dir / "sendmail.args"),
              "-i\n-f\nkz@example.com\n--\nann@example.com\n-oQ/tmp/x@example.com\n");
    EXPECT_EQ(attachmentOf(test::readFile(dir / "sendmail.message"), "report.txt"), bytes);

    s.sendmail = (dir / "missing").string();
    EXPECT_FALSE(transportAvailable(s));
    EXPECT_FALSE(sendMessage(s, message, &error));
}

}  // namespace
}  // namespace kz::mail
