/*
 * Opens libcurl at run time and hands out its functions as a table of pointers, or null with a
 * reason when the library or one of the functions is missing.
 */
#include "platform/mail/curl_library.h"

#include <optional>
#include <type_traits>

#include "platform/dynlib/dynlib.h"

namespace kz::mail {

namespace {

struct Loaded {
    std::optional<dynlib::Library> library;
    CurlLibrary calls{};
    std::string error;
};

Loaded load() {
    Loaded l;
    l.library = dynlib::Library::openSystem("libcurl.so.4", &l.error);
    if (!l.library) return l;
    const dynlib::Library& lib = *l.library;
    bool complete = true;
    auto bind = [&](auto& slot, const char* name) {
        // The pointer type comes from the table's own field, so a signature is written only in
        // CurlLibrary.
        slot = lib.function<std::remove_reference_t<decltype(slot)>>(name, &l.error);
        complete = complete && slot != nullptr;
    };
    bind(l.calls.easyInit, "curl_easy_init");
    bind(l.calls.easySetopt, "curl_easy_setopt");
    bind(l.calls.easyPerform, "curl_easy_perform");
    bind(l.calls.easyCleanup, "curl_easy_cleanup");
    bind(l.calls.easyStrerror, "curl_easy_strerror");
    bind(l.calls.slistAppend, "curl_slist_append");
    bind(l.calls.slistFreeAll, "curl_slist_free_all");
    // A partly filled table is useless, so the empty library marks the whole load as failed.
    if (!complete) l.library.reset();
    return l;
}

}  // namespace

const CurlLibrary* curlLibrary(std::string* error) {
    // Loaded once; never unloaded (the library keeps global state).
    static const Loaded loaded = load();
    // A failure is kept like a success: later calls give the same reason without trying again.
    if (!loaded.library) {
        if (error) *error = "the mail library cannot be loaded: " + loaded.error;
        return nullptr;
    }
    return &loaded.calls;
}

}  // namespace kz::mail
