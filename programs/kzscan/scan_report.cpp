// kzscan's work: opens a report file headless and delivers its composite
// records as a report run would, printing each.
#include "programs/kzscan/scan_report.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "document/selected_records_sort.h"
#include "expr/definitions/text_file_reader.h"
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

// The selected records sorted by the report's sort order into a
// sorted-records file: 0, or 1 with the reason on errors.
int sortRecords(CKzComposite& model, std::string& sortedFile, std::ostream& errors) {
    std::array<FieldEntry*, kMaxSortFields + 1> keys{};
    std::array<std::uint16_t, kMaxSortFields> directions{};
    if (model.BuildSortKeys(keys, directions) == 1) {
        errors << model.GetEngineErrorText(model.engine.lastError) << '\n';
        return 1;
    }
    std::vector<const FieldEntry*> sortKeys;
    std::vector<std::uint8_t> ascending;
    for (std::size_t i = 0; i < kMaxSortFields && keys[i]; ++i) {
        keys[i]->fieldFlags |= kFfUsed;
        sortKeys.push_back(keys[i]);
        ascending.push_back(directions[i] != 0);
    }
    return doc::SortSelectedRecords(model, sortKeys, ascending, sortedFile);
}

}  // namespace

int scanReport(const std::filesystem::path& report, std::ostream& out, std::ostream& errors, bool sorted) {
    CKzDoc doc;
    auto* model = new CKzComposite();
    doc.SetRecordModel(model, [](CKzComposite* m) { delete m; });
    XbaseTables::attach(*model);
    expr::useModelTextFileReader(*model);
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
    std::string sortedFile;
    if (sorted && sortRecords(*model, sortedFile, errors) != 0) return 1;
    if (model->PrepareRecordAccess(1) != EngineError::Ok || model->RewindToScopeStart() != 0) {
        errors << model->GetEngineErrorText(EngineError::NoMemory) << '\n';
        return 1;
    }
    model->run.passNumber = 3;
    if (sorted && model->OpenComponentsFile(sortedFile) != EngineError::Ok) {
        errors << model->GetEngineErrorText(EngineError::PassFileMissing) << '\n';
        return 1;
    }
    EngineError r;
    while ((r = model->GetNextRecord(nullptr)) == EngineError::Ok) {
        std::string line;
        if (sorted) {
            for (const auto& t : model->tables)
                if (t) line += (line.empty() ? "" : " ") + std::to_string(t->recordNumber);
            out << line << '\n';
            continue;
        }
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
    if (!sortedFile.empty()) std::filesystem::remove(sortedFile);
    model->EndRecordAccess();
    if (r == EngineError::NoMoreRecords) return 0;
    errors << model->GetEngineErrorText(r);
    if (failing) errors << " (" << failing->alias << ")";
    errors << '\n';
    return 1;
}

}  // namespace kz
