#include "document/template_reports.h"

#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/repio.h"
#include "platform/strings/message_text.h"

namespace kz::doc {

namespace {

std::string& folder() {
    static std::string f;
    return f;
}

}  // namespace

void setTemplateFolder(std::string f) { folder() = std::move(f); }
const std::string& templateFolder() { return folder(); }

Outcome NewFromTemplate(CKzDoc& doc) {
    // File > New asks about the changed report first, before the template
    // library is asked for, and only once.
    if (const Outcome kept = doc.SaveModified(); kept != Outcome::Done) return kept;
    doc.templateMode = true;
    const Outcome opened = doc.OpenReportDialog();
    doc.templateMode = false;
    if (opened != Outcome::Done) return opened;
    // Nothing of the new report refers to the template any more: a save
    // asks for a new file.
    doc.reportLibraryEntry = -1;
    // Its content is read: the template's file is not held open.
    doc.ForgetCompoundFile();
    doc.reportName.clear();
    doc.titleName = messageText(kStrUntitled);
    doc.titleLocked = false;
    doc.paths.set(kPathReportFile, "");
    if (CKzRepIO* io = doc.RepIO()) {
        io->summary.Reset(io->defaultAuthor);
        io->sameAsLoaded = false;
    }
    doc.modified = true;  // every new report counts as modified
    return Outcome::Done;
}

}  // namespace kz::doc
