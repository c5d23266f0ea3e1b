// The compile entry: pre-scan, parse and analysis, with the result type of
// a self-referring calculation found by trying each value type in turn.
#include "expr/compile/compile.h"

#include <vector>

#include "expr/builtins/builtin_table.h"
#include "expr/run/code_format.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/udf.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/query_code.h"

namespace kz::expr {

namespace {

// Compiles expression text and finds its type by trial. After one pre-scan, compileExpression
// gives the entry or user function each candidate type in turn, then parses, analyzes and checks
// the use of QUERY(), until the analysis yields the type that was assumed. The trials share the
// model's CompileState and code area, so the code left there is that of the latest trial. Edition
// and user function list must be set beforehand, because parsing and analysis read them from that
// state.
struct Candidate {
    std::uint32_t type;
    std::int32_t width;
    // The same type written as a user function's result byte, in the form analyzeCode decodes.
    std::uint8_t udfResult;
};
// The order matters: text is tried first, and only its error is reported when no type fits.
constexpr Candidate kCandidates[] = {
    {0, 254, 0x04},       {kFfNumeric, 1, 0x01},  {kFfDate, 0, 0x07}, {kFfLogical, 0, 0x41},
    {kFfMemo, 254, 0x09}, {kFfDateTime, 0, 0x16}, {kFfTime, 0, 0x17},
};

// Presents a UdfList through the catalogue interface. It keeps a reference, so the list must
// outlive the catalogue.
class UdfListCatalog final : public UdfCatalog {
public:
    explicit UdfListCatalog(const UdfList& list) : list_(list) {}
    int count() const override { return int(list_.size()); }
    bool at(int position, UdfInfo& out) const override {
        if (position < 0 || std::size_t(position) >= list_.size()) return false;
        fill(list_.at(std::size_t(position)), out);
        return true;
    }
    bool byId(int id, UdfInfo& out) const override {
        const UdfEntry* e = list_.findById(id);
        if (!e) return false;
        fill(*e, out);
        return true;
    }

private:
    // Parameters and code are pointers into the entry's own storage and are valid only while that
    // entry is unchanged. Empty ones become null.
    static void fill(const UdfEntry& e, UdfInfo& out) {
        out.id = e.id & 0x7FFF;
        out.name = e.name;
        out.parameters = e.argumentTypes.empty() ? nullptr : e.argumentTypes.data();
        out.resultType = e.resultType;
        out.flags = e.typeWord;
        out.code = e.code.empty() ? nullptr : e.code.data();
        out.codeLength = e.code.size();
    }
    const UdfList& list_;
};

// Stops with false at OpEnd or at an instruction of unknown length, so it cannot run on past code
// it does not understand.
bool callsQuery(const std::uint8_t* code) {
    for (const std::uint8_t* ip = code;;) {
        std::size_t len = instructionLength(ip);
        if (len == 0 || *ip == OpEnd) return false;
        if (*ip == OpCallBuiltin && (readU32(ip + 1) & kFunctionCodeMask) == std::uint32_t(FnQuery)) return true;
        ip += len;
    }
}

// Whether the code is the one call QUERY() and nothing else: its empty
// argument list, the call, the end.
bool isLoneQueryCall(const std::uint8_t* code) {
    if (code[0] != OpPushAbsent) return false;
    const std::uint8_t* call = code + instructionLength(code);
    const std::size_t len = instructionLength(call);
    // The length is tested before it is used to look for the end. An unknown instruction has
    // length 0 and fails here.
    return len != 0 && *call == OpCallBuiltin && (readU32(call + 1) & kFunctionCodeMask) == std::uint32_t(FnQuery) &&
           call[len] == OpEnd;
}

// Where QUERY() may stand: alone as a calculation's whole expression (its
// value is the query's text), not in a user function, not in a
// calculation that another calculation or total reads, not in one the
// query uses.
int checkQueryFunctionUse(CKzComposite& model, const std::uint8_t* code, FieldEntry* entry, int udfId, int& position) {
    if (!callsQuery(code)) return 0;
    CompileState& cs = compileState(model);
    int err = 0;
    if (udfId)
        err = kErrQueryInUdf;
    else if (entry && !isLoneQueryCall(code))
        err = kErrIllegalQuery;
    else if (entry) {
        int index = model.GetFieldIndex(entry);
        const FieldUseQueries& uses = fieldUseQueries(model);
        // The query is the run's filter when one is set, else the report's
        // stored query (unless the caller answers for the query itself).
        const auto usedByQuery = [&] {
            // The run's filter entry is compared first, then the caller's answer is final if it
            // supplies one. The stored query is searched only when no filter entry is set.
            if (index == exprState(model).queryEntry) return true;
            if (uses.isUsedByQuery) return uses.isUsedByQuery(index);
            return exprState(model).queryEntry < 0 && CodeRefersToField(model.query.code.bytes(), index);
        };
        if (index >= 0 && usedByQuery())
            err = kErrQueryInQuery;
        else if (index >= 0) {
            for (auto& up : model.fields) {
                const FieldEntry* f = up.get();
                // The field itself and duplicates are skipped. Totals are searched through their
                // condition code and calculations through their own code.
                if (f == entry || f->isDuplicate()) continue;
                const auto& c = f->isTotal() ? f->totalCondCode : f->code;
                if (!c.empty() && (f->isTotal() || (f->fieldFlags & kFfCalculation)) && codeRefersToField(c, index)) {
                    err = kErrQueryInUsedFunction;
                    break;
                }
            }
        }
    }
    if (err) {
        std::string_view text(cs.text.text, std::size_t(cs.text.length));
        std::size_t at = text.find("QUERY");
        position = at == std::string_view::npos ? 0 : int(at);
    }
    return err;
}

}  // namespace

void setCompilerEdition(CKzComposite& model, Edition edition) {
    compileState(model).sqlEdition = edition == Edition::Sql;
}

// A null list removes the catalogue. The shared pointer owns the adapter and udfs is a plain
// pointer to it, so both must change together.
void setCompilerUdfList(CKzComposite& model, const UdfList* list) {
    CompileState& cs = compileState(model);
    cs.udfCatalog = list ? std::make_shared<UdfListCatalog>(*list) : nullptr;
    cs.udfs = cs.udfCatalog.get();
}

int compileFilterExpression(CKzComposite& model, std::string_view text, CompileOutput& out) {
    CompileState& cs = compileState(model);
    // The filter limit holds for this one call. The ordinary limit is put back whether or not
    // compilation succeeds.
    cs.textLimit = kFilterTextLimit;
    const int rc = compileExpression(model, text, out, nullptr);
    cs.textLimit = kExprTextLimit;
    return rc;
}

// Answers 0 or an error code, with the place in out.position. entry and udfId are optional;
// without either, the first trial decides.
int compileExpression(CKzComposite& model, std::string_view text, CompileOutput& out, FieldEntry* entry, int udfId) {
    ExprState& es = exprState(model);
    CompileState& cs = compileState(model);
    out = CompileOutput{};
    if (!es.workBlock) {
        out.position = 0;
        return kErrNoMemory;
    }
    int pre = prescanForCompile(model, text);
    if (pre) {
        // regions holds two numbers for each region. An unterminated string is placed one before
        // the start of the last region; other pre-scan errors are placed at 0.
        out.position = pre == kErrUnterminatedString && cs.text.regionCount > 0
                           ? cs.text.regions[2 * (cs.text.regionCount - 1)] - 1
                           : 0;
        return pre;
    }

    UdfInfo udf;
    // An id the catalogue does not know is treated as no user function at all.
    bool haveUdf = udfId != 0 && cs.udfs && cs.udfs->byId(udfId, udf);
    const std::uint32_t savedFlags = entry ? entry->fieldFlags : 0;
    const std::int32_t savedWidth = entry ? entry->displayWidth : 0;
    const std::uint8_t savedDecimals = entry ? entry->decimals : 0;
    // The analysis marks the entry (a QUERY() call among them) before the
    // checks after it may refuse the code.
    const std::uint32_t savedUse = entry ? entry->useFlags : 0;
    const std::uint32_t savedOptions = entry ? entry->optionFlags : 0;
    const std::uint8_t savedKind = entry ? entry->kindFlags : 0;
    // A compilation refused after analysis leaves the entry as it found it.
    auto abandon = [&] {
        cs.udfFlagsSet = false;
        cs.entry = nullptr;
        cs.analysisMode = 2;
        if (entry) {
            entry->fieldFlags = savedFlags;
            entry->displayWidth = savedWidth;
            entry->decimals = savedDecimals;
            entry->useFlags = savedUse;
            entry->optionFlags = savedOptions;
            entry->kindFlags = savedKind;
        }
        cs.textRoom = cs.udfTextRoom = 0;
    };
    const std::uint32_t savedPicture = entry ? entry->picture : 0;
    cs.entry = entry;
    // Must be taken from the saved flags, since the trials overwrite the type in the entry.
    // SQLEXP() takes its result type from here.
    cs.declaredType = savedFlags & kFfTypeMask;
    // Bit 0x01 lets the analysis call the SQLEXP check, and bit 0x04 is handed on to that check.
    // Mode 2 has neither.
    cs.analysisMode = (cs.sqlKind == 1 || cs.sqlKind == 2) ? 5 : 1;
    cs.udfId = haveUdf ? udfId : 0;
    cs.udfFlagsSet = false;

    int firstError = 0;
    int firstPosition = 0;
    bool matched = false;
    bool compiled = false;
    std::uint32_t previousFlag = 0;
    // The constant 5 shows the search: tried as text it analyzes as numeric, which does not match,
    // and the second trial assumes numeric and stops. An expression that reads itself can come out
    // differently in each trial.
    for (std::size_t c = 0; c < std::size(kCandidates); ++c) {
        const Candidate& cand = kCandidates[c];
        if (entry) {
            // The assumed type replaces the declared one, so a reference to the field itself is
            // parsed and analyzed with it.
            entry->fieldFlags = (savedFlags & ~std::uint32_t(kFfTypeMask)) | cand.type;
            entry->displayWidth = cand.width;
            entry->decimals = 0;
        } else if (haveUdf) {
            cs.udfFlagsSet = true;
            cs.udfResultType = cand.udfResult;
            // The lookup bit 0x1000 is dropped along with the type, and the analysis sets it again
            // if the code calls for it.
            cs.udfFlags = (udf.flags & ~std::uint32_t(kFfTypeMask | 0x1000)) | cand.type;
        }
        int position = 0;
        int err = parseExpression(model, position);
        if (err) {
            if (c == 0) {
                firstError = err;
                firstPosition = position;
            }
            // With no field or function to refer to, another type would change nothing, so one
            // failure is final.
            if (!entry && !haveUdf) break;
            continue;
        }
        compiled = true;
        // Picked up after parsing because the flags are put back after the loop, which would lose
        // this bit.
        if (entry) previousFlag = entry->fieldFlags & kFfKeepPrevious;
        CodeAnalysis analysis;
        analyzeCode(model, codeArea(model), analysis, entry, cs.udfId);
        cs.analysis = analysis;
        // An analysis error ends the search at once; no further type is tried.
        if (analysis.error) {
            abandon();
            out.position = 1;
            return analysis.error;
        }
        int queryPosition = 0;
        // Runs after the analysis has marked the entry, so a refusal has to go through abandon.
        if (int qerr = checkQueryFunctionUse(model, codeArea(model), entry, cs.udfId, queryPosition)) {
            abandon();
            out.position = queryPosition;
            return qerr;
        }
        out.codeLength = analysis.codeLength;
        out.typeFlags = analysis.typeFlags;
        out.homeTable = analysis.homeTable;
        out.totalField = analysis.totalField;
        // The type found must equal the type assumed. Without an entry or function the first
        // compiled trial is accepted as it is.
        if ((!entry && !haveUdf) || (analysis.typeFlags & kFfTypeMask) == cand.type) {
            matched = true;
            break;
        }
    }

    // Sizes of the last trial, read before the saved ones are put back.
    const std::int32_t compiledWidth = entry ? entry->displayWidth : 0;
    const std::uint8_t compiledDecimals = entry ? entry->decimals : 0;
    if (entry) {
        entry->fieldFlags = savedFlags | previousFlag;
        entry->displayWidth = savedWidth;
        entry->decimals = savedDecimals;
        // An SQL calculation whose format follows its data source keeps the
        // sizes of the compilation where its type is new, and its own
        // picture where it is not.
        if (cs.sqlEdition && matched && (entry->useFlags & 0x4000)) {
            // Kind 1 always takes the compiled sizes and kind 2 only when the type differs from
            // the declared one. Kind 4, and kind 2 with the same type, get their picture back.
            const bool typeChanged = (out.typeFlags & kFfTypeMask) != (savedFlags & kFfTypeMask);
            if (cs.sqlKind == 1 || (cs.sqlKind == 2 && typeChanged)) {
                entry->displayWidth = compiledWidth;
                entry->decimals = compiledDecimals;
            } else if (cs.sqlKind == 4 || cs.sqlKind == 2) {
                entry->picture = savedPicture;
            }
        }
    }
    cs.udfFlagsSet = false;
    cs.entry = nullptr;
    cs.analysisMode = 2;

    if (matched) return 0;
    cs.textRoom = cs.udfTextRoom = 0;
    // An error from the text trial is reported even if a later type parsed but did not match.
    if (firstError) {
        out.position = firstPosition;
        return firstError;
    }
    (void)compiled;
    // Text parsed, yet no type agreed with its own analysis; the error is placed at the end of the
    // text.
    out.position = cs.text.length;
    return kErrInvalidOperation;
}

}  // namespace kz::expr
