#pragma once
// An instant report over a table file, saved as a report file, as the tests
// of runs and exports start from a user's saved report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "xbase/xbase_tables.h"

namespace kz::doctest {

// Fails the test (call it through ASSERT_NO_FATAL_FAILURE) when the table
// does not open or the report cannot be built or saved.
inline void saveInstantReport(const std::filesystem::path& table, const std::filesystem::path& report) {
    MessageHandler old = setMessageHandler([](int, std::string_view) { return kIdOk; });
    struct Restore {
        MessageHandler& old;
        ~Restore() { setMessageHandler(old); }
    } restore{old};
    CKzComposite m;
    XbaseTables::attach(m);
    CKzDoc d;
    d.SetRecordModel(&m, nullptr);
    d.NewEmptyReport();
    int slot = -1;
    std::string path = table.string();
    ASSERT_EQ(m.source().openTable(path, slot, true, nullptr), EngineError::Ok);
    ASSERT_EQ(d.BuildInstantReport(), Outcome::Done);
    ASSERT_EQ(d.SaveReportFile(report), Outcome::Done);
}

}  // namespace kz::doctest
