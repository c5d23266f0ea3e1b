// batchstart: the batch launcher. With a set file and /RUN it runs the set
// unattended and ends; otherwise its window keeps, edits and runs report
// sets.
#include <cstdio>
#include <string>
#include <vector>

#include "programs/batchstart/batchstart_program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    if (!kz::batchstart::isLauncherCommandLine(args)) {
        std::fprintf(stderr, "%s\n", kz::batchstart::kUsage);
        return 2;
    }
    if (kz::batchstart::isUnattended(args)) return kz::batchstart::runUnattended(args);
    return kz::batchstart::runWithWindow(argc, argv);
}
