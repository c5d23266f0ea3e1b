#pragma once
// The report's query as the record scan meets it: the stored query code
// (which fields it refers to) and, during a pass, the compiled query that
// selects records: tested early, as soon as what it needs is read, and in
// full once a composite record is complete. The query's owner installs it;
// a model without a query (noRecordQuery()) accepts every record.
namespace kz {

struct TableSlot;
struct FieldEntry;

class RecordQuery {
public:
    virtual ~RecordQuery() = default;

    // Whether the stored query code refers to the field (by its index).
    virtual bool refersToField(int /*fieldIndex*/) const { return false; }

    // Whether a compiled query selects the records of this pass.
    virtual bool compiled() const { return false; }
    // Whether the query refers to a calculated field or a total.
    virtual bool usesComputed() const { return false; }
    // A new combination is tried: every condition is undecided again.
    virtual void resetConditionTree() {}
    // Tests the query with what has been read so far, at the point just
    // reached (the table slot just read, or the calculation just evaluated;
    // the other null): -1 the record fails for certain, 1 it passes for
    // certain, 0 not yet decided.
    virtual int earlyCheck(const TableSlot* /*slot*/, const FieldEntry* /*calculation*/) { return 0; }
    // Tests the complete record: true when the query rejects it. With
    // defer, conditions on totals count as true (their values are not
    // known in this pass).
    virtual bool recordFails(bool /*defer*/) { return false; }
};

// The query of a model without one: refers to nothing, rejects nothing.
RecordQuery& noRecordQuery();

}  // namespace kz
