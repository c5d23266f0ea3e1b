// kzdrun refusing a run says the true cause: a master table that is not
// there is missing (with its path), an output another run is writing is
// said to be in that run's hands, and the temporaries that killed runs
// left in the work folder are swept when the viewer starts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process/process.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

struct RefusalCauses : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        const std::filesystem::path source(sourceFolder());
        std::filesystem::copy_file(source / "samples" / "orders.dbf", dir / "orders.dbf");
        std::filesystem::create_directories(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
        ASSERT_EQ(run(program("kzsample") + " '" + (source / "samples" / "orders.spt").string() + "' orders.kzd"), 0)
            << readFile(dir / "log.txt");
    }
    static std::string program(const char* name) { return (buildFolder() / "bin" / name).string(); }
    int run(const std::string& command) const {
        const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                                "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
        const int status = std::system(
            ("cd '" + dir.path().string() + "' && " + env + "timeout 60 " + command + " > log.txt 2>&1 < /dev/null")
                .c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // kzdrun on the keys, errors not shown: its exit status.
    int viewer(const std::string& keys) const {
        writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "orders.kzd").string() + "\nRI_DISPERR=N\n" + keys);
        return run(program("kzdrun") + " /Tkeys.txt");
    }
    std::string message() const {
        const std::string status = readFile(dir / "kzdrun.out");
        const std::size_t at = status.find("RO_EMSG=");
        if (at == std::string::npos) return {};
        const std::size_t end = status.find_first_of("\r\n", at);
        return status.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    }
};

TEST_F(RefusalCauses, AMasterTableThatIsNotThereIsMissingWithItsPath) {
    const std::string missing = (dir / "archive" / "orders2024.dbf").string();
    EXPECT_EQ(viewer("RI_MASTER=" + missing + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "o.csv").string() + "\n"), 2);
    EXPECT_EQ(message(), missing + " not found") << readFile(dir / "log.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "o.csv"));
}

// A process that stands for a run writing orders.csv: alive, with its
// temporary file beside the output as an export run names it.
struct OtherRun {
    pid_t pid = 0;
    std::filesystem::path temp;
    explicit OtherRun(const std::filesystem::path& folder) {
        pid = *process::spawn("/bin/sleep", {"60"});
        temp = folder / (".orders." + std::to_string(pid) + "-k2p9x7qa.csv");
        writeFile(temp, "CUSTOMER,CITY\n");
    }
    ~OtherRun() {
        ::kill(pid, SIGKILL);
        process::wait(pid);
    }
};

TEST_F(RefusalCauses, AnOutputAnotherRunIsWritingIsRefusedSayingSo) {
    const std::string keys = "RI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "orders.csv").string() + "\n";
    {
        OtherRun other(dir.path());
        EXPECT_EQ(viewer(keys), 2);
        EXPECT_EQ(message(), "Cannot open file: " + (dir / "orders.csv").string() + ": another run (process " +
                                 std::to_string(other.pid) + ") is writing it");
        EXPECT_FALSE(std::filesystem::exists(dir / "orders.csv"));
    }
    // Once that run is over, the output is written (and what it left swept).
    EXPECT_EQ(viewer(keys), 0);
    EXPECT_EQ(message(), "");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "orders.csv"));
}

TEST_F(RefusalCauses, TheTemporariesOfKilledConsolidationRunsAreSweptAtStartUp) {
    // A run's output temporary of a consolidation file in the work folder,
    // as the viewer names it beside its target, left by a killed run, and
    // one of a run that still goes on.
    const std::filesystem::path work = dir / "run" / "kzreport";
    std::filesystem::create_directories(work);
    ::chmod(work.c_str(), 0700);
    const pid_t gone = *process::spawn("/bin/true", {});
    process::wait(gone);
    const std::filesystem::path killed =
        work / (".kzconsol-20261217-140000-ab12cd34." + std::to_string(gone) + "-q8w7e6r5.dbf");
    writeFile(killed, "half a table");
    OtherRun live(work);
    const std::filesystem::path kept = work / "kzconsol-20261217-140000-ab12cd34.dbf";  // the launcher's own
    writeFile(kept, "records kept for the user");
    EXPECT_EQ(viewer("RI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "o.csv").string() + "\n"), 0);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(live.temp));
    EXPECT_TRUE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace kz::test
