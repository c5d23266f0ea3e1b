#pragma once
// A report's content written as the report file a designer saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/report_codec.h"
#include "platform/storage/compound_file.h"

namespace kz::test {

inline void writeReportFile(const std::filesystem::path& path, const doc::ReportContent& c) {
    storage::Element root;
    root.isStorage = true;
    root.stream("Contents").data = doc::encodeReport(c, doc::Encoding::Storage, nullptr);
    std::string error;
    ASSERT_TRUE(storage::writeCompoundFile(path, root, &error)) << error;
}

}  // namespace kz::test
