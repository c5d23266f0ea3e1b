/*
 * Checks the values of a Relate form in a fixed order and, when they pass, has the record model
 * change an existing relation or add a new one. The form is written to along the way: full paths,
 * a default alias and the key expression replace what it held, and stay there even when a later
 * check refuses. A failed check shows its message and returns the control to focus. An edited
 * relation is checked, confirmed by the user if fields would be lost, and then applied; both
 * routes end in the same refresh.
 */
#include "dialogs/data/relations.h"

#include <charconv>
#include <filesystem>
#include <optional>

#include "dialogs/data/data_strings.h"
#include "dialogs/data/engine_error_box.h"
#include "dialogs/data/master_table.h"
#include "dialogs/fields/dependency_question.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/relation_change.h"
#include "model/table_slot.h"
#include "model/tandem.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"

namespace kz::data {

namespace {

constexpr std::uint32_t kFullMatchTypes = 0x30204;
constexpr std::uint32_t kNotLinkable = 0x22D22;
// A bit of useFlags, unlike the two masks above, which are tested against fieldFlags.
constexpr std::uint32_t kMissingFromDatabase = 0x100;

// The path made absolute and normalised, or none when it names no regular file. If it cannot be
// made absolute, it comes back as given.
std::optional<std::string> existingFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

RelateOkResult refuse(fields::CalcPrompts& prompts, unsigned text, int focus) {
    prompts.error(stringTableString(text));
    return {false, focus};
}

// Callers pass the locus the model left in the request, so that the focus goes to the control the
// error belongs to.
RelateOkResult engineRefusal(CKzComposite& model, fields::CalcPrompts& prompts, EngineError code, int locus) {
    showEngineError(model, prompts, code);
    return {false, relationErrorFocus(locus)};
}

}  // namespace

int relationErrorFocus(int locus) {
    switch (locus) {
    case kRelLocusTable: return kIdRelTable;
    case kRelLocusIndex: return kIdRelIndex;
    case kRelLocusLink: return kIdRelLinkField;
    case kRelLocusPartial: return kIdRelPartialLength;
    case kRelLocusAlias: return kIdRelAlias;
    default: return 1;
    }
}

bool linkNeedsFullMatch(const FieldEntry& field) { return (field.fieldFlags & kFullMatchTypes) != 0; }

bool isLinkFieldCandidate(const FieldEntry& field) {
    return (field.fieldFlags & kNotLinkable) == 0 && (field.useFlags & kMissingFromDatabase) == 0 &&
           !field.name.empty();
}

RelateOkResult relateOk(CKzDoc& doc, CKzComposite& model, RelateForm& form, const std::string& oldAlias,
                        fields::CalcPrompts& prompts, TandemKeyHost& tandem) {
    if (form.tablePath.empty()) return refuse(prompts, kStrSelectRelatedTable, kIdRelTable);
    const auto table = existingFile(form.tablePath);
    if (!table) return refuse(prompts, kStrInvalidRelatedPath, kIdRelTable);
    // "orders.dbf" gives "orders". It goes into the form, so that the dialog can show it even
    // after a refusal further down.
    if (form.alias.empty()) form.alias = std::filesystem::path(form.tablePath).stem().string();
    FieldEntry* link = model.GetFieldEntry(form.linkField);
    if (!link) return refuse(prompts, kStrSelectAField, kIdRelLinkField);
    if (link->useFlags & kMissingFromDatabase) return refuse(prompts, kStrFieldGone, kIdRelLinkField);
    form.tablePath = *table;
    int partialLength = 0;
    if (form.partial) {
        // The field's type is tested before the length is read, so the focus goes to the field and
        // not to a length that could never apply.
        if (linkNeedsFullMatch(*link)) return refuse(prompts, kStrPartialOnNumeric, kIdRelLinkField);
        const std::string& t = form.partialText;
        // The whole text must be a number above 0: "12" passes, while "12a" stops before the end,
        // and an empty text, "0" and "-3" fail too.
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), partialLength);
        if (ec != std::errc() || end != t.data() + t.size() || partialLength <= 0)
            return refuse(prompts, kStrInvalidPartialLength, kIdRelPartialLength);
    }
    if (form.tandem) {
        // The index must be the one of this alias: after the alias changed,
        // or before any was built, the key is edited and built now.
        const auto own = TandemIndexPath(form.alias);
        // (The fast index builder's copy of it ends in ".idx".)
        const auto isOwn = [&own](const std::string& path) {
            if (!own) return false;
            return codepage::equalNoCase(own->string(), path) ||
                   codepage::equalNoCase(std::filesystem::path(*own).replace_extension(".idx").string(), path);
        };
        if (!isOwn(form.indexPath)) {
            const TandemKeyOutcome built = editTandemKey(model, form, tandem, prompts);
            // A build that failed with focus 0 goes on to the next test, where an empty index path
            // is refused.
            if (!built.built && built.focus != 0) return {false, built.focus};
        }
        if (form.indexPath.empty()) return refuse(prompts, kStrBuildUserIndex, kIdRelEditKey);
        form.tag.clear();
        form.keyExpression = form.tandemKey;
    } else if (form.recordLink) {
        // A link by record number is stored as a relation without an index; the dialog recognises
        // it by the empty path when the relation is edited again.
        form.indexPath.clear();
        form.tag.clear();
        form.keyExpression.clear();
    } else {
        if (form.indexPath.empty()) return refuse(prompts, kStrIndexRequired, kIdRelIndex);
        const auto index = existingFile(form.indexPath);
        if (!index) return refuse(prompts, kStrInvalidIndexPath, kIdRelIndex);
        form.indexPath = *index;
    }

    RelationRequest request;
    request.linkField = link;
    request.tablePath = form.tablePath;
    request.partialLength = partialLength;
    request.type = static_cast<std::uint8_t>(form.type);
    request.indexPath = form.indexPath;
    request.tag = form.tag.substr(0, 32);
    request.keyExpression = form.keyExpression.substr(0, 511);
    request.failure = static_cast<std::uint8_t>(form.failure);
    request.tandem = form.tandem ? 1 : 0;
    request.tandemKey = form.tandem ? form.tandemKey : std::string();
    request.alias = form.alias;
    request.editedSlot = form.edited > 0 ? model.GetRelationSlot(form.edited) : nullptr;

    if (form.edited > 0) {
        std::uint32_t lost = 0;
        // The check comes before the change. If the user will not lose the dependent fields, the
        // change begun here has to be cancelled, and the focus goes to OK.
        EngineError code = model.CheckRelationChange(request, form.edited, lost);
        if (code != EngineError::Ok) return engineRefusal(model, prompts, code, request.locus);
        if (lost != 0 && !prompts.confirmDependents(fields::dependencyQuestion(model, fields::kEditRelation, ""))) {
            model.CancelRelationChange();
            return {false, 1};
        }
        bool changed = false;
        code = model.ApplyRelationChange(request, changed);
        if (code != EngineError::Ok) return engineRefusal(model, prompts, code, request.locus);
        if (changed) doc.DiscardSortFile();
        // A changed relation has told the data dictionary already; one left
        // as it was is told here, so that every OK tells it once.
        if (const TableSlot* slot = model.GetRelationSlot(form.edited); slot && !changed)
            doc.updateDataDictionary(model.SlotIndex(slot), RelationKeyExpression(request));
    } else {
        // A report made without a master table has no table to relate from.
        if (!model.Slot(0)) return refuse(prompts, kStrNoMasterTable, 1);
        // Adding the relation tells the data dictionary of the table.
        const EngineError code = model.AddRelation(request);
        if (code != EngineError::Ok) return engineRefusal(model, prompts, code, request.locus);
        doc.DiscardSortFile();
    }
    // The dialog passes an empty oldAlias for a new relation.
    refreshAfterTableChange(doc, model, oldAlias, form.alias);
    return {true, 0};
}

}  // namespace kz::data
