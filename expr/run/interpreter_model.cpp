/*
 * Gives a record model its expression interpreter, built on first use together with its services
 * and user function list and then kept in the model's expression state. The evaluation functions
 * fetch that interpreter, copy the model's current settings into it and run the code, so a changed
 * setting takes effect at the next evaluation. Calculated fields pass through one shared wrapper
 * that sets the width and the value-state bits. In the other direction, the services class answers
 * the interpreter's questions from the model: memo texts, table names, query text, viewer
 * parameters and index look-ups.
 */
#include "expr/run/interpreter_model.h"

#include <sys/stat.h>

#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "platform/codepage/codepage.h"
#include "services/calendar.h"
#include "expr/builtins/builtins_common.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/run/interpreter.h"
#include "expr/definitions/udf.h"
#include "expr/query/query_text.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query/query_evaluator.h"
#include "model/table_slot.h"
#include "xbase/index/lookup_tables.h"
#include "xbase/xbase_tables.h"

namespace kz::expr {

namespace {

// The interpreter is given raw pointers to the services and the function list beside it, so this
// object has to stay at one address for its whole life; it is therefore made on the heap and held
// by a shared pointer.
struct RunState {
    explicit RunState(CKzComposite& model) : services(model) {}
    ModelEvalServices services;
    Interpreter interpreter;
    UdfList udfs;
};

RunState& runState(CKzComposite& model, ExprState& es) {
    if (!es.runState) {
        auto state = std::make_shared<RunState>(model);
        state->interpreter.setServices(&state->services);
        state->interpreter.setFields(&model.fields);
        state->interpreter.setUdfs(&state->udfs);
        es.runState = state;
        setCompilerUdfList(model, &state->udfs);
    }
    // The state is stored without its type. The cast holds because the block above stores a
    // RunState; nothing else may be put into es.runState.
    return *static_cast<RunState*>(es.runState.get());
}

RunState& runState(CKzComposite& model) { return runState(model, exprState(model)); }

// The model's settings into the interpreter's, the language's state given
// (a calculation's evaluation looks it up once, not once a setting).
void refreshSettings(CKzComposite& model, ExprState& es, Interpreter& in) {
    // Written straight into the interpreter's own settings; fields not assigned here keep the
    // value they have.
    InterpreterSettings& s = in.settings();
    s.longCharacterValues = es.longCharValues;
    s.spaceDot = static_cast<unsigned char>(model.compare.spaceDotChar);
    s.floatTolerance = model.compare.floatTolerance;
    s.floatRelTolerance = model.compare.floatRelTolerance;
    s.caseInsensitive = model.compare.caseCombined != 0;
    s.ansiTableText = model.compare.dbCharsAnsi != 0;
    s.oemCodePage = model.compare.oemCodePage;
    // Code runs in the edition it was compiled for: the SQL edition's
    // functions are known to both or to neither.
    s.program.edition = es.compile && es.compile->sqlEdition ? Edition::Sql : Edition::Xbase;
    // RIPARAM, KZUNIN and QUERY answer a viewer's run differently.
    s.program.role = es.viewerRun.viewer ? Role::Viewer : Role::Designer;
    s.viewerRunMode = es.viewerRun.runMode;
}

void refreshSettings(CKzComposite& model, Interpreter& in) { refreshSettings(model, exprState(model), in); }

bool isNtxIndex(std::string_view path) {
    std::size_t dot = path.rfind('.');
    // The last dot must be followed by exactly three characters: in "a.ntx" the dot is at 1 and
    // the size is 5, which leaves 4. Letters are folded by hand for ASCII, independent of the
    // locale.
    if (dot == std::string_view::npos || path.size() - dot != 4) return false;
    auto up = [](char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); };
    return up(path[dot + 1]) == 'N' && up(path[dot + 2]) == 'T' && up(path[dot + 3]) == 'X';
}

}  // namespace

void setReportIntl(CKzComposite& model, const IntlSettings& intl) {
    // Stored first, because applyReportDateSettings reads the settings back from the expression
    // state.
    exprState(model).reportIntl = intl;
    applyReportDateSettings(model);
}

void applyReportDateSettings(CKzComposite& model) {
    const IntlSettings& intl = exprState(model).reportIntl;
    const DateTimeTextSettings settings =
        dateTimeTextSettings(intl, static_cast<unsigned char>(model.compare.spaceDotChar));
    // The compiler and the services get the same settings, so that a date literal in the code and
    // a date text converted at run time are read by the same rules.
    compileState(model).dateSettings = settings;
    // The services the interpreter uses now (the document installs its own).
    EvalServices& services = runState(model).interpreter.services();
    services.intl = intl;
    services.dateTime = settings;
}

// The look-up's texts live as long as the services, so that a look-up
// repeated record after record reuses their room.
struct ModelEvalServices::LookupWork {
    kz::LookupRequest where;
    std::string fieldName;
    kz::LookupResult found;
};

ModelEvalServices::ModelEvalServices(CKzComposite& model) : model_(model) {}

// Defined here, where LookupWork is a complete type, as the unique_ptr needs to delete it.
ModelEvalServices::~ModelEvalServices() = default;

TableSlot* ModelEvalServices::tableSlot(std::uint32_t number) {
    // Compared as unsigned before the cast, so a huge number is refused and does not turn into a
    // negative slot index.
    return number < std::uint32_t(kMaxTables) ? model_.Slot(int(number)) : nullptr;
}

long ModelEvalServices::readMemo(FieldEntry& memo, bool previous, std::size_t offset, char* buf, std::size_t max) {
    return model_.ReadMemoText(memo, previous, offset, buf, max);
}

bool ModelEvalServices::matchMemo(const char* pattern, FieldEntry& memo) {
    CompiledQuery matcher(model_);
    return matcher.MatchMemo(pattern, memo);
}

void ModelEvalServices::copyMemoHeader(const FieldEntry& memo, bool previous, std::uint8_t* dest) {
    // Without a previous buffer the current value is used, the same fallback as in fieldBuffer. A
    // missing buffer or a copy onto itself is skipped.
    const std::uint8_t* from = previous && memo.previous ? memo.previous : memo.value;
    if (from && dest && from != dest) CKzComposite::CopyMemoHeader(from, dest);
}

void ModelEvalServices::resetMemoValues() { model_.ResetMemoValues(); }

void ModelEvalServices::showEngineError(EngineError code) { model_.ShowEngineError(code); }

std::size_t ModelEvalServices::tableName(const TableSlot* slot, char* buf, std::size_t cap) {
    // No slot means the master table in slot 0; if that is missing too, the name is empty.
    if (!slot) slot = model_.Slot(0);
    if (!slot) return detail::copyText(buf, cap, {});
    return detail::copyText(buf, cap, slot->containerName.empty() ? slot->path : slot->containerName);
}

bool ModelEvalServices::queryText(char* buf, std::size_t cap) {
    if (cap == 0) return false;
    QueryEnvironment env;
    env.intl = exprState(model_).reportIntl;
    std::string text;
    // One byte is held back for the NUL: with a cap of 256 the limit is 255 characters, and the
    // copy below moves the NUL along. The test for a zero cap keeps this subtraction from
    // wrapping.
    if (!GetQueryText(model_, env, cap - 1, text)) return false;
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return true;
}

QueryOverride ModelEvalServices::queryOverride(char* buf, std::size_t cap) {
    const ViewerRunState& run = exprState(model_).viewerRun;
    // The buffer is filled for a replaced query alone; with another answer its content means
    // nothing to the caller.
    if (run.query == QueryOverride::Replaced) detail::copyText(buf, cap, run.queryText);
    return run.query;
}

bool ModelEvalServices::parameterValue(std::string_view name, char* buf, std::size_t cap, std::size_t& length) {
    // The first entry whose name matches wins. Without a match, buf and length stay as they were.
    for (const auto& [entry, value] : exprState(model_).viewerRun.parameters) {
        if (!codepage::equalNoCase(entry, name)) continue;
        length = detail::copyText(buf, cap, value);
        return true;
    }
    return false;
}

void setViewerRun(CKzComposite& model, ViewerRunState run) { exprState(model).viewerRun = std::move(run); }

std::size_t ModelEvalServices::scopeText(int which, char* buf, std::size_t cap) {
    return detail::copyText(buf, cap, model_.FormatScopeValue(which != 0, 0));
}

bool ModelEvalServices::lastUpdate(const TableSlot* slot, std::int32_t& day) {
    if (!slot) slot = model_.Slot(0);
    // Set before the early returns, so day is defined on each of them. A table without a path
    // answers true with a blank day, while a file that cannot be examined answers false.
    day = kz::kBlankDate;
    if (!slot || slot->path.empty()) return true;
    struct stat st {};
    if (::stat(slot->path.c_str(), &st) != 0) return false;
    std::tm local{};
    time_t t = st.st_mtim.tv_sec;
    if (!localtime_r(&t, &local)) return false;
    DateRecord d;
    // The C library counts years from 1900 and months from 0: 124 and 2 stand for March 2024.
    d.year = local.tm_year + 1900;
    d.month = std::uint8_t(local.tm_mon + 1);
    d.day = std::uint8_t(local.tm_mday);
    std::int32_t out;
    // A date that has no day number leaves the blank day in place and still counts as answered.
    if (dateToDayNumber(d, out) == 0) day = out;
    return true;
}

std::string_view ModelEvalServices::defaultIndexExtension() { return model_.settings.indExt; }

bool ModelEvalServices::lookupValue(const LookupRequest& request, std::uint8_t* out, std::size_t cap) {
    // Look-ups read xBase tables through the model's xBase engine; a model
    // reading its tables elsewhere has none.
    XbaseTables* tables = XbaseTables::of(model_);
    // The result may be an eight-byte double, so a buffer under nine bytes is refused before
    // anything is written.
    if (!tables || cap < 9) return false;

    if (!work_) work_ = std::make_unique<LookupWork>();
    kz::LookupRequest& where = work_->where;
    where.dataPath.assign(request.tableFile);
    where.indexPath.assign(request.indexFile);
    where.tagName.assign(request.tag);
    // Done before the key is built, because the test for a Clipper index below looks at the
    // resolved index path.
    tables->lookupTables().ResolveLookupFilePaths(where);
    std::string& fieldName = work_->fieldName;
    fieldName.assign(request.returnField);
    // The key's bytes: text as it is, a number as its double, a date as a
    // Julian day double or, for Clipper indexes, the 32-bit day number.
    char keyBytes[8];
    std::string_view key;
    if (request.keyKind == 0) {
        key = request.textKey;
    } else if (request.keyKind == 512 && isNtxIndex(where.indexPath)) {
        double d = request.numberKey;
        // Converting a double outside the integer's range is undefined, so the range is tested
        // first; a NaN fails the test too and becomes the blank date. A fraction is dropped:
        // 2451545.7 gives 2451545.
        std::int32_t day = d >= -2147483648.0 && d <= 2147483647.0 ? std::int32_t(d) : kz::kBlankDate;
        std::memcpy(keyBytes, &day, 4);
        key = {keyBytes, 4};
    } else {
        std::memcpy(keyBytes, &request.numberKey, 8);
        key = {keyBytes, 8};
    }
    kz::LookupResult& found = work_->found;
    // On failure out is left untouched. The key is a view of the request's text or of keyBytes, so
    // both must outlive this call.
    if (tables->LookupValue(where, fieldName, request.keyKind, key, found) != 0) return false;
    // The zero fill also ends and pads the text copied below, which stops one byte short of cap.
    std::memset(out, 0, cap);
    if (found.valueKind == 16 && request.wantNumber) {
        // A date-time's binary words are no number text.
        writeDouble(out, 0);
    } else if (found.valueKind == 0 && request.wantNumber) {
        // Leading blanks and a plus sign are skipped because from_chars accepts neither. " +12.5
        // kg" then gives 12.5, and text that does not start with a number gives 0.
        const char* p = found.text.data();
        const char* e = p + found.text.size();
        while (p < e && (*p == ' ' || *p == '+')) ++p;
        double v = 0;
        if (std::from_chars(p, e, v).ec != std::errc()) v = 0;
        writeDouble(out, v);
    } else if (found.valueKind == 0 || found.valueKind == 16) {
        std::size_t n = found.text.size() < cap - 1 ? found.text.size() : cap - 1;
        std::memcpy(out, found.text.data(), n);
    } else {
        writeDouble(out, found.number);
    }
    return true;
}

// Hands out the interpreter without refreshing its settings; the evaluation functions below do
// that themselves before they run.
Interpreter& modelInterpreter(CKzComposite& model) { return runState(model).interpreter; }

UdfList& modelUdfs(CKzComposite& model) { return runState(model).udfs; }

int evaluateCode(CKzComposite& model, const std::uint8_t* code, std::uint8_t* dest, int width, std::uint32_t* flags,
                 int* previousMemo) {
    Interpreter& in = modelInterpreter(model);
    refreshSettings(model, in);
    return in.evaluate(code, dest, width, flags, previousMemo);
}

int evaluateCode(CKzComposite& model, const std::vector<std::uint8_t>& code, std::uint8_t* dest, int width,
                 std::uint32_t* flags, int* previousMemo) {
    ExprState& es = exprState(model);
    Interpreter& in = runState(model, es).interpreter;
    refreshSettings(model, es, in);
    return in.evaluate(code, dest, width, flags, previousMemo);
}

namespace {

// Evaluates into the entry's value buffer with run (given the width) and
// takes the flags into its value state.
template <typename Run>
int evaluateInto(CKzComposite& model, FieldEntry& entry, Run run) {
    // The low three bits are cleared before the early return, so an entry without code or buffer
    // does not keep flags from an earlier evaluation.
    entry.valueState &= std::uint8_t(~0x07);
    if (entry.code.empty() || !entry.value) return 0;
    std::uint32_t flags = 0;
    int previousMemo = 0;
    // A character result fills the value buffer at most (its NUL included).
    int width = int(model.GetFieldValueSize(entry)) - 1;
    if (width < 1) width = 0;
    int rc = run(width, flags, previousMemo);
    entry.valueState |= std::uint8_t(flags & 0x07);
    // previousMemo comes back as 1 when the memo header delivered into the buffer was a field's
    // previous value.
    if (previousMemo) entry.kindFlags |= kKfBorrowsMemo;
    return rc;
}

}  // namespace

int evaluateCalculation(CKzComposite& model, FieldEntry& entry) {
    return evaluateInto(model, entry, [&](int width, std::uint32_t& flags, int& previousMemo) {
        // With the code's length, so that its kept translation is found by
        // one compare of its bytes.
        Interpreter& in = modelInterpreter(model);
        refreshSettings(model, in);
        return in.evaluate(entry.code, entry.value, width, &flags, &previousMemo);
    });
}

void prepareCalculation(CKzComposite& model, const FieldEntry& entry, Program& out) {
    if (entry.code.empty()) {
        // Resets out, so that a Program reused from another entry does not keep that entry's code.
        out = Program();
        return;
    }
    Interpreter& in = modelInterpreter(model);
    // Refreshed before translating as well, so that the code is prepared under the model's current
    // settings.
    refreshSettings(model, in);
    in.prepareProgram(entry.code.data(), out);
}

int evaluateCalculation(CKzComposite& model, FieldEntry& entry, const Program& program) {
    return evaluateInto(model, entry, [&](int width, std::uint32_t& flags, int& previousMemo) {
        // The program must come from this entry's code: entry.code is tested for being empty here
        // but is not run.
        Interpreter& in = modelInterpreter(model);
        refreshSettings(model, in);
        return in.evaluate(program, entry.value, width, &flags, &previousMemo);
    });
}

}  // namespace kz::expr
