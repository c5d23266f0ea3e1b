/*
 * Binds one edition's run-time library to typed function pointers and calls the reports through
 * them. load must have returned true before any other call that reaches the library, because the
 * pointers start null and the wrappers do not test them. Both editions share every binding except
 * chooseReport, whose parameters differ.
 */
#include "programs/kzicon/runtime_library.h"

namespace kz::kzicon {

template <typename F>
void RuntimeLibrary::bind(F& fn, const char* name) {
    // After the first failure the remaining binds do nothing, so error_ keeps the name or reason
    // that failed first.
    if (!error_.empty()) return;
    fn = lib_.function<F>(name, &error_);
    if (!fn && error_.empty()) error_ = std::string("no function ") + name;
}

bool RuntimeLibrary::load() {
    if (lib_.isOpen()) return true;
    error_.clear();
    auto lib = dynlib::Library::openByName(fileName(), &error_);
    if (!lib) return false;
    lib_ = std::move(*lib);
    bind(init_, "initRuntimeInstance");
    bind(end_, "endRuntimeInstance");
    // Both libraries export the same name with different signatures, so the edition decides which
    // pointer type receives it.
    if (xbase_)
        bind(chooseXbase_, "chooseReport");
    else
        bind(chooseSql_, "chooseReport");
    bind(endReport_, "endReport");
    bind(reset_, "resetErrorInfo");
    bind(getError_, "getErrorInfo");
    bind(setOutputDest_, "setOutputDest");
    bind(setWinTitle_, "setWinTitle");
    bind(setPrinter_, "setPrinter");
    bind(setFilterUsage_, "setFilterUsage");
    bind(setScopeUsage_, "setScopeUsage");
    bind(exec_, "execRuntime");
    if (!error_.empty()) {
        // Closing makes isOpen false again, so a later load starts afresh instead of reporting a
        // half-bound library as ready.
        lib_.close();
        return false;
    }
    return true;
}

std::int32_t RuntimeLibrary::chooseReport(const std::string& caller, char* library, std::int32_t librarySize,
                                          char* report, std::int32_t reportSize) {
    if (xbase_) return chooseXbase_(caller.c_str(), library, librarySize, report, reportSize);
    return chooseSql_(caller.c_str(), library, librarySize, report, reportSize, "", "", nullptr, 0);
}

bool RuntimeLibrary::errorInfo(std::int32_t handle, std::string* text, char* errorClass) {
    // Zeroed so that the text is an empty string when the call writes nothing.
    char buffer[KZRPT_ERROR_SIZE] = {};
    char cls = 0;
    const bool pending = getError_(handle, buffer, sizeof buffer, &cls) != 0;
    if (text) *text = buffer;
    if (errorClass) *errorClass = cls;
    return pending;
}

bool RuntimeLibrary::execRuntime(std::int32_t handle, std::string* message) {
    char buffer[KZRPT_ERROR_SIZE] = {};
    char outcome = 0;
    std::int32_t pages = 0;
    const bool ran = exec_(handle, 1, 0, &outcome, &pages, buffer, sizeof buffer) != 0;
    if (message) *message = buffer;
    return ran;
}

}  // namespace kz::kzicon
