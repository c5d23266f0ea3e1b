#pragma once
// The program's export host as the export tests drive it: it keeps the ids
// of the messages said (and the last one's text) instead of showing them,
// and cancels the run at the check numbered cancelAt (from 0; -1 never).
#include <string>
#include <vector>

#include "export/library_export_host.h"
#include "run/pass/report_run.h"

namespace kz::test {

struct RecordingExportHost : LibraryExportHost {
    using LibraryExportHost::LibraryExportHost;
    std::vector<unsigned> messages;
    std::string lastText;
    int cancelAt = -1;
    void message(unsigned id, const std::string& text) override {
        messages.push_back(id);
        lastText = text;
    }
    int checkCancel() override { return cancelAt >= 0 && cancelAt-- == 0 ? run::kCancelled : run::kRunning; }
};

}  // namespace kz::test
