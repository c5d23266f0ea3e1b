// kzscan: prints the composite records of a report file, one line each.
#include <iostream>
#include <string_view>

#include "programs/kzscan/scan_report.h"

int main(int argc, char** argv) {
    const bool sorted = argc == 3 && std::string_view(argv[1]) == "--sort";
    if (argc != 2 && !sorted) {
        std::cerr << "usage: kzscan [--sort] REPORT-FILE\n";
        return 2;
    }
    return kz::scanReport(argv[argc - 1], std::cout, std::cerr, sorted);
}
