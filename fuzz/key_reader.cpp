// Fuzz target: the viewer's key reader. The input is read as a control
// file's entries into the run values, then opened as a control table whose
// records (at most a few) are read into fresh run values one by one. Every
// path the keys name is answered as a report file, so that the reading goes
// past the report check to the keys after it. A refusal ends the viewer
// (ViewerExit), as it does in a run; anything else is a finding.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "services/control_file.h"
#include "viewer/control_table.h"
#include "viewer/key_reader.h"
#include "viewer/run_messages.h"
#include "viewer/run_status.h"

namespace {

using namespace kz::viewer;

class AnyReport : public ReportService {
public:
    bool isCompoundFile(const std::string&) override { return true; }
    OpenResult openReportFile(const std::string&, RunValues&) override { return OpenResult::Opened; }
};

// One reading with its own run values, status and messages, as the viewer
// makes for each report it runs.
template <typename Read>
void withRun(Read read) {
    RunValues run;
    RunStatus status{run, nullptr};
    status.setForm(StatusForm::Text);
    status.setFileName((kz::fuzz::workFolder() / "status.out").string());
    RunMessages messages{run, status};
    AnyReport reports;
    ViewerFrame frame;
    const std::string folder = kz::fuzz::workFolder().string();
    KeyContext k{run, messages, reports, frame, folder, folder};
    try {
        read(k);
    } catch (const ViewerExit&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    {
        kz::CKzControlFile reader;
        reader.setKeepSemicolons(true);
        kz::ControlTextSource source(std::string_view(reinterpret_cast<const char*>(data), size));
        if (auto entries = reader.readEntryList(source))
            withRun([&](KeyContext& k) { readTextControlFile(k, *entries); });
    }
    const auto path = kz::fuzz::writeInput("CONTROL.DBF", data, size);
    ControlTable table;
    if (table.open(path.string()) != kz::EngineError::Ok) return 0;
    controlTableServes(table.fields());
    const std::uint32_t count = table.recordCount() < 4 ? table.recordCount() : 4;
    for (std::uint32_t n = 1; n <= count; ++n) {
        ControlRecord record;
        if (!table.read(n, &record)) continue;
        withRun([&](KeyContext& k) { readControlRecord(k, record); });
    }
    return 0;
}
