// The SQL designer's File > Close: the report's data-source connection
// goes with the report, and the caption names neither of them.
#include <gtest/gtest.h>

#include <QAction>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/template_dialog.h"
#include "sql/sql_tables.h"
#include "tests/app/app_fixture.h"

namespace kz {
namespace {

// Sets an environment variable for the test and puts back what was there.
struct EnvironmentVariable {
    std::string name;
    // Empty when the variable was not set at all, which differs from set to an empty string: the
    // destructor unsets it in the first case and writes the old text back in the second.
    std::optional<std::string> was;
    EnvironmentVariable(std::string n, const std::string& value) : name(std::move(n)) {
        // The old value is copied into a string before setenv runs, because the pointer getenv
        // returns may no longer be valid once the variable changes.
        if (const char* old = std::getenv(name.c_str())) was = old;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (was)
            setenv(name.c_str(), was->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // A copy would restore the variable a second time, and perhaps too early, so each object is
    // the sole owner of its restore.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
};

TEST(SqlDesignerClose, FileCloseDropsTheReportsConnection) {
    test::ProgramFolder folder;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    const std::filesystem::path sql = folder.root / "sample-sql";
    // The script gets the target folder as its argument; both paths stand in single quotes so that
    // a blank in them does not split the command.
    ASSERT_EQ(std::system(("'" + (test::sourceDir() / "scripts" / "sample-sql").string() + "' '" + sql.string() +
                           "' > /dev/null")
                              .c_str()),
              0);
    // ODBCSYSINI takes a folder and ODBCINI a file. Both are set before the report is made and the
    // app starts, and as locals declared before the app they are put back only after it is
    // destroyed.
    const EnvironmentVariable sysIni("ODBCSYSINI", sql.string());
    const EnvironmentVariable ini("ODBCINI", (sql / "odbc.ini").string());
    // The SQL function-name file, in the program folder as installed.
    const std::filesystem::path kqdsql = test::sourceFile("resources/sql/kqdsql.ini");
    std::filesystem::copy_file(kqdsql, folder.bin / "kqdsql.ini");
    const EnvironmentVariable functions("KZ_KQDSQL_INI", kqdsql.string());
    std::filesystem::copy_file(test::sourceDir() / "samples" / "orders-sql.spt", folder.root / "orders-sql.spt");
    const std::filesystem::path report = folder.root / "orders.kqd";
    ASSERT_NO_FATAL_FAILURE(test::runKzsample(folder.root / "orders-sql.spt", report));

    std::vector<std::string> messages;
    // Answers OK at once and keeps the text, so a message cannot hold up the test and is there for
    // the check at the end.
    const auto keep = [&](int, std::string_view t) {
        messages.emplace_back(t);
        return int(kIdOk);
    };
    const MessageHandler old = setMessageHandler(keep);
    CKzApp app(ProgramKind{Edition::Sql, Role::Designer}, folder.binFolder());
    ASSERT_TRUE(app.InitInstance({report.string()})) << ::testing::PrintToString(messages);
    // The designer puts its own boxes in place at start-up.
    setMessageHandler(keep);
    CKzDoc& doc = *app.document();
    sql::SqlSession& session = sql::SqlTables::of(*doc.RecordModel())->session();
    ASSERT_TRUE(doc.reportOpen);
    // Copied while the report is open, since the name is needed after the close to ask about that
    // very connection.
    const std::string source = session.GetCurrentDataSource();
    ASSERT_FALSE(source.empty());
    app.mainFrame()->UpdateCommandStates();
    EXPECT_EQ(app.mainFrame()->windowTitle().toStdString(), source + " - orders.kqd - " + app.windowTitle);

    app.mainFrame()->commandAction(cmd::kClose)->trigger();
    app.mainFrame()->UpdateCommandStates();
    EXPECT_FALSE(doc.reportOpen);
    EXPECT_FALSE(session.IsConnected(source));
    // The count also catches a connection left open under some other name.
    EXPECT_EQ(session.GetConnectionCount(), 0);
    EXPECT_EQ(app.mainFrame()->windowTitle().toStdString(), app.windowTitle);
    // Covers start-up as well as the close, as the list is never emptied in between.
    EXPECT_EQ(messages, std::vector<std::string>{});
    setMessageHandler(old);
}

}  // namespace
}  // namespace kz
