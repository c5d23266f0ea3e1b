// The wizard ends with its designer: a stand-in designer (a shell that
// writes the input file naming itself, as the designer does, and starts
// the real kzwiz in a hand-over folder) is ended by a signal while the
// wizard runs; the wizard ends and its folder goes with it. A wizard
// whose designer is gone before it comes up ends as well.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process/process.h"
#include "platform/process/process_watch.h"
#include "tests/kzwiz/kzwiz_fixture.h"
#include "wizard/end_wizard.h"

namespace kz::kzwiz::test {
namespace {

// The input file without its [System] line: the stand-in puts that line
// and its own process id in front.
std::string inputBody() {
    std::string t = ordersInput(someOrders());
    return t.substr(t.find("\r\n") + 2);
}

// Waits for a process that is not this one's child to end; false when it
// still runs after the limit (the wizard stayed up).
bool ended(pid_t pid) {
    const int fd = process::watchProcessEnd(pid);
    if (fd < 0) return true;  // gone already
    pollfd p{fd, POLLIN, 0};
    const bool done = ::poll(&p, 1, 20000) == 1;
    ::close(fd);
    return done;
}

TEST(WizardEndsWithItsDesigner, ADesignerEndedByASignalTakesTheWizardAndItsFolderAlong) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        kz::test::TempDir dir;
        const std::filesystem::path folder = dir / "kzwiz-Ab3xYz";
        std::filesystem::create_directory(folder);
        kz::test::writeFile(dir / "body.ini", inputBody());
        const std::filesystem::path pidPipe = dir / "wizard.pid";
        ASSERT_EQ(::mkfifo(pidPipe.c_str(), 0600), 0);
        process::SpawnOptions options;
        options.environment = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir / "config").string()};
        const std::string standIn =
            "printf '[System]\\r\\nProcess=%s\\r\\n' \"$$\" > \"$2\"; cat \"$1\" >> \"$2\"; : > \"$3\";"
            " pipe=$4; shift 4; \"$@\" & echo $! > \"$pipe\"; wait";
        const auto designer = process::spawn(
            "/bin/sh",
            {"-c", standIn, "sh", (dir / "body.ini").string(), (folder / "wzi.ini").string(),
             (folder / "wzo.spt").string(), pidPipe.string(), (kz::test::buildFolder() / "bin" / "kzwiz").string(),
             (folder / "wzi.ini").string(), (folder / "wzo.spt").string(), (dir / "ORDERS.DBF").string()},
            options);
        ASSERT_TRUE(designer);
        pid_t wizard = 0;
        std::ifstream(pidPipe) >> wizard;
        ASSERT_GT(wizard, 0);
        ::kill(*designer, signal);
        EXPECT_TRUE(ended(wizard)) << "signal " << signal;
        EXPECT_EQ(process::wait(*designer).signal, signal);
        EXPECT_FALSE(std::filesystem::exists(folder)) << "signal " << signal;
    }
}

TEST(WizardEndsWithItsDesigner, ADesignerGoneBeforeTheWizardCameUpEndsItAtOnce) {
    kz::test::TempDir dir;
    const auto gone = process::spawn("/bin/true", {});
    ASSERT_TRUE(gone);
    process::wait(*gone);
    const std::filesystem::path folder = dir / "kzwiz-Cd4pQr";
    std::filesystem::create_directory(folder);
    kz::test::writeFile(folder / "wzi.ini", "[System]\r\nProcess=" + std::to_string(*gone) + "\r\n" + inputBody());
    kz::test::writeFile(folder / "wzo.spt", "");
    process::SpawnOptions options;
    options.environment = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir / "config").string()};
    const auto wizard = process::spawn(
        kz::test::buildFolder() / "bin" / "kzwiz",
        {(folder / "wzi.ini").string(), (folder / "wzo.spt").string(), (dir / "ORDERS.DBF").string()}, options);
    ASSERT_TRUE(wizard);
    const process::ExitStatus status = process::wait(*wizard, std::chrono::seconds(20));
    if (!status.finished) process::terminate(*wizard, true);
    ASSERT_TRUE(status.finished);
    EXPECT_EQ(status.exitCode, wiz::kExitNoScript);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Whether the process has its own handler for the signal yet (the
// "SigCgt" mask of /proc): a slow start (a loaded machine, a sanitized
// build) may not have reached it after a second.
bool catchesSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

// A wizard that refuses its input file shows why in a box; asked to end
// while the box waits for nobody, it ends all the same.
TEST(WizardEndsWithItsDesigner, ARequestToEndEndsItWhileItsRefusalIsShown) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        kz::test::TempDir dir;
        process::SpawnOptions options;
        options.environment = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir / "config").string()};
        const auto wizard = process::spawn(kz::test::buildFolder() / "bin" / "kzwiz",
                                           {(dir / "missing.ini").string() + ";" + (dir / "wzo.spt").string() + ";" +
                                            (dir / "ORDERS.DBF").string() + ";"},
                                           options);
        ASSERT_TRUE(wizard);
        // Up with its box (the refusal of the missing input file), its
        // handler in place.
        const process::ExitStatus early = process::wait(*wizard, std::chrono::seconds(1));
        ASSERT_FALSE(early.finished) << "the refusal was not shown";
        for (int i = 0; i < 200 && !catchesSignal(*wizard, signal); ++i) ::usleep(100000);
        ASSERT_TRUE(catchesSignal(*wizard, signal));
        ::kill(*wizard, signal);
        const process::ExitStatus status = process::wait(*wizard, std::chrono::seconds(20));
        if (!status.finished) process::terminate(*wizard, true);
        EXPECT_TRUE(status.finished) << "signal " << signal;
        EXPECT_EQ(status.exitCode, wiz::kExitFailed) << "signal " << signal;
    }
}

}  // namespace
}  // namespace kz::kzwiz::test
