#pragma once
// The printers' server library (libcups), loaded when the printers are
// first listed or a job first goes to a queue: a run that prints to a file
// never maps it and the libraries it brings. Only the calls made here are
// bound.
#include <cups/cups.h>

namespace kz::printers {

struct CupsLibrary {
    int (*getDests2)(http_t*, cups_dest_t**);
    const char* (*getOption)(const char*, int, cups_option_t*);
    void (*freeDests)(int, cups_dest_t*);
    int (*addOption)(const char*, const char*, int, cups_option_t**);
    int (*printFile2)(http_t*, const char*, const char*, const char*, int, cups_option_t*);
    void (*freeOptions)(int, cups_option_t*);
    const char* (*lastErrorString)();
};

// Loaded on the first use and kept for the program's life; null when the
// library cannot be loaded.
const CupsLibrary* cupsLibrary();

}  // namespace kz::printers
