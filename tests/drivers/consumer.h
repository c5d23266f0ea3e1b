#pragma once
// Runs an outside reader of an export file (a Python script beside the
// tests) and answers what it printed.
#include <cstdio>
#include <string>

#include "tests/support/test_support.h"

namespace kz::test {

inline std::string runConsumer(const std::string& script, const std::string& args) {
    const std::string cmd =
        "LC_ALL=C.UTF-8 /usr/bin/python3 '" + sourceFile("tests/drivers/" + script).string() + "' " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

}  // namespace kz::test
