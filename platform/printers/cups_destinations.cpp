/*
 * Asks CUPS for its destinations and copies each into a plain record. The copies are made before
 * the CUPS array is freed, so the result holds no pointer into it. Without the library the list is
 * empty.
 */
#include "platform/printers/cups_destinations.h"

#include "platform/printers/cups_library.h"

namespace kz::printers {

std::vector<Destination> cupsDestinations() {
    std::vector<Destination> out;
    const CupsLibrary* lib = cupsLibrary();
    if (!lib) return out;  // no printers' server library: no printers
    cups_dest_t* dests = nullptr;
    const int n = lib->getDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        Destination x;
        x.name = d.name ? d.name : "";
        // An instance is part of the name: queue "office" with instance "draft" gives
        // "office/draft".
        if (d.instance) x.name += std::string("/") + d.instance;
        if (const char* uri = lib->getOption("device-uri", d.num_options, d.options)) x.deviceUri = uri;
        x.isDefault = d.is_default != 0;
        // A missing option gives null, which a std::string cannot be built from, so it becomes
        // empty text.
        auto option = [&d, lib](const char* key) {
            const char* v = lib->getOption(key, d.num_options, d.options);
            return std::string(v ? v : "");
        };
        // IPP printer states: 3 idle, 4 processing, 5 stopped.
        const std::string state = option("printer-state");
        // A missing or other state gives empty text.
        x.state = state == "3" ? "Ready" : state == "4" ? "Printing" : state == "5" ? "Stopped" : "";
        x.model = option("printer-make-and-model");
        x.location = option("printer-location");
        x.info = option("printer-info");
        out.push_back(std::move(x));
    }
    lib->freeDests(n, dests);
    return out;
}

}  // namespace kz::printers
