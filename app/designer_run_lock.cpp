/*
 * Saves both of the document's busy flags and sets one for the lock's lifetime, refreshing the
 * frame's commands after each change.
 */
#include "app/designer_run_lock.h"

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "document/kz_doc.h"

namespace kz {

namespace {

void frameFollows() {
    if (CKzApp* app = CKzApp::instance(); app && app->mainFrame()) app->mainFrame()->UpdateCommandStates();
}

}  // namespace

DesignerRunLock::DesignerRunLock(CKzDoc& doc, Kind kind)
    : doc_(doc), runWas_(doc.runActive), previewWas_(doc.previewOpen) {
    if (kind == Kind::Run)
        doc_.runActive = true;
    else
        doc_.previewOpen = true;
    frameFollows();
}

DesignerRunLock::~DesignerRunLock() {
    // Restoring the saved values rather than false keeps an outer lock's mark when locks nest.
    doc_.runActive = runWas_;
    doc_.previewOpen = previewWas_;
    frameFollows();
}

}  // namespace kz
