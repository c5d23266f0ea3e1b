#pragma once
// The run-time API library of one edition as the shortcut maker calls it:
// loaded by its file name from the program's library folder when first
// needed, each function bound by its name (the types of runapi/kzrpt.h).
#include <cstdint>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "runapi/kzrpt.h"

namespace kz::kzicon {

class RuntimeLibrary {
public:
    explicit RuntimeLibrary(bool xbase) : xbase_(xbase) {}

    // "libkzrpt32.so" or "libkqrpt32.so".
    std::string fileName() const { return xbase_ ? "libkzrpt32.so" : "libkqrpt32.so"; }
    // Loads the library and binds its functions; false when it or one of
    // them cannot be found (the reason in error()).
    bool load();
    bool loaded() const { return lib_.isOpen(); }
    const std::string& error() const { return error_; }

    std::int16_t initRuntimeInstance() { return init_(); }
    std::int16_t endRuntimeInstance() { return end_(); }
    std::int32_t chooseReport(const std::string& caller, char* library, std::int32_t librarySize, char* report,
                              std::int32_t reportSize);
    std::int32_t endReport(std::int32_t handle) { return endReport_(handle); }
    void resetErrorInfo(std::int32_t handle) { reset_(handle); }
    // The pending error: its text and class (0 when none).
    bool errorInfo(std::int32_t handle, std::string* text, char* errorClass);
    void setOutputDest(std::int32_t handle, const std::string& v) { setOutputDest_(handle, v.c_str()); }
    void setWinTitle(std::int32_t handle, const std::string& v) { setWinTitle_(handle, v.c_str()); }
    void setPrinter(std::int32_t handle, const std::string& v) { setPrinter_(handle, v.c_str()); }
    void setFilterUsage(std::int32_t handle, char letter) { setFilterUsage_(handle, letter); }
    void setScopeUsage(std::int32_t handle, char letter) { setScopeUsage_(handle, letter); }
    // Runs the report; false with the message of the run.
    bool execRuntime(std::int32_t handle, std::string* message);

private:
    template <typename F>
    void bind(F& fn, const char* name);
    bool xbase_;
    dynlib::Library lib_;
    std::string error_;
    std::int16_t (*init_)() = nullptr;
    std::int16_t (*end_)() = nullptr;
    kzrpt_chooseReport_fn chooseXbase_ = nullptr;
    kqrpt_chooseReport_fn chooseSql_ = nullptr;
    std::int32_t (*endReport_)(std::int32_t) = nullptr;
    void (*reset_)(std::int32_t) = nullptr;
    std::int16_t (*getError_)(std::int32_t, char*, std::int32_t, char*) = nullptr;
    void (*setOutputDest_)(std::int32_t, const char*) = nullptr;
    void (*setWinTitle_)(std::int32_t, const char*) = nullptr;
    void (*setPrinter_)(std::int32_t, const char*) = nullptr;
    void (*setFilterUsage_)(std::int32_t, std::int16_t) = nullptr;
    void (*setScopeUsage_)(std::int32_t, std::int16_t) = nullptr;
    std::int32_t (*exec_)(std::int32_t, std::int16_t, std::int16_t, char*, std::int32_t*, char*,
                          std::int32_t) = nullptr;
};

}  // namespace kz::kzicon
