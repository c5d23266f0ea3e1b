// Damaged input of every reader, made by flipping and cutting bytes of good
// files: each must answer with an error or a result, never crash or hang.
#include <gtest/gtest.h>

#include <random>

#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "platform/storage/compound_file.h"
#include "tests/support/test_support.h"

using kz::CKzDoc;

using namespace kz::doc;

namespace {

// Fills records of many kinds, with texts, raw bytes and an optional parameter value among them,
// so damage at a random offset lands in differently shaped records.
ReportContent sample() {
    ReportContent c;
    c.masterPath = "ORDERS.DBF";
    c.fontFaces = {"Arial"};
    PlacedEntry e;
    e.field.number = 1;
    c.items.push_back({DataFieldItem{e, "NAME"}});
    c.items.push_back(
        {CalculationItem{e, 253, "C", "comment", "NAME+NAME", ParameterData{1, 2, "a", "b", "c", std::string("d")}}});
    c.items.push_back({TotalItem{e, 1, 1, 255, 252, 0, "X>1", "T", "t"}});
    c.bandLines.resize(2);
    c.bandLines[0].code = 5;
    c.bandLines[1].code = 60;
    c.texts.push_back(TextObject{{}, 0, 0, 0, "text"});
    c.charts.push_back(ChartObject{Bytes{6, 0, 0, 0, 2}});
    c.exportEntries.push_back(ExportEntry{1, "e", "l", Bytes(10, 1)});
    return c;
}

// Damages a copy in one of three ways: up to four overwritten bytes, a cut end, or a 0xFF pair
// that can turn a length or count into a huge one. An overwrite may write the value already there,
// so a result can equal the original. Empty input comes back unchanged.
Bytes mutate(const Bytes& good, std::mt19937& rng) {
    Bytes b = good;
    const int kind = static_cast<int>(rng() % 3);
    if (kind == 0 && !b.empty()) {
        for (int i = 0; i < 4; ++i) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    } else if (kind == 1 && !b.empty()) {
        // The remainder is at most size - 1, so at least one byte goes, and a remainder of 0
        // leaves an empty input.
        b.resize(rng() % b.size());
    } else if (!b.empty()) {
        const std::size_t at = rng() % b.size();
        b[at] = 0xFF;
        if (at + 1 < b.size()) b[at + 1] = 0xFF;
    }
    return b;
}

}  // namespace

TEST(DamagedInput, RecordStreamsInBothEncodings) {
    // The generator gives the same sequence for the same seed, so a failing round can be repeated.
    std::mt19937 rng(12345);
    for (Encoding enc : {Encoding::Storage, Encoding::Library}) {
        const Bytes good = encodeReport(sample(), enc, nullptr);
        int failures = 0;
        for (int i = 0; i < 3000; ++i) {
            const Bytes bad = mutate(good, rng);
            ReportContent c;
            MemoryRecordSource src(bad.data(), bad.size());
            const auto res = decodeReport(src, enc, &c);
            if (res.status != DecodeStatus::Ok) {
                ++failures;
                EXPECT_FALSE(res.error.empty());
            }
        }
        // A damaged stream may still decode, for instance when only a character of a text changed.
        // More than a third of the 3000 rounds must fail, which shows that the reader does notice
        // damage.
        EXPECT_GT(failures, 1000);
    }
}

TEST(DamagedInput, CompoundFiles) {
    std::mt19937 rng(777);
    kz::storage::Element root;
    root.isStorage = true;
    root.stream("Contents").data = encodeReport(sample(), Encoding::Storage, nullptr);
    // The compound file format keeps streams under 4096 bytes in a shared mini stream and longer
    // ones in sectors of their own; 6000 and 70 bytes cover both.
    root.stream("Big").data = Bytes(6000, 3);
    root.storage("Sub").stream("X").data = Bytes(70, 4);
    const Bytes good = *kz::storage::buildCompoundFile(root);
    for (int i = 0; i < 3000; ++i) {
        Bytes bad = mutate(good, rng);
        std::string error;
        auto r = kz::storage::parseCompoundFile(bad.data(), bad.size(), &error);
        if (!r) {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(DamagedInput, LibraryFiles) {
    kz::test::TempDir dir;
    // Answers OK at once, so the errors expected below wait for nobody.
    auto old = kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    CKzDoc doc;
    doc.content = sample();
    ASSERT_EQ(doc.SaveLibraryReport(dir / "good.qv5", "A"), kz::Outcome::Done);
    ASSERT_EQ(doc.SaveLibraryReport(dir / "good.qv5", "B"), kz::Outcome::Done);
    const std::string text = kz::test::readFile(dir / "good.qv5");
    const Bytes good(text.begin(), text.end());
    std::mt19937 rng(99);
    for (int i = 0; i < 400; ++i) {
        const Bytes bad = mutate(good, rng);
        kz::test::writeFile(dir / "bad.qv5", std::string(bad.begin(), bad.end()));
        CKzDoc reader;
        // The outcome is left unchecked because either is right for damaged bytes; the call only
        // has to return.
        reader.OpenLibraryReport(dir / "bad.qv5", "A");
        kz::LibraryEngine& engine = reader.Library();
        kz::LibraryFile* lib = engine.OpenLibraryFile(dir / "bad.qv5", kz::LibraryShare::DenyWrite,
                                                      kz::LibraryAccess::ReadWrite, nullptr, 512);
        if (!lib) continue;
        kz::LibraryDirNode node;
        node.name = "B";
        // Deleting B makes the engine change a damaged directory, not just read it; the list is
        // then read from what the deletion left.
        engine.DeleteLibraryEntry(lib, node);
        engine.FreeLibraryDirectory(engine.ReadLibraryDirectory(lib));
        engine.CloseLibraryFile(lib);
    }
    kz::setMessageHandler(old);
}

// A stream whose second text-file source follows a position record of the
// first source's field: the replaced source's field list must not be
// written through, so the stream is refused as damaged.
TEST(DamagedInput, SecondTextFileSourceIsRefused) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string text = kz::test::readFile(kz::test::sharedFixture("damaged/report-stream-text-source-twice.bin"));
    const Bytes stream(text.begin(), text.end());
    // An empty read would test nothing about the second source, so it stops here.
    ASSERT_FALSE(stream.empty());
    MemoryRecordSource src(stream.data(), stream.size());
    ReportContent content;
    const DecodeResult r = decodeReport(src, Encoding::Library, &content);
    EXPECT_EQ(r.status, DecodeStatus::Damaged);
}
