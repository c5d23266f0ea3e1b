/*
 * Decides whether a loaded module's entry table may be used, and then hands out its entries. A
 * table comes in directly or through the module's export function, and both ways run the same
 * checks. A DriverModule exists only once they have passed, so its lookups read the table without
 * testing it again. It points into the module's own table, so the module must stay loaded as long
 * as the object is used.
 */
#include "platform/drivers/driver_module.h"

namespace kz::drivers {

std::string_view describeDriverTableError(DriverTableError error) {
    switch (error) {
    case DriverTableError::None: return "";
    case DriverTableError::Missing: return "the module has no driver table";
    case DriverTableError::BadMagic: return "the module's table is not a driver table";
    case DriverTableError::BadVersion: return "the driver was built for another interface version";
    case DriverTableError::TooSmall: return "the driver's table is smaller than the program's";
    case DriverTableError::WrongKind: return "the driver is not of the kind wanted";
    }
    return "";
}

std::optional<DriverModule> DriverModule::fromTable(const KzDriverTable* table, KzDriverKind kind,
                                                    DriverTableError* error) {
    auto fail = [&](DriverTableError e) -> std::optional<DriverModule> {
        if (error) *error = e;
        return std::nullopt;
    };
    // The order matters: the magic word shows that this is a driver table at all, and until it
    // matches, the version, size and kind mean nothing.
    if (!table) return fail(DriverTableError::Missing);
    if (table->magic != static_cast<std::uint32_t>(kKzDriverMagic)) return fail(DriverTableError::BadMagic);
    if (table->abiVersion != static_cast<std::uint32_t>(kKzDriverAbiVersion)) return fail(DriverTableError::BadVersion);
    // A larger table passes, since lookups stay within the slots the host knows.
    if (table->size < sizeof(KzDriverTable)) return fail(DriverTableError::TooSmall);
    if (table->kind != static_cast<std::uint32_t>(kind)) return fail(DriverTableError::WrongKind);
    if (error) *error = DriverTableError::None;
    return DriverModule(table, kind);
}

std::optional<DriverModule> DriverModule::fromExport(KzDriverTableFn tableFn, KzDriverKind kind,
                                                     DriverTableError* error) {
    if (!tableFn) {
        if (error) *error = DriverTableError::Missing;
        return std::nullopt;
    }
    return fromTable(tableFn(), kind, error);
}

bool DriverModule::has(int ordinal) const { return entry(ordinal).any != nullptr; }

KzDriverEntry DriverModule::entry(int ordinal) const {
    KzDriverEntry none{};
    none.any = nullptr;
    // Slot 0 is unused and the table has 32 slots, so 1 and 31 are read while 0 and 32 give the
    // null entry.
    if (ordinal < 1 || ordinal >= kKzOrdinalSlots) return none;
    return table_->ord[ordinal];
}

}  // namespace kz::drivers
