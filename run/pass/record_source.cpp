/*
 * Replays rows held in memory through the run's callbacks: selection, then each total in field
 * order, then the page decision, stopping at the first nonzero code.
 */
#include "run/pass/record_source.h"

namespace kz::run {

int RowsRecordSource::GetNextRecord(RecordCallback& callback) {
    if (!fields_) return kEngineEndOfData;
    fields_->saveCurrentValues();
    if (next_ >= rows_.size()) return kEngineEndOfData;
    // The position moves before the callbacks, so a read they stop is not repeated by the next
    // call.
    const Row& row = rows_[next_++];
    // With three columns and a two-value row, the third field is not set here.
    for (std::size_t c = 0; c < columns_.size() && c < row.size(); ++c) {
        int f = columns_[c];
        const Value& v = row[c];
        switch (v.kind) {
        case Value::Kind::Null: fields_->setNull(f); break;
        case Value::Kind::Number: fields_->setNumber(f, v.number); break;
        case Value::Kind::Text: fields_->setText(f, v.text); break;
        case Value::Kind::Day: fields_->setDate(f, static_cast<std::int32_t>(v.number)); break;
        case Value::Kind::Logical: fields_->setLogical(f, v.number != 0); break;
        }
    }
    if (int code = callback.OnRecordRead(1, -1)) return code;
    for (int f = 0; f < fields_->count(); ++f)
        if (fields_->at(f).isTotal)
            if (int code = callback.OnRecordRead(0, f)) return code;
    return callback.OnRecordRead(2, -1);
}

}  // namespace kz::run
