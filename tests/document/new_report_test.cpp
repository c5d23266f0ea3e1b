/*
 * Checks how a document starts new reports over a real table and how it opens report libraries by
 * their format number. Inputs are files built in a temporary folder, and a recording message
 * handler answers in the user's place. The handler captures locals by reference, so the old one is
 * put back before the test ends. In the table test one document runs through successive NewReport
 * calls, each starting from the state the last one left.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;

using namespace kz::doc;

// A name shorter than eight characters grows by an underscore; one of eight has its last character
// replaced, R by A, or A by B.
TEST(NewReport, MasterAliasMadeUnique) {
    EXPECT_EQ(makeMasterAliasUnique("ORDERS"), "ORDERS_");
    EXPECT_EQ(makeMasterAliasUnique("CUSTOMER"), "CUSTOMEA");
    EXPECT_EQ(makeMasterAliasUnique("AAAAAAAA"), "AAAAAAAB");
}

TEST(NewReport, ModesOnARealTable) {
    kz::test::TempDir dir;
    // NAME C10, AMOUNT N8.2.
    std::string t(32, '\0');
    t[0] = 0x03;
    // Header length: 32 bytes, two 32-byte field descriptors and the 0x0D terminator make 97. The
    // record length is the deletion flag plus both fields, 1 + 10 + 8 = 19. The record count stays
    // zero.
    t[8] = 97;
    t[10] = 19;
    for (auto [name, type, len, dec] : {std::tuple{"NAME", 'C', 10, 0}, std::tuple{"AMOUNT", 'N', 8, 2}}) {
        std::string d(32, '\0');
        std::memcpy(d.data(), name, std::strlen(name));
        d[11] = type;
        d[16] = static_cast<char>(len);
        d[17] = static_cast<char>(dec);
        t += d;
    }
    t += "\x0D\x1A";
    kz::test::writeFile(dir / "T.DBF", t);
    std::vector<std::string> messages;
    auto old = kz::setMessageHandler([&](int, std::string_view m) {
        messages.emplace_back(m);
        // No discards the changed report, so the next NewReport can go on.
        return kz::kIdNo;
    });
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    // The model lives on the stack, so no deleter is passed; it is declared before the document
    // and outlives it.
    doc.SetRecordModel(&model, nullptr);
    doc.settings[kz::kRsPageWidth] = 2159;
    const std::string master = (dir / "T.DBF").string();

    doc.newReportDefaults.trueText = "Yes";  // [Defaults] LogT
    ASSERT_EQ(doc.NewReport(NewReportMode::Blank, master), kz::Outcome::Done);
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(doc.content.trueText, "Yes");
    EXPECT_TRUE(doc.fieldPlacements.empty());
    EXPECT_EQ(model.fieldCount(), 2u + 7u);  // the table's fields and the seven system fields

    ASSERT_EQ(doc.NewReport(NewReportMode::Instant, master),
              kz::Outcome::Done);  // asks about the changed blank report first (No)
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Save changes to report 'Untitled'?");
    EXPECT_FALSE(doc.fieldPlacements.empty());
    EXPECT_EQ(doc.lastBandLine, 11);

    kz::test::writeFile(dir / "kzscript.spt", "[Report]\nMasterTable=T.DBF\n[Record]\nCharField=NAME\n");
    std::string scriptMaster;
    ASSERT_TRUE(doc.ReadScriptMasterTable(dir / "kzscript.spt", &scriptMaster));
    EXPECT_EQ(scriptMaster, "T.DBF");
    ASSERT_EQ(doc.NewReport(NewReportMode::FromScript, master), kz::Outcome::Done);
    EXPECT_EQ(doc.bandLines[0].band, kBandRecord);
    // An index, not a count: 0 means a single band line.
    EXPECT_EQ(doc.lastBandLine, 0);

    messages.clear();
    EXPECT_EQ(doc.NewReport(NewReportMode::Blank, (dir / "MISSING.DBF").string()), kz::Outcome::Failed);
    EXPECT_FALSE(doc.reportOpen);
    EXPECT_EQ(messages.size(), 2u);  // the save question and the table's error
    EXPECT_FALSE(doc.ReadScriptMasterTable(dir / "none.spt", nullptr));
    // A search from position 0 matches only a prefix, so the rest of the text is left open.
    EXPECT_EQ(messages.back().rfind("Cannot open script file\n", 0), 0u);
    kz::setMessageHandler(old);
}

TEST(NewReport, ReportLibrariesByFormat) {
    kz::test::TempDir dir;
    std::vector<std::string> messages;
    auto old = kz::setMessageHandler([&](int, std::string_view m) {
        messages.emplace_back(m);
        return kz::kIdOk;
    });
    CKzDoc doc;
    kz::LibraryEngine& engine = doc.Library();
    const auto deny = kz::LibraryShare::DenyWrite;
    engine.CloseLibraryFile(engine.OpenOrCreateLibraryFile(dir / "new.qv5", deny, nullptr, 5, 512));
    engine.CloseLibraryFile(engine.OpenOrCreateLibraryFile(dir / "old.qv5", deny, nullptr, 0, 512));
    engine.CloseLibraryFile(engine.OpenOrCreateLibraryFile(dir / "udf.qv5", deny, nullptr, 7, 512));
    // Starts as true so that the false expected below proves the call wrote it.
    bool oldFormat = true;
    kz::LibraryFile* lib = doc.OpenReportLibrary(dir / "new.qv5", LibraryUse::Save, &oldFormat);
    ASSERT_NE(lib, nullptr);
    EXPECT_FALSE(oldFormat);
    engine.CloseLibraryFile(lib);
    lib = doc.OpenReportLibrary(dir / "old.qv5", LibraryUse::Read, &oldFormat);  // the previous format: reading only
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(oldFormat);
    engine.CloseLibraryFile(lib);
    EXPECT_EQ(doc.OpenReportLibrary(dir / "old.qv5", LibraryUse::Save, &oldFormat), nullptr);
    // Format 7 is refused even for reading, while format 0 is refused only for saving.
    EXPECT_EQ(doc.OpenReportLibrary(dir / "udf.qv5", LibraryUse::Read, &oldFormat), nullptr);
    EXPECT_TRUE(messages.empty());  // refused without a message
    // The folder does not exist, so opening fails, and the message names the file without its
    // folder.
    EXPECT_EQ(doc.OpenReportLibrary(dir / "none" / "x.qv5", LibraryUse::Read, &oldFormat), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot open library file\nx.qv5");
    kz::setMessageHandler(old);
}
