// kzscreens entries: the Parameter Value Entry dialog a run opens, over a
// report of its own with a character and a numeric parameter to ask, and
// the notice of the viewers' prompt left alone.
#include "dialogs/params/parameter_prompt.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

constexpr std::uint32_t kUsedByTheReport = 0x800;

void addParameter(kz::CKzDoc& doc, const char* name, const char* value, int order, const char* caption,
                  const char* instructions) {
    kz::CKzComposite& model = *doc.RecordModel();
    kz::expr::FieldDefinitionRequest req;
    req.kind = kz::expr::DefParameter;
    req.name = name;
    req.expression = value;
    int affected = 0;
    if (kz::expr::prepareFieldDefinition(model, req, affected) != 0) return;
    kz::expr::applyFieldDefinition(model, req);
    req.entry->promptOrder = order;
    req.entry->useFlags |= kUsedByTheReport;
    kz::doc::ParameterData data;
    data.options = kz::params::kPromptAtRuntime;
    data.caption = caption;
    data.instructions = instructions;
    doc.entryParameters.emplace_back(req.entry, data);
}

const kz::ScreenRegistrar prompt("DParamRead", [](kz::ScreenContext&) {
    kz::CKzComposite model;
    kz::CKzDoc doc;
    doc.SetRecordModel(&model, nullptr);
    kz::expr::exprState(model);
    addParameter(doc, "CITY", "'Oslo'", 0, "City to list", "The orders of one city are printed.");
    addParameter(doc, "MINQTY", "5", 1, "Smallest quantity", "Orders of fewer items are left out.");
    kz::params::ParameterPrompt asked(doc);
    (void)kz::params::AskParameterValues(asked);
    doc.SetRecordModel(nullptr, nullptr);
});

// The viewers' notice when a prompt was left alone.
const kz::ScreenRegistrar notice("DOK", [](kz::ScreenContext&) {
    (void)kz::runDialog("DOK", kz::params::autoProceedProc());
});

}  // namespace
