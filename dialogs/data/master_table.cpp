/*
 * Checks and applies a change of the report's master table. masterTableOk first completes the
 * request (full paths, key type, alias, years in the scope texts), then checkMasterTableChange
 * lets the model judge it and asks about dependents, and applyMasterTableChange carries it out.
 * The order matters, since the check must see the completed request and nothing may be applied
 * after a refusal. The request is altered in place, so completed values stay in it even when it is
 * refused. The remaining functions translate between data types and key types and word the scope
 * hints.
 */
#include "dialogs/data/master_table.h"

#include <ctime>
#include <filesystem>
#include <optional>

#include "dialogs/data/container_mode.h"
#include "dialogs/data/data_strings.h"
#include "dialogs/fields/dependency_question.h"
#include "document/export_entries.h"
#include "document/kz_doc.h"
#include "expr/compile/expr_text.h"
#include "model/composite.h"
#include "model/master_request.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz::data {

namespace {

// Indexed by data type, so the order here must follow the values of the kType constants.
constexpr std::uint32_t kDataTypeKeys[] = {kKeyNumeric, kKeyDate, kKeyCharacter, kKeyDateTime};

// The full path of an existing file; nothing when there is none.
std::optional<std::string> existingFile(const std::string& path) {
    // The error code overloads make an unreadable path count as no file instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto full = std::filesystem::absolute(path, ec);
    // Tidied as text alone: /data/x/../a.dbf becomes /data/a.dbf, and symbolic links are not
    // resolved.
    return ec ? path : full.lexically_normal().string();
}

int currentYear() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // tm_year counts from 1900, so 124 stands for 2024.
    return tm.tm_year + 1900;
}

expr::DateOrder exprOrder(const DateOrder& order) {
    // The first letter decides; anything but d or y counts as month first.
    if (order.order[0] == 'd') return expr::DateOrder::DayMonthYear;
    if (order.order[0] == 'y') return expr::DateOrder::YearMonthDay;
    return expr::DateOrder::MonthDayYear;
}

}  // namespace

std::uint32_t keyTypeOfDataType(int dataType) { return dataType >= 0 && dataType < 4 ? kDataTypeKeys[dataType] : 0; }

int dataTypeOfKeyTypes(std::uint32_t types, int current) {
    // Looks at the low four bits alone. If they equal none of the four keys, as when no type is
    // set, the current data type stays.
    switch (types & 0xF) {
    case kKeyCharacter: return kTypeCharacter;
    case kKeyDate: return kTypeDate;
    case kKeyNumeric: return kTypeNumeric;
    case kKeyDateTime: return kTypeDateTime;
    default: return current;
    }
}

std::string masterScopeHint(bool typed, int dataType, bool descending, const std::string& datePicture) {
    std::string hint;
    // With no type known the numeric wording serves as the general one.
    if (!typed || dataType == kTypeNumeric)
        hint = messageText(kStrScopeNumeric);
    else if (dataType == kTypeDate)
        hint = messageText(kStrScopeDate, {std::string_view(datePicture)});
    else if (dataType == kTypeDateTime)
        hint = messageText(kStrScopeDateTime, {std::string_view(datePicture)});
    else
        hint = messageText(kStrScopeCharacter);
    return hint + messageText(descending ? kStrScopeDescending : kStrScopeAscending);
}

bool scopeParameterFits(const FieldEntry& field, std::uint32_t keyType) {
    // The first matching flag decides, so the order counts: a field flagged as both date-time and
    // date is judged as date-time.
    const std::uint32_t flags = field.fieldFlags;
    if (flags & kFfLogical) return false;
    // A numeric field is also accepted where the scope has no key type yet.
    if (flags & kFfNumeric) return (keyType & kKeyNumeric) || (keyType & 0xF) == 0;
    if (flags & kFfDateTime) return (keyType & kKeyDateTime) != 0;
    if (flags & kFfDate) return (keyType & kKeyDate) != 0;
    return (keyType & kKeyCharacter) != 0;
}

bool masterTableLinked(CKzComposite& model) {
    // The same spreading of marks that stops a field's deletion at a link
    // field: every master field marked, what depends on them follows, and
    // the spread stops at the first entry that links a table.
    model.ClearFieldMarks();
    for (std::uint32_t i = 0; i < model.fieldCount(); ++i)
        if (FieldEntry* f = model.GetFieldEntry(i); f && f->tableSlot == 0) f->fieldFlags |= kFfWorkMark;
    // The trial run may set this field, so its value is put back and the question leaves no trace
    // in the engine. The marks are cleared before and after for the same reason.
    FieldEntry* const blocking = model.engine.blockingLinkField;
    const bool linked = model.MarkDependentFieldsCheckLinks() == EngineError::LinkFieldDelete;
    model.engine.blockingLinkField = blocking;
    model.ClearFieldMarks();
    return linked;
}

bool widenScopeYear(std::string& text, const DateTimeTextSettings& settings, int year) {
    // Texts of four characters or fewer are left as typed.
    if (text.size() <= 4) return false;
    return expr::expandDateYear(text, exprOrder(settings.dateOrder), settings.dateOrder.separator, year, false,
                                settings.spaceDot);
}

void refreshAfterTableChange(CKzDoc& doc, CKzComposite& model, const std::string& oldAlias,
                             const std::string& newAlias) {
    doc.modified = true;
    model.SortObjectsByPosition(false);
    auto& stored = doc.content.exportEntries;
    // Stored export entries refer to tables by alias, so they are loaded, renamed and stored
    // again, unless there was no old alias or it stayed the same.
    if (!oldAlias.empty() && oldAlias != newAlias && !stored.empty()) {
        doc::ExportEntries entries(model);
        entries.loadStored(stored);
        entries.RenameAliasInExportSpecs(oldAlias, newAlias);
        entries.store(stored);
    }
}

MasterOkResult masterTableOk(CKzDoc& doc, CKzComposite& model, MasterTableRequest& request, int dataType,
                             const std::string& oldAlias, fields::CalcPrompts& prompts, ContainerModeSession* found) {
    if (!request.tablePath.empty()) {
        const auto full = existingFile(request.tablePath);
        if (!full) {
            prompts.error(stringTableString(kStrInvalidMasterPath));
            return {false, kLocusTable};
        }
        request.tablePath = *full;
    }
    if (!request.indexPath.empty()) {
        const auto full = existingFile(request.indexPath);
        if (!full) {
            prompts.error(stringTableString(kStrInvalidIndexPath));
            return {false, kLocusIndex};
        }
        request.indexPath = *full;
        request.keyType = keyTypeOfDataType(dataType);
    } else {
        // A key type has meaning only with an index, so one left from an earlier choice is
        // dropped.
        request.keyType = 0;
    }
    // An alias the user typed is kept; a default is made only for an empty one.
    if (request.alias.empty() && !request.tablePath.empty()) model.MakeDefaultAlias(request.tablePath, request.alias);
    // Done before the check, so that it sees the widened years.
    if (!request.indexPath.empty() && (dataType == kTypeDate || dataType == kTypeDateTime)) {
        const int year = currentYear();
        widenScopeYear(request.lowText, request.dateSettings, year);
        widenScopeYear(request.highText, request.dateSettings, year);
    }
    // A value here is a refusal, with the place in the dialog to return to; an empty optional
    // means go on.
    if (auto refused = checkMasterTableChange(model, request, prompts, nullptr, found)) return *refused;
    applyMasterTableChange(doc, model, request, oldAlias);
    return {true, 0};
}

std::optional<MasterOkResult> checkMasterTableChange(CKzComposite& model, MasterTableRequest& request,
                                                     fields::CalcPrompts& prompts, const std::string* detail,
                                                     ContainerModeSession* found) {
    // Reset so that a place left by an earlier attempt is not taken for this one's.
    request.locus = kLocusNone;
    const EngineError code = model.CheckMasterTableChange(request);
    if (code != EngineError::Ok) {
        std::string text = model.GetEngineErrorText(code);
        if (detail && !detail->empty()) text += (text.empty() ? "" : "\n") + *detail;
        // With no text no box appears, but the change is still refused.
        if (!text.empty()) prompts.error(text);
        const int l = request.locus;
        const bool known =
            l == kLocusTable || l == kLocusAlias || l == kLocusIndex || l == kLocusLowScope || l == kLocusHighScope;
        return MasterOkResult{false, known ? l : kStayOnHelp};
    }
    // The check can pass and still point at the table: then the user must agree to the effect on
    // dependents. A no takes the prepared change back, through the container session when there is
    // one.
    if (request.locus == kLocusTable &&
        !prompts.confirmDependents(fields::dependencyQuestion(model, fields::kChangeMaster, ""))) {
        if (found)
            found->whileAsFound([&model] { model.CancelMasterTableChange(); });
        else
            model.CancelMasterTableChange();
        return MasterOkResult{false, kStayOnOk};
    }
    return std::nullopt;
}

void applyMasterTableChange(CKzDoc& doc, CKzComposite& model, MasterTableRequest& request,
                            const std::string& oldAlias) {
    // To be called only after checkMasterTableChange found nothing to refuse. The document's sort
    // file is discarded when the model answers true.
    if (model.ApplyMasterTableChange(request)) doc.DiscardSortFile();
    refreshAfterTableChange(doc, model, oldAlias, request.alias);
}

}  // namespace kz::data
