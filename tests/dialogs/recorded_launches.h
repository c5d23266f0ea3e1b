#pragma once
// The data dictionary's program starts, kept for the test to see instead of
// run: each as the program followed by its arguments.
#include <filesystem>
#include <string>
#include <vector>

#include "model/data_dictionary.h"

namespace kz::test {

struct RecordedLaunches : DictionaryLauncher {
    std::vector<std::vector<std::string>> started;
    void start(const std::filesystem::path&, const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path&) override {
        std::vector<std::string> call{program};
        call.insert(call.end(), args.begin(), args.end());
        started.push_back(call);
    }
};

}  // namespace kz::test
