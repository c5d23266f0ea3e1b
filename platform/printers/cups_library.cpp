/*
 * Opens libcups at run time and fills a table of function pointers, all or nothing. The first
 * request does the loading; later ones get the same table, or null again after a failure.
 */
#include "platform/printers/cups_library.h"

#include <optional>
#include <type_traits>

#include "platform/dynlib/dynlib.h"

namespace kz::printers {

namespace {

// The library handle stays beside the pointers, which are valid only while it is loaded.
struct Loaded {
    std::optional<dynlib::Library> library;
    CupsLibrary calls{};
};

Loaded load() {
    Loaded l;
    l.library = dynlib::Library::openSystem("libcups.so.2");
    if (!l.library) return l;
    const dynlib::Library& lib = *l.library;
    bool complete = true;
    // The slot's own type sets the function type asked for; one missing name leaves complete false
    // for good.
    auto bind = [&](auto& slot, const char* name) {
        slot = lib.function<std::remove_reference_t<decltype(slot)>>(name);
        complete = complete && slot != nullptr;
    };
    bind(l.calls.getDests2, "cupsGetDests2");
    bind(l.calls.getOption, "cupsGetOption");
    bind(l.calls.freeDests, "cupsFreeDests");
    bind(l.calls.addOption, "cupsAddOption");
    bind(l.calls.printFile2, "cupsPrintFile2");
    bind(l.calls.freeOptions, "cupsFreeOptions");
    bind(l.calls.lastErrorString, "cupsLastErrorString");
    if (!complete) l.library.reset();
    return l;
}

}  // namespace

const CupsLibrary* cupsLibrary() {
    static const Loaded loaded = load();
    return loaded.library ? &loaded.calls : nullptr;
}

}  // namespace kz::printers
