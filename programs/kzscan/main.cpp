// kzscan: prints the composite records of a report file, one line each.
#include <iostream>

#include "programs/kzscan/scan_report.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kzscan REPORT-FILE\n";
        return 2;
    }
    return kz::scanReport(argv[1], std::cout, std::cerr);
}
