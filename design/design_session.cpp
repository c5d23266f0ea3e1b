/*
 * Keeps the document's records, the built layout and the editing state in step. An edit writes to
 * the document first, and the layout is then built again from it, so objects on the layout are
 * replaced on each rebuild and their selected flags have to be set again from the selection set.
 * Undo is a single snapshot of the editable records, taken before an edit and put back whole. The
 * observer is told once the new state is in place, so a view that reads the session from a
 * callback finds it up to date.
 */
#include "design/design_session.h"

#include <algorithm>

#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/fonts/face_family.h"
#include "platform/strings/message_text.h"

namespace kz::design {

// One shared observer whose callbacks do nothing, so a session always has an observer to call and
// needs no null test.
SessionObserver& noSessionObserver() {
    static SessionObserver none;
    return none;
}

DesignSession::DesignSession(CKzDoc& doc, SessionObserver& observer) : doc_(doc), observer_(observer) {}

bool DesignSession::open() {
    selection_.clear();
    currentRef_.reset();
    cursor_ = {};
    undo_.reset();
    undoKind_ = UndoKind::None;
    placing_ = Placing::None;
    addedEntries_.clear();
    // The order of the tests matters: the record model is dereferenced only after it was found
    // non-null.
    open_ =
        doc_.reportOpen && doc_.RecordModel() && layout_.build(doc_, *doc_.RecordModel(), nullptr, *items_, pageFonts_);
    if (open_) cursor_.y = layout_.line(0).baseline;
    observer_.layoutChanged();
    observer_.selectionChanged();
    return open_;
}

// When the build fails the session closes, but the selection and the current object are left as
// they were.
void DesignSession::rebuild() {
    if (!doc_.RecordModel() || !layout_.build(doc_, *doc_.RecordModel(), nullptr, *items_, pageFonts_)) {
        open_ = false;
        observer_.layoutChanged();
        return;
    }
    // The selection keeps what is still on the layout.
    std::set<ObjectRef> kept;
    // Selection is matched by record reference, not layout index, since an index can shift when
    // objects come or go.
    for (DesignObject& o : layout_.objects()) {
        o.selected = selection_.count(o.ref) != 0;
        if (o.selected) kept.insert(o.ref);
    }
    selection_ = std::move(kept);
    if (currentRef_ && layout_.find(*currentRef_) < 0) currentRef_.reset();
    cursor_.line = std::clamp(cursor_.line, 0, run::kLineEntries - 1);
    observer_.layoutChanged();
}

void DesignSession::changed() {
    doc_.modified = true;
    rebuild();
    observer_.selectionChanged();
}

LayoutSnapshot DesignSession::snapshot() const {
    LayoutSnapshot s;
    s.texts = doc_.textObjects;
    s.boxes = doc_.boxes;
    s.pictures = doc_.pictures;
    s.embedded = doc_.embedded;
    s.charts = doc_.charts;
    s.entryLayouts = doc_.entryLayouts;
    s.fieldPlacements = doc_.fieldPlacements;
    s.bandLines = doc_.bandLines;
    s.fontFaces = doc_.content.fontFaces;
    s.lastBandLine = doc_.lastBandLine;
    s.modified = doc_.modified;
    s.selection = selection_;
    // The count is enough because copies are appended in order: with 2 here and 4 at restore, the
    // last two are taken out.
    s.addedEntries = addedEntries_.size();
    if (const CKzComposite* model = doc_.RecordModel())
        for (const auto& e : model->fields)
            s.entryFormats.push_back(
                {e.get(), e->picture, e->styleByte, e->fontNumber, e->pointSize, e->displayWidth, e->measuredWidth});
    return s;
}

// The selection must be put back before the rebuild, which sets the flags from it and drops
// references no longer on the layout.
void DesignSession::restore(const LayoutSnapshot& s) {
    // Reference copies made after the snapshot leave the record model.
    if (CKzComposite* model = doc_.RecordModel())
        while (addedEntries_.size() > s.addedEntries) {
            const FieldEntry* e = addedEntries_.back();
            addedEntries_.pop_back();
            const int i = model->GetFieldIndex(e);
            // A copy the model no longer knows has a negative index and is only dropped from the
            // list.
            if (i >= 0) model->DeleteFieldEntry(model->GetFieldEntry(i), 1);
        }
    doc_.textObjects = s.texts;
    doc_.boxes = s.boxes;
    doc_.pictures = s.pictures;
    doc_.embedded = s.embedded;
    doc_.charts = s.charts;
    doc_.entryLayouts = s.entryLayouts;
    doc_.fieldPlacements = s.fieldPlacements;
    doc_.bandLines = s.bandLines;
    doc_.content.fontFaces = s.fontFaces;
    doc_.lastBandLine = s.lastBandLine;
    // Entries are matched by address only: one gone since is not read.
    if (CKzComposite* model = doc_.RecordModel())
        for (const auto& e : model->fields) {
            const auto f = std::find_if(s.entryFormats.begin(), s.entryFormats.end(),
                                        [&e](const LayoutSnapshot::EntryFormat& k) { return k.entry == e.get(); });
            // An entry unknown to the snapshot keeps its present format.
            if (f == s.entryFormats.end()) continue;
            e->picture = f->picture;
            e->styleByte = f->styleByte;
            e->fontNumber = f->fontNumber;
            e->pointSize = f->pointSize;
            e->displayWidth = f->displayWidth;
            e->measuredWidth = f->measuredWidth;
        }
    selection_ = s.selection;
    rebuild();
    doc_.modified = true;
    observer_.selectionChanged();
}

// Call before the edit: the state is taken now and replaces any earlier undo.
void DesignSession::remember(UndoKind kind) {
    undo_ = snapshot();
    undoKind_ = kind;
}

// The caller takes the snapshot before its change, as by now the document already holds the new
// format.
void DesignSession::formatChanged(LayoutSnapshot before) {
    undo_ = std::move(before);
    undoKind_ = UndoKind::Format;
    changed();
}

bool DesignSession::undo() {
    if (!undo_) return false;
    // Moved out first, so the undo is spent before the restore runs; a second call returns false.
    const LayoutSnapshot s = std::move(*undo_);
    undo_.reset();
    undoKind_ = UndoKind::None;
    restore(s);
    return true;
}

bool DesignSession::facts(ObjectFacts& out) const {
    int i = current();
    // A current object that is not selected gives way to the first selected one; with nothing
    // selected there are no facts.
    if (i < 0 || !isSelected(i)) i = firstSelected();
    if (i < 0) return false;
    const DesignObject& o = layout_.object(i);
    out.rect = o.rect;
    out.face = fonts::reportFace(doc_.content.fontFaces, o.run.font);
    out.pointSize = o.run.pointSize;
    out.style = o.run.style;
    out.alignment = static_cast<int>(o.run.alignment);
    out.name = o.run.kind == run::ObjectKind::Text ? o.run.text : std::string();
    if (o.run.kind == run::ObjectKind::Field && doc_.RecordModel())
        if (const FieldEntry* e = doc_.RecordModel()->GetFieldEntry(o.run.field)) out.name = e->name;
    return true;
}

bool DesignSession::warnObjectsOnNewPageLine() const {
    constexpr unsigned kStrOnNewPageLine = 612;
    if (!open_) return false;
    for (const DesignObject& o : layout_.objects())
        if (layout_.line(o.run.line).flags & run::kLineNewPage) {
            showMessage(kMsgWarning, messageText(kStrOnNewPageLine));
            // Stops at the first such object, so one warning is shown however many there are.
            return true;
        }
    return false;
}

}  // namespace kz::design
