#pragma once
// A record source over one table read through the xBase data engine, in
// record order, deleted records left out: the run's fake for the record
// model's own reader (query, sort and related tables come with it). Run
// fields are bound to the table's fields by name.
#include <memory>
#include <string>
#include <vector>

#include "model/composite.h"
#include "run/pass/record_source.h"

namespace kz::run {

class TableScanSource : public RecordSource {
public:
    // The opened table, or null with the reason.
    static std::unique_ptr<TableScanSource> open(const std::string& path, std::string* error = nullptr);
    ~TableScanSource() override;

    // The table's fields as run fields (name, type, width, decimals), each
    // bound to its column; answers their indexes in table order.
    std::vector<int> addTableFields(RunFields& fields, std::uint32_t numericPicture = 0x3000 | 5);
    // The index in the model's field list of a table field, -1 when absent.
    int columnOf(const std::string& name) const;
    int recordCount() const;

    void attach(RunFields& fields) override { fields_ = &fields; }
    int GetNextRecord(RecordCallback& callback) override;
    void RewindToScopeStart() override { next_ = 1; }
    bool SaveReadPositions() override {
        saved_ = next_;
        return true;
    }
    bool RestoreReadPositions() override {
        next_ = saved_;
        return true;
    }

private:
    TableScanSource() = default;
    CKzComposite model_;
    int slot_ = -1;
    std::vector<std::pair<int, int>> bound_;  // model field, run field
    RunFields* fields_ = nullptr;
    std::uint32_t next_ = 1;
    std::uint32_t saved_ = 1;
};

}  // namespace kz::run
