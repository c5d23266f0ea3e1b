// The output driver module. This build holds its interface: the version,
// the image routines it is handed, and its page-driver table. The page
// output and measuring entries answer their failure value, so that no run
// takes them for done work; the reason goes to the process's error output
// once.
#include <cstdio>

#include "platform/drivers/kz_driver_abi.h"
#include "platform/strings/string_table.h"
#include "run/output/page_output_table.h"

#define KZPD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr unsigned kMsgNotAvailable = 61020;

// Every page ordinal, each answering failure.
class UnavailableOutput : public kz::run::PageOutput {
public:
    kz::run::OrdinalSet ordinals() const override { return kz::run::OrdinalSet::all(); }
    bool startJob(KzJobStart&) override { return told(); }
    int startExport(const KzExportPage&, const char*, const char*) override { return told() ? 0 : -1; }

private:
    bool told() {
        if (!toldOnce_) {
            auto text = kz::stringTableText(kMsgNotAvailable);
            std::fprintf(stderr, "kzpd: %s\n",
                         text ? std::string(*text).c_str() : "The output driver's page output is not available.");
            toldOnce_ = true;
        }
        return false;
    }
    bool toldOnce_ = false;
};

UnavailableOutput g_output;
const kz::run::PageOutputTable g_table(kz::run::OrdinalSet::all());
KzImageFuncs g_imageFuncs{};

}  // namespace

KZPD_EXPORT int getAPIVersion() { return 1; }

// The image routines the driver draws and prints pictures with; nonzero when
// they were taken.
KZPD_EXPORT int pwImgFuncs(const KzImageFuncs* funcs) {
    if (!funcs || !funcs->imageOf) return 0;
    g_imageFuncs = *funcs;
    return 1;
}

KZPD_EXPORT const KzDriverTable* kzDriverTable() {
    kz::run::PageOutputTable::setDefaultOutput(&g_output);
    return g_table.table();
}
