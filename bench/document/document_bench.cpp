// Load and save times of report files and report libraries.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dialogs/message_sink.h"
#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/field_entry.h"

#include <cstring>
#include <fstream>

using kz::CKzDoc;

using namespace kz::doc;
namespace fs = std::filesystem;

namespace {

// The folder is made on the first call and its path kept in a static, so later calls return the
// same one. The process id in the name keeps two runs at the same time apart.
fs::path scratchDir() {
    static fs::path dir = [] {
        auto d = fs::temp_directory_path() / ("kzbench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A report over a 255-field table: 500 calculations and 1,000 placed fields.
void bigReport(CKzDoc& doc) {
    doc.NewEmptyReport();
    doc.content.masterPath = "WIDE.DBF";
    for (int i = 0; i < 1000; ++i) {
        PlacedEntry e;
        e.field.number = static_cast<std::uint32_t>(i % 255);
        e.layout.line = static_cast<std::uint8_t>(i % 200);
        e.layout.left = i * 3;
        doc.content.items.push_back({DataFieldItem{e, "FIELD" + std::to_string(i % 255)}});
    }
    for (int i = 0; i < 500; ++i) {
        PlacedEntry e;
        // Calculations are numbered on from the table's fields, which take 0 to 254, so the last
        // one here is 754.
        e.field.number = static_cast<std::uint32_t>(255 + i);
        doc.content.items.push_back({CalculationItem{e, 253, "CALC" + std::to_string(i), "",
                                                     "FIELD1*2+FIELD" + std::to_string(i % 255), std::nullopt}});
    }
    for (int i = 0; i < 200; ++i) doc.bandLines[i].band = i < 5 ? kBandTitle : kBandRecord;
    doc.UpdateLastBandLine();
    doc.settings[kz::kRsRecordOptions] = 1;
    doc.settings[kz::kRsRecordCopies] = 1;
    doc.settings[kz::kRsColumnsAcross] = 1;
}

void BM_LoadBigReportFile(benchmark::State& state) {
    // Any message raised while the benchmark runs is answered with OK by this handler, so none
    // waits for a user.
    kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    const auto path = scratchDir() / "big.kzd";
    {
        // The report is built and saved by a document of its own, gone before the timing starts.
        // The timed document gets its content from the file alone, and is reused for each load.
        CKzDoc doc;
        bigReport(doc);
        doc.SaveReportFile(path);
    }
    CKzDoc doc;
    for (auto _ : state) benchmark::DoNotOptimize(doc.OpenReportFile(path));
}
BENCHMARK(BM_LoadBigReportFile)->Unit(benchmark::kMillisecond);

// A 255-field table (character fields F0..F254 of 4 bytes, no records).
fs::path wideTable() {
    const auto path = scratchDir() / "WIDE.DBF";
    // The benchmark library can call a benchmark function several times while it settles the
    // iteration count. The table is written by the first call and found here by later ones.
    if (fs::exists(path)) return path;
    std::string b(32, '\0');
    b[0] = 0x03;
    // A 32-byte file header, 32 bytes for each field and the closing 0x0D give 8193, or 0x2001,
    // stored low byte first as 01 20.
    const int headerLen = 32 + 32 * 255 + 1;
    // The extra byte is the deletion mark that starts each dBASE record: 1 + 1020 = 1021, stored
    // as FD 03.
    const int recordLen = 1 + 255 * 4;
    b[8] = static_cast<char>(headerLen & 0xFF);
    b[9] = static_cast<char>(headerLen >> 8);
    b[10] = static_cast<char>(recordLen & 0xFF);
    b[11] = static_cast<char>(recordLen >> 8);
    for (int i = 0; i < 255; ++i) {
        std::string d(32, '\0');
        const std::string name = "F" + std::to_string(i);
        std::memcpy(d.data(), name.data(), name.size());
        // Types alternate: even-numbered fields are character and odd ones numeric. The flags that
        // BM_LoadBigReportIntoModel stores for its data fields follow the same rule, so the two
        // must change together.
        d[11] = i % 2 ? 'N' : 'C';
        d[16] = 4;
        b += d;
    }
    b += "\x0D\x1A";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps the bytes as they are.
    std::ofstream(path, std::ios::binary) << b;
    return path;
}

// The same report read into a record model over the real table: fields
// matched, 500 calculations compiled.
void BM_LoadBigReportIntoModel(benchmark::State& state) {
    kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    const auto path = scratchDir() / "big-model.kzd";
    {
        CKzDoc doc;
        bigReport(doc);
        // The full path of the real table replaces the bare name set by bigReport, and the flag
        // below goes with it, as the table is not looked for beside the report.
        doc.content.masterPath = wideTable().string();
        doc.content.masterInReportDir = false;
        // The items from bigReport name FIELD0 to FIELD254, which this table does not have; its
        // fields are F0 to F254. Bands and settings are kept.
        doc.content.items.clear();
        for (int i = 0; i < 1000; ++i) {
            PlacedEntry e;
            e.field.number = static_cast<std::uint32_t>(i % 255);
            // The field number is taken before the odd test, because 255 is odd itself: item 255
            // is F0, a character field, although 255 is an odd number.
            e.field.flags = fieldFlagsToStored((i % 255) % 2 ? kz::kFfNumeric | kz::kFfUsed : kz::kFfUsed);
            e.layout.line = static_cast<std::uint8_t>(i % 200);
            doc.content.items.push_back({DataFieldItem{e, "F" + std::to_string(i % 255)}});
        }
        for (int i = 0; i < 500; ++i) {
            PlacedEntry e;
            e.field.number = static_cast<std::uint32_t>(255 + i);
            e.field.flags = fieldFlagsToStored(kz::kFfNumeric | kz::kFfCalculation | kz::kFfUsed);
            doc.content.items.push_back({CalculationItem{e, 253, "CALC" + std::to_string(i), "",
                                                         "F1*2+F" + std::to_string((2 * i + 1) % 255), std::nullopt}});
        }
        doc.SaveReportFile(path);
    }
    // Declared before the document that is given its address, so it is destroyed after it. Both
    // are reused, so every load after the first goes into a model that has already been filled.
    kz::CKzComposite model;
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    for (auto _ : state) {
        if (doc.OpenReportFile(path) != kz::Outcome::Done) state.SkipWithError("the report did not open");
    }
}
BENCHMARK(BM_LoadBigReportIntoModel)->Unit(benchmark::kMillisecond);

void BM_SaveBigReportFile(benchmark::State& state) {
    kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    CKzDoc doc;
    bigReport(doc);
    const auto path = scratchDir() / "big-save.kzd";
    // Only the save is timed; the document is built once, and each pass after the first writes
    // over the same file.
    for (auto _ : state) benchmark::DoNotOptimize(doc.SaveReportFile(path));
}
BENCHMARK(BM_SaveBigReportFile)->Unit(benchmark::kMillisecond);

// A library entry of 5,000 records: save and load.
void entryReport(CKzDoc& doc) {
    bigReport(doc);
    // Drops the fields and calculations of bigReport but keeps its bands and settings. At about
    // three records an item, the 1650 items below come to some 4950 records.
    doc.content.items.resize(0);
    for (int i = 0; i < 1650; ++i) {  // about 3 records each (field, font, position)
        PlacedEntry e;
        e.field.number = static_cast<std::uint32_t>(i % 255);
        doc.content.items.push_back({DataFieldItem{e, "F" + std::to_string(i % 255)}});
    }
}

void BM_SaveLibraryEntry5000(benchmark::State& state) {
    kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    CKzDoc doc;
    entryReport(doc);
    const auto lib = scratchDir() / "entry.qv5";
    // Removed once per call, outside the timing: the first save starts without a library, and
    // later ones save the same name into the library already there.
    fs::remove(lib);
    for (auto _ : state) benchmark::DoNotOptimize(doc.SaveLibraryReport(lib, "Big"));
}
BENCHMARK(BM_SaveLibraryEntry5000)->Unit(benchmark::kMillisecond);

void BM_LoadLibraryEntry5000(benchmark::State& state) {
    kz::setMessageHandler([](int, std::string_view) { return kz::kIdOk; });
    const auto lib = scratchDir() / "entry-load.qv5";
    // Starts from no file even when the function is called again, so the library holds just the
    // one entry saved below.
    fs::remove(lib);
    {
        CKzDoc doc;
        entryReport(doc);
        doc.SaveLibraryReport(lib, "Big");
    }
    CKzDoc doc;
    for (auto _ : state) benchmark::DoNotOptimize(doc.OpenLibraryReport(lib, "Big"));
}
BENCHMARK(BM_LoadLibraryEntry5000)->Unit(benchmark::kMillisecond);

void BM_ListLibrary1000(benchmark::State& state) {
    const auto path = scratchDir() / "list.qv5";
    fs::remove(path);
    CKzDoc doc;
    // The engine is a reference obtained from the document, so the document stays alive for as
    // long as the engine is used.
    kz::LibraryEngine& engine = doc.Library();
    kz::LibraryFile* lib = engine.OpenOrCreateLibraryFile(path, kz::LibraryShare::DenyWrite, nullptr, 5, 64);
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t chain = engine.NewLibraryChain(lib);
        const std::uint8_t end[4] = {2, 0, 0, 0};
        // The call is not told which chain to write to, so it has to follow NewLibraryChain
        // directly. The length 4 is the size of the array.
        engine.WriteLibraryStream(lib, 4, end, false, false);
        kz::LibraryDirNode node;
        node.name = "Report number " + std::to_string(i);
        // Ties the directory entry to the chain started for it in this pass.
        node.firstCell = chain;
        engine.AddLibraryEntry(lib, node);
    }
    // Closed before the timing, since each timed pass opens the same path itself, for reading.
    engine.CloseLibraryFile(lib);
    for (auto _ : state) {
        kz::LibraryFile* l =
            engine.OpenLibraryFile(path, kz::LibraryShare::DenyWrite, kz::LibraryAccess::Read, nullptr, 64);
        kz::LibraryDirNode* list = engine.ReadLibraryDirectory(l);
        benchmark::DoNotOptimize(list);
        // The directory list is handed back to the engine in every pass, before its file is
        // closed, so lists do not pile up over the iterations.
        engine.FreeLibraryDirectory(list);
        engine.CloseLibraryFile(l);
    }
}
BENCHMARK(BM_ListLibrary1000)->Unit(benchmark::kMillisecond);

}  // namespace
