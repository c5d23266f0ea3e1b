// A picture field in a print job: each record's picture is the file its
// value names, decoded by the image store and drawn by the page driver; a
// value that names no picture draws the placeholder. Checked in the PDF
// with poppler's pdfimages.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/drivers/driver_module.h"
#include "platform/gdi/image_store.h"
#include "run/job/page_job.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace kz::run {
namespace {

const drivers::DriverModule& pictureDriver() {
    static const drivers::DriverModule module = [] {
        const char* dir = std::getenv("KZ_MODULE_DIR");
        const std::string path = std::string(dir ? dir : ".") + "/kzpd.so";
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(::dlerror());
        auto images = reinterpret_cast<KzImageFuncsFn>(::dlsym(handle, "pwImgFuncs"));
        if (!images || !images(&gdi::ImageStore::driverFuncs())) throw std::runtime_error("image table refused");
        auto m = drivers::DriverModule::fromExport(reinterpret_cast<KzDriverTableFn>(::dlsym(handle, "kzDriverTable")),
                                                   kKzPageDriver);
        if (!m) throw std::runtime_error("kzpd's table was refused");
        return *m;
    }();
    return module;
}

std::string command(const std::string& cmd) {
    std::string text;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

// NAME C8, PIC C12: the picture each record shows.
std::string picturesTable(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string b = doctest::dbfTable({{"NAME", 'C', 8, 0}, {"PIC", 'C', 12, 0}});
    b.pop_back();
    b[4] = static_cast<char>(rows.size());
    for (const auto& [name, pic] : rows) {
        char row[32];
        std::snprintf(row, sizeof row, " %-8s%-12s", name.c_str(), pic.c_str());
        b += row;
    }
    return b + "\x1A";
}

void writeImage(const std::filesystem::path& path, int width, int height, Qt::GlobalColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

TEST(PictureFieldJob, EachRecordPrintsThePictureItsValueNames) {
    kz::test::TempDir dir;
    MessageHandler old = setMessageHandler([](int, std::string_view) { return kIdOk; });
    writeImage(dir / "wide.png", 30, 10, Qt::red);
    writeImage(dir / "tall.png", 10, 30, Qt::blue);
    writeImage(dir / "blank.png", 5, 5, Qt::white);
    kz::test::writeFile(dir / "PICS.DBF",
                        picturesTable({{"one", "wide.png"}, {"two", "tall.png"}, {"three", "nowhere.png"}}));
    {
        CKzComposite model;
        XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        int slot = -1;
        std::string table = (dir / "PICS.DBF").string();
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), EngineError::Ok);
        ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
        int pic = -1;
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == "PIC") pic = static_cast<int>(i);
        ASSERT_GE(pic, 0);
        doc::PictureObject p;
        p.line = 5;  // the record line
        p.left = 500;
        p.xinch = p.yinch = 30;  // a third of an inch square
        p.option = 2;            // stretched
        p.path = (dir / "blank.png").string();
        p.field = pic;
        doc.pictures.push_back(p);
        ASSERT_EQ(doc.SaveReportFile(dir / "pics.kzd"), Outcome::Done);
    }
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    ASSERT_EQ(doc.OpenReportFile(dir / "pics.kzd"), Outcome::Done);
    ASSERT_EQ(doc.pictures.size(), 1u);
    expr::exprState(model);
    PageJobRequest request;
    request.outputFile = (dir / "pics.pdf").string();
    request.images = &gdi::ImageStore::instance();
    const int held = gdi::ImageStore::instance().count();
    const PageJobResult r = RunPageJob(doc, model, pictureDriver(), request);
    ASSERT_EQ(r.runState, kRunning) << r.error;
    ASSERT_TRUE(r.written);
    // The run's images are freed with it.
    EXPECT_EQ(gdi::ImageStore::instance().count(), held);

    // pdfimages -list: "page num type width height ...", two header lines.
    const std::string list = command("pdfimages -list '" + request.outputFile + "'");
    std::multiset<std::string> sizes;
    static const std::regex row(R"(^\s*\d+\s+\d+\s+\w+\s+(\d+)\s+(\d+))");
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) sizes.insert(m[1].str() + "x" + m[2].str());
    }
    EXPECT_EQ(sizes, (std::multiset<std::string>{"30x10", "10x30", "5x5"})) << list;
    setMessageHandler(old);
}

}  // namespace
}  // namespace kz::run
