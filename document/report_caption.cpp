/*
 * Builds the caption afresh from the document's state and stores nothing, so it must be asked for
 * again after titleName or reportOpen changes.
 */
#include "document/report_caption.h"

#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "platform/strings/message_text.h"

namespace kz::doc {

std::string captionText(const CKzDoc& doc, std::string_view programTitle) {
    if (!doc.reportOpen) return std::string(programTitle);
    const std::string name = doc.titleName.empty() ? messageText(kStrUntitled) : doc.titleName;
    return name + " - " + std::string(programTitle);
}

}  // namespace kz::doc
