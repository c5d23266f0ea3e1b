/*
 * Checks the table of export callbacks against a fake host that keeps commands and settings in
 * maps. Each fixture test makes the fake the active host, calls through the table, and compares
 * the returned codes with what reached the host. Messages are collected in a list instead of being
 * shown, so a test can read them. Both the host and the message handler are global to the
 * callbacks, so they are set before each test and put back after it. The splitting of command
 * lines is tested by itself, without a host.
 */
#include "expr/run/callbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/dialogs/message_sink.h"

namespace kz::expr {
namespace {

// A record model's export entries, as far as the callbacks reach them.
struct FakeHost : ExportHost {
    std::map<int, std::vector<std::uint8_t>> specs;
    std::map<int, std::string> commands;
    // Position in the field list. It lasts between calls, and only a call with first set rewinds
    // it.
    int fieldsGiven = 0;
    // What runExport answers; a test sets it to play a failed export.
    int exportResult = 0;
    // Entry 7 is the one gap, so an index within the range can still be refused.
    bool entryExists(int index) override { return index != 7; }
    std::int32_t setEntryFlags(int, std::uint32_t) override { return 0; }
    std::int32_t setRunOptions(int, std::uint32_t) override { return 0; }
    // Gives NAME with key 0, then CITY with key 1, then the end of the list. The name is chosen
    // before the counter moves on.
    std::int32_t nextField(bool first, char* alias, char* name, char* description, std::uint32_t* key) override {
        if (first) fieldsGiven = 0;
        if (fieldsGiven == 2) return ExportEndOfList;
        std::strcpy(alias, "CUST");
        std::strcpy(name, fieldsGiven ? "CITY" : "NAME");
        std::strcpy(description, "");
        *key = std::uint32_t(fieldsGiven++);
        return 0;
    }
    std::int32_t selectField(int, const char*, const char* name, std::int32_t, bool) override {
        return std::strcmp(name, "NAME") == 0 ? 0 : ExportUnknownField;
    }
    std::int32_t setOutputFile(int, const char*) override { return 0; }
    std::int32_t setCommand(int index, const char* command, std::int32_t) override {
        commands[index] = command;
        return 0;
    }
    std::string command(int index) override { return commands[index]; }
    // Copies the bytes, so the caller's block need not stay alive. Length 0 leaves an empty block.
    std::int32_t setSpec(int index, std::uint16_t length, const void* data) override {
        auto* p = static_cast<const std::uint8_t*>(data);
        specs[index].assign(p, p + length);
        return 0;
    }
    // The pointer handed out leads into the stored block and holds until that entry is set again.
    // An empty or unset entry gives length 0 and a null pointer.
    std::int32_t getSpec(int index, std::uint16_t* length, const void** data) override {
        auto& s = specs[index];
        *length = std::uint16_t(s.size());
        *data = s.empty() ? nullptr : s.data();
        return 0;
    }
    std::int32_t setEntryValue(int, std::int32_t, std::int32_t) override { return 0; }
    std::int32_t runExport(int) override { return exportResult; }
    std::int32_t fieldValue(const char*, const char*, std::uint32_t, char* dest, std::int32_t) override {
        std::strcpy(dest, "x");
        return 0;
    }
};

struct CallbacksTest : ::testing::Test {
    FakeHost host;
    std::vector<std::string> messages;
    MessageHandler saved;
    void SetUp() override {
        setActiveExportHost(&host);
        // Answers each message at once with OK. The handler captures the fixture, so it must be
        // taken out again in TearDown before the fixture goes.
        saved = setMessageHandler([this](int, std::string_view text) {
            messages.emplace_back(text);
            return kIdOk;
        });
    }
    void TearDown() override {
        setActiveExportHost(nullptr);
        setMessageHandler(saved);
    }
};

// 29 is the last index accepted. The fake would say yes to -1, 30 and 31, so refusing those is up
// to the callbacks themselves; 7 is refused through the host. The description pointer may be null,
// but the alias may not.
TEST_F(CallbacksTest, IndexAndPointerChecks) {
    const auto& t = exportCallbackTable();
    for (int bad : {-1, 30, 31, 7}) {
        EXPECT_EQ(t.setExportEntryFlags(bad, 1), ExportBadIndex) << bad;
        EXPECT_EQ(t.runExport(bad), ExportBadIndex) << bad;
    }
    EXPECT_EQ(t.setExportEntryFlags(29, 1), ExportOk);
    char alias[kExportAliasSize], name[kExportNameSize];
    std::uint32_t key;
    EXPECT_EQ(t.getNextExportField(alias, name, nullptr, &key), ExportNothing);  // not started
    EXPECT_EQ(t.getFirstExportField(nullptr, name, nullptr, &key), ExportMissingPointer);
    EXPECT_EQ(t.getFirstExportField(alias, name, nullptr, &key), ExportOk);
    EXPECT_STREQ(name, "NAME");
    EXPECT_EQ(t.getNextExportField(alias, name, nullptr, &key), ExportOk);
    EXPECT_EQ(key, 1u);
    EXPECT_EQ(t.getNextExportField(alias, name, nullptr, &key), ExportEndOfList);
    std::uint16_t len;
    EXPECT_EQ(t.getExportSpec(0, nullptr, nullptr), ExportMissingPointer);
    EXPECT_EQ(t.setExportSelectionField(0, "cust", "CITY2", nullptr, nullptr, 1), ExportUnknownField);
    (void)len;
}

TEST_F(CallbacksTest, ExportSettingsBlock) {
    const auto& t = exportCallbackTable();
    const char data[] = "abc";
    EXPECT_EQ(t.setExportSpec(3, 3, data), ExportOk);
    std::uint16_t len = 0;
    const void* out = nullptr;
    EXPECT_EQ(t.getExportSpec(3, &len, &out), ExportOk);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
    EXPECT_EQ(t.setExportSpec(3, 0, data), ExportOk);  // length 0 clears it
    EXPECT_EQ(t.getExportSpec(3, &len, &out), ExportOk);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(out, nullptr);
}

// Export entry 1 holds a program that is not allowed, entry 2 an allowed one, and entry 4 has no
// command.
TEST_F(CallbacksTest, ExportCommandRunsOnlyAllowedProgramsWithoutShell) {
    const auto& t = exportCallbackTable();
    // A shell line is never handed to a shell: its program is not allowed.
    EXPECT_EQ(t.setExportCommand(1, "sh -c \"touch /tmp/kz_should_not_exist\"", 1), ExportOk);
    EXPECT_EQ(t.runExport(1), 6);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Error running export command: sh -c"), std::string::npos);
    // An allowed program runs with its arguments as they are.
    setAllowedExportPrograms({"/bin/true"});
    // Without a shell, the semicolon and the words after it are plain arguments, which /bin/true
    // ignores before it exits with 0.
    EXPECT_EQ(t.setExportCommand(2, "/bin/true \"a b\" ; rm -rf x", 1), ExportOk);
    EXPECT_EQ(t.runExport(2), ExportOk);
    // Empties the list again, as it is not part of the fixture and would carry over to other
    // tests.
    setAllowedExportPrograms({});
    // No command: nothing runs; a failed export is reported first.
    EXPECT_EQ(t.runExport(4), ExportOk);
    host.exportResult = ExportUnknownField;
    // Entry 2 still has its command, which is no longer allowed. Getting the export's own error
    // and not 6 shows that the failed export is answered before the command is looked at.
    EXPECT_EQ(t.runExport(2), ExportUnknownField);
}

// Inside quotes a doubled quote stands for one, so the last three quotes of the second line are
// one literal quote and the closing one. A quote left open gives an empty list, not a partial one.
TEST(CommandLine, Splitting) {
    EXPECT_EQ(splitCommandLine("kzauto /x \"a b\" c"), (std::vector<std::string>{"kzauto", "/x", "a b", "c"}));
    EXPECT_EQ(splitCommandLine("a \"say \"\"hi\"\"\""), (std::vector<std::string>{"a", "say \"hi\""}));
    EXPECT_TRUE(splitCommandLine("a \"open").empty());
}

}  // namespace
}  // namespace kz::expr
