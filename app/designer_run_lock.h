#pragma once
// The designer locked while one of its runs reads the report: a print, a
// preview or an export. The preview window and the run's status dialog
// are not modal, so without the lock the frame's menus, bars and the
// design view would go on changing (or closing) the report the run reads.
namespace kz {

class CKzDoc;

class DesignerRunLock {
public:
    enum class Kind { Run, Preview };
    // Marks the document busy (a run, or the preview) and has the frame
    // refuse its commands and the design view its input at once.
    DesignerRunLock(CKzDoc& doc, Kind kind);
    // Puts the marks back as found and the frame's commands with them.
    ~DesignerRunLock();
    DesignerRunLock(const DesignerRunLock&) = delete;
    DesignerRunLock& operator=(const DesignerRunLock&) = delete;

private:
    CKzDoc& doc_;
    bool runWas_;
    bool previewWas_;
};

}  // namespace kz
