#include "platform/printers/cups_destinations.h"

#include <cups/cups.h>

namespace kz::printers {

std::vector<Destination> cupsDestinations() {
    std::vector<Destination> out;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        Destination x;
        x.name = d.name ? d.name : "";
        if (d.instance) x.name += std::string("/") + d.instance;
        if (const char* uri = cupsGetOption("device-uri", d.num_options, d.options)) x.deviceUri = uri;
        x.isDefault = d.is_default != 0;
        out.push_back(std::move(x));
    }
    cupsFreeDests(n, dests);
    return out;
}

}  // namespace kz::printers
