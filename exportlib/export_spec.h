#pragma once
// The pivot export's specification: one fixed block of 7978 bytes that the
// host keeps with the export entry and writes into the report file
// unchanged. The library holds a working copy for one call only: loaded
// from the host at the start, stored back at the end when it changed.
//
// The block's first 52 bytes held the host's callback addresses where the
// block was made; here they stay zero in every copy, stored or working,
// and nothing ever calls through them: the callbacks travel beside the
// block (SpecCall).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "expr/run/callbacks.h"

namespace kz::xtab {

constexpr std::size_t kExportSpecSize = 7978;

// Offsets of the block's fields.
enum SpecOffset : std::size_t {
    kSpecEntryIndex = 52,         // int16
    kSpecSummary = 54,            // int16: 1 one row per group
    kSpecDataFile = 316,          // text of 520
    kSpecCaption = 836,           // text of 260
    kSpecCommand = 1096,          // text of 2050
    kSpecRowCount = 3146,         // int16
    kSpecColumnCount = 3148,      // int16
    kSpecValueCount = 3150,       // int16
    kSpecFieldTotal = 3152,       // int16: fields at the last close
    kSpecValueTypes = 3154,       // 100 x int16, -1 not chosen
    kSpecRunTime = 3354,          // int16
    kSpecDestination = 3356,      // int16: 1 printer, 2 file, 3 display
    kSpecRunText = 3358,          // text of 260
    kSpecOutputFile = 3618,       // text of 260
    kSpecFieldTextLength = 3878,  // uint16
    kSpecFieldText = 3880,        // 4096 bytes
    kSpecChanged = 7976,          // int16
};
constexpr std::size_t kSpecCallbackBytes = 52;
constexpr std::size_t kSpecFieldTextSize = 4096;
constexpr int kMaxValueFields = 100;

// Value types of value fields: the row of the Value Type list.
enum ValueType : std::int16_t {
    kValueUnset = -1,
    kValueCount = 0,
    kValueSum,
    kValueAverage,
    kValueMin,
    kValueMax,
    kValueStdDev,
    kValueVariance,
};
constexpr int kValueTypeCount = 7;

class ExportSpec {
public:
    // A new block: all zero, every value type unset, summary on.
    ExportSpec();
    static ExportSpec fromBytes(const std::uint8_t* data, std::size_t size);

    const std::array<std::uint8_t, kExportSpecSize>& bytes() const { return bytes_; }

    std::int16_t i16(std::size_t offset) const;
    void setI16(std::size_t offset, std::int16_t value);
    // A text field: its bytes up to the first zero.
    std::string text(std::size_t offset, std::size_t size) const;
    // Stores a text cut to size - 1 bytes and zero-filled.
    void setText(std::size_t offset, std::size_t size, std::string_view text);

    std::int16_t valueType(int k) const;
    void setValueType(int k, std::int16_t type);
    // Takes the value type of field k away; the later ones move down and
    // the freed last place becomes unset.
    void removeValueType(int k);

    // The field text: its pairs of alias and field name.
    std::string fieldText() const;
    // False (nothing changed) when it would not fit the 4096 bytes.
    bool setFieldText(std::string_view text);
    // The n-th pair of the field text (from 0); false past its end.
    bool fieldPair(int n, std::string& alias, std::string& name) const;

    bool changed() const { return i16(kSpecChanged) != 0; }
    void setChanged(bool changed) { setI16(kSpecChanged, changed ? 1 : 0); }

private:
    std::array<std::uint8_t, kExportSpecSize> bytes_{};
};

// One entry-point call: the host's callback table and the entry index.
struct SpecCall {
    const expr::ExportCallbackTable* table = nullptr;
    std::int32_t index = 0;
};

// LoadExportSpec: the stored block (a block of another size or none gives
// a new one), the entry index set, the caption made from the entry's name,
// the changed flag cleared.
ExportSpec LoadExportSpec(const SpecCall& call, std::string_view entryName);
// StoreExportSpec: a changed block goes back to the host and marks the
// entry chosen (1, 1); else the entry's value becomes 0, 0.
void StoreExportSpec(const SpecCall& call, const ExportSpec& spec);

}  // namespace kz::xtab
