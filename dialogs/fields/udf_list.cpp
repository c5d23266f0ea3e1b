/*
 * Turns the function list into display lines and back, and handles the library side of a change.
 * udfLines marks entries without code, udfLineFor picks the line to select, and udfOfLine leads
 * from a line back to its entry. A UdfLibraryUpdate has to live around an edit or delete: it puts
 * the user library into the model's function store, and its destructor takes it out again.
 * deleteUdf prepares the request, asks if needed, then applies or cancels it.
 */
#include "dialogs/fields/udf_list.h"

#include <ctime>

#include "dialogs/fields/definition_list.h"
#include "dialogs/fields/dependency_question.h"
#include "document/function_libraries.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "expr/definitions/function_library.h"
#include "expr/definitions/udf.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "services/space_dot.h"

namespace kz::fields {

namespace {

constexpr std::string_view kNoCodeMark = "? ";

// struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024 and
// 1.
expr::LibraryTime localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

std::vector<std::string> udfLines(const expr::UdfList& udfs) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < udfs.size(); ++i) {
        const expr::UdfEntry& f = udfs.at(i);
        lines.push_back(f.hasCode() ? f.name : std::string(kNoCodeMark) + f.name);
    }
    return lines;
}

int udfLineFor(const std::vector<std::string>& lines, std::string_view name) {
    if (lines.empty()) return -1;
    if (!name.empty())
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (std::string_view(lines[i]).substr(0, name.size()) == name) return int(i);
    return 0;
}

expr::UdfEntry* udfOfLine(expr::UdfList& udfs, std::string_view line) {
    // The mark is for display only, so "? Rate" and "Rate" both find the entry Rate. The whole
    // name must match here, unlike the prefix match in udfLineFor.
    if (line.substr(0, kNoCodeMark.size()) == kNoCodeMark) line.remove_prefix(kNoCodeMark.size());
    for (std::size_t i = 0; i < udfs.size(); ++i)
        if (udfs.at(i).name == line) return &udfs.at(i);
    return nullptr;
}

std::string udfDefinitionText(const expr::UdfEntry* udf) {
    if (!udf) return {};
    std::string declaration = udf->declaration;
    std::string body = udf->body;
    spacedot::trimRight(declaration);
    spacedot::trimRight(body);
    return spaceAfterCommas(declaration + " = " + body);
}

bool udfEditable(const expr::UdfEntry* udf) { return udf && udf->libraryFlag == 0; }

UdfLibraryUpdate::UdfLibraryUpdate(CKzComposite& model, doc::FunctionLibraries& libraries)
    : model_(model), libraries_(libraries) {
    expr::FunctionLibrary* user = libraries.userLibrary();
    // Having no user library is not an error: error_ stays empty and the store is left unset, so
    // the caller goes on.
    if (!user) return;
    if (const expr::UdfLibraryCode rc = libraries.manager().beginUpdate(*user); rc != expr::UdfLibOk) {
        error_ = expr::udfLibraryErrorText(rc, user->errorText(), {});
        return;
    }
    open_ = true;
    expr::udfStore(model) = {user, &libraries.manager(), localNow};
}

UdfLibraryUpdate::~UdfLibraryUpdate() {
    if (!open_) return;
    // The store is emptied before endUpdate, so the model no longer refers to the library once its
    // update ends.
    expr::udfStore(model_) = {};
    libraries_.manager().endUpdate(*libraries_.userLibrary());
}

UdfDeleteResult deleteUdf(CKzComposite& model, expr::UdfEntry& udf, CalcPrompts& prompts) {
    expr::FieldDefinitionRequest req;
    req.kind = expr::DefUserFunction;
    req.status = expr::kDefStatusDelete;
    req.function = &udf;
    int affected = 0;
    if (const int code = expr::prepareFieldDefinition(model, req, affected)) {
        prompts.expressionError(definitionErrorMessage(code, req.nameInError), req.errorPosition);
        return UdfDeleteResult::Failed;
    }
    // Nothing is asked when the count is 0. A refusal has to undo the prepare step, so the work
    // marks are cleared and the request is cancelled.
    if (affected > 0 &&
        !prompts.confirmDependents(dependencyQuestion(model, kDeleteUserFunction, udf.name, nullptr, udf.id))) {
        expr::clearWorkMarks(model);
        expr::cancelFieldDefinition(model, req);
        return UdfDeleteResult::Refused;
    }
    expr::applyFieldDefinition(model, req);
    return UdfDeleteResult::Deleted;
}

}  // namespace kz::fields
