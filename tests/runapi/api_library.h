#pragma once
// The run-time API's shared libraries loaded by name, as their callers load
// them, with the entries the tests call.
#include <gtest/gtest.h>

#include <string>

#include "platform/dynlib/dynlib.h"
#include "runapi/kzrpt.h"
#include "tests/support/test_support.h"

namespace kz::test {

// One edition's library with the entries the tests call.
struct Api {
    dynlib::Library lib;
    explicit Api(const char* file) {
        std::string error;
        auto opened = dynlib::Library::openByPath(moduleFolder() / file, &error);
        EXPECT_TRUE(opened) << error;
        if (opened) lib = std::move(*opened);
    }
    template <typename F>
    F fn(const char* name) const {
        auto f = lib.function<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    using Get = std::int16_t (*)(std::int32_t, char*, std::int32_t);
    std::string get(const char* name, std::int32_t h, bool* ok = nullptr) const {
        char buffer[KZRPT_FILTER_SIZE] = "?";
        const std::int16_t r = fn<Get>(name)(h, buffer, sizeof buffer);
        if (ok) *ok = r != 0;
        return buffer;
    }
    // The pending error as "<class>: <text>", or "" when none.
    std::string error(std::int32_t h) const {
        char text[KZRPT_ERROR_SIZE] = {};
        char cls = 0;
        if (!fn<std::int16_t (*)(std::int32_t, char*, std::int32_t, char*)>("getErrorInfo")(h, text, sizeof text, &cls))
            return {};
        return std::string(1, cls) + ": " + text;
    }
    std::int32_t openXbase(const std::string& library, const std::string& report) const {
        char lb[KZRPT_NAME_SIZE] = {}, rb[KZRPT_NAME_SIZE] = {};
        library.copy(lb, sizeof lb - 1);
        report.copy(rb, sizeof rb - 1);
        return fn<kzrpt_chooseReport_fn>("chooseReport")("test", lb, sizeof lb, rb, sizeof rb);
    }
    // dataSource: in, the data source the runs read (empty: the report's);
    // out, the one the library gives back.
    std::int32_t openSql(const std::string& report, std::string* dataSource) const {
        char lb[KZRPT_NAME_SIZE] = {}, rb[KZRPT_NAME_SIZE] = {}, ds[KZRPT_SQL_NAME_SIZE] = {};
        report.copy(rb, sizeof rb - 1);
        if (dataSource) dataSource->copy(ds, sizeof ds - 1);
        const std::int32_t h =
            fn<kqrpt_chooseReport_fn>("chooseReport")("test", lb, sizeof lb, rb, sizeof rb, "sam", "pw", ds, sizeof ds);
        if (dataSource) *dataSource = ds;
        return h;
    }
};

inline const Api& xbase() {
    static Api api("libkzrpt32.so");
    return api;
}
inline const Api& sqlApi() {
    static Api api("libkqrpt32.so");
    return api;
}

}  // namespace kz::test
