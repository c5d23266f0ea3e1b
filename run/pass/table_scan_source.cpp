/*
 * Reads an xBase table from front to back as the records of a run, passing over deleted ones. open
 * attaches the table engine to the object's own model and opens the file there; addTableFields
 * then makes a run field for each column of the table and notes the pair in bound_. GetNextRecord
 * reads one record into the model and copies it along those pairs, so it must follow
 * addTableFields for values to arrive.
 */
#include "run/pass/table_scan_source.h"

#include <algorithm>
#include <cstring>

#include "model/field_entry.h"
#include "model/table_slot.h"
#include "xbase/xbase_tables.h"

namespace kz::run {

std::unique_ptr<TableScanSource> TableScanSource::open(const std::string& path, std::string* error) {
    std::unique_ptr<TableScanSource> s(new TableScanSource());
    XbaseTables& engine = XbaseTables::attach(s->model_);
    std::string p = path;
    EngineError code = engine.mfopen(p, s->slot_, true, nullptr);
    if (code == EngineError::Ok) code = s->model_.PrepareRecordAccess(0);
    if (code != EngineError::Ok) {
        if (error) *error = "cannot open " + path + " (engine code " + std::to_string(static_cast<int>(code)) + ")";
        // Returning here destroys s, and its destructor clears the engine's tables after the
        // failed open.
        return nullptr;
    }
    return s;
}

TableScanSource::~TableScanSource() {
    if (XbaseTables* engine = XbaseTables::of(model_)) engine->clearTables();
}

int TableScanSource::recordCount() const {
    const TableSlot* t = model_.Slot(slot_);
    return t ? static_cast<int>(t->recordCount) : 0;
}

// The result indexes model_.fields, not the RunFields that addTableFields fills.
int TableScanSource::columnOf(const std::string& name) const {
    for (std::size_t i = 0; i < model_.fields.size(); ++i)
        if (model_.fields[i]->tableSlot == slot_ && model_.fields[i]->name == name) return static_cast<int>(i);
    return -1;
}

std::vector<int> TableScanSource::addTableFields(RunFields& fields, std::uint32_t numericPicture) {
    std::vector<int> out;
    for (std::size_t i = 0; i < model_.fields.size(); ++i) {
        const FieldEntry& e = *model_.fields[i];
        if (e.tableSlot != slot_) continue;
        RunField f;
        f.name = e.name;
        f.format.typeFlags = e.valueType();
        f.format.width = static_cast<std::uint32_t>(e.width);
        f.format.decimals = e.decimals;
        if (e.valueType() & kFfNumeric)
            f.format.picture = numericPicture;
        else if (e.valueType() & (kFfDate | kFfDateTime | kFfTime))
            f.format.picture = 0x1000 | 0x0100;
        else
            f.format.picture = 0x10;
        int index = fields.add(std::move(f));
        bound_.push_back({static_cast<int>(i), index});
        out.push_back(index);
    }
    return out;
}

int TableScanSource::GetNextRecord(RecordCallback& callback) {
    if (!fields_) return kEngineEndOfData;
    fields_->saveCurrentValues();
    TableSlot* t = model_.Slot(slot_);
    XbaseTables* engine = XbaseTables::of(model_);
    if (!t || !engine) return kEngineEndOfData;
    while (next_ <= t->recordCount && engine->IsRecordDeleted(*t, next_)) ++next_;
    // Record numbers run up to recordCount itself: with 3 records and the third deleted, next_
    // goes from 3 to 4 and the scan ends.
    if (next_ > t->recordCount) return kEngineEndOfData;
    // The read reports failure through lastError, so an old error must not be left standing.
    model_.engine.lastError = EngineError::Ok;
    // next_ moves on before the read, so a record that fails is not read again by the next call.
    t->recordNumber = next_++;
    engine->lmfrdflds(*t);
    if (model_.engine.lastError != EngineError::Ok) return static_cast<int>(model_.engine.lastError);
    for (auto [column, field] : bound_) {
        const FieldEntry& e = *model_.fields[static_cast<std::size_t>(column)];
        if (!e.value || (e.valueState & 0x01)) {
            fields_->setNull(field);
            continue;
        }
        const std::uint32_t type = e.valueType();
        if (type & kFfNumeric)
            fields_->setNumber(field, e.numberValue());
        else if (type & (kFfDateTime | kFfTime))
            fields_->setDateTime(field, e.dayValue(), e.timeValue());
        else if (type & kFfDate)
            fields_->setDate(field, e.dayValue());
        else if (type & kFfLogical)
            fields_->setLogical(field, e.logicalValue());
        else
            fields_->setText(field, e.textValue());
    }
    // The callback runs after the fields are set: first with 1, then with 0 for each total field,
    // last with 2. A nonzero code ends the sequence at once and is returned.
    if (int code = callback.OnRecordRead(1, -1)) return code;
    for (int f = 0; f < fields_->count(); ++f)
        if (fields_->at(f).isTotal)
            if (int code = callback.OnRecordRead(0, f)) return code;
    return callback.OnRecordRead(2, -1);
}

}  // namespace kz::run
