/*
 * Checks how whole reports are saved and read back through CKzDoc, both as compound files and as
 * entries of a library file. The fixture supplies a filled, unsaved document; a typical test saves
 * it, opens the result in a fresh CKzDoc and compares the two by their encoded bytes. Damage is
 * mostly made by reading a saved file into its element tree, changing one stream and writing the
 * tree again, so that the container stays whole and the report reader meets the fault. Messages
 * pile up in messages.texts, which tests clear before counting new ones, and messages.answer sets
 * the reply to a question.
 */
#include <gtest/gtest.h>

#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "document/repio.h"
#include "platform/storage/compound_file.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/sample_report.h"
#include "tests/support/test_support.h"

using kz::CKzDoc;

using namespace kz::doc;
namespace fs = std::filesystem;

namespace {

using kz::doctest::fillSampleReport;
using kz::doctest::MessageRecorder;

// Two documents count as equal when they encode to the same bytes, so a difference that the chosen
// encoding does not store goes unseen here.
Bytes contentBytes(const CKzDoc& doc, Encoding enc) { return encodeReport(doc.content, enc, nullptr); }

// Returns what the command prints, or an empty text when it cannot be started. The exit status is
// dropped, so callers look for expected words and add 2>&1 to see Python's errors in the failure
// text.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    std::size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

// A private folder, recorded messages and a filled report not yet saved.
struct ReportFiles : ::testing::Test {
    kz::test::TempDir dir;
    MessageRecorder messages;
    CKzDoc doc;
    void SetUp() override { fillSampleReport(doc); }
};

}  // namespace

TEST_F(ReportFiles, SaveOpenRoundTripAndOutsideReader) {
    const auto path = dir / "orders.kzd";
    ASSERT_EQ(doc.SaveReportFile(path), kz::Outcome::Done) << (messages.texts.empty() ? "" : messages.texts.back());
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(doc.ReportId().size(), 10u);

    CKzDoc other;
    ASSERT_EQ(other.OpenReportFile(path), kz::Outcome::Done) << (messages.texts.empty() ? "" : messages.texts.back());
    EXPECT_EQ(contentBytes(other, Encoding::Storage), contentBytes(doc, Encoding::Storage));
    EXPECT_EQ(other.RepIO()->summary.title, "Orders");
    EXPECT_EQ(other.RepIO()->summary.comments, "All orders");
    EXPECT_EQ(other.lastBandLine, 2);
    EXPECT_EQ(other.bandLines[1].band, kBandRecord);
    EXPECT_FALSE(other.modified);
    EXPECT_TRUE(messages.texts.empty());

    const auto script = dir / "read.py";
    // Has the file read by olefile, which shares no code with the writer. The expected line is the
    // title, the comments, revision 1, bytes 0 and 4 of Contents as 1 and 8, and True for a stream
    // of more than 100 bytes.
    kz::test::writeFile(
        script,
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "m=o.get_metadata()\n"
        "c=o.openstream('Contents').read()\n"
        "print(m.title.decode(), m.comments.decode(), m.revision_number.decode(), c[0], c[4], len(c) > 100)\n");
    const auto out = run("/usr/bin/python3 '" + script.string() + "' '" + path.string() + "' 2>&1");
    EXPECT_NE(out.find("Orders All orders 1 1 8 True"), std::string::npos) << out;
}

TEST_F(ReportFiles, RevisionAndCreationTime) {
    ASSERT_EQ(doc.SaveReportFile(dir / "a.kzd"), kz::Outcome::Done);
    const auto first = doc.RepIO()->summary.created;
    ASSERT_NE(first, 0u);
    // A second save into the same file stamps its own time as the creation
    // time too, and what is read back is the last save's.
    doc.RepIO()->summary.created = 1;
    ASSERT_EQ(doc.SaveReportFile(dir / "a.kzd"), kz::Outcome::Done);
    const auto second = doc.RepIO()->summary.created;
    // Not strictly later, since both saves can fall within one tick of the clock. The 1 set before
    // the second save shows that the old value is not carried on.
    EXPECT_GE(second, first);
    EXPECT_EQ(doc.RepIO()->summary.revisionCount, 2);
    CKzDoc reread;
    ASSERT_EQ(reread.OpenReportFile(dir / "a.kzd"), kz::Outcome::Done);
    EXPECT_EQ(reread.RepIO()->summary.revisionCount, 2);
    EXPECT_EQ(reread.RepIO()->summary.created, second);

    const auto script = dir / "times.py";
    // Confirms from outside that the file itself holds revision 2 and equal creation and save
    // times, not just the document in memory.
    kz::test::writeFile(script,
                        "import olefile,sys\n"
                        "m=olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
                        "print(m.revision_number.decode(), m.create_time == m.last_saved_time)\n");
    const auto out = run("/usr/bin/python3 '" + script.string() + "' '" + (dir / "a.kzd").string() + "' 2>&1");
    EXPECT_NE(out.find("2 True"), std::string::npos) << out;
}

TEST_F(ReportFiles, FailuresLeaveTheOldFileAndOpenNothing) {
    const auto path = dir / "r.kzd";
    ASSERT_EQ(doc.SaveReportFile(path), kz::Outcome::Done);
    const std::string before = kz::test::readFile(path);
    doc.content.mail.message = std::string(70000, 'x');  // a record too long to frame
    EXPECT_EQ(doc.SaveReportFile(path), kz::Outcome::Failed);
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_NE(messages.texts.back().find("65,535"), std::string::npos) << messages.texts.back();
    // The refused save must leave the earlier file the same byte for byte, so a failure halfway
    // cannot cost the user the last good report.
    EXPECT_EQ(kz::test::readFile(path), before);

    // A damaged Contents stream fails the open with a message.
    auto root = kz::storage::readCompoundFile(path);
    ASSERT_TRUE(root);
    auto& contents = root->find("Contents")->data;
    // Only the report's records are cut; the tree is written as a sound compound file, so the
    // error must come from the record reader. The reference points into root and is not to be used
    // once root is read anew below.
    contents.resize(contents.size() / 2);
    ASSERT_TRUE(kz::storage::writeCompoundFile(dir / "cut.kzd", *root));
    CKzDoc other;
    messages.texts.clear();
    EXPECT_EQ(other.OpenReportFile(dir / "cut.kzd"), kz::Outcome::Failed);
    EXPECT_FALSE(other.reportOpen);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("Error reading report"), std::string::npos) << messages.texts[0];
    // Not a compound file at all.
    kz::test::writeFile(dir / "junk.kzd", std::string(600, 'j'));
    // Goes on with the document whose last open failed; that it opens a good file further down
    // shows that a failed open leaves it usable.
    EXPECT_EQ(other.OpenReportFile(dir / "junk.kzd"), kz::Outcome::Failed);
    // A summary stream that is damaged still opens, with the default title.
    root = kz::storage::readCompoundFile(path);
    // The stream name begins with the character of code 5. Contents is left whole, so only the
    // summary is lost.
    root->find("\005SummaryInformation")->data.resize(30);
    ASSERT_TRUE(kz::storage::writeCompoundFile(dir / "nosummary.kzd", *root));
    EXPECT_EQ(other.OpenReportFile(dir / "nosummary.kzd"), kz::Outcome::Done);
    EXPECT_EQ(other.RepIO()->summary.title, "Untitled");
}

TEST_F(ReportFiles, EmbeddedStoragesAreCarriedThrough) {
    kz::storage::Element item;
    item.name = "Embedding 1";
    item.isStorage = true;
    item.stream("\001Ole").data = {1, 2, 3};
    // With 5000 bytes this stream is above the format's 4096-byte limit for small streams, while
    // the three bytes of the other are below it, so both kinds of storage are carried through.
    item.stream("CONTENTS").data = Bytes(5000, 7);
    doc.embedded.push_back({item, std::nullopt});
    // Bytes that follow the report's records in Contents; they too must come back and be kept.
    doc.RepIO()->contentsTrailer = {0xAA, 0xBB};
    ASSERT_EQ(doc.SaveReportFile(dir / "e.kzd"), kz::Outcome::Done);
    CKzDoc other;
    ASSERT_EQ(other.OpenReportFile(dir / "e.kzd"), kz::Outcome::Done);
    ASSERT_EQ(other.embedded.size(), 1u);
    EXPECT_EQ(other.embedded[0].storage.find("CONTENTS")->data.size(), 5000u);
    EXPECT_EQ(other.RepIO()->contentsTrailer, (Bytes{0xAA, 0xBB}));
    // Saves from the document that was read, not from the one that was filled, so the object has
    // passed through a read and a second write before its raw bytes are checked.
    ASSERT_EQ(other.SaveReportFile(dir / "f.kzd"), kz::Outcome::Done);
    auto root = kz::storage::readCompoundFile(dir / "f.kzd");
    ASSERT_TRUE(root);
    ASSERT_NE(root->find("Embedding 1"), nullptr);
    EXPECT_EQ(root->find("Embedding 1")->find("\001Ole")->data, (Bytes{1, 2, 3}));
}

// An embedded object's record rides in its storage: read back sized for
// this screen (its frame from the size kept in hundredths, its top left to
// the run's placing), written again with the object's own streams whole.
TEST_F(ReportFiles, EmbeddedObjectRecordsRoundTripAndFitTheScreen) {
    EmbeddedItemRecord saved;
    saved.drawAspect = 1;
    saved.line = 1;
    saved.topOffset = 30;
    saved.flags = kItemEmbeddedKind | kItemPlaced | kItemSelected;
    // The sizes agree with each other: 192 pixels for 100 hundredths of an inch and 96 pixels for
    // 50 both give 192 pixels an inch, and the height is bottom minus top plus one, 97.
    saved.left = 20, saved.top = 100, saved.right = 20 + 192, saved.bottom = 100 + 96, saved.height = 97;
    saved.widthHundredths = 100, saved.heightHundredths = 50;  // saved on a 192-pixel-per-inch screen
    saved.extentX = 400, saved.extentY = 200, saved.shownWidth = 192, saved.shownHeight = 96;
    saved.displayMode = 1;
    saved.naturalX = 5000, saved.naturalY = 2500;
    const Bytes bytes = encodeItemRecord(saved);
    const auto back = decodeItemRecord(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->flags, kItemEmbeddedKind | kItemPlaced);  // the selection is not kept
    // The record without the selection flag encodes to the same bytes as the one with it, so the
    // flag is already dropped on writing.
    EXPECT_EQ(encodeItemRecord(*back), bytes);

    kz::storage::Element item;
    item.name = "Embedding 1";
    item.isStorage = true;
    item.stream("CONTENTS").data = Bytes(300, 7);
    item.stream(kItemRecordStream).data = bytes;
    // The record is passed only as a stream inside the storage, with no decoded one beside it, so
    // what the reader finds must come from those bytes.
    doc.embedded.push_back({item, std::nullopt});
    ASSERT_EQ(doc.SaveReportFile(dir / "e.kzd"), kz::Outcome::Done);
    CKzDoc other;
    ASSERT_EQ(other.OpenReportFile(dir / "e.kzd"), kz::Outcome::Done);
    ASSERT_EQ(other.embedded.size(), 1u);
    ASSERT_TRUE(other.embedded[0].record);
    const EmbeddedItemRecord& r = *other.embedded[0].record;
    // At 96 pixels an inch the frame is half as big, and so are the extent,
    // the part shown and the offset from the line.
    EXPECT_EQ(r.right - r.left, 96);
    EXPECT_EQ(r.height, 49);
    EXPECT_EQ(std::make_tuple(r.top, r.bottom), std::make_tuple(0, -1));
    // These shrink by 96 / 192, so 400 becomes 200 and the offset of 30 becomes 15. The line, the
    // display mode and the natural size are no screen measures and stay as saved.
    EXPECT_EQ(std::make_tuple(r.extentX, r.extentY, r.shownWidth, r.shownHeight), std::make_tuple(200, 100, 96, 48));
    EXPECT_EQ(r.topOffset, 15);
    EXPECT_EQ(std::make_tuple(r.line, r.displayMode, r.naturalX), std::make_tuple(1, 1, 5000));

    // Saved again it keeps its place and size, and the object's own data.
    ASSERT_EQ(other.SaveReportFile(dir / "f.kzd"), kz::Outcome::Done);
    CKzDoc third;
    ASSERT_EQ(third.OpenReportFile(dir / "f.kzd"), kz::Outcome::Done);
    ASSERT_TRUE(third.embedded.size() == 1 && third.embedded[0].record);
    // The second file was written at this screen's resolution, so reading it scales by one; a
    // second halving would show up here.
    EXPECT_EQ(encodeItemRecord(*third.embedded[0].record), encodeItemRecord(r));
    EXPECT_EQ(third.embedded[0].storage.find("CONTENTS")->data, Bytes(300, 7));
}

// A damaged object record fails the read with a clear message; a report of
// an unknown version of the record, too. Nothing stays open.
TEST_F(ReportFiles, ADamagedEmbeddedObjectRecordFailsTheRead) {
    // Each case spoils one thing in a valid record: a byte of the mark at offset 4, the version at
    // offset 8, or the length by a single byte.
    const Bytes good = encodeItemRecord(EmbeddedItemRecord{});
    Bytes wrongMagic = good, wrongVersion = good, cut = good;
    wrongMagic[4] ^= 0xFF;
    wrongVersion[8] = 111;
    cut.resize(good.size() - 1);
    const struct {
        const char* what;
        Bytes stream;
        const char* reason;
    } cases[] = {
        {"not a record", wrongMagic, "is not one"},
        {"another version", wrongVersion, "unknown version"},
        {"cut short", cut, "cut short"},
        {"empty", Bytes{}, "cut short"},
    };
    for (const auto& c : cases) {
        kz::storage::Element item;
        item.name = "Embedding 1";
        item.isStorage = true;
        item.stream(kItemRecordStream).data = c.stream;
        doc.embedded = {EmbeddedObject{item, std::nullopt}};
        // Saving succeeds because the stream is written as it stands, without being decoded, and
        // that is how the damage gets into the file.
        ASSERT_EQ(doc.SaveReportFile(dir / "bad.kzd"), kz::Outcome::Done);
        CKzDoc other;
        messages.texts.clear();
        EXPECT_EQ(other.OpenReportFile(dir / "bad.kzd"), kz::Outcome::Failed) << c.what;
        EXPECT_FALSE(other.reportOpen);
        // The object is not left behind in the document when its record cannot be read.
        EXPECT_TRUE(other.embedded.empty());
        ASSERT_EQ(messages.texts.size(), 1u) << c.what;
        EXPECT_NE(messages.texts[0].find("Error reading report"), std::string::npos) << messages.texts[0];
        EXPECT_NE(messages.texts[0].find(c.reason), std::string::npos) << messages.texts[0];
    }
}

TEST_F(ReportFiles, InUseReportOpensAsAUniqueCopy) {
    const auto path = dir / "r.kzd";
    {
        // The inner scope closes this document before the child starts, so the child alone has the
        // report open.
        CKzDoc first;
        fillSampleReport(first);
        ASSERT_EQ(first.SaveReportFile(path), kz::Outcome::Done);
    }
    // Takes the first name a copy would get, so the program must move on to the name with (2) and
    // leave this file untouched.
    kz::test::writeFile(dir / "Copy of r.kzd", "the user's own file");
    kz::test::ChildHolder other([&] {
        kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
        // The document has to outlive this function, since the report counts as in use only while
        // the child keeps it open.
        static CKzDoc holder;  // never destroyed: the child ends without unwinding
        return holder.OpenReportFile(path) == kz::Outcome::Done;
    });
    ASSERT_TRUE(other.held());
    {
        CKzDoc opened;
        // The same document is asked twice: No gives Declined and opens nothing, and Yes then
        // opens the copy.
        messages.answer = kz::kIdNo;
        EXPECT_EQ(opened.OpenReportFile(path), kz::Outcome::Declined);
        EXPECT_NE(messages.texts.back().find("is being used"), std::string::npos);
        messages.answer = kz::kIdYes;
        ASSERT_EQ(opened.OpenReportFile(path), kz::Outcome::Done);
        EXPECT_EQ(opened.pathName.filename(), "Copy of r (2).kzd");
        EXPECT_EQ(kz::test::readFile(dir / "Copy of r.kzd"), "the user's own file");
        EXPECT_TRUE(fs::exists(dir / "Copy of r (2).kzd"));
    }
    EXPECT_FALSE(fs::exists(dir / "Copy of r (2).kzd"));  // removed with the document
    {
        CKzDoc reopened;
        ASSERT_EQ(reopened.OpenReportFile(path), kz::Outcome::Done);
        // Held by value, so the name passed to the save does not change with the document's own
        // path. It is the (2) name again, because the first copy was removed.
        const auto copy = reopened.pathName;
        ASSERT_EQ(reopened.SaveReportFile(copy), kz::Outcome::Done);  // the user saved into the copy
        messages.answer = kz::kIdOk;
        (void)copy;
    }
    EXPECT_TRUE(fs::exists(dir / "Copy of r (2).kzd"));  // kept
}

TEST_F(ReportFiles, LibraryEntriesRoundTripAndRefuseLoss) {
    const auto lib = dir / "reports.qv5";
    ASSERT_EQ(doc.SaveLibraryReport(lib, "Orders"), kz::Outcome::Done)
        << (messages.texts.empty() ? "" : messages.texts.back());
    const Bytes saved = contentBytes(doc, Encoding::Library);

    CKzDoc other;
    // The entry was saved as Orders, so finding it as ORDERS shows that case does not matter in
    // entry names.
    ASSERT_EQ(other.OpenLibraryReport(lib, "ORDERS"), kz::Outcome::Done);
    EXPECT_EQ(contentBytes(other, Encoding::Library), saved);
    EXPECT_TRUE(other.titleLocked);
    EXPECT_EQ(other.RepIO()->summary.comments, "All orders");

    // A report that does not fit the library form is refused; the entry stays.
    doc.boxes.push_back(BoxObject{0, 70000});
    messages.texts.clear();
    EXPECT_EQ(doc.SaveLibraryReport(lib, "Orders"), kz::Outcome::Failed);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("without information loss"), std::string::npos);
    CKzDoc third;
    ASSERT_EQ(third.OpenLibraryReport(lib, "Orders"), kz::Outcome::Done);
    EXPECT_EQ(contentBytes(third, Encoding::Library), saved);

    messages.texts.clear();
    // This document still has Orders open. The failed open ends that too, which is why reportOpen
    // is false afterwards.
    EXPECT_EQ(third.OpenLibraryReport(lib, "Missing"), kz::Outcome::Failed);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Library error (no such name) reading report Missing");
    EXPECT_FALSE(third.reportOpen);
}

TEST_F(ReportFiles, LibraryEntryInformation) {
    ASSERT_EQ(doc.SaveLibraryReport(dir / "l.qv5", "With"), kz::Outcome::Done);
    doc.RepIO()->summary.comments.clear();
    ASSERT_EQ(doc.SaveLibraryReport(dir / "l.qv5", "Without"), kz::Outcome::Done);
    kz::LibraryEngine& engine = doc.Library();
    kz::LibraryFile* lib =
        engine.OpenLibraryFile(dir / "l.qv5", kz::LibraryShare::DenyWrite, kz::LibraryAccess::Read, nullptr, 512);
    ASSERT_NE(lib, nullptr);
    kz::LibraryDirNode* list = engine.ReadLibraryDirectory(lib);
    // Completes the nodes of the directory list in place with what the entries themselves hold, so
    // the library must still be open here and the list is freed before it is closed.
    doc.RepIO()->ReadLibraryEntryInfo(lib, list);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->description, "All orders");
    EXPECT_GE(list->info->year, 2024);
    EXPECT_EQ(list->info->ident, "Windows");
    EXPECT_EQ(list->next->description, "");
    engine.FreeLibraryDirectory(list);
    engine.CloseLibraryFile(lib);
}

TEST_F(ReportFiles, HardBlanksAndUnknownRecordsOnLoad) {
    doc.textObjects.push_back(TextObject{{}, 0, 0, 0, "a~b"});
    doc.RepIO()->spaceDot = '~';  // the file's hard blank differs from the program's (183)
    ASSERT_EQ(doc.SaveReportFile(dir / "s.kzd"), kz::Outcome::Done);
    // Records of a newer program are listed once each in a warning.
    auto root = kz::storage::readCompoundFile(dir / "s.kzd");
    auto& contents = root->find("Contents")->data;
    // Two records of type A0, each with a two-byte type and a two-byte length, low byte first: one
    // with a single data byte, 07, and one with none. That is 5 + 4 = 9 bytes.
    const Bytes extra = {0xA0, 0x00, 0x01, 0x00, 0x07, 0xA0, 0x00, 0x00, 0x00};
    // Offset 21 must lie between two records; inside one, the added bytes would be read as its
    // data and the rest of the stream would lose step.
    contents.insert(contents.begin() + 21, extra.begin(), extra.end());
    ASSERT_TRUE(kz::storage::writeCompoundFile(dir / "s.kzd", *root));
    CKzDoc other;
    ASSERT_EQ(other.OpenReportFile(dir / "s.kzd"), kz::Outcome::Done);
    ASSERT_EQ(other.textObjects.size(), 1u);
    // The tilde became the program's hard blank, B7 or 183. The literal is split because a hex
    // escape would take the following b as another digit.
    EXPECT_EQ(other.textObjects[0].text,
              "a\xB7"
              "b");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("Record types are: A0"), std::string::npos) << messages.texts[0];
    // The type occurs twice in the file, so a second mention would follow a comma.
    EXPECT_EQ(messages.texts[0].find(", A0"), std::string::npos);
    // The viewers open it without the warning.
    messages.texts.clear();
    CKzDoc viewer;
    // Set before the open, since the warning is decided while the report is read.
    viewer.viewerMode = true;
    ASSERT_EQ(viewer.OpenReportFile(dir / "s.kzd"), kz::Outcome::Done);
    EXPECT_TRUE(messages.texts.empty());
}
