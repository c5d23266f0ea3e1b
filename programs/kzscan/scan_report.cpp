// kzscan's work: opens a report file headless and delivers its composite
// records as a report run would, printing each.
#include "programs/kzscan/scan_report.h"

#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/run_hooks.h"
#include "platform/dialogs/message_sink.h"
#include "xbase/xbase_tables.h"

namespace kz {

namespace {

bool isTableField(const FieldEntry& e) {
    return e.tableSlot < kMaxTables && !(e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)) &&
           !e.isTotal();
}

}  // namespace

int scanReport(const std::filesystem::path& report, std::ostream& out, std::ostream& errors) {
    CKzDoc doc;
    auto* model = new CKzComposite();
    doc.SetRecordModel(model, [](CKzComposite* m) { delete m; });
    XbaseTables::attach(*model);
    model->host = &doc;
    expr::exprState(*model);
    // Questions are answered No and messages go to the error stream.
    setMessageHandler([&](int, std::string_view text) {
        errors << text << '\n';
        return kIdNo;
    });
    if (doc.OpenReportFile(report) != Outcome::Done) return 1;

    // Every field of every table, in slot order.
    std::vector<FieldEntry*> columns;
    for (int slot = 0; slot < kMaxTables; ++slot)
        for (auto& f : model->fields)
            if (f->tableSlot == slot && isTableField(*f)) {
                f->fieldFlags |= kFfUsed;
                columns.push_back(f.get());
            }
    model->MarkLinkFieldsUsed();
    model->BuildEvaluationOrder();
    if (model->PrepareRecordAccess(1) != EngineError::Ok || model->RewindToScopeStart() != 0) {
        errors << model->GetEngineErrorText(EngineError::NoMemory) << '\n';
        return 1;
    }
    model->run.passNumber = 3;
    EngineError r;
    while ((r = model->GetNextRecord(nullptr)) == EngineError::Ok) {
        std::string line;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) line += '|';
            const FieldEntry& e = *columns[i];
            if (!(e.valueState & kVsBlank) && e.value) line += formatPlainValue(e, e.value, -1);
        }
        out << line << '\n';
    }
    const TableSlot* failing = model->engine.errorTable;
    model->CloseRunFiles(true);
    model->DeleteComponentsFile();
    model->EndRecordAccess();
    if (r == EngineError::NoMoreRecords) return 0;
    errors << model->GetEngineErrorText(r);
    if (failing) errors << " (" << failing->alias << ")";
    errors << '\n';
    return 1;
}

}  // namespace kz
