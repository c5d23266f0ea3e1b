// Connections that fail: a PostgreSQL server that asks for a password and
// is given a wrong one (a server of the test's own, started in a temporary
// folder with password authentication), a server that is down, and a
// driver the machine lacks. Each says why in the driver's words behind
// "DB access: ", leaves nothing connected or current, and the password
// given appears in no message and no file of the session.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialogs/message_sink.h"
#include "sql/sql_session.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/test_support.h"

namespace kz::sql {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "Right-Horse-7";
constexpr const char* kWrongPassword = "Wrong-Horse-9";

std::string pgBin() {
    for (const char* d : {"/usr/lib/postgresql/17/bin", "/usr/lib/postgresql/16/bin", "/usr/lib/postgresql/15/bin",
                          "/usr/lib/postgresql/14/bin", "/usr/local/bin", "/usr/bin"})
        if (fs::exists(fs::path(d) / "initdb") && fs::exists(fs::path(d) / "pg_ctl")) return d;
    return {};
}

// The server runs as nobody when the tests run as root (PostgreSQL refuses root).
std::string asServer(const std::string& command) {
    return getuid() == 0 ? "runuser -u nobody -- " + command : command;
}
std::string serverUser() { return getuid() == 0 ? "nobody" : test::commandOutput("id -un | tr -d '\\n'"); }

// A PostgreSQL server of its own in a folder, that asks every user for a
// password; stopped at the end.
struct PasswordServer {
    test::TempDir dir;
    std::string bin = pgBin();
    bool up = false;
    std::string socket() const { return (dir / "s").string(); }

    PasswordServer() {
        if (bin.empty()) return;
        fs::create_directories(dir / "s");
        chmod(dir.path().c_str(), 0777);
        chmod((dir / "s").c_str(), 0777);
        test::writeFile(dir / "pw", std::string(kPassword) + "\n");
        chmod((dir / "pw").c_str(), 0644);
        const std::string data = (dir / "data").string();
        const std::string init = asServer("'" + bin + "/initdb' -D '" + data + "' -A scram-sha-256 --pwfile='" +
                                          (dir / "pw").string() + "' -E UTF8 --locale=C > '" +
                                          (dir / "initdb.log").string() + "' 2>&1");
        if (std::system(init.c_str()) != 0) return;
        const std::string start = asServer("'" + bin + "/pg_ctl' -D '" + data + "' -l '" +
                                           (dir / "server.log").string() + "' -w -o \"-k " + socket() +
                                           " -c listen_addresses='' -c fsync=off\" start > /dev/null 2>&1");
        up = std::system(start.c_str()) == 0;
    }
    ~PasswordServer() {
        if (up)
            [[maybe_unused]] const int stopped = std::system(
                asServer("'" + bin + "/pg_ctl' -D '" + (dir / "data").string() + "' -m fast -w stop > /dev/null 2>&1")
                    .c_str());
    }
};

std::string connectText(const std::string& socket, const std::string& password) {
    return "DRIVER={PostgreSQL Unicode};Servername=" + socket + ";Database=postgres;Username=" + serverUser() +
           ";Password=" + password;
}

struct Failed {
    int connected = 0;
    std::vector<std::string> shown;
};

// Connects with the text; the messages shown are kept.
Failed connect(SqlSession& session, const std::string& text) {
    Failed f;
    const MessageHandler previous = setMessageHandler([&f](int, std::string_view t) {
        f.shown.emplace_back(t);
        return kIdOk;
    });
    f.connected = session.ConnectDataSource("KzLocked", true, &text);
    setMessageHandler(previous);
    return f;
}

// Nothing of the password anywhere the session keeps or shows text.
void expectNothingKept(const SqlSession& session, const Failed& f, const std::string& password) {
    EXPECT_EQ(f.connected, 0);
    EXPECT_EQ(session.GetConnectionCount(), 0);
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_FALSE(session.IsConnected("KzLocked"));
    ASSERT_EQ(f.shown.size(), 1u);
    EXPECT_EQ(f.shown[0].rfind("DB access: ", 0), 0u) << f.shown[0];
    EXPECT_EQ(f.shown[0].find(password), std::string::npos) << f.shown[0];
    EXPECT_EQ(session.lastError().find(password), std::string::npos) << session.lastError();
}

TEST(SqlConnectionErrors, AWrongPasswordADownServerAndAMissingDriverConnectNothing) {
    if (const std::string absence = test::sqlServerAbsence(); !absence.empty()) {
        if (test::sqlServerRequired()) GTEST_FAIL() << absence;
        GTEST_SKIP() << absence;
    }
    PasswordServer server;
    ASSERT_TRUE(server.up) << test::readFile(server.dir / "initdb.log") << test::readFile(server.dir / "server.log");
    SqlSession session;

    // The right password connects: the server is there and asks.
    {
        Failed ok = connect(session, connectText(server.socket(), kPassword));
        ASSERT_EQ(ok.connected, 1) << ::testing::PrintToString(ok.shown);
        EXPECT_EQ(session.GetConnectStringWithoutLogon().find(kPassword), std::string::npos);
        session.DisconnectAll();
    }
    // A wrong one: the server's refusal, as the driver words it.
    const Failed wrong = connect(session, connectText(server.socket(), kWrongPassword));
    expectNothingKept(session, wrong, kWrongPassword);
    EXPECT_NE(wrong.shown.front().find("password authentication failed"), std::string::npos) << wrong.shown.front();

    // No server at that socket.
    const Failed down = connect(session, connectText((server.dir / "nothing").string(), kPassword));
    expectNothingKept(session, down, kPassword);
    EXPECT_NE(down.shown.front().find("connect"), std::string::npos) << down.shown.front();

    // A driver the machine does not have.
    const Failed missing =
        connect(session, "DRIVER={KzNoSuchDriver};Servername=" + server.socket() + ";Password=" + kPassword);
    expectNothingKept(session, missing, kPassword);

    // The server's log names the failed logon, never the password.
    EXPECT_EQ(test::readFile(server.dir / "server.log").find(kWrongPassword), std::string::npos);
}

}  // namespace
}  // namespace kz::sql
