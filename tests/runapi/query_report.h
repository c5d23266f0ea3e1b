#pragma once
// A report saved with a query of its own, as the designer's Query dialog
// stores it: the conditions written into the report's query code, which
// names its fields by the numbers the report saved them with.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "model/query_code.h"
#include "runapi/saved_settings.h"
#include "tests/document/report_file.h"

namespace kz::test {

using FieldNumber = std::function<std::int32_t(const char*)>;

inline void saveWithQuery(const std::filesystem::path& report,
                          const std::function<void(QueryCodeWriter&, const FieldNumber&)>& write) {
    std::string error;
    auto content = runapi::readReportContent("", report.string(), &error);
    ASSERT_TRUE(content) << error;
    const FieldNumber number = [&](const char* name) -> std::int32_t {
        for (const doc::StreamItem& s : content->items)
            if (const auto* f = std::get_if<doc::DataFieldItem>(&s.item); f && f->name == name)
                return static_cast<std::int32_t>(f->entry.field.number);
        ADD_FAILURE() << "the report has no field " << name;
        return -1;
    };
    QueryCodeWriter w;
    write(w, number);
    w.finish();
    content->queryCode = w.take();
    writeReportFile(report, *content);
}

}  // namespace kz::test
