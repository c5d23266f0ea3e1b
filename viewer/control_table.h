#pragma once
// Control tables: dBASE tables whose field names are control keys, one
// report per record. The table is read through the xBase data engine into
// a record model of its own, so that reading it never disturbs the report
// about to run.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/engine_errors.h"

namespace kz {
class CKzComposite;
}

namespace kz::viewer {

enum class ControlFieldKind { Character, Numeric, Logical, Other };

// One field of the current control record.
struct ControlField {
    std::string name;
    ControlFieldKind kind = ControlFieldKind::Other;
    std::string text;      // a character field's value as stored
    double number = 0;     // a numeric field's value
    bool blank = false;    // a numeric field without a value
    bool logical = false;  // a logical field's value
};

struct ControlRecord {
    std::vector<ControlField> fields;
    // The field of that name (without regard to case), or null.
    const ControlField* find(std::string_view name) const;
};

// The structure check: the table serves when it has an RI_REPORT or
// RI_REPPICK character field and no key field of the wrong type (a
// character field named like a flag or number key, a numeric field named
// like a text or flag key, a logical field named like a text or number key).
bool controlTableServes(const std::vector<ControlField>& fields);

class ControlTable {
public:
    ControlTable();
    ~ControlTable();
    ControlTable(const ControlTable&) = delete;
    ControlTable& operator=(const ControlTable&) = delete;

    // Opens the table (".DBF" added when the name has none; the name found
    // without regard to case). Ok or the engine's reason.
    EngineError open(const std::string& name);
    void close();
    bool isOpen() const { return slot_ >= 0; }
    std::uint32_t recordCount() const;
    // The fields, without values (for the structure check).
    std::vector<ControlField> fields() const;
    // Reads record n into *record: false when it cannot be read (a deleted
    // record among them).
    bool read(std::uint32_t n, ControlRecord* record);

private:
    std::unique_ptr<CKzComposite> model_;
    int slot_ = -1;
};

}  // namespace kz::viewer
