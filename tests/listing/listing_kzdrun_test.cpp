// The listing through the viewer with the run kind set (RI_RUNKIND=2): to
// a PDF whose text is the listing's, and in the preview.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "platform/dialogs/message_sink.h"
#include "services/build_number.h"
#include "tests/listing/listing_fixture.h"
#include "tests/support/pdf_text_lines.h"
#include "tests/support/test_support.h"

namespace kz::listing::test {
namespace {

std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

int runViewer(const kz::test::TempDir& dir, const std::string& keys, const std::string& options = {}) {
    kz::test::writeFile(dir / "keys.txt", keys);
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
    const int status = std::system(
        ("cd '" + dir.path().string() + "' && " + env + program("kzdrun") + " " + options + " keys.txt > log.txt 2>&1")
            .c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ViewerListing : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = setMessageHandler([](int, std::string_view) { return kIdOk; });
        ASSERT_NO_FATAL_FAILURE(makeOrdersReport(dir.path()));
    }
    void TearDown() override { setMessageHandler(old_); }
    std::string reportKeys() const { return "RI_REPORT=" + (dir / "orders.kzd").string() + "\nRI_RUNKIND=2\n"; }
    kz::test::TempDir dir;
    MessageHandler old_;
};

TEST_F(ViewerListing, PrintsToAPdfWhoseTextIsTheListing) {
    const std::string pdf = (dir / "listing.pdf").string();
    ASSERT_EQ(
        runViewer(dir, reportKeys() + "RI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + "\nRI_DISPERR=N\n"),
        0)
        << kz::test::readFile(dir / "log.txt");
    OpenReport report;
    ASSERT_NO_FATAL_FAILURE(openReport(dir / "orders.kzd", report));
    // The run's printer is the one the keys chose.
    report.doc->Content().printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
    ListingInput in(*report.doc, *report.model);
    const auto expected = kz::test::shownLines(buildSpecificationListing(in));
    const auto printed = kz::test::shownLines(kz::test::pdfTextLines(pdf));
    ASSERT_EQ(printed.size(), expected.size()) << kz::test::commandOutput("pdftotext -layout '" + pdf + "' -");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The header's time, the default extensions and the regional
        // picture are the viewer's settings, not the test's.
        const std::string& e = expected[i];
        if ((i < 6 && e.find("Time:") != std::string::npos) || e.find("Extension:") != std::string::npos ||
            e.find("Short Date:") != std::string::npos)
            continue;
        EXPECT_EQ(printed[i], e) << "line " << i + 1;
    }
    // The header's build is the one the About box and the title screen show.
    EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [](const std::string& line) {
        return line.find(std::string("Build: ") + kz::kBuildNumber) != std::string::npos;
    }));
}

TEST_F(ViewerListing, ShowsInThePreview) {
    const std::string shot = (dir / "preview.png").string();
    ASSERT_EQ(runViewer(dir, reportKeys() + "RI_PRINTER=D\nRI_DISPERR=N\n", "--screenshot '" + shot + "'"), 0)
        << kz::test::readFile(dir / "log.txt");
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_GT(std::filesystem::file_size(shot), 1000u);
}

}  // namespace
}  // namespace kz::listing::test
