// kzdrun-recording: kzdrun whose report service writes one line for each
// thing the run asks of it to the file named by KZ_RECORDING_LOG, and sends
// KZ_RECORDING_PAGES page events for each output step. Reports "open" when
// the file exists; libraries are files ending in .qv5; report files those
// ending in .kzd. The printers are the CUPS destinations; with
// KZ_RECORDING_MODEM set the fax probe finds a data modem of that name.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/kz_app.h"
#include "app/viewer_services.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/codepage/codepage.h"

namespace {

using namespace kz;

// A variable that is set but empty counts as unset, so KZ_RECORDING_PAGES="" still gives the
// fallback "1".
std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Stands in for the report engine: the open calls log their arguments and answer Opened without
// reading the report, and preview, print and export all end in output(), which sends the page
// events.
class RecordingService : public viewer::ReportService {
public:
    // Append mode keeps the lines of earlier services and runs that share the log. A log that
    // cannot be opened raises no error: the stream fails and the lines are dropped. atoi turns
    // text that is no number into 0, which means no page events.
    RecordingService() : log_(envOr("KZ_RECORDING_LOG", "/dev/null"), std::ios::app) {
        pages_ = std::atoi(envOr("KZ_RECORDING_PAGES", "1").c_str());
    }
    // Flushed line by line, so a reader sees each line while the program still runs and a killed
    // run keeps what it logged.
    void record(const std::string& line) { log_ << line << '\n' << std::flush; }
    static bool hasExtension(const std::string& p, const char* ext) {
        return codepage::equalNoCase(files::extensionPart(p), ext);
    }
    bool isReportLibrary(const std::string& p) override { return hasExtension(p, "QV5") && files::fileExists(p); }
    bool isCompoundFile(const std::string& p) override { return hasExtension(p, "KZD") && files::fileExists(p); }
    viewer::OpenResult openLibraryReport(const std::string& lib, const std::string& name, viewer::RunValues&,
                                         std::string*) override {
        record("open library " + std::string(files::fileNamePart(lib)) + " " + name);
        return viewer::OpenResult::Opened;
    }
    viewer::OpenResult openReportFile(const std::string& path, viewer::RunValues&) override {
        record("open file " + std::string(files::fileNamePart(path)));
        return viewer::OpenResult::Opened;
    }
    viewer::OpenResult openScriptReport(const std::string& script, const std::string& master,
                                        viewer::RunValues&) override {
        record("open script " + std::string(files::fileNamePart(script)) + " on " + master);
        return viewer::OpenResult::Opened;
    }
    // Entries without a name and those whose name starts with RI_ are left out; the prefix test
    // minds case. REGION=East is logged as "entry REGION=East", RI_REPORT not at all.
    void setRunEntries(const std::vector<ControlEntry>& entries) override {
        for (const auto& e : entries)
            if (!e.name.empty() && e.name.rfind("RI_", 0) != 0) record("entry " + e.name + "=" + e.value);
    }
    void setReportPrinter(const std::string& name, const std::string& port) override {
        record("printer " + name + " " + port);
    }
    // The line is logged before the first page event, so it stands even if the output is stopped.
    // A false from pageOutput ends the step as Failed: with 3 pages and false on page 2, page 3 is
    // never sent. With 0 pages the result is Done.
    viewer::OutputEnd output(const std::string& what, const viewer::OutputRequest& r, viewer::PageEvents& events) {
        std::string line = what + " dest=" + std::to_string(r.destination);
        // Without its folder the file name logs the same wherever the output goes, as in "print
        // dest=1 file=OUT.PRN".
        if (!r.outputFile.empty()) line += " file=" + std::string(files::fileNamePart(r.outputFile));
        record(line);
        for (int p = 1; p <= pages_; ++p)
            if (!events.pageOutput(p)) return viewer::OutputEnd::Failed;
        return viewer::OutputEnd::Done;
    }
    viewer::OutputEnd preview(const viewer::OutputRequest& r, viewer::PageEvents& e) override {
        return output("preview", r, e);
    }
    viewer::OutputEnd print(const viewer::OutputRequest& r, viewer::PageEvents& e) override {
        return output("print", r, e);
    }
    viewer::OutputEnd exportReport(int type, bool, const viewer::OutputRequest& r, viewer::PageEvents& e) override {
        return output("export " + std::to_string(type), r, e);
    }

private:
    std::ofstream log_;
    int pages_ = 1;
};

class NamedModem : public viewer::FaxProbe {
public:
    std::optional<std::string> findDataModem() override {
        const char* name = std::getenv("KZ_RECORDING_MODEM");
        if (name && *name) return std::string(name);
        return std::nullopt;
    }
};

class RecordingProvider : public ViewerServiceProvider {
public:
    viewer::FaxProbe& faxProbe() override { return modem_; }
    // Each call makes a service with its own stream on the log, owned by the caller.
    std::unique_ptr<viewer::ReportService> makeReportService(CKzDoc&, const DocSettings&) override {
        return std::make_unique<RecordingService>();
    }

private:
    NamedModem modem_;
};

}  // namespace

int main(int argc, char** argv) {
    // Lives on main's stack because the program gets a bare pointer to it; it must outlast
    // kzRunProgram.
    RecordingProvider provider;
    return kz::kzRunProgram(argc, argv, {kz::Edition::Xbase, kz::Role::Viewer}, &provider);
}
