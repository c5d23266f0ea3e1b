/*
 * Reads control records from a dBASE table through a record model that each ControlTable builds
 * for itself. open creates the model, opens the table in it and prepares record access; read then
 * moves the table's slot to one record and copies the field values out of the model into a plain
 * ControlRecord. fields and read take a field's kind from the same helper, so the structure check
 * and the values agree. While the table is closed, recordCount gives 0, fields an empty list and
 * read false.
 */
#include "viewer/control_table.h"

#include "model/composite.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "services/calendar.h"
#include "viewer/control_keys.h"
#include "xbase/xbase_tables.h"

namespace kz::viewer {

namespace {

// The memo test comes first, so a memo field is Other whatever its type bits say. A character
// field has no type bits at all and the letter C or V.
ControlFieldKind kindOf(const FieldEntry& e) {
    if (e.isMemo()) return ControlFieldKind::Other;
    const std::uint32_t type = e.valueType();
    if (type & kFfNumeric) return ControlFieldKind::Numeric;
    if (type & kFfLogical) return ControlFieldKind::Logical;
    if (type == 0 && (e.typeLetter == 'C' || e.typeLetter == 'V')) return ControlFieldKind::Character;
    return ControlFieldKind::Other;
}

}  // namespace

const ControlField* ControlRecord::find(std::string_view name) const {
    for (const ControlField& f : fields)
        if (codepage::equalNoCase(f.name, name)) return &f;
    return nullptr;
}

bool controlTableServes(const std::vector<ControlField>& fields) {
    bool named = false;
    for (const ControlField& f : fields) {
        switch (f.kind) {
        case ControlFieldKind::Character:
            if (codepage::equalNoCase(f.name, "RI_REPORT") || codepage::equalNoCase(f.name, "RI_REPPICK")) named = true;
            if (isFlagKeyName(f.name) || isNumberKeyName(f.name)) return false;
            break;
        case ControlFieldKind::Numeric:
            if (isTextKeyName(f.name) || isFlagKeyName(f.name)) return false;
            break;
        case ControlFieldKind::Logical:
            if (isTextKeyName(f.name) || isNumberKeyName(f.name)) return false;
            break;
        case ControlFieldKind::Other: break;
        }
    }
    return named;
}

// Defined here because the header only declares CKzComposite, and unique_ptr needs the complete
// type to delete it.
ControlTable::ControlTable() = default;
ControlTable::~ControlTable() { close(); }

EngineError ControlTable::open(const std::string& name) {
    close();
    model_ = std::make_unique<CKzComposite>();
    // Character fields of a control record are read up to 512 characters.
    model_->engine.longFieldReads = true;
    XbaseTables& tables = XbaseTables::attach(*model_);
    std::string path = name;
    // "jobs" becomes "jobs.DBF", while "jobs.dat" stays as it is. A path that findExisting does
    // not find still goes to mfopen, whose error is returned.
    if (files::extensionPart(path).empty()) path += ".DBF";
    if (auto found = files::findExisting(path)) path = found->string();
    int slot = -1;
    const EngineError e = tables.mfopen(path, slot, true, nullptr);
    if (e != EngineError::Ok) {
        model_.reset();
        return e;
    }
    // Set before PrepareRecordAccess, so that close() on its failure also runs EndRecordAccess
    // before the model goes.
    slot_ = slot;
    // Every field of a control record is read.
    for (auto& f : model_->fields) f->fieldFlags |= kFfUsed;
    const EngineError prepared = model_->PrepareRecordAccess(0);
    if (prepared != EngineError::Ok) {
        close();
        return prepared;
    }
    return EngineError::Ok;
}

void ControlTable::close() {
    if (model_ && slot_ >= 0) model_->EndRecordAccess();
    slot_ = -1;
    model_.reset();
}

std::uint32_t ControlTable::recordCount() const {
    const TableSlot* s = model_ ? model_->Slot(slot_) : nullptr;
    return s ? s->recordCount : 0;
}

std::vector<ControlField> ControlTable::fields() const {
    std::vector<ControlField> out;
    if (!model_) return out;
    for (const auto& f : model_->fields) {
        ControlField c;
        c.name = f->name;
        c.kind = kindOf(*f);
        out.push_back(std::move(c));
    }
    return out;
}

bool ControlTable::read(std::uint32_t n, ControlRecord* record) {
    TableSlot* s = model_ ? model_->Slot(slot_) : nullptr;
    if (!s || n < 1 || n > s->recordCount) return false;
    XbaseTables* tables = XbaseTables::of(*model_);
    // lmfrdflds is judged by lastError alone, so an error left from an earlier call must be
    // cleared or it would fail this read.
    model_->engine.lastError = EngineError::Ok;
    if (tables->IsRecordDeleted(*s, n)) return false;
    s->recordNumber = n;
    tables->lmfrdflds(*s);
    if (model_->engine.lastError != EngineError::Ok) return false;
    // Cleared only once the read has succeeded: on false the caller's record keeps what it held.
    record->fields.clear();
    for (const auto& f : model_->fields) {
        ControlField c;
        c.name = f->name;
        c.kind = kindOf(*f);
        if (f->value) {
            switch (c.kind) {
            case ControlFieldKind::Character: c.text = f->textValue(); break;
            case ControlFieldKind::Numeric:
                // A blank number is given as 0 with blank set, which tells it from a stored 0.
                c.blank = (f->valueState & kVsBlank) != 0 || isBlankNumber(f->numberValue());
                c.number = c.blank ? 0 : f->numberValue();
                break;
            case ControlFieldKind::Logical: c.logical = f->logicalValue(); break;
            case ControlFieldKind::Other: break;
            }
        }
        record->fields.push_back(std::move(c));
    }
    return true;
}

}  // namespace kz::viewer
