// The conversation with the run-time library: convpeer (our library side)
// and an independent Python peer through libc drive the real viewer
// programs; a peer thread drives the run loop in the process where a box
// must be answered or objects must belong to someone else.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/dialogs/message_sink.h"
#include "platform/runtimeapi/conversation_objects.h"
#include "tests/support/peer_thread.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_fakes.h"
#include "viewer/viewer_runtime.h"

namespace kz::test {
namespace {

using namespace kz::runtimeapi;
using namespace kz::viewer;

std::filesystem::path buildDir() { return kz::test::buildFolder(); }

// Runs a command with the viewer's environment in the folder; its output.
std::string runIn(const TempDir& dir, const std::string& command) {
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                            "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' KZ_RECORDING_LOG='" +
                            (dir / "record.log").string() + "' KZ_RECORDING_PAGES=2 ";
    const std::string out = (dir / "out.txt").string();
    std::system(("cd '" + dir.path().string() + "' && " + env + command + " > '" + out + "' 2>/dev/null").c_str());
    return readFile(out);
}

// The steps of a convpeer log without their times.
std::vector<std::string> steps(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        out.push_back(line.substr(blank + 1));
    }
    return out;
}

std::string convpeer() { return (buildDir() / "tests" / "tools" / "convpeer").string(); }
std::string program(const char* name) { return (buildDir() / "bin" / name).string(); }

TEST(Conversation, AReportThenTheEnd) {
    TempDir dir;
    writeFile(dir / "SALES.KZD", "report");
    writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "SALES.KZD").string() + "\nRI_PRINTER=D\nREGION=North\n");
    // A step that waited out a time-out would end the conversation early
    // (exit 1), so the full sequence also says no wait timed out.
    const auto got = steps(runIn(dir, convpeer() + " --keys keys.txt -- " + program("kzdrun-recording")));
    EXPECT_EQ(got, (std::vector<std::string>{"step 9", "step 9", "step 9", "step 9", "step 8", "step 4 1", "step 5 2",
                                             "step 6 1", "step 7", "exit 0"}));
    EXPECT_EQ(readFile(dir / "record.log"), "entry REGION=North\nopen file SALES.KZD\npreview dest=-2\n");
}

TEST(Conversation, ARunErrorSendsItsMessageAndEnds) {
    TempDir dir;
    writeFile(dir / "keys.txt", "RI_REPORT=SALES\nRI_PRINTER=9\n");
    const auto got = steps(runIn(dir, convpeer() + " --keys keys.txt -- " + program("kzdrun")));
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(got.end() - 7, got.end()),
              (std::vector<std::string>{"step 3 Report File does not exist, SALES.KZD", "step 2 J", "step 4 0",
                                        "step 5 0", "step 6 1", "step 7", "exit 2"}));
}

TEST(Conversation, VersionTwoIsRefused) {
    TempDir dir;
    const auto got = steps(runIn(dir, convpeer() + " --version 2 -- " + program("kzdrun")));
    const std::string refusal =
        "step 3 Incorrect version of Viewer DLL. Got Conversation Version = 2, expected "
        "Conversation Version = 1";
    EXPECT_EQ(got,
              (std::vector<std::string>{refusal, "step 2 J", "step 4 0", "step 5 0", "step 6 0", "step 7", "exit 1"}));
}

TEST(Conversation, AStepThatIsNotReadIsNeverWrittenOver) {
    TempDir dir;
    writeFile(dir / "SALES.KZD", "report");
    writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "SALES.KZD").string() + "\nRI_PRINTER=D\nRI_CHKTIME=P\n");
    // The peer stops reading after the first status step: the viewer waits
    // its 5 seconds for the next and ends with the conversation lost.
    const auto got =
        steps(runIn(dir, convpeer() + " --stall-after 1 --keys keys.txt -- " + program("kzdrun-recording")));
    EXPECT_EQ(std::vector<std::string>(got.end() - 2, got.end()), (std::vector<std::string>{"step 4 0", "exit 1"}));
}

TEST(Conversation, AHandshakeWithoutItsStartEventFails) {
    TempDir dir;
    const auto got = steps(runIn(dir, convpeer() + " --no-start -- " + program("kzdrun")));
    EXPECT_EQ(got, std::vector<std::string>{"exit 1"});
}

TEST(Conversation, AnIndependentPeerThroughLibc) {
    TempDir dir;
    writeFile(dir / "keys.txt", "RI_REPORT=SALES\nRI_DISPERR=N\nRI_PRINTER=9\n");
    const std::string out =
        runIn(dir, "/usr/bin/python3 '" +
                       (std::filesystem::path(kz::test::sourceFolder()) / "tests/viewer/conv_peer.py").string() +
                       "' '" + program("kzdrun") + "' keys.txt");
    EXPECT_EQ(out, "9\n9\n9\n9\n8\n3 Report File does not exist, SALES.KZD\n2 J\n4 0\n5 0\n6 1\n7\nexit 2\n");
}

// ---- in the process -----------------------------------------------------------

ExitStatus runViewer(const TempDir& dir, const std::string& hs, const std::string& hi) {
    ViewerCommandLine cl;
    EXPECT_FALSE(parseViewerCommandLine("/HS" + hs + " /HI" + hi, cl));
    ViewerEnvironment env{dir.path().string(), dir.path().string(), dir.path().string() + "/"};
    FakeReportService reports;
    ViewerServices s;
    s.reports = &reports;
    CKzRuntime runtime(cl, env, s);
    return runtime.RunAll();
}

TEST(ConversationInProcess, ARefusedLineGivesItsMessage) {
    TempDir dir;
    std::vector<std::string> boxes;
    const MessageHandler old = setMessageHandler([&](int, std::string_view t) {
        boxes.emplace_back(t);
        return 1;
    });
    const std::string hi = "t" + std::to_string(::getpid());
    auto names = conversationNames("in", hi);
    auto objects = ConversationObjects::create(*names);
    ASSERT_TRUE(objects);
    ExitStatus status;
    std::vector<std::string> log;
    {
        PeerThread peer(std::move(*objects), {"RI_REPORT=SALES", "this line has no equals sign"});
        status = runViewer(dir, "in", hi);
        peer.awaitSteps(8);  // the viewer's last steps, seen by the peer after the run ended
        peer.done = true;
        peer.thread.join();
        log = peer.log;
        peer.thread = std::thread([] {});
    }
    setMessageHandler(old);
    EXPECT_EQ(status, ExitStatus::RunError);
    EXPECT_EQ(log, (std::vector<std::string>{"9", "9", "3 Bad input line, or invalid text control file: " + hi, "2",
                                             "4", "5", "6", "7"}));
    // Before the keys say otherwise, errors are shown too.
    EXPECT_EQ(boxes, std::vector<std::string>{"Bad input line, or invalid text control file: " + hi});
}

TEST(ConversationInProcess, ObjectsOfAnotherUserOrOpenToOthersAreLeftAlone) {
    for (bool otherUser : {false, true}) {
        if (otherUser && ::geteuid() != 0) continue;  // only root can give objects away
        TempDir dir;
        const std::string hi = std::string(otherUser ? "u" : "m") + std::to_string(::getpid());
        auto names = conversationNames("in", hi);
        auto objects = ConversationObjects::create(*names);
        ASSERT_TRUE(objects);
        objects->page().setLineText(conversationVersionLine(1));
        objects->setStart();
        const int fd = ::shm_open(names->page.c_str(), O_RDWR, 0);
        for (const std::string& file : {semaphoreFilePath(names->start), semaphoreFilePath(names->event)}) {
            if (otherUser)
                ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
            else
                ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        }
        if (otherUser)
            ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
        else
            ASSERT_EQ(::fchmod(fd, 0666), 0);
        ::close(fd);
        EXPECT_EQ(runViewer(dir, "in", hi), ExitStatus::StatusLost);
        // The viewer neither answered nor took the start event.
        EXPECT_EQ(objects->page().lineText(), conversationVersionLine(1));
        EXPECT_FALSE(objects->tryEvent());
        EXPECT_TRUE(objects->waitStart(std::chrono::milliseconds(0)));
    }
}

}  // namespace
}  // namespace kz::test
