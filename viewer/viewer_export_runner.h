#pragma once
// An export entry's callbacks in the viewer: nothing is marked modified, a
// library's error box says why the run failed, a field's value is not
// shown (there is no current record to show it from), and the exports the
// library asks for run through the service.
#include <string>
#include <string_view>

#include "document/export_entries.h"
#include "platform/dialogs/message_sink.h"
#include "viewer/document_report_service.h"

namespace kz::viewer {

class ViewerExportRunner : public doc::ExportRunner {
public:
    explicit ViewerExportRunner(DocumentReportService& service) : service_(service) {}
    void errorBox(std::string_view text) override { showMessage(kMsgError, text); }
    bool isViewer() const override { return true; }
    std::string displayText(const FieldEntry& /*entry*/) override { return "Not available in runtime"; }
    bool doExport(const doc::ExportRunSettings& s) override {
        exported = service_.runLibraryExport(s);
        return exported;
    }
    // Whether the last export the library asked for was written.
    bool exported = false;

private:
    DocumentReportService& service_;
};

}  // namespace kz::viewer
