#pragma once
// Shared by the field definition files: the pending change a prepare leaves
// for apply or cancel, the per-model state that holds it, and the helpers
// more than one of those files calls. Not for use outside them.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "expr/definitions/field_definition.h"
#include "expr/definitions/udf.h"
#include "model/field_entry.h"

namespace kz::expr::definition_detail {

constexpr std::uint32_t kDependencyBits = kFfPrevDepend | kFfTotalDerived | kFfRecordNumberDepend | kFfPageDepend;

struct Pending {
    bool active = false;
    std::uint8_t kind = 0;
    int mode = 0;  // 0 new, 1 redefinition
    FieldEntry* entry = nullptr;
    bool conditionRemoval = false;
    // The entry as it was.
    std::string oldName;
    std::string oldText;
    std::vector<std::uint8_t> oldCode;
    std::uint32_t oldFlags = 0;
    std::uint8_t oldTable = 0;
    std::int32_t oldSource = -1;
    std::uint32_t oldOption = 0;
    ValidationSlot oldValidation;
    bool hadValidation = false;
    std::vector<std::pair<FieldEntry*, std::uint8_t>> duplicateTables;
    // The change.
    std::string newText;
    std::vector<std::uint8_t> newCode;
    bool typeChanged = false, tableChanged = false, hasUsers = false, isLinked = false, usedByQuery = false,
         totaled = false, sortedOrGrouped = false, codeChanged = false;
    int affected = 0;
};

struct UdfPending {
    bool active = false;
    int mode = 0;  // 0 new, 1 redefinition, 2 deletion
    UdfEntry* function = nullptr;
    UdfEntry saved;
    bool hasCallers = false;
    bool changed = false;
};

struct DefinitionState {
    Pending pending;
    UdfPending udfPending;
    FieldUseQueries uses;
    UdfStore store;
    std::map<const FieldEntry*, ValidationSlot> validations;
    // Calculations whose home table changed while a definition was pending
    // (entry, old table): their qualified references move to the new alias
    // when the change is applied.
    std::vector<std::pair<FieldEntry*, std::uint8_t>> tableChanges;
    // The key type of the links whose link field changed type (slot number
    // to 'N', 'D' or 'C'); the table slot has no place for it.
    std::map<int, char> linkKeyTypes;
};

DefinitionState& definitionState(CKzComposite& model);
bool isNamedKind(std::uint8_t k);
bool isExpressionKind(std::uint8_t k);
void trimRight(std::string& s);
bool isLinkField(CKzComposite& model, int index, std::uint8_t* relationFlags = nullptr);

// The character calculations that join a changed character result are
// measured again.
void remeasureCharacterUsers(CKzComposite& model, FieldEntry& changed);

void clearUdfMarks(UdfList& udfs);
bool isDeclarationError(int code);
int prepareUdfDefinition(CKzComposite& model, FieldDefinitionRequest& req, int& affected);
void applyUdfDefinition(CKzComposite& model, FieldDefinitionRequest& req);

}  // namespace kz::expr::definition_detail
