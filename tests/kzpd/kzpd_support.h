#pragma once
// What the page driver's tests share: the driver loaded as the programs load
// it, poppler's tools run through a shell, a dBASE table of written rows, and
// an instant report built over a table, saved and opened again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/drivers/driver_module.h"
#include "platform/gdi/image_store.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::kzpdtest {

// The loaded kzpd module's checked table, with pictures from the process's
// image store as in the programs (loaded once, never unloaded).
inline const drivers::DriverModule& kzpdModule() {
    static const drivers::DriverModule module = [] {
        const char* dir = std::getenv("KZ_MODULE_DIR");
        const std::string path = std::string(dir ? dir : ".") + "/kzpd.so";
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(::dlerror());
        auto images = reinterpret_cast<KzImageFuncsFn>(::dlsym(handle, "pwImgFuncs"));
        if (!images || !images(&gdi::ImageStore::driverFuncs())) throw std::runtime_error("image table refused");
        auto fn = reinterpret_cast<KzDriverTableFn>(::dlsym(handle, "kzDriverTable"));
        auto m = drivers::DriverModule::fromExport(fn, kKzPageDriver);
        if (!m) throw std::runtime_error("kzpd's table was refused");
        return *m;
    }();
    return module;
}

// What a shell command writes on its standard output.
inline std::string command(const std::string& cmd) { return test::commandOutput(cmd); }

// The number of pages pdfinfo reads in a PDF; -1 when it reads none.
inline int pdfPages(const std::string& pdf) {
    const std::string n = command("pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'");
    return n.empty() ? -1 : std::stoi(n);
}

// A dBASE III table of the fields holding the rows, each the record's bytes
// after its deletion flag.
inline std::string tableOf(std::initializer_list<doctest::Column> fields, const std::vector<std::string>& rows) {
    return doctest::tableOf(fields, rows);
}

// Answers every message box with OK while it lives.
struct QuietMessages {
    MessageHandler old = setMessageHandler([](int, std::string_view) { return kIdOk; });
    ~QuietMessages() { setMessageHandler(old); }
    QuietMessages() = default;
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;
};

// A document over a record model that reads dBASE tables.
struct ReportOnModel {
    CKzComposite model;
    CKzDoc doc;
    ReportOnModel() {
        XbaseTables::attach(model);
        doc.SetRecordModel(&model, nullptr);
    }
    ReportOnModel(const ReportOnModel&) = delete;
    ReportOnModel& operator=(const ReportOnModel&) = delete;
};

// The instant report over the table, not saved.
inline void buildInstantReport(ReportOnModel& r, const std::filesystem::path& table) {
    r.doc.NewEmptyReport();
    int slot = -1;
    std::string name = table.string();
    ASSERT_EQ(r.model.source().openTable(name, slot, true, nullptr), EngineError::Ok);
    ASSERT_EQ(r.doc.BuildInstantReport(), Outcome::Done);
}

// Builds the instant report over the table, lets edit change it and saves it
// as report.
using doctest::saveInstantReport;

// A saved report opened again, ready to run.
inline std::unique_ptr<ReportOnModel> openReport(const std::filesystem::path& report) {
    auto r = std::make_unique<ReportOnModel>();
    EXPECT_EQ(r->doc.OpenReportFile(report), Outcome::Done);
    expr::exprState(r->model);
    return r;
}

}  // namespace kz::kzpdtest
