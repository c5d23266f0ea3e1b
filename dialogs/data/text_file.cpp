/*
 * Turns the dialog's choice into a change of the report's text file in stages: complete and check
 * the path, compare it with the present state, have the record model check the change, ask about
 * definitions that would go, and only then apply it. Both refusals after the model's check call
 * cancelTextFileChange first. The record model is changed before the document's own content, so
 * that both end with the same path.
 */
#include "dialogs/data/text_file.h"

#include <cctype>

#include <filesystem>

#include "dialogs/fields/calc_prompts.h"
#include "dialogs/fields/dependency_question.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_dictionary.h"
#include "model/composite.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/strings/message_text.h"

namespace kz::data {

namespace {

constexpr unsigned kStrCannotOpenFile = 620;  // "Cannot open file: %s"
constexpr std::size_t kMaxAlias = 8, kMaxPath = 260;

bool isFile(const std::string& path) {
    // The error_code form does not throw; a path that cannot be examined counts as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// A dot counts only after the last separator: data.v2/notes has no extension, while notes. with
// nothing after the dot has one.
bool hasExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

TextFileModel::TextFileModel(CKzDoc& doc, CKzComposite& model, std::string extension,
                             std::function<bool(const std::string&)> fileExists)
    : doc_(doc),
      model_(model),
      extension_(extension.empty() ? "TXT" : std::move(extension)),
      exists_(fileExists ? std::move(fileExists) : isFile) {}

TextFileChoice TextFileModel::start() const {
    const expr::TextFileInfo info = expr::getTextFileInfo(model_);
    TextFileChoice c;
    // With no file attached the defaults of TextFileChoice stand, ANSI among them.
    if (info.path.empty()) return c;
    c.path = info.path;
    c.alias = info.alias;
    c.ansi = info.ansi != 0;
    return c;
}

bool TextFileModel::attached() const { return !expr::getTextFileInfo(model_).path.empty(); }

std::string TextFileModel::defaultAlias(const std::string& path) const {
    std::string alias;
    model_.MakeDefaultAlias(path, alias);
    return alias;
}

std::string TextFileModel::completedName(const std::string& path) const {
    if (path.empty() || hasExtension(path)) return path;
    const std::string named = path + "." + extension_;
    // File names here tell letter case apart: "notes" finds notes.txt when
    // there is no notes.TXT.
    std::string lower = extension_;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // When neither spelling exists the name with the extension as given is returned, and that is
    // the one the refusal shows.
    if (!exists_(named) && exists_(path + "." + lower)) return path + "." + lower;
    return named;
}

std::optional<TextFileRefusal> TextFileModel::apply(TextFileChoice choice, fields::CalcPrompts& prompts) {
    expr::TextFileRequest request;
    // An empty path skips this block and leaves the request's path empty, which is how a detach is
    // asked for.
    if (!choice.path.empty()) {
        const std::string path = completedName(choice.path.substr(0, kMaxPath));
        if (!exists_(path))
            return TextFileRefusal{messageText(kStrCannotOpenFile, {std::string_view(path)}), kIdTextFileName};
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(path, ec);
        // Made absolute and normalized so that one file has one spelling: in /work,
        // ./old/../notes.TXT becomes /work/notes.TXT. If that fails, the completed name is used as
        // it is.
        request.path = ec ? path : full.lexically_normal().string();
        request.alias = choice.alias.substr(0, kMaxAlias);
        if (request.alias.empty()) request.alias = defaultAlias(request.path);
        request.ansi = choice.ansi ? 1 : 0;
    }
    // OK on the file as it is changes nothing.
    const TextFileChoice now = start();
    // All three must match: a change of the alias or the character set alone still goes through
    // the steps below.
    if (request.path == now.path && request.alias == now.alias && (request.ansi != 0) == now.ansi) return std::nullopt;
    int removed = 0;
    const EngineError code = expr::checkTextFileChange(model_, request, removed);
    if (code != EngineError::Ok) {
        expr::cancelTextFileChange(model_);
        return TextFileRefusal{model_.GetEngineErrorText(code),
                               request.fieldInError == 1 ? kIdTextFileName : kIdTextFileAlias};
    }
    // Definitions that go with the old file are named first.
    if (removed > 0 && !prompts.confirmDependents(fields::dependencyQuestion(model_, fields::kRemoveTextFile, ""))) {
        expr::cancelTextFileChange(model_);
        return TextFileRefusal{"", kIdDlgOk};
    }
    // Nothing refuses from here on, so the document is touched only once the change is certain.
    expr::applyTextFileChange(model_, request);
    // The report file keeps the text file's path; its fields are written
    // with the report.
    if (request.path.empty()) {
        doc_.content.textFile.reset();
    } else {
        // A new path gets a fresh entry, so nothing kept for the old file stays with it; the same
        // path keeps the rest of its entry.
        if (!doc_.content.textFile || doc_.content.textFile->path != request.path) doc_.content.textFile.emplace();
        doc_.content.textFile->path = request.path;
    }
    doc_.modified = true;
    return std::nullopt;
}

}  // namespace kz::data
