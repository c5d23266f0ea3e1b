// kzscan's work: opens a report file headless and delivers its composite
// records as a report run would, printing each.
#include "programs/kzscan/scan_report.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "document/selected_records_sort.h"
#include "expr/definitions/text_file_reader.h"
#include "expr/query/query_lines.h"
#include "model/query/query_analysis.h"
#include "model/query/query_evaluator.h"
#include "platform/strings/message_text.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/run_hooks.h"
#include "platform/dialogs/message_sink.h"
#include "run/pass/totals_prepass.h"
#include "xbase/xbase_tables.h"

namespace kz {

namespace {

// True for a column read straight from a table. Calculations, user-defined fields, totals and
// duplicates of a field are left out, so a column is not printed twice.
bool isTableField(const FieldEntry& e) {
    return e.tableSlot < kMaxTables && !(e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)) &&
           !e.isTotal();
}

// The selected records sorted by the report's sort order into a
// sorted-records file: 0, or 1 with the reason on errors.
int sortRecords(CKzComposite& model, std::string& sortedFile, std::ostream& errors) {
    // One entry longer than the directions, which leaves room for a null after a full set of keys;
    // the loop below stops at the first null.
    std::array<FieldEntry*, kMaxSortFields + 1> keys{};
    std::array<std::uint16_t, kMaxSortFields> directions{};
    if (model.BuildSortKeys(keys, directions) == 1) {
        errors << model.GetEngineErrorText(model.engine.lastError) << '\n';
        return 1;
    }
    std::vector<const FieldEntry*> sortKeys;
    std::vector<std::uint8_t> ascending;
    for (std::size_t i = 0; i < kMaxSortFields && keys[i]; ++i) {
        // The keys are marked as used here because a sort field need not be among the columns
        // marked by the caller.
        keys[i]->fieldFlags |= kFfUsed;
        sortKeys.push_back(keys[i]);
        ascending.push_back(directions[i] != 0);
    }
    return doc::SortSelectedRecords(model, sortKeys, ascending, sortedFile);
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The cast to unsigned char is needed: tolower is undefined for negative values, which letters
    // beyond ASCII can have where char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A field by NAME or ALIAS->NAME; -1 none.
int findField(const CKzComposite& model, const std::string& text) {
    // "CUST->NAME" splits into the alias CUST and the name NAME. Without an arrow the alias stays
    // empty and the first field of that name wins, whichever table it belongs to.
    const std::size_t arrow = text.find("->");
    const std::string alias = arrow == std::string::npos ? std::string() : text.substr(0, arrow);
    const std::string name = arrow == std::string::npos ? text : text.substr(arrow + 2);
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        const FieldEntry& e = *model.fields[i];
        if (e.isDuplicate() || !sameName(e.name, name)) continue;
        if (!alias.empty()) {
            const TableSlot* t = model.Slot(e.tableSlot);
            if (!t || !sameName(t->alias, alias)) continue;
        }
        return static_cast<int>(i);
    }
    return -1;
}

// One query line from its text; false (and why) when it does not read.
bool readWhere(const CKzComposite& model, const std::string& text, bool first, expr::QueryLine& line,
               std::string& why) {
    // The order is part of the encoding: an operator's code is its position plus one, so ">=" is
    // 4, and 0 is left to mean that none matched.
    static const char* const kOps[] = {"=", "<>", ">", ">=", "<", "<=", "range", "!range", "in", "!in"};
    std::istringstream in(text);
    std::string word;
    in >> word;
    // A line after the first may begin with "and" (1) or "or" (2), in lower case; without either
    // it is joined by "and". On the first line such a word is not a connective and is looked up as
    // a field name.
    if (!first && (word == "and" || word == "or")) {
        line.connective = word == "and" ? 1 : 2;
        in >> word;
    } else if (!first) {
        line.connective = 1;
    }
    // Words are split at white space, so an opening bracket counts only when it stands alone: "( (
    // NAME" opens two, while "(NAME" is taken as a field name.
    while (word == "(") {
        ++line.openBrackets;
        in >> word;
    }
    line.fieldId = findField(model, word);
    if (line.fieldId < 0) {
        why = "no field " + word;
        return false;
    }
    std::string op;
    in >> op;
    line.op = 0;
    for (int i = 0; i < 10; ++i)
        if (op == kOps[i]) line.op = static_cast<std::uint8_t>(i + 1);
    if (!line.op) {
        why = "no operator " + op;
        return false;
    }
    std::string rest;
    std::getline(in, rest);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    // Strips trailing spaces and closing brackets from the value. A bracket counts only after a
    // space or as the whole rest: "10 ) )" closes two and leaves "10", while "f(x)" keeps its
    // bracket as part of the value.
    while (rest.size() >= 1 &&
           (rest.back() == ' ' || (rest.back() == ')' && (rest.size() == 1 || rest[rest.size() - 2] == ' ')))) {
        if (rest.back() == ')') ++line.closeBrackets;
        rest.pop_back();
    }
    line.valueText = rest;
    return true;
}

// Replaces the model's query with the lines; false (message on errors)
// when one is wrong.
bool installWhere(CKzComposite& model, const std::vector<std::string>& where, std::ostream& errors) {
    expr::QueryEnvironment env;
    std::vector<expr::QueryLine> lines(where.size());
    for (std::size_t i = 0; i < where.size(); ++i) {
        std::string why;
        if (!readWhere(model, where[i], i == 0, lines[i], why)) {
            errors << where[i] << ": " << why << '\n';
            return false;
        }
    }
    expr::QueryStatus status{};
    int line = 0;
    // A warning does not stop the query. For a real error, line is the index of the line at fault,
    // used to show its text.
    if (!expr::ValidateQuery(model, env, lines, status, line) && !expr::isQueryWarning(status)) {
        errors << where[static_cast<std::size_t>(line)] << ": " << messageText(expr::queryStatusTextId(status)) << '\n';
        return false;
    }
    expr::QueryEncodeError error{};
    bool changed = false;
    if (!expr::EncodeQuery(model, env, lines, error, changed)) {
        errors << "the query is too long\n";
        return false;
    }
    return true;
}

// The groups' totals as the printing pass reads them back: at each record
// that starts a group the blocks from the breaking level inward are read
// (or, groups sorted by totals, were read with the group), and the group
// fields and the totals are printed.
class GroupTotalsPrinter : public RunHooks {
public:
    // Gathers the group fields from the outermost inward and the totals computed before printing.
    // The pointers belong to the model, so the printer must not be used after it.
    GroupTotalsPrinter(CKzComposite& model, std::ostream& out) : model_(model), out_(out) {
        const ReportOrder order = model.Order();
        for (int g = 0; g < order.groupCount(); ++g)
            groups_.push_back(model.GetFieldEntry(order.groups[static_cast<std::size_t>(g)].field));
        for (auto& f : model.fields)
            if (f->isTotal() && (f->kindFlags & kKfPreTotal) && !f->isDuplicate()) totals_.push_back(f.get());
        last_.resize(groups_.size());
    }
    // Finds the outermost group whose value changed. After North, Oslo a record with North, Bergen
    // breaks at level 1; the first record breaks at 0. All values are stored even once a break is
    // found, so that the next record is compared with this one in full.
    EngineError onRecordRead(FieldEntry*, RecordHookKind kind) override {
        if (kind != RecordHookKind::RecordAccepted) return EngineError::Ok;
        breaking_ = first_ ? 0 : -1;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            std::string now = text(groups_[g]);
            if (breaking_ < 0 && now != last_[g]) breaking_ = static_cast<int>(g);
            last_[g] = std::move(now);
        }
        if (first_ && groups_.empty()) breaking_ = 0;
        first_ = false;
        // breaking_ must be settled before this call, since totalsReloadLevel answers from it.
        if (const EngineError r = model_.LoadPreprocessedTotals(); r != EngineError::Ok) return r;
        // Records inside a running group print nothing, so there is one line per group start, or a
        // single line when the report has no groups.
        if (breaking_ < 0) return EngineError::Ok;
        std::string line;
        for (const std::string& v : last_) line += v + '|';
        // Group values each end in a bar and totals are parted by one, as in
        // "North|Oslo|3|150.00".
        for (std::size_t i = 0; i < totals_.size(); ++i) line += (i ? "|" : "") + text(totals_[i]);
        out_ << line << '\n';
        return EngineError::Ok;
    }
    // Translates the breaking group into the level the model keeps for it in its totals; -1 says
    // that no group broke.
    int totalsReloadLevel() override {
        return breaking_ >= 0 && breaking_ < kMaxGroups ? model_.totals.groupLevel[static_cast<std::size_t>(breaking_)]
                                                        : -1;
    }

private:
    // A missing field, a missing value and a blank one all give an empty text, so a change between
    // them does not start a group.
    static std::string text(const FieldEntry* e) {
        return e && e->value && !(e->valueState & kVsBlank) ? formatPlainValue(*e, e->value, -1) : std::string();
    }
    CKzComposite& model_;
    std::ostream& out_;
    std::vector<FieldEntry*> groups_, totals_;
    std::vector<std::string> last_;
    int breaking_ = -1;
    bool first_ = true;
};

// The extension is compared in lower case, so CUSTOMER.DBF is a table as well.
bool isTablePath(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".dbf";
}

}  // namespace

// Opens the report, sets the query, marks the fields to read, then sorts and totals if asked, and
// last reads the records in one loop. Returns 0 when the records ran out or the relations were
// listed, 1 on errors.
int scanReport(const std::filesystem::path& report, const ScanOptions& options, std::ostream& out,
               std::ostream& errors) {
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
    // A bare table is opened as a new blank report over it, so the rest runs the same way for
    // both.
    if (isTablePath(report) ? doc.NewReport(doc::NewReportMode::Blank, report.string()) != Outcome::Done
                            : doc.OpenReportFile(report) != Outcome::Done)
        return 1;
    // The given lines must replace the report's query before the next step, which marks the fields
    // of whatever query the model holds.
    if (!options.where.empty() && !installWhere(*model, options.where, errors)) return 1;
    MarkQueryFields(*model, model->query.code.bytes());

    // Every field of every table, in slot order.
    std::vector<FieldEntry*> columns;
    // Going slot by slot fixes the order of the printed columns: the first table's fields come
    // first, whatever their order in the model.
    for (int slot = 0; slot < kMaxTables; ++slot)
        for (auto& f : model->fields)
            if (f->tableSlot == slot && isTableField(*f)) {
                f->fieldFlags |= kFfUsed;
                columns.push_back(f.get());
            }
    model->MarkLinkFieldsUsed();
    model->BuildEvaluationOrder();
    // Listing the relations reads no records; the numbers start at 1 and end where FormatRelation
    // finds no more.
    if (options.relations) {
        model->BuildRelationTree();
        std::string line, sentence;
        for (int n = 1; model->FormatRelation(n, line) == 0; ++n) {
            model->DescribeRelation(n, sentence);
            out << n << ' ' << line << '\n' << "  " << sentence << '\n';
        }
        return 0;
    }
    // The report's query selects the records (the sort's too), tested early
    // as the tables are read unless that is switched off.
    CompiledQuery query(*model);
    query.setEarlyCheck(options.earlyCheck);
    if (const QueryCompileError e = query.compile(); e != QueryCompileError::None) {
        errors << "the query does not compile (" << static_cast<int>(e) << ")\n";
        return 1;
    }
    // The model now points at a local object that is destroyed before doc and its model. Each
    // return from here on therefore first puts noRecordQuery back, and a new one must do the same.
    model->recordQuery = &query;
    std::string sortedFile;
    // Totals need the sort too when the report has sort fields, even without --sort.
    if ((options.sorted || (options.totals && model->Order().sortCount() > 0)) &&
        sortRecords(*model, sortedFile, errors) != 0) {
        model->recordQuery = &noRecordQuery();
        return 1;
    }
    // The totals pass reads the sorted records (or the tables, keeping
    // what it read for the pass that follows).
    std::string replayFile = sortedFile;
    if (options.totals) {
        if (!model->HasPreprocessedTotals()) {
            errors << "the report has no totals computed before printing\n";
            model->recordQuery = &noRecordQuery();
            return 1;
        }
        // The totals may draw on fields beyond the printed columns, so all are marked, and the
        // evaluation order is built again to match.
        for (auto& f : model->fields) f->fieldFlags |= kFfUsed;
        model->BuildEvaluationOrder();
        // An empty name means there are no sorted records and the pass reads the tables. The name
        // is read back afterwards because the pass may leave a file of its own to replay.
        model->delivery.componentsName = sortedFile;
        if (const EngineError e = run::TotalsPrepass(doc, *model).run(); e != EngineError::Ok) {
            errors << model->GetEngineErrorText(e) << '\n';
            model->recordQuery = &noRecordQuery();
            model->CloseRunFiles(true);
            model->DeleteComponentsFile();
            std::error_code ec;
            if (!sortedFile.empty()) std::filesystem::remove(sortedFile, ec);
            return 1;
        }
        replayFile = model->delivery.componentsName;
        if (model->BuildEvaluationOrder()) {
            errors << model->GetEngineErrorText(EngineError::CalcFailed) << '\n';
            model->recordQuery = &noRecordQuery();
            return 1;
        }
    }
    if (model->PrepareRecordAccess(1) != EngineError::Ok || model->RewindToScopeStart() != 0) {
        errors << model->GetEngineErrorText(EngineError::NoMemory) << '\n';
        model->recordQuery = &noRecordQuery();
        return 1;
    }
    model->run.passNumber = 3;
    GroupTotalsPrinter printer(*model, out);
    if (options.totals) {
        model->run.runSwitch = 1;
        model->runHooks = &printer;
    }
    // The records are replayed from the sorted file or from what the totals pass kept; with
    // neither, they come from the tables.
    if ((options.sorted || options.totals) && !replayFile.empty() &&
        model->OpenComponentsFile(replayFile) != EngineError::Ok) {
        errors << model->GetEngineErrorText(EngineError::PassFileMissing) << '\n';
        model->recordQuery = &noRecordQuery();
        return 1;
    }
    EngineError r;
    while ((r = model->GetNextRecord(nullptr)) == EngineError::Ok) {
        // The printer has already written its line from the hook while the record was being read.
        if (options.totals) continue;
        // With --sort this option has no effect, as sorted output already consists of record
        // numbers.
        if (options.recordNumbers && !options.sorted) {
            out << model->Slot(0)->recordNumber << '\n';
            continue;
        }
        std::string line;
        if (options.sorted) {
            // One number per table, parted by spaces: "12 3" is record 12 of the first table and 3
            // of the next.
            for (const auto& t : model->tables)
                if (t) line += (line.empty() ? "" : " ") + std::to_string(t->recordNumber);
            out << line << '\n';
            continue;
        }
        // A blank field still keeps its place, so the columns stay aligned: "A||5" has an empty
        // second one.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) line += '|';
            const FieldEntry& e = *columns[i];
            if (!(e.valueState & kVsBlank) && e.value) line += formatPlainValue(e, e.value, -1);
        }
        out << line << '\n';
    }
    model->recordQuery = &noRecordQuery();
    model->runHooks = &noRunHooks();
    model->run.runSwitch = 0;
    // Kept before the run's files are closed, because the error message that names the table is
    // written after the cleanup.
    const TableSlot* failing = model->engine.errorTable;
    model->CloseRunFiles(true);
    model->DeleteComponentsFile();
    if (!sortedFile.empty()) std::filesystem::remove(sortedFile);
    // The totals file and its index are the run's work files too.
    std::error_code ec;
    if (!model->totals.fileName.empty()) std::filesystem::remove(model->totals.fileName, ec);
    if (!model->totals.indexPath.empty()) std::filesystem::remove(model->totals.indexPath, ec);
    model->EndRecordAccess();
    // Running out of records is the normal end of the loop. Any other code is an error, reported
    // with the failing table's alias if there is one; lines printed before it stay in the output.
    if (r == EngineError::NoMoreRecords) return 0;
    errors << model->GetEngineErrorText(r);
    if (failing) errors << " (" << failing->alias << ")";
    errors << '\n';
    return 1;
}

}  // namespace kz
