#pragma once
// A driver module's entry table, checked before anything calls it: its
// magic word, interface version, size and kind must be the ones the host
// was built for. The module itself is loaded (and its version checked) by
// the versioned loader; this answers whether its table may be used.
#include <optional>
#include <string_view>

#include "platform/drivers/kz_driver_abi.h"

namespace kz::drivers {

enum class DriverTableError {
    None,
    Missing,     // the module exports no table, or the table is null
    BadMagic,    // not a driver table
    BadVersion,  // another interface version
    TooSmall,    // built with fewer entries than the host knows
    WrongKind,   // a record driver where a page driver is wanted, or the reverse
};

// The reason in words, for the message that refuses the module.
std::string_view describeDriverTableError(DriverTableError error);

class DriverModule {
public:
    // The table checked against the kind wanted.
    static std::optional<DriverModule> fromTable(const KzDriverTable* table, KzDriverKind kind,
                                                 DriverTableError* error = nullptr);
    // The table answered by the module's kzDriverTable export.
    static std::optional<DriverModule> fromExport(KzDriverTableFn tableFn, KzDriverKind kind,
                                                  DriverTableError* error = nullptr);

    KzDriverKind kind() const { return kind_; }
    // Whether the driver has the function of an ordinal (1..31).
    bool has(int ordinal) const;
    // The entry of an ordinal; its member for that ordinal is the one to
    // call. A null entry for a missing one or an ordinal out of range.
    KzDriverEntry entry(int ordinal) const;

private:
    DriverModule(const KzDriverTable* table, KzDriverKind kind) : table_(table), kind_(kind) {}
    const KzDriverTable* table_;
    KzDriverKind kind_;
};

}  // namespace kz::drivers
