// The output driver module: measures text and writes pages on Qt. Each
// context gets its own output at its first call (measuring comes before
// the job starts), kept in the context's driver state and freed by the
// host through freeDriverState. The module needs the host's
// QGuiApplication for its fonts.
#include <memory>

#include "drivers/kzpd/qt_page_output.h"
#include "platform/drivers/kz_driver_abi.h"
#include "platform/gdi/qt_font_provider.h"
#include "run/output/page_output_table.h"

#define KZPD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct OutputState : KzDriverState {
    std::unique_ptr<kz::kzpd::QtPageOutput> owned;
};

const kz::gdi::QtFontProvider& fontProvider() {
    static const kz::gdi::QtFontProvider provider;
    return provider;
}

void freeState(KzDriverState* state) { delete static_cast<OutputState*>(state); }

KzImageFuncs g_imageFuncs{};

KzDriverState* makeState(KzPageContext* ctx) {
    auto* state = new OutputState;
    state->owned = std::make_unique<kz::kzpd::QtPageOutput>(*ctx, fontProvider(), &g_imageFuncs);
    state->output = state->owned.get();
    ctx->freeDriverState = freeState;
    return state;
}

const kz::run::PageOutputTable g_table(kz::kzpd::QtPageOutput::supported());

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
    kz::run::PageOutputTable::setStateMaker(makeState);
    return g_table.table();
}
