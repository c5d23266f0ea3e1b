#pragma once
// The interpreter of a record model: made on first use and kept in the
// model's expression state, bound to the model's field list and user
// functions. These are the record model's evaluation entry points
// (EvaluateCode, EvaluateCalculation) in free-function form.
#include <cstdint>
#include <memory>
#include <vector>

#include "expr/run/interpreter_services.h"
#include "expr/run/work_area.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::expr {

class Interpreter;
class Program;
class UdfList;

// The model's interpreter; its settings are refreshed from the model on
// every evaluation (long character values, space-dot character, number
// tolerance).
Interpreter& modelInterpreter(CKzComposite& model);
// The model's list of user functions (also handed to the compiler).
UdfList& modelUdfs(CKzComposite& model);

// The evaluation services a record model answers itself: its table slots,
// memo headers and engine messages, a table's file name and the day of its
// last write, and look-ups through its index engine. The model's
// interpreter uses them unless other services are installed; the document
// derives from them for report names, the query and its date texts.
class ModelEvalServices : public EvalServices {
public:
    explicit ModelEvalServices(CKzComposite& model);
    ~ModelEvalServices() override;
    ModelEvalServices(const ModelEvalServices&) = delete;
    ModelEvalServices& operator=(const ModelEvalServices&) = delete;

    TableSlot* tableSlot(std::uint32_t number) override;
    // A memo's text through the record model's memo reader.
    long readMemo(FieldEntry& memo, bool previous, std::size_t offset, char* buf, std::size_t max) override;
    // A memo's text against a pattern, read in windows from its table as
    // the query matches memos.
    bool matchMemo(const char* pattern, FieldEntry& memo) override;
    // The report's query in plain words (the model's stored code and the
    // report's date texts); false without a query or when it does not fit.
    bool queryText(char* buf, std::size_t cap) override;
    // The viewer's run (setViewerRun): its query override and the values
    // its control source gives by name (names compared without case).
    QueryOverride queryOverride(char* buf, std::size_t cap) override;
    bool parameterValue(std::string_view name, char* buf, std::size_t cap, std::size_t& length) override;
    void copyMemoHeader(const FieldEntry& memo, bool previous, std::uint8_t* dest) override;
    void resetMemoValues() override;
    void showEngineError(EngineError code) override;
    // The table's path as opened (the master table for nullptr), or its
    // database container's name for it.
    std::size_t tableName(const TableSlot* slot, char* buf, std::size_t cap) override;
    bool lastUpdate(const TableSlot* slot, std::int32_t& day) override;
    // The master table's low (0) or high scope bound as text, empty for an
    // open side (LOSCOPE, HISCOPE).
    std::size_t scopeText(int which, char* buf, std::size_t cap) override;
    bool lookupValue(const LookupRequest& request, std::uint8_t* out, std::size_t cap) override;
    std::string_view defaultIndexExtension() override;

protected:
    CKzComposite& model_;

private:
    struct LookupWork;
    std::unique_ptr<LookupWork> work_;  // request texts kept between calls
};

// Tells the model's expressions that its report runs in a viewer, with the
// run's mode, entries and query override (work_area.h); a designer never
// calls it.
void setViewerRun(CKzComposite& model, ViewerRunState run);

// The report's international settings for date and time texts: kept in the
// model's expression state and handed to the compiler (date literals) and
// to the model's evaluation services (CTOD, DTOC, DTTOC, TTOC, ...).
void setReportIntl(CKzComposite& model, const IntlSettings& intl);
// Hands the kept settings on again (the date order from the short date
// picture; the space-dot character as the model has it now).
void applyReportDateSettings(CKzComposite& model);

// Runs code into dest (see Interpreter::evaluate).
int evaluateCode(CKzComposite& model, const std::uint8_t* code, std::uint8_t* dest, int width, std::uint32_t* flags,
                 int* previousMemo);
// The same for code of known length (an entry's).
int evaluateCode(CKzComposite& model, const std::vector<std::uint8_t>& code, std::uint8_t* dest, int width,
                 std::uint32_t* flags, int* previousMemo);

// Clears the entry's current value-state bits, evaluates its compiled
// expression into its value buffer with its width and ORs the flags into
// the value state; a memo field's previous value as the result marks the
// entry. Answers the evaluation's result (0 when the entry has no code).
int evaluateCalculation(CKzComposite& model, FieldEntry& entry);

// For a pass: the entry's code translated once, its field references
// resolved (empty when the entry has no code). Valid while the field list
// and the user functions stay as they are, as they do during a pass.
void prepareCalculation(CKzComposite& model, const FieldEntry& entry, Program& out);
// evaluateCalculation with the program prepared for the pass.
int evaluateCalculation(CKzComposite& model, FieldEntry& entry, const Program& program);

}  // namespace kz::expr
