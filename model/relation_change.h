#pragma once
// What the relations dialogs hand the record model to add or change a
// relation (the request), and what the model keeps between a check and its
// apply or cancel, or between a delete check and the delete.
#include <cstdint>
#include <string>

namespace kz {

struct FieldEntry;
struct TableSlot;

// The kind of relation a request asks for.
enum RelationType : std::uint8_t {
    kRelationExact = 0,
    kRelationApproximate = 1,
    kRelationScan = 2,
};

// What happens when a related record is not found.
enum RelationFailure : std::uint8_t {
    kRelationFailBlank = 0,
    kRelationFailSkip = 1,
    kRelationFailTerminate = 2,
};

// Which input a refusal concerns (bits).
enum RelationLocus : int {
    kRelLocusTable = 1,
    kRelLocusIndex = 2,
    kRelLocusLink = 4,  // the relation type or the linking field
    kRelLocusPartial = 8,
    kRelLocusAlias = 16,
};

struct RelationRequest {
    FieldEntry* linkField = nullptr;  // a field of a table nearer the master, or a calculation
    std::string tablePath;
    std::int32_t partialLength = 0;  // leading characters that must match; 0 the whole key
    std::uint8_t type = kRelationExact;
    std::string indexPath;  // empty: linked by record number
    std::string tag;
    std::int32_t tandem = 0;  // 1: an index the system builds on the key expression
    std::string tandemKey;
    // The index's key expression as the dialog shows it (as stored, at most
    // 511 characters), passed on to the data dictionary.
    std::string keyExpression;
    std::uint8_t failure = kRelationFailBlank;
    std::string alias;
    int locus = 0;                    // out
    int newSlot = -1;                 // out: the slot AddRelation opened
    TableSlot* editedSlot = nullptr;  // left out of the duplicate-alias check
};

// The key expression the data dictionary hears of for a relation: the
// Tandem key of a Tandem relation, else the index's as the dialog showed
// it (empty for a record-number link).
inline const std::string& RelationKeyExpression(const RelationRequest& request) {
    static const std::string kNone;
    if (request.tandem) return request.tandemKey;
    return request.indexPath.empty() ? kNone : request.keyExpression;
}

// The record model's side of a relation edit.
struct RelationChangeState {
    TableSlot* slot = nullptr;  // the relation being changed or deleted
    int slotIndex = -1;
    bool checked = false;         // a change was accepted: apply or cancel follows
    bool changed = false;         // the request differs from the relation
    bool tableChanged = false;    // the request names another table file
    bool refreshRecords = false;  // the report's records must be read again
    // The relation as the check found it: what a cancel or a failed apply
    // puts back when the table file was replaced meanwhile.
    struct Saved {
        std::int32_t linkField = -1;
        std::string indexPath;
        std::string tag;
        std::uint8_t relationFlags = 0;
        std::int32_t partialLength = 0;
        std::int32_t tandem = 0;
        std::string tandemKey;
    } saved;
};

}  // namespace kz
