// kzsample DEFINITION REPORT
// Makes a report file from a text report definition over its master table
// (the definition's MasterTable, found beside the definition; or, when
// [Report] names a DataSource, the table of that ODBC data source, which
// makes a report of the SQL edition: UserName and Password are the logon
// of the connection only, never stored in the report): the bands,
// fields, texts, totals, sort and groups it describes, each field and text
// at the place the definition gives it, saved by the report writer. The
// demo's sample report is made this way at build time.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "document/kz_doc.h"
#include "document/label_stocks.h"
#include "document/report_script.h"
#include "document/sql_builtins.h"
#include "expr/compile/compile.h"
#include "expr/definitions/text_file_reader.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/files/unreadable_file.h"
#include "platform/profile/profile.h"
#include "services/library_manager.h"
#include "sql/sql_tables.h"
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
        const std::string shown = kz::codepage::toUtf8(text);  // messages are ANSI, the terminal UTF-8
        std::fprintf(stderr, "kzsample: %s\n", shown.c_str());
        return kz::kIdOk;
    });
    const std::filesystem::path script = std::filesystem::absolute(argv[1]);
    const std::filesystem::path report = std::filesystem::absolute(argv[2]);
    // A definition that cannot be read is said as such, before its keys
    // are looked for.
    if (!std::filesystem::exists(script)) return fail(script.string() + " does not exist");
    if (const auto cause = kz::files::unreadableFileCause(script, kz::files::kWholeFileLimit)) return fail(*cause);
    // The definition is read by its file-system path. Inside, names and
    // texts are ANSI, as the report stores them: a definition a Linux
    // editor wrote (UTF-8) is taken into ANSI, and so is its folder.
    auto value = [&script](std::string_view key, std::size_t size) {
        return kz::codepage::ansiFromOutside(kz::profile::getStringAt(script, "Report", key, {}, size));
    };
    const std::string masterName = value("MasterTable", 261);
    if (masterName.empty()) return fail("the definition names no MasterTable: " + script.string());
    const std::string dataSource = value("DataSource", 33);
    const bool rooted = kz::files::isSeparator(masterName.front()) || kz::files::hasDrive(masterName);
    std::string master = !dataSource.empty() || rooted
                             ? masterName
                             : kz::files::joinPath(kz::files::fromNativePath(script.parent_path()), masterName);

    // The label stocks a definition names are the designer's: kzlabels.ini
    // found as the designer finds it, beside the program.
    const kz::CExplicitLibraryManager locations(kz::ProgramKind{}, kz::CExplicitLibraryManager::runningProgramFolder());
    kz::doc::setLabelsFilePath(locations.GetLabelsIniPath());

    kz::CKzComposite model;
    kz::CKzDoc doc;
    if (dataSource.empty()) {
        kz::XbaseTables::attach(model);
        // A definition's TextFile is read into its block fields, as the
        // designer reads it.
        kz::expr::useModelTextFileReader(model);
    } else {
        kz::sql::SqlSession& session = kz::sql::SqlTables::attach(model).session();
        session.SetLogonUserName(value("UserName", 129));
        {
            std::string password = value("Password", 129);
            session.SetLogonPassword(password);
            std::fill(password.begin(), password.end(), '\0');
        }
        if (session.ConnectDataSource(dataSource, false) != 1)
            return fail("cannot connect the data source " + dataSource + ": " + session.lastError());
        session.SetCurrentDataSource(dataSource);
        session.ClearLogonInfo();
        doc.edition = kz::Edition::Sql;
        kz::expr::setCompilerEdition(model, kz::Edition::Sql);
        kz::doc::installSqlBuiltins();
    }
    doc.SetRecordModel(&model, nullptr);
    model.host = &doc;
    doc.NewEmptyReport();
    int slot = -1;
    if (model.source().openTable(master, slot, true, nullptr) != kz::EngineError::Ok)
        return fail("cannot open the master table " + kz::codepage::toUtf8(master));
    if (dataSource.empty()) doc.paths.set(kz::kPathMasterTable, master);
    doc.paths.set(kz::kPathWizardScript, kz::files::fromNativePath(script));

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
