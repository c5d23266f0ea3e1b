// Fuzz target: the input read as the report wizard's input file (the run
// settings, field definitions and sample records the designer writes),
// then the sort preview and a columnar script made of what was read.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "wizard/samples.h"
#include "wizard/script_writer.h"
#include "wizard/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    const auto input = kz::fuzz::writeInput("wzi.ini", data, size);
    kz::wiz::StartupEnvironment env;
    env.appDir = kz::fuzz::workFolder().string();
    env.designerSettings = (kz::fuzz::workFolder() / "kzd.ini").string();
    kz::wiz::WizardState state;
    if (kz::wiz::StartWizard(state, {input.string(), (kz::fuzz::workFolder() / "wzo.spt").string(), "/d/T.DBF"}, env) !=
        kz::wiz::InputError::None)
        return 0;
    kz::wiz::ColumnReportChoices choices;
    choices.record = choices.pageHeader = true;
    for (std::size_t i = 0; i < state.fields.size() && i < choices.fields.size(); ++i) {
        choices.fields[i] = state.fields[i].name;
        choices.headings[i] = state.fields[i].name;
        (void)kz::wiz::SortPreviewValues(state, state.fields[i].name, 7);
    }
    (void)kz::wiz::ColumnScript(state, choices);
    return 0;
}
