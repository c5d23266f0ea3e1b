// kzscan: prints the composite records of a report file, one line each.
//   kzscan [--where LINE]... [--no-early] [--records] [--sort] [--totals] [--relations] REPORT-OR-TABLE
#include <cstring>
#include <iostream>

#include "programs/kzscan/scan_report.h"

// Returns 2 for a wrong command line, otherwise the result of scanReport.
int main(int argc, char** argv) {
    kz::ScanOptions options;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A --where at the very end has no line to take; it then matches no branch and falls
        // through to the usage text.
        if (std::strcmp(argv[i], "--where") == 0 && i + 1 < argc) {
            options.where.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-early") == 0) {
            options.earlyCheck = false;
        } else if (std::strcmp(argv[i], "--sort") == 0) {
            options.sorted = true;
        } else if (std::strcmp(argv[i], "--totals") == 0) {
            options.totals = true;
        } else if (std::strcmp(argv[i], "--relations") == 0) {
            options.relations = true;
        } else if (std::strcmp(argv[i], "--records") == 0) {
            options.recordNumbers = true;
        } else if (argv[i][0] != '-' && !path) {
            path = argv[i];
        } else {
            // Reached by an unknown option or a second path. Clearing a path already found is what
            // makes the check after the loop print the usage text.
            path = nullptr;
            break;
        }
    }
    if (!path) {
        std::cerr << "usage: kzscan [--where LINE]... [--no-early] [--records] [--sort] [--totals] [--relations] "
                     "REPORT-OR-TABLE\n";
        return 2;
    }
    return kz::scanReport(path, options, std::cout, std::cerr);
}
