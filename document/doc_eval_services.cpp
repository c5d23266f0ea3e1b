/*
 * Each service reads the document afresh at the call and passes the text it finds through copyOut
 * into the caller's buffer, returning the length written.
 */
#include "document/doc_eval_services.h"

#include <algorithm>
#include <cstring>

#include "document/kz_doc.h"
#include "platform/files/path_names.h"

namespace kz::doc {

namespace {
// The count leaves out the terminator: "SALES" with cap 4 stores "SAL" and returns 3, while cap 0
// writes nothing.
std::size_t copyOut(std::string_view text, char* buf, std::size_t cap) {
    if (cap == 0) return 0;
    const std::size_t n = std::min(text.size(), cap - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
    return n;
}
}  // namespace

DocEvalServices::DocEvalServices(CKzDoc& doc, kz::CKzComposite& model) : ModelEvalServices(model), doc_(doc) {}

std::size_t DocEvalServices::reportName(bool full, char* buf, std::size_t cap) {
    // Leaves buf untouched, without even a terminator, so only the returned 0 tells.
    if (doc_.reportName.empty()) return 0;
    // A report from a library entry is known by the entry's name.
    if (full || doc_.titleLocked) return copyOut(doc_.reportName, buf, cap);
    return copyOut(kz::files::fileNamePart(doc_.reportName), buf, cap);
}

std::size_t DocEvalServices::libraryPath(char* buf, std::size_t cap) {
    if (!doc_.titleLocked && !doc_.libraryInUse) return 0;
    return copyOut(doc_.paths.get(kz::kPathReportFile), buf, cap);
}

std::size_t DocEvalServices::udfFolder(char* buf, std::size_t cap) {
    std::string folder = doc_.udfFolder;
    // An empty folder stays empty, since a lone separator would name the root.
    if (!folder.empty() && !kz::files::isSeparator(folder.back())) folder += '/';
    return copyOut(folder, buf, cap);
}

}  // namespace kz::doc
