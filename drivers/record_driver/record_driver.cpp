/*
 * Turns the host's field-by-field record calls into whole lines for a RecordDriver. The table's
 * three entries check their arguments and pass the work to the RecordDriverRun kept in the block's
 * driver state. Opening settles the columns; each write then fills one cell of the current line. A
 * line goes to the driver only when the next one starts or the records are closed, so closing is
 * needed to get the last line out. Errors reach the host through the block's status along with a
 * zero answer.
 */
#include "drivers/record_driver/record_driver.h"

#include <cstring>
#include <new>

namespace kz::exportw {

namespace {

// Set by recordDriverTable before the host gets the table; openRecords refuses to work while it is
// null.
std::unique_ptr<RecordDriver> (*g_make)(const KzRecordDriverBlock&) = nullptr;

// Copies the text bytes, because the cell is read only later, when the line is flushed. Null or
// empty text clears what an earlier line left in the cell.
void copyInto(CellValue& c, const KzFieldValue& v) {
    c.kind = v.kind;
    c.number = v.number;
    c.exact = v.exact != 0;
    c.integer = v.integer;
    c.year = v.year;
    c.month = v.month;
    c.day = v.day;
    c.seconds = v.seconds;
    c.logical = v.logical != 0;
    if (v.text && v.length > 0)
        c.text.assign(v.text, static_cast<std::size_t>(v.length));
    else
        c.text.clear();
}

void freeState(KzRecordDriverState* state) { delete state; }

int32_t openRecords(KzRecordDriverBlock* block, const KzRecordObject* const* objects,
                    const KzRecordCallbacks* callbacks) {
    if (!block || !objects || !callbacks || !g_make) return 0;
    if (block->driverState && block->freeDriverState) block->freeDriverState(block->driverState);
    // Cleared at once, so that a failed allocation below does not leave the block pointing at the
    // freed state.
    block->driverState = nullptr;
    auto* state = new (std::nothrow) KzRecordDriverState{RecordDriverRun(g_make(*block))};
    if (!state) {
        block->status = kKzRecNoMemory;
        return 0;
    }
    // Stored before the run is opened, so that after a failed open closeRecords can still find and
    // free it.
    block->driverState = state;
    block->freeDriverState = freeState;
    return state->run.open(*block, objects, *callbacks);
}

int32_t writeField(KzRecordDriverBlock* block, const KzRecordObject* field, const KzFieldValue* value) {
    if (!block || !block->driverState || !value) return 0;
    return block->driverState->run.write(*block, field, *value);
}

// Frees the state whatever the result was; a second call finds none and answers 0.
int32_t closeRecords(KzRecordDriverBlock* block) {
    if (!block || !block->driverState) return 0;
    const int32_t result = block->driverState->run.close(*block);
    delete block->driverState;
    block->driverState = nullptr;
    block->freeDriverState = nullptr;
    return result;
}

}  // namespace

// The object list ends with a null pointer. Only objects the host accepts become columns, so
// without an accept callback there are none.
std::int32_t RecordDriverRun::open(KzRecordDriverBlock& block, const KzRecordObject* const* objects,
                                   const KzRecordCallbacks& callbacks) {
    std::vector<RecordColumn> columns;
    for (const KzRecordObject* const* p = objects; *p; ++p) {
        if (!callbacks.accept || !callbacks.accept(callbacks.host, *p)) continue;
        KzColumnInfo info{};
        // The type that stands if the host describes nothing.
        info.type = 'C';
        if (callbacks.describe) callbacks.describe(callbacks.host, *p, &info);
        RecordColumn c;
        c.name = info.name ? info.name : "";
        c.type = info.type;
        c.width = info.width;
        c.decimals = info.decimals;
        c.formatCode = info.formatCode;
        columnOf_.emplace(*p, columns.size());
        columnObjects_.push_back(*p);
        columns.push_back(std::move(c));
    }
    if (columns.empty()) {
        block.status = kKzRecNoFields;
        return 0;
    }
    // Sized once here, because line_ holds pointers into cells_ that a later resize would break.
    cells_.assign(columns.size(), CellValue{});
    line_.assign(columns.size(), nullptr);
    if (!driver_ || !driver_->open(block, columns)) {
        // An out-of-memory status set by the driver is kept, being more exact than the general
        // one.
        if (block.status != kKzRecNoMemory) block.status = kKzRecCannotCreate;
        failed_ = true;
        return 0;
    }
    return 1;
}

// Does nothing when no line is open, as at the very first line start. The pointers are reset
// afterwards, so a column the host skips in the next line comes out null.
bool RecordDriverRun::flushLine(KzRecordDriverBlock& block) {
    if (!lineOpen_) return true;
    lineOpen_ = false;
    if (!driver_->writeLine(line_)) {
        failed_ = true;
        block.status = kKzRecWriteError;
        return false;
    }
    ++lines_;
    std::fill(line_.begin(), line_.end(), nullptr);
    return true;
}

std::int32_t RecordDriverRun::write(KzRecordDriverBlock& block, const KzRecordObject* field,
                                    const KzFieldValue& value) {
    if (failed_) {
        block.status = kKzRecWriteError;
        return 0;
    }
    // The host gives a line's fields in column order: the column after the
    // last one written is tried before the look-up.
    std::size_t column = nextColumn_;
    // With three columns, writing the last sets the next position to 3, which is out of range, so
    // the following line's first field is found by look-up.
    if (column >= columnObjects_.size() || columnObjects_[column] != field) {
        const auto it = columnOf_.find(field);
        if (it == columnOf_.end()) return 1;  // not one of the columns
        column = it->second;
    }
    nextColumn_ = column + 1;
    // Tested only after the column is known: a field that is no column leaves the line-start mark
    // in place for the next one that is.
    if (block.status == kKzRecLineStart) {
        if (!flushLine(block)) return 0;
        block.status = 0;
    }
    // Set for null values too, so a line made up only of nulls is still written.
    lineOpen_ = true;
    if (value.nullFlag) {
        line_[column] = nullptr;
    } else {
        copyInto(cells_[column], value);
        line_[column] = &cells_[column];
    }
    return 1;
}

// The driver is closed even after an earlier failure, but then the pending line is not flushed.
std::int32_t RecordDriverRun::close(KzRecordDriverBlock& block) {
    const bool flushed = !failed_ && flushLine(block);
    const bool closed = driver_ && driver_->close();
    if (!flushed || !closed || failed_) {
        block.status = kKzRecWriteError;
        return 0;
    }
    block.status = lines_ > 0 ? kKzRecOutput : 0;
    return 1;
}

// The table is built on the first call only, while the factory is replaced on every call.
const KzDriverTable* recordDriverTable(std::unique_ptr<RecordDriver> (*make)(const KzRecordDriverBlock& block)) {
    static KzDriverTable table = [] {
        KzDriverTable t{};
        t.magic = kKzDriverMagic;
        t.abiVersion = kKzDriverAbiVersion;
        t.size = sizeof(KzDriverTable);
        t.kind = kKzRecordDriver;
        t.ord[kKzOrdOpenRecords].openRecords = openRecords;
        t.ord[kKzOrdWriteField].writeField = writeField;
        t.ord[kKzOrdCloseRecords].closeRecords = closeRecords;
        return t;
    }();
    g_make = make;
    return &table;
}

}  // namespace kz::exportw
