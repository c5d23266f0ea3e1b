// Cut, Copy and Paste. The clipboard carries the selected objects as report
// records (our own record stream: text objects, lines and boxes, pictures
// and data fields by name, their band lines and left edges counted from
// the selection's first line and column), so that another running designer
// pastes them too.
#include <algorithm>
#include <climits>

#include "design/design_session.h"
#include "document/report_codec.h"
#include "model/composite.h"

namespace kz::design {

namespace {

constexpr std::uint32_t kNotOnLayout = 0x8000u;

std::uint8_t lineFrom(int line, int base) { return static_cast<std::uint8_t>(std::clamp(line - base, 0, 255)); }

}  // namespace

std::string DesignSession::cutOrCopy(bool cut) {
    if (!open_ || selection_.empty()) {
        if (cut && selectedLineCount() > 0) clear();  // band lines alone leave no object records
        return {};
    }
    int baseLine = INT_MAX, baseLeft = INT_MAX;
    for (const DesignObject& o : layout_.objects())
        if (o.selected) baseLine = std::min(baseLine, o.run.line), baseLeft = std::min(baseLeft, o.rect.left);
    doc::ReportContent clip;
    clip.fontFaces = doc_.content.fontFaces;
    const CKzComposite* model = doc_.RecordModel();
    for (const DesignObject& o : layout_.objects()) {
        if (!o.selected) continue;
        switch (o.ref.source) {
        case Source::Text: {
            doc::TextObject t = doc_.textObjects[static_cast<std::size_t>(o.ref.index)];
            t.layout.left = o.rect.left - baseLeft;
            t.layout.width = o.rect.width();
            t.layout.line = lineFrom(t.layout.line, baseLine);
            clip.texts.push_back(std::move(t));
            break;
        }
        case Source::Field: {
            const FieldEntry* e = model ? model->GetFieldEntry(o.ref.index) : nullptr;
            doc::PlacedEntry* p = placedEntry(o.ref.index);
            if (!e || !p) break;
            doc::PlacedEntry copy = *p;
            copy.layout.left = o.rect.left - baseLeft;
            copy.layout.line = lineFrom(copy.layout.line, baseLine);
            clip.items.push_back({doc::DataFieldItem{copy, e->name}});
            break;
        }
        case Source::LineBox: {
            doc::BoxObject b = doc_.boxes[static_cast<std::size_t>(o.ref.index)];
            b.left -= baseLeft;
            b.line = lineFrom(b.line, baseLine);
            clip.boxes.push_back(b);
            break;
        }
        case Source::Picture: {
            doc::PictureObject p = doc_.pictures[static_cast<std::size_t>(o.ref.index)];
            p.left -= baseLeft;
            p.line = lineFrom(p.line, baseLine);
            clip.pictures.push_back(p);
            break;
        }
        case Source::Embedded: break;
        }
    }
    doc::EncodeResult result;
    const doc::Bytes bytes = doc::encodeReport(clip, doc::Encoding::Storage, &result);
    if (!result.ok) return {};
    if (cut) clear();
    return {bytes.begin(), bytes.end()};
}

bool DesignSession::paste(const std::string& records) {
    if (!open_ || records.empty()) return false;
    doc::ReportContent clip;
    doc::MemoryRecordSource source(reinterpret_cast<const std::uint8_t*>(records.data()), records.size());
    if (doc::decodeReport(source, doc::Encoding::Storage, &clip).status != doc::DecodeStatus::Ok) return false;
    // A font of the clipboard is the report's font of the same face.
    auto fontOf = [&](std::uint8_t font) -> std::uint8_t {
        if (font >= clip.fontFaces.size()) return 0;
        auto& faces = doc_.content.fontFaces;
        auto it = std::find(faces.begin(), faces.end(), clip.fontFaces[font]);
        if (it == faces.end()) {
            if (faces.size() >= 255) return 0;
            it = faces.insert(faces.end(), clip.fontFaces[font]);
        }
        return static_cast<std::uint8_t>(it - faces.begin());
    };
    const int lastLine = doc_.lastBandLine;
    auto lineAt = [&](int line) { return static_cast<std::uint8_t>(std::clamp(cursor_.line + line, 0, lastLine)); };
    const int x = cursor_.x;
    const LayoutSnapshot before = snapshot();
    takeFieldLayouts();
    std::set<ObjectRef> pasted;
    for (doc::TextObject t : clip.texts) {
        t.layout.left += x;
        t.layout.line = lineAt(t.layout.line);
        t.layout.font = fontOf(t.layout.font);
        pasted.insert({Source::Text, static_cast<int>(doc_.textObjects.size())});
        doc_.textObjects.push_back(std::move(t));
    }
    for (doc::BoxObject b : clip.boxes) {
        b.left += x;
        b.line = lineAt(b.line);
        pasted.insert({Source::LineBox, static_cast<int>(doc_.boxes.size())});
        doc_.boxes.push_back(b);
    }
    for (doc::PictureObject p : clip.pictures) {
        p.left += x;
        p.line = lineAt(p.line);
        pasted.insert({Source::Picture, static_cast<int>(doc_.pictures.size())});
        doc_.pictures.push_back(std::move(p));
    }
    // A field goes back on the layout when this report has it and it is
    // not placed yet (a field is placed once).
    if (const CKzComposite* model = doc_.RecordModel())
        for (const doc::StreamItem& s : clip.items) {
            const auto* f = std::get_if<doc::DataFieldItem>(&s.item);
            if (!f) continue;
            for (std::size_t i = 0; i < model->fields.size(); ++i) {
                if (model->fields[i]->name != f->name) continue;
                doc::PlacedEntry* p = placedEntry(static_cast<int>(i));
                if (!p || !(p->field.flags & kNotOnLayout)) break;
                p->field.flags &= ~kNotOnLayout;
                p->layout = f->entry.layout;
                p->layout.left += x;
                p->layout.line = lineAt(f->entry.layout.line);
                p->layout.font = fontOf(f->entry.layout.font);
                pasted.insert({Source::Field, static_cast<int>(i)});
                break;
            }
        }
    if (pasted.empty()) {
        restore(before);
        return false;
    }
    undo_ = before;
    undoKind_ = UndoKind::Paste;
    deselectLines();
    selection_ = std::move(pasted);
    changed();
    return true;
}

std::string DesignSession::selectionText() const {
    std::string text;
    const CKzComposite* model = doc_.RecordModel();
    for (const DesignObject& o : layout_.objects()) {
        if (!o.selected) continue;
        std::string piece = o.run.kind == run::ObjectKind::Text ? o.run.text : std::string();
        if (o.run.kind == run::ObjectKind::Field && model)
            if (const FieldEntry* e = model->GetFieldEntry(o.run.field)) piece = e->name;
        if (piece.empty()) continue;
        if (!text.empty()) text += '\n';
        text += piece;
    }
    return text;
}

}  // namespace kz::design
