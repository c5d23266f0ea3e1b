#pragma once
// A new report over a table file, saved as a report file, as the tests of
// runs and exports start from a user's saved report: the instant report,
// or one the test builds itself (from a text definition, say).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "xbase/xbase_tables.h"

namespace kz::doctest {

// Builds or changes the report in the document, whose record model has the
// table open as its master.
using ReportMaker = std::function<void(CKzDoc&, CKzComposite&)>;

// A new report over the table, made by `make` and saved as `report`. Fails
// the test (call it through ASSERT_NO_FATAL_FAILURE) when the table does
// not open or the report cannot be made or saved.
inline void saveNewReport(const std::filesystem::path& table, const std::filesystem::path& report,
                          const ReportMaker& make) {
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
    ASSERT_NO_FATAL_FAILURE(make(d, m));
    ASSERT_EQ(d.SaveReportFile(report), Outcome::Done);
}

// The instant report over the table (a record line of its fields), changed
// by `edit` when given, and saved.
inline void saveInstantReport(const std::filesystem::path& table, const std::filesystem::path& report,
                              const ReportMaker& edit = {}) {
    saveNewReport(table, report, [&](CKzDoc& d, CKzComposite& m) {
        ASSERT_EQ(d.BuildInstantReport(), Outcome::Done);
        if (edit) {
            ASSERT_NO_FATAL_FAILURE(edit(d, m));
        }
    });
}

}  // namespace kz::doctest
