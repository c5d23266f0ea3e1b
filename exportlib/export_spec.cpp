// The export specification block and its trip to and from the host.
#include "exportlib/export_spec.h"

#include <algorithm>
#include <cstring>

#include "exportlib/xtab_texts.h"

namespace kz::xtab {

// Keeps the export's settings in one fixed byte block and reads and writes them by offset, so the
// block travels to the host and back as plain bytes. LoadExportSpec makes the working copy, the
// accessors change it, and StoreExportSpec returns it only when the changed flag is set. Setting a
// field does not raise that flag, so callers use setChanged themselves. Value types need an
// explicit -1 in a new block because zero already means kValueCount.
ExportSpec::ExportSpec() {
    for (int k = 0; k < kMaxValueFields; ++k) setValueType(k, kValueUnset);
    setI16(kSpecSummary, 1);
}

// Null data or another size gives a new block's defaults. The callback bytes are cleared after the
// copy, so addresses in the source do not survive.
ExportSpec ExportSpec::fromBytes(const std::uint8_t* data, std::size_t size) {
    ExportSpec spec;
    if (data && size == kExportSpecSize) std::memcpy(spec.bytes_.data(), data, kExportSpecSize);
    std::fill_n(spec.bytes_.begin(), kSpecCallbackBytes, 0);
    return spec;
}

std::int16_t ExportSpec::i16(std::size_t offset) const {
    // The low byte comes first whatever the machine's byte order; FF FF reads as -1. The offset
    // must leave room for two bytes.
    return static_cast<std::int16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

void ExportSpec::setI16(std::size_t offset, std::int16_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    bytes_[offset] = static_cast<std::uint8_t>(v & 0xFF);
    bytes_[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::string ExportSpec::text(std::size_t offset, std::size_t size) const {
    const auto* p = reinterpret_cast<const char*>(bytes_.data() + offset);
    // A field with no zero byte ends at its size.
    return std::string(p, strnlen(p, size));
}

void ExportSpec::setText(std::size_t offset, std::size_t size, std::string_view text) {
    // Clearing the whole field first removes the tail of a longer old text and supplies the
    // closing zero. A size of 0 would make size - 1 wrap round.
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), size, 0);
    std::memcpy(bytes_.data() + offset, text.data(), std::min(text.size(), size - 1));
}

std::int16_t ExportSpec::valueType(int k) const {
    if (k < 0 || k >= kMaxValueFields) return kValueUnset;
    return i16(kSpecValueTypes + 2u * static_cast<std::size_t>(k));
}

void ExportSpec::setValueType(int k, std::int16_t type) {
    if (k >= 0 && k < kMaxValueFields) setI16(kSpecValueTypes + 2u * static_cast<std::size_t>(k), type);
}

void ExportSpec::removeValueType(int k) {
    if (k < 0 || k >= kMaxValueFields) return;
    for (int i = k; i + 1 < kMaxValueFields; ++i) setValueType(i, valueType(i + 1));
    setValueType(kMaxValueFields - 1, kValueUnset);
}

std::string ExportSpec::fieldText() const {
    // Read as unsigned and capped: a stored -1 becomes 65535, then 4096, so the read stays inside
    // the field.
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::uint16_t>(i16(kSpecFieldTextLength)), kSpecFieldTextSize);
    return std::string(reinterpret_cast<const char*>(bytes_.data() + kSpecFieldText), length);
}

bool ExportSpec::setFieldText(std::string_view text) {
    if (text.size() > kSpecFieldTextSize) return false;
    std::fill_n(bytes_.begin() + kSpecFieldText, kSpecFieldTextSize, 0);
    std::memcpy(bytes_.data() + kSpecFieldText, text.data(), text.size());
    setI16(kSpecFieldTextLength, static_cast<std::int16_t>(text.size()));
    return true;
}

bool ExportSpec::fieldPair(int n, std::string& alias, std::string& name) const {
    const std::string t = fieldText();
    std::size_t pos = 0;
    // Each pair takes two lines: in "A\nX\nB\nY\n", pair 1 skips two line ends and yields B and Y.
    for (int line = 0; line < 2 * n; ++line) {
        pos = t.find('\n', pos);
        if (pos == std::string::npos) return false;
        ++pos;
    }
    const std::size_t aliasEnd = t.find('\n', pos);
    if (aliasEnd == std::string::npos) return false;
    const std::size_t nameEnd = t.find('\n', aliasEnd + 1);
    // The name needs its own line end too; on false, alias and name stay untouched.
    if (nameEnd == std::string::npos) return false;
    alias = t.substr(pos, aliasEnd - pos);
    name = t.substr(aliasEnd + 1, nameEnd - aliasEnd - 1);
    return true;
}

ExportSpec LoadExportSpec(const SpecCall& call, std::string_view entryName) {
    std::uint16_t size = 0;
    const void* stored = nullptr;
    if (call.table && call.table->getExportSpec) call.table->getExportSpec(call.index, &size, &stored);
    ExportSpec spec = stored && size == kExportSpecSize
                          ? ExportSpec::fromBytes(static_cast<const std::uint8_t*>(stored), size)
                          : ExportSpec();
    spec.setI16(kSpecEntryIndex, static_cast<std::int16_t>(call.index & 0xFFFF));
    spec.setText(kSpecCaption, 260, std::string(entryName) + xtabText(kXtabSpecification));
    // A block goes back with its flag set, so it is cleared here to count only this call's
    // changes.
    spec.setChanged(false);
    return spec;
}

void StoreExportSpec(const SpecCall& call, const ExportSpec& spec) {
    if (!call.table) return;
    if (spec.changed()) {
        call.table->setExportSpec(call.index, static_cast<std::uint16_t>(kExportSpecSize), spec.bytes().data());
        call.table->setExportEntryValue(call.index, 1, 1);
    } else {
        call.table->setExportEntryValue(call.index, 0, 0);
    }
}

}  // namespace kz::xtab
