// The viewer's printers are the CUPS destinations: a private cupsd with
// queues of our own (one of them a cups-pdf fax queue) serves the real
// kzdrun-recording, which matches RI_WPTR and RI_WPORT against them, takes
// "DEFAULT" as the server's default queue, and faxes to the queue whose
// name holds "FAX" when a data modem is found.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/process/process.h"
#include "tests/support/private_cups.h"
#include "tests/support/test_support.h"
#include "viewer/printer_catalog.h"

namespace kz::test {
namespace {

namespace fs = std::filesystem;

const fs::path kPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

class CupsPrinters : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(PrivateCups::kCupsd) || !fs::exists(kPdfPpd))
            GTEST_SKIP() << "cupsd or cups-pdf is not installed (scripts/install-deps --tests installs them)";
        cups = std::make_unique<PrivateCups>(dir / "cups");
        ASSERT_TRUE(cups->running()) << cups->log();
        ASSERT_EQ(cups->addQueue("Office", "socket://10.0.0.5:9100", kPdfPpd), "");
        ASSERT_EQ(cups->addQueue("Warehouse", "socket://10.0.0.6:9100", kPdfPpd), "");
        ASSERT_EQ(cups->addQueue("HQ-FAX", "cups-pdf:/", kPdfPpd), "");
        ASSERT_EQ(cups->admin({"-d", "Warehouse"}), "");
        writeFile(dir / "SALES.KZD", "report");
        fs::create_directories(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
    }

    // Runs kzdrun-recording on a control file of these keys (or with these
    // arguments); its exit code, and its record in *log.
    int run(const std::vector<std::string>& args, std::string* log, const std::string& modem = {}) {
        process::SpawnOptions o;
        o.workingDirectory = dir.path();
        o.environment = {"QT_QPA_PLATFORM=offscreen",
                         "HOME=" + (dir / "home").string(),
                         "XDG_CONFIG_HOME=" + (dir / "config").string(),
                         "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                         "CUPS_SERVER=" + cups->socket().string(),
                         "KZ_RECORDING_LOG=" + (dir / "record.log").string(),
                         "KZ_RECORDING_MODEM=" + modem};
        o.standardOutput = dir / "out.txt";
        o.standardError = dir / "err.txt";
        fs::remove(dir / "record.log");
        const auto st = process::run(fs::path(kz::test::buildFolder()) / "bin" / "kzdrun-recording", args, o);
        *log = fs::exists(dir / "record.log") ? readFile(dir / "record.log") : "";
        return st ? st->exitCode : -1;
    }
    int runKeys(const std::string& keys, std::string* log) {
        writeFile(dir / "job.txt", "RI_REPORT=" + (dir / "SALES.KZD").string() + "\nRI_PRINTER=P\n" + keys);
        return run({"/T" + (dir / "job.txt").string()}, log);
    }

    TempDir dir;
    std::unique_ptr<PrivateCups> cups;
};

TEST_F(CupsPrinters, MatchedByNameByPortAndDefault) {
    struct Case {
        const char* keys;
        const char* printer;  // the report's printer line, or nullptr when none matches
    };
    const Case cases[] = {
        {"RI_WPTR=office\n", "printer Office socket://10.0.0.5:9100"},
        {"RI_WPORT=socket://10.0.0.6:9100\n", "printer Warehouse socket://10.0.0.6:9100"},
        // The port is sought from the named printer on: Office's port is
        // before Warehouse, Warehouse's after Office.
        {"RI_WPTR=Warehouse\nRI_WPORT=socket://10.0.0.5:9100\n", nullptr},
        {"RI_WPTR=DEFAULT\n", "printer Warehouse socket://10.0.0.6:9100"},
        {"RI_WPTR=K&Z PDF Export\n", "printer K&Z PDF Export FILE:"},
        {"RI_WPTR=Basement\n", nullptr},
        {"RI_WPTR=Office\nRI_WPORT=socket://10.0.0.6:9100\n", "printer Warehouse socket://10.0.0.6:9100"},
    };
    for (const Case& c : cases) {
        std::string log;
        const int code = runKeys(c.keys, &log);
        if (c.printer) {
            EXPECT_EQ(code, 0) << c.keys << readFile(dir / "kzdrun.out");
            EXPECT_NE(log.find(std::string(c.printer) + "\nprint dest="), std::string::npos) << c.keys << log;
        } else {
            EXPECT_EQ(code, 2) << c.keys;
            EXPECT_NE(readFile(dir / "kzdrun.out").find("Cannot match printer or port in control file"),
                      std::string::npos);
            EXPECT_EQ(log.find("print"), std::string::npos) << log;
        }
    }
}

TEST_F(CupsPrinters, FaxGoesToTheFaxQueueAndTheDefaultComesBack) {
    std::string log;
    EXPECT_EQ(run({"/F" + (dir / "SALES.KZD").string()}, &log, "ttyS0"), 0) << readFile(dir / "err.txt");
    EXPECT_NE(log.find("printer HQ-FAX cups-pdf:/\nprint dest="), std::string::npos) << log;
    EXPECT_NE(log.find("\nprinter Warehouse socket://10.0.0.6:9100\n"), std::string::npos) << log;
}

// Without any print queue (no CUPS server to ask) the PDF pseudo-printer is
// still offered, and is the default: preview and PDF need no queue. Asked in
// a child of its own, whose CUPS library has not met a server yet.
TEST(PrinterCatalog, ThePdfPrinterIsOfferedWithoutAnyQueue) {
    TempDir dir;
    EXPECT_EXIT(
        {
            ::setenv("CUPS_SERVER", (dir / "no-cupsd.sock").c_str(), 1);
            ::setenv("HOME", dir.path().c_str(), 1);  // no queue of the user's own either
            viewer::CupsPrinterCatalog catalog;
            const std::vector<viewer::PrinterInfo> printers = catalog.printers();
            const std::optional<viewer::PrinterInfo> first = catalog.defaultPrinter();
            const bool listed =
                !printers.empty() && printers.back().name == "K&Z PDF Export" && printers.back().port == "FILE:";
            const bool byDefault = printers.size() > 1 || (first && first->name == "K&Z PDF Export");
            std::exit(listed && byDefault ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kz::test
