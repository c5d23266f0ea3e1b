// kzsample DEFINITION REPORT
// Makes a report file from a text report definition over its master table
// (the definition's MasterTable, found beside the definition): the bands,
// fields, texts, totals, sort and groups it describes, each field and text
// at the place the definition gives it, saved by the report writer. The
// demo's sample report is made this way at build time.
#include <cstdio>
#include <filesystem>
#include <string>

#include "document/kz_doc.h"
#include "document/report_script.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/profile/profile.h"
#include "xbase/xbase_tables.h"

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "kzsample: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kzsample DEFINITION REPORT\n");
        return 2;
    }
    // Messages go to the error output: nobody answers a box here.
    kz::setMessageHandler([](int, std::string_view text) {
        std::fprintf(stderr, "kzsample: %.*s\n", static_cast<int>(text.size()), text.data());
        return kz::kIdOk;
    });
    const std::filesystem::path script = std::filesystem::absolute(argv[1]);
    const std::filesystem::path report = std::filesystem::absolute(argv[2]);
    const std::string masterName = kz::profile::getString(script.string(), "Report", "MasterTable", {}, 261);
    if (masterName.empty()) return fail("the definition names no MasterTable: " + script.string());
    std::string master = (script.parent_path() / masterName).string();

    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    kz::CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    doc.NewEmptyReport();
    int slot = -1;
    if (model.source().openTable(master, slot, true, nullptr) != kz::EngineError::Ok)
        return fail("cannot open the master table " + master);
    doc.paths.set(kz::kPathMasterTable, master);
    doc.paths.set(kz::kPathWizardScript, script.string());

    kz::doc::ModelScriptHost host(doc, model);
    kz::doc::ScriptResult result;
    if (kz::doc::ReadReportScript(doc, script, host, &result) != kz::Outcome::Done)
        return fail("the definition could not be read: " + script.string());

    doc.UpdateLastBandLine();
    doc.reportOpen = true;
    if (doc.SaveReportFile(report) != kz::Outcome::Done) return fail("cannot write " + report.string());
    std::printf("%s\n", report.string().c_str());
    return 0;
}
