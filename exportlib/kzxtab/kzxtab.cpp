// kzxtab: the pivot-table export library. The designers call its
// interactive entry to let the user lay out the pivot table; the viewers
// call its run-time entry, which exports at once without showing anything.
// Both keep everything they remember in the host's specification block and
// leave the pivot program's command line with the host, which runs it
// after the export.
#include <QApplication>
#include <QWidget>
#include <cstdint>
#include <cstdio>

#include "exportlib/export_spec.h"
#include "exportlib/pivot_spec.h"
#include "exportlib/pivot_spec_dialog.h"

#define KZXTAB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kz::xtab;

// Where the host wants the library's messages while no user is there (the
// unattended viewers: the run status).
void (*gHostMessages)(std::int32_t kind, const char* text) = nullptr;

class HostSpecMessages : public SpecMessages {
public:
    void information(const std::string& text, const std::string&) override { say(text); }
    void plain(const std::string& text, const std::string&) override { say(text); }

private:
    static void say(const std::string& text) {
        if (gHostMessages)
            gHostMessages(0, text.c_str());
        else
            std::fprintf(stderr, "kzxtab: %s\n", text.c_str());
    }
};

QWidget* ownerOf(void* window) { return static_cast<QWidget*>(window); }

}  // namespace

// KZEXP_SetMessageSink: the host's routine for the library's messages
// during a run without a user (optional; boxes are shown otherwise).
KZXTAB_EXPORT void KZEXP_SetMessageSink(void (*sink)(std::int32_t kind, const char* text)) { gHostMessages = sink; }

// KZEXP_InteractiveEntry: the specification dialog over the host's window.
KZXTAB_EXPORT std::int32_t KZEXP_InteractiveEntry(std::int32_t entryIndex, void* parentWindow, void* /*instance*/,
                                                  const kz::expr::ExportCallbackTable* table, std::int32_t /*count*/,
                                                  const char* entryName) {
    const SpecCall call{table, entryIndex & 0xFFFF};
    ExportSpec spec = LoadExportSpec(call, entryName ? entryName : "");
    if (qApp) {
        DialogSpecMessages messages(ownerOf(parentWindow));
        PivotSpecModel model(spec, call, messages);
        model.init();
        PivotSpecDialog dialog(model, ownerOf(parentWindow));
        messages.setOwner(dialog.dialog());
        dialog.exec();
    }
    StoreExportSpec(call, spec);
    return 1;
}

// KZEXP_RuntimeEntry: the export as the specification says, at once.
KZXTAB_EXPORT std::int32_t KZEXP_RuntimeEntry(std::int32_t entryIndex, void* /*mainWindow*/, void* /*instance*/,
                                              const kz::expr::ExportCallbackTable* table, std::int32_t /*count*/,
                                              const char* exportName, std::int32_t destination, const char* text,
                                              const char* outputFile) {
    const SpecCall call{table, entryIndex & 0xFFFF};
    ExportSpec spec = LoadExportSpec(call, exportName ? exportName : "");
    spec.setI16(kSpecRunTime, 1);
    spec.setI16(kSpecDestination, static_cast<std::int16_t>(destination & 0xFFFF));
    spec.setText(kSpecRunText, 260, text ? text : "");
    spec.setText(kSpecOutputFile, 260, outputFile ? outputFile : "");
    HostSpecMessages messages;
    PivotSpecModel model(spec, call, messages);
    model.init();
    model.finish(true, {});
    StoreExportSpec(call, spec);
    return 1;
}
