// Data-dictionary upkeep: the transfer files, when the outside commands and
// viewers start (never unless configured), and the transfer files going
// once a real command has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "model/data_dictionary.h"
#include "model/field_entry.h"
#include "platform/files/file_ops.h"
#include "tests/model/model_test_support.h"
#include "tests/support/folder_wait.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

// What was started, with the transfer file's text read at the start.
struct RecordingLauncher : DictionaryLauncher {
    // One start as the upkeep asked for it. The text is empty for a start without a transfer file.
    struct Start {
        std::string program;
        std::vector<std::string> args;
        std::string text;
    };
    std::vector<Start> starts;
    void start(const fs::path&, const std::string& program, const std::vector<std::string>& args,
               const fs::path& transferFile) override {
        // The text has to be read here, before the next line removes the file: a test that looks
        // at the start later finds only this copy. Removing it is the launcher's part, so this one
        // does it too.
        starts.push_back({program, args, transferFile.empty() ? std::string() : test::readFile(transferFile)});
        if (!transferFile.empty()) files::removeFile(transferFile);
    }
};

// Keeps each alignment the upkeep passes to the host as a pair of field index and alignment
// number, in the order of the calls.
struct AlignmentHost : test::OrderHost {
    std::vector<std::pair<int, int>> alignments;
    void setObjectAlignment(int field, int alignment) override { alignments.emplace_back(field, alignment); }
};

struct Dictionary : ::testing::Test {
    test::TableModel t;
    AlignmentHost host;
    RecordingLauncher launcher;
    fs::path folder;
    int orders = -1;
    void SetUp() override {
        // The host has to be in place before a test runs an update, since alignments are reported
        // through the model's host pointer.
        t.model.host = &host;
        folder = t.dir / "zb";
        fs::create_directories(folder);
        // These are the names the upkeep starts, as scripts that do nothing. The recording
        // launcher never runs them; only the last test puts a working parvel in place.
        for (const char* p : {"parvel", "parkin", "parsum", "colpeek.exe", "joinscope.exe"}) program(p, "exit 0\n");
        // The slot number is kept because updates are asked for by slot. CUSTNO, AMOUNT and DUE
        // give one character, one number and one date field, which the field file writes
        // differently.
        orders = t.open("orders.dbf", test::table({{"CUSTNO", 'C', 8}, {"AMOUNT", 'N', 10, 2}, {"DUE", 'D', 8}}));
    }
    void program(const std::string& name, const std::string& body) {
        test::writeFile(folder / name, "#!/bin/sh\n" + body);
        // Without the execute right the script could not be started as a program.
        fs::permissions(folder / name, fs::perms::owner_all);
    }
    // Settings under which everything starts. Tests copy them and change one value, so a missing
    // start can be put down to that value.
    DataDictionarySettings on() const {
        DataDictionarySettings s;
        s.enabled = true;
        s.folder = folder;
        s.userName = "ANNA";
        return s;
    }
};

TEST_F(Dictionary, NothingIsWrittenOrStartedUnlessConfigured) {
    DataDictionarySettings offByOption = on();
    offByOption.dictionaryOption = false;
    DataDictionarySettings relativeFolder = on();
    // A folder that is not absolute counts as not configured, even though the upkeep is enabled.
    relativeFolder.folder = "zb";
    for (const DataDictionarySettings& s : {DataDictionarySettings{}, offByOption, relativeFolder}) {
        DataDictionaryUpkeep up(t.model, s, launcher);
        // No key expression is passed, which asks for the field file alone.
        up.UpdateDataDictionary(orders, nullptr);
        up.UpdateDataDictionaryCalc(*t.entry("AMOUNT"));
        up.StartFieldViewer(*t.entry("CUSTNO"));
        up.StartTableLinksViewer("a.dbf", "b.dbf");
    }
    EXPECT_TRUE(launcher.starts.empty());
}

TEST_F(Dictionary, ATableGivesItsFieldFileAndWithAnIndexItsIndexFile) {
    DataDictionaryUpkeep up(t.model, on(), launcher);
    up.UpdateDataDictionary(orders, nullptr);
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, "parvel");
    auto field = [](const std::string& name, char type, const std::string& rest) {
        std::string l = name;
        // A field line is the name filled up to 80 characters, the type letter and two columns of
        // ten: 80 + 1 + 20 = 101 characters before the line end.
        l.resize(80, ' ');
        return l + type + rest + "\r\n";
    };
    const FieldEntry& amount = *t.entry("AMOUNT");
    const FieldEntry& custno = *t.entry("CUSTNO");
    char numeric[32], character[32];
    std::snprintf(numeric, sizeof numeric, "%10i%10i", static_cast<int>(amount.displayWidth),
                  static_cast<int>(amount.decimals));
    // Only numbers give their decimals. A character field leaves the second column blank, and a
    // date leaves both blank.
    std::snprintf(character, sizeof character, "%10i%10s", static_cast<int>(custno.displayWidth), " ");
    EXPECT_EQ(launcher.starts[0].text, "ANNA\r\nORDERS.DBF\r\nX\r\n" + field("CUSTNO", 'C', character) +
                                           field("AMOUNT", 'N', numeric) + field("DUE", 'D', std::string(20, ' ')));
    for (std::size_t at = 0, n; (n = launcher.starts[0].text.find("\r\n", at)) != std::string::npos; at = n + 2) {
        // The three lines at the top take 6 + 12 + 3 = 21 characters, so field lines start at
        // offset 21 and the shorter ones before are left out of the length check.
        if (at > 20) {
            EXPECT_EQ(n - at, 101u);  // every field line
        }
    }

    // With an index (a tag of a multi-tag file) and its key expression.
    launcher.starts.clear();
    // The index is set in the slot directly. The upkeep takes the file and tag from there, while
    // the key expression comes in as an argument.
    TableSlot& slot = *t.model.Slot(orders);
    slot.indexPath = (t.dir / "orders.cdx").string();
    slot.tagName = "CUSTNO";
    slot.linkField = t.index("AMOUNT");
    const std::string key = "CUSTNO+DTOS(DUE)";
    up.UpdateDataDictionary(orders, &key);
    // The field file is sent again before the index file, so the index is the second start.
    ASSERT_EQ(launcher.starts.size(), 2u);
    EXPECT_EQ(launcher.starts[1].program, "parkin");
    // The master table links by no field: its link number names none (a
    // related table's linking field gives its letter).
    EXPECT_EQ(launcher.starts[1].text, "ANNA\r\nORDERS.DBF\r\nORDERS.CDX\r\nCUSTNO+DTOS(DUE)\r\nM\r\nC\r\nCUSTNO\r\n");
    // The text is built directly here, without a launcher. The search asks only for an empty line
    // followed by a line F, and leaves the other lines unchecked.
    slot.tandem = 1;
    slot.tagName.clear();
    EXPECT_NE(IndexTransferText(t.model, orders, "", "ANNA").find("\r\n\r\nF\r\n"), std::string::npos);
}

TEST_F(Dictionary, ACalculationsExpressionGoesIn254CharacterLines) {
    DataDictionaryUpkeep up(t.model, on(), launcher);
    FieldEntry* calc = t.calc("TAXED", "", kFfNumeric);
    // 600 characters make two full lines of 254 and a last one of 92.
    calc->exprText = std::string(600, 'x');
    calc->description = "With tax";
    calc->displayWidth = 12;
    calc->decimals = 2;
    up.UpdateDataDictionaryCalc(*calc);  // a report-wide calculation belongs to no table
    EXPECT_TRUE(launcher.starts.empty());
    // The table slot is what ties a calculation to a table. Once it is set, the same call that did
    // nothing above writes the file.
    calc->tableSlot = static_cast<std::uint8_t>(orders);
    up.UpdateDataDictionaryCalc(*calc);
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, "parsum");
    EXPECT_EQ(launcher.starts[0].text, "ANNA\r\nORDERS.DBF\r\nTAXED\r\n\r\nWith tax\r\nN\r\n12\r\n2\r\n" +
                                           std::string(254, 'x') + "\r\n" + std::string(254, 'x') + "\r\n" +
                                           std::string(92, 'x') + "\r\n");
}

TEST_F(Dictionary, ViewersStartOnTableFieldsWithCheckedNames) {
    DataDictionaryUpkeep up(t.model, on(), launcher);
    FieldEntry* calc = t.calc("C1", "1");
    up.StartFieldViewer(*calc);  // a calculation of no table: no viewer
    TableSlot& slot = *t.model.Slot(orders);
    const std::string path = slot.path;
    // The path is taken away for one call and put back, so that the later starts fail for no other
    // reason.
    slot.path.clear();
    up.StartFieldViewer(*t.entry("CUSTNO"));  // a table without a path
    slot.path = path;
    EXPECT_TRUE(launcher.starts.empty());
    up.StartFieldViewer(*t.entry("CUSTNO"));
    // Both separators end the folder part, whatever the platform, and the file names keep their
    // case: "items.dbf" stays in small letters. The field viewer gets its table name in capitals.
    up.StartTableLinksViewer("C:\\DATA\\ORDERS.DBF", "/data/items.dbf");
    up.StartTableLinksViewer("-rf", "x.dbf");  // never taken for an option
    calc->tableSlot = static_cast<std::uint8_t>(orders);
    up.StartFieldViewer(*calc);  // a calculation of the table's fields
    // Six calls, three starts: the calculation of no table, the table without a path and the name
    // starting with a dash have left nothing behind, so the starts stand at 0, 1 and 2.
    ASSERT_EQ(launcher.starts.size(), 3u);
    EXPECT_EQ(launcher.starts[2].args, (std::vector<std::string>{"ANNA", "ORDERS.DBF", "C1"}));
    EXPECT_EQ(launcher.starts[0].program, "colpeek.exe");
    EXPECT_EQ(launcher.starts[0].args, (std::vector<std::string>{"ANNA", "ORDERS.DBF", "CUSTNO"}));
    EXPECT_EQ(launcher.starts[1].program, "joinscope.exe");
    EXPECT_EQ(launcher.starts[1].args, (std::vector<std::string>{"ORDERS.DBF", "items.dbf"}));
}

TEST_F(Dictionary, UnusedFieldsTakeTheReportDictionarysDisplayAttributes) {
    FieldEntry& amount = *t.entry("AMOUNT");
    FieldEntry& custno = *t.entry("CUSTNO");
    amount.dictDisplayWidth = 14;
    amount.dictDecimals = 4;  // stored plus one
    amount.dictPicture = 0x25;
    amount.dictAlignment = 'R';
    amount.fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);  // the report does not use it
    custno.dictDisplayWidth = 30;
    custno.dictAlignment = 'C';
    custno.fieldFlags |= kFfUsed;  // the report uses it: kept as it is
    // The width from the table is kept for comparison, as the dictionary's 30 must not replace it.
    const int custnoWidth = custno.displayWidth;
    DataDictionaryUpkeep up(t.model, on(), launcher);
    up.UpdateDataDictionary(orders, nullptr);
    EXPECT_EQ(amount.displayWidth, 14);
    // The dictionary's 4 means 3 decimals, because the stored value is one higher than the number
    // it stands for.
    EXPECT_EQ(amount.decimals, 3);
    EXPECT_EQ(amount.picture, 0x25u);
    EXPECT_EQ(custno.displayWidth, custnoWidth);
    // The letter R reaches the host as 2. CUSTNO has an alignment too, but the report uses that
    // field, so the host hears nothing of it.
    EXPECT_EQ(host.alignments, (std::vector<std::pair<int, int>>{{t.index("AMOUNT"), 2}}));
}

TEST_F(Dictionary, ARealCommandRunsInTheFolderAndItsTransferFileGoesWhenItEnds) {
    const fs::path seen = t.dir / "seen.txt";
    // The script gets the transfer file as its first argument and copies it away. The sleep keeps
    // it running after the copy, so a file removed before the command ended would be told from one
    // removed after it.
    program("parvel", "pwd > '" + (t.dir / "cwd.txt").string() + "'\ncp \"$1\" '" + seen.string() + "'\nsleep 0.3\n");
    // Without a launcher argument the upkeep starts real processes.
    DataDictionaryUpkeep up(t.model, on());
    up.UpdateDataDictionary(orders, nullptr);
    // The designer goes on at once; the file goes once the command ended.
    std::vector<std::string> transfer;
    const auto work = *files::privateWorkFolder();
    // True while a transfer file of this process is in the work folder. The process id in the name
    // keeps files of tests running at the same time from being counted.
    auto pending = [&] {
        for (const auto& e : fs::directory_iterator(work))
            if (e.path().filename().string().rfind("dict", 0) == 0 &&
                e.path().filename().string().find(std::to_string(::getpid())) != std::string::npos)
                return true;
        return false;
    };
    // Both conditions are needed: an empty work folder alone could also mean that the command
    // never ran, and the copy alone appears while the command is still going.
    test::waitForFolderChange({work, seen.parent_path()}, [&] { return !pending() && fs::exists(seen); });
    EXPECT_FALSE(pending());
    ASSERT_TRUE(fs::exists(seen));
    // The first 18 characters are the user line (6) and the table line (12) with their line ends.
    EXPECT_EQ(test::readFile(seen).substr(0, 18), "ANNA\r\nORDERS.DBF\r\n");
    // The canonical path is compared because pwd may print the folder with its links resolved; the
    // line end is pwd's own.
    EXPECT_EQ(test::readFile(t.dir / "cwd.txt"), fs::canonical(folder).string() + "\n");
}

}  // namespace
}  // namespace kz
