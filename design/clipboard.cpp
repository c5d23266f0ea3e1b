// Cut, Copy and Paste. The clipboard carries the selected objects as report
// records (our own record stream: text objects, lines and boxes, pictures,
// charts and data fields by name, their band lines and left edges counted from
// the selection's first line and column), so that another running designer
// pastes them too. Selected band lines go as band-line records with the
// objects on them, and a paste puts them back as new lines. Embedded
// documents are no records of the stream: with any among the objects the
// clipboard holds a compound file of the stream and the documents' whole
// storages, each with its object record, so a pasted document is whole.
#include <algorithm>
#include <climits>
#include <cstring>

#include "chart/chart_record.h"
#include "design/design_session.h"
#include "document/embedded_item_record.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "platform/fonts/face_family.h"
#include "platform/storage/compound_file.h"

namespace kz::design {

struct ClipContents {
    doc::ReportContent records;
    std::vector<doc::EmbeddedObject> embedded;  // frames counted as the records' are
};

namespace {

// The record stream's name in the clipboard's compound file.
constexpr std::string_view kClipRecords = "Records";
constexpr std::uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr std::uint32_t kNotOnLayout = 0x8000u;
constexpr std::uint8_t kStoredLineFlags = 0x09;  // a new-page line, and an inverted condition
constexpr std::uint8_t kLineSelected = 0x04;

// The field entry of a name that is no reference copy, -1 when none.
int firstEntryNamed(const CKzComposite& model, const std::string& name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

std::uint8_t lineFrom(int line, int base) { return static_cast<std::uint8_t>(std::clamp(line - base, 0, 255)); }

bool decodeRecords(const std::uint8_t* data, std::size_t size, doc::ReportContent& records) {
    if (size == 0) return false;
    doc::MemoryRecordSource source(data, size);
    return doc::decodeReport(source, doc::Encoding::Storage, &records).status == doc::DecodeStatus::Ok;
}

bool decodeClipboard(const std::string& bytes, ClipContents& clip) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() < sizeof kCompoundSignature ||
        std::memcmp(data, kCompoundSignature, sizeof kCompoundSignature) != 0)
        return decodeRecords(data, bytes.size(), clip.records);
    const std::optional<storage::Element> root = storage::parseCompoundFile(data, bytes.size());
    const storage::Element* records = root ? root->find(kClipRecords) : nullptr;
    if (!records || records->isStorage || !decodeRecords(records->data.data(), records->data.size(), clip.records))
        return false;
    for (const storage::Element& child : root->children) {
        if (!child.isStorage) continue;
        const storage::Element* stream = child.find(doc::kItemRecordStream);
        std::optional<doc::EmbeddedItemRecord> record =
            stream && !stream->isStorage ? doc::decodeItemRecord(stream->data) : std::nullopt;
        if (!record) return false;
        clip.embedded.push_back({child, record});
    }
    return true;
}

// The clipboard's bytes: the record stream alone, or with the embedded
// documents' storages in a compound file. Empty when they cannot be made.
std::string encodeClipboard(const doc::Bytes& records, std::vector<doc::EmbeddedObject> embedded) {
    if (embedded.empty()) return {records.begin(), records.end()};
    storage::Element root;
    root.name = "Root Entry";
    root.isStorage = true;
    root.stream(kClipRecords).data = records;
    for (doc::EmbeddedObject& e : embedded) {
        e.storage.stream(doc::kItemRecordStream).data = doc::encodeItemRecord(*e.record);
        root.children.push_back(std::move(e.storage));
    }
    const std::optional<storage::Bytes> bytes = storage::buildCompoundFile(root);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

int clipboardLineCount(const std::string& records) {
    ClipContents clip;
    return decodeClipboard(records, clip) ? static_cast<int>(clip.records.bandLines.size()) : 0;
}

std::string DesignSession::cutOrCopy(bool cut) {
    if (!open_ || (selection_.empty() && selectedLineCount() == 0)) return {};
    // With band lines selected they go with the objects on them (and only
    // those); objects keep their places on their lines.
    std::vector<int> lines;
    for (int i = 0; i <= doc_.lastBandLine; ++i)
        if (isLineSelected(i)) lines.push_back(i);
    if (!lines.empty())
        for (int i = 0; i < layout_.count(); ++i)
            if (isSelected(i) && !isLineSelected(layout_.object(i).run.line)) select(i, false);
    int baseLine = INT_MAX, baseLeft = INT_MAX;
    for (const DesignObject& o : layout_.objects())
        if (o.selected) baseLine = std::min(baseLine, o.run.line), baseLeft = std::min(baseLeft, o.rect.left);
    if (!lines.empty()) baseLeft = 0;
    // An object's line as the clipboard counts it: from the first object's
    // line, or the place of its line among the copied lines.
    auto lineOf = [&](int line) -> std::uint8_t {
        if (lines.empty()) return lineFrom(line, baseLine);
        const auto it = std::find(lines.begin(), lines.end(), line);
        return static_cast<std::uint8_t>(it - lines.begin());
    };
    doc::ReportContent clip;
    std::vector<doc::EmbeddedObject> embedded;
    clip.fontFaces = doc_.content.fontFaces;
    for (int line : lines) {
        const doc::BandLine& b = doc_.bandLines[static_cast<std::size_t>(line)];
        doc::BandLineRecord r;
        r.code = b.band;
        r.flags = static_cast<std::uint8_t>(b.flags & kStoredLineFlags);
        r.condition = b.conditionField;
        r.scanTable = b.scanTable;
        r.heightUnit = b.heightUnit;
        r.fixedHeight = b.fixedHeight;
        clip.bandLines.push_back(r);
    }
    const CKzComposite* model = doc_.RecordModel();
    for (const DesignObject& o : layout_.objects()) {
        if (!o.selected) continue;
        switch (o.ref.source) {
        case Source::Text: {
            doc::TextObject t = doc_.textObjects[static_cast<std::size_t>(o.ref.index)];
            t.layout.left = o.rect.left - baseLeft;
            t.layout.width = o.rect.width();
            t.layout.line = lineOf(t.layout.line);
            clip.texts.push_back(std::move(t));
            break;
        }
        case Source::Field: {
            const FieldEntry* e = model ? model->GetFieldEntry(o.ref.index) : nullptr;
            doc::PlacedEntry* p = placedEntry(o.ref.index);
            if (!e || !p) break;
            doc::PlacedEntry copy = *p;
            copy.layout.left = o.rect.left - baseLeft;
            copy.layout.line = lineOf(copy.layout.line);
            clip.items.push_back({doc::DataFieldItem{copy, e->name}});
            break;
        }
        case Source::LineBox: {
            doc::BoxObject b = doc_.boxes[static_cast<std::size_t>(o.ref.index)];
            b.left -= baseLeft;
            b.line = lineOf(b.line);
            clip.boxes.push_back(b);
            break;
        }
        case Source::Picture: {
            doc::PictureObject p = doc_.pictures[static_cast<std::size_t>(o.ref.index)];
            p.left -= baseLeft;
            p.line = lineOf(p.line);
            clip.pictures.push_back(p);
            break;
        }
        case Source::Chart: {
            // Its frame counted from its band line's top and the first column.
            chart::ChartEntry e;
            if (chart::readChartRecord(doc_.charts[static_cast<std::size_t>(o.ref.index)].record, e).error !=
                chart::ChartReadError::None)
                break;
            e.frame = {o.rect.left - baseLeft, o.rect.top - layout_.lineTop(o.run.line), o.rect.right - baseLeft, -1};
            e.height = o.rect.height();
            e.bandLine = lineOf(o.run.line);
            clip.charts.push_back({chart::writeChartRecord(e), false});
            break;
        }
        case Source::Embedded: {
            // Its whole storage; its frame counted from its band line's top and the first column.
            const auto at = static_cast<std::size_t>(o.ref.index);
            if (at >= doc_.embedded.size() || !doc_.embedded[at].record) break;
            doc::EmbeddedObject e = doc_.embedded[at];
            doc::EmbeddedItemRecord& r = *e.record;
            r.flags &= ~doc::kItemSelected;
            r.left = o.rect.left - baseLeft;
            r.right = r.left + o.rect.width();
            r.top = o.rect.top - layout_.lineTop(o.run.line);
            r.bottom = r.top + o.rect.height();
            r.height = o.rect.height() + 1;
            r.line = lineOf(o.run.line);
            embedded.push_back(std::move(e));
            break;
        }
        }
    }
    doc::EncodeResult result;
    const doc::Bytes bytes = doc::encodeReport(clip, doc::Encoding::Storage, &result);
    if (!result.ok) return {};
    std::string out = encodeClipboard(bytes, std::move(embedded));
    if (out.empty()) return {};
    if (cut) clear();
    return out;
}

bool DesignSession::placeClipObjects(const ClipContents& contents, const std::function<int(int)>& lineAt, int dx,
                                     std::set<ObjectRef>& pasted) {
    const doc::ReportContent& clip = contents.records;
    // A font of the clipboard is the report's font of the same face.
    auto fontOf = [&](std::uint8_t font) -> std::uint8_t {
        return fonts::faceNumber(doc_.content.fontFaces, fonts::reportFace(clip.fontFaces, font)).value_or(0);
    };
    // An object pasted below the last line in use gets its line, as typed
    // text does: the lines between are made in the last line's band.
    auto line = [&](int l) {
        const int at = std::clamp(lineAt(l), 0, doc::kMaxBandLinesInUse - 1);
        if (at > doc_.lastBandLine || doc_.bandLines[0].band == doc::kBandFree)
            doc_.EnsureBandLine(doc::kBandRecord, at);
        return static_cast<std::uint8_t>(std::min(at, doc_.lastBandLine));
    };
    takeFieldLayouts();
    for (doc::TextObject t : clip.texts) {
        t.layout.left += dx;
        t.layout.line = line(t.layout.line);
        t.layout.font = fontOf(t.layout.font);
        pasted.insert({Source::Text, static_cast<int>(doc_.textObjects.size())});
        doc_.textObjects.push_back(std::move(t));
    }
    for (doc::BoxObject b : clip.boxes) {
        b.left += dx;
        b.line = line(b.line);
        pasted.insert({Source::LineBox, static_cast<int>(doc_.boxes.size())});
        doc_.boxes.push_back(b);
    }
    for (doc::PictureObject p : clip.pictures) {
        p.left += dx;
        p.line = line(p.line);
        pasted.insert({Source::Picture, static_cast<int>(doc_.pictures.size())});
        doc_.pictures.push_back(std::move(p));
    }
    for (const doc::ChartObject& c : clip.charts) {
        chart::ChartEntry e;
        if (chart::readChartRecord(c.record, e).error != chart::ChartReadError::None) continue;
        const int top = layout_.lineTop(line(e.bandLine)) + e.frame.top;
        const Rect r{e.frame.left + dx, top, e.frame.right + dx, top + std::max(e.height, 1) - 1};
        doc_.charts.push_back(c);
        DesignObject o;
        o.ref = {Source::Chart, static_cast<int>(doc_.charts.size()) - 1};
        placeGraphic(o, r);
        pasted.insert(o.ref);
    }
    for (const doc::EmbeddedObject& e : contents.embedded) {
        const doc::EmbeddedItemRecord& c = *e.record;
        const int top = layout_.lineTop(line(c.line)) + c.top;
        const Rect r{c.left + dx, top, c.left + dx + std::max(c.right - c.left, 1) - 1,
                     top + std::max(c.bottom - c.top, 1) - 1};
        doc_.embedded.push_back(embeddedCopy(e));
        DesignObject o;
        o.ref = {Source::Embedded, static_cast<int>(doc_.embedded.size()) - 1};
        placeGraphic(o, r);
        pasted.insert(o.ref);
    }
    // A field this report has goes back on the layout when it is not
    // placed; placed already, it gets a reference copy of its own.
    if (CKzComposite* model = doc_.RecordModel())
        for (const doc::StreamItem& s : clip.items) {
            const auto* f = std::get_if<doc::DataFieldItem>(&s.item);
            if (!f) continue;
            const int source = firstEntryNamed(*model, f->name);
            if (source < 0) continue;
            int placed = source;
            doc::PlacedEntry* p = placedEntry(source);
            if (p && !(p->field.flags & kNotOnLayout)) {
                placed = referenceCopy(source);
                p = placed >= 0 ? placedEntry(placed) : nullptr;
            }
            if (!p) continue;
            p->field.flags &= ~kNotOnLayout;
            p->layout = f->entry.layout;
            p->layout.left += dx;
            p->layout.line = line(f->entry.layout.line);
            p->layout.font = fontOf(f->entry.layout.font);
            pasted.insert({Source::Field, placed});
        }
    return !pasted.empty();
}

int DesignSession::referenceCopy(int source) {
    CKzComposite* model = doc_.RecordModel();
    FieldEntry* e = model ? model->GetFieldEntry(source) : nullptr;
    FieldEntry* copy = e ? model->DuplicateFieldEntry(*e) : nullptr;
    if (!copy) return -1;
    // The copy shows as its field does until its own format is changed.
    e = model->GetFieldEntry(source);
    copy->width = e->width;
    copy->displayWidth = e->displayWidth;
    copy->decimals = e->decimals;
    copy->picture = e->picture;
    copy->format2 = e->format2;
    addedEntries_.push_back(copy);
    doc::PlacedEntry placed;
    placed.field.flags = kNotOnLayout;
    doc_.entryLayouts.emplace_back(copy, placed);
    return model->GetFieldIndex(copy);
}

bool DesignSession::paste(const std::string& records) {
    ClipContents clip;
    if (!open_ || !decodeClipboard(records, clip)) return false;
    if (!clip.records.bandLines.empty()) return pasteLines(records, linePastePlace());
    const LayoutSnapshot before = snapshot();
    std::set<ObjectRef> pasted;
    const int line = cursor_.line;
    if (!placeClipObjects(
            clip, [line](int l) { return line + l; }, cursor_.x, pasted)) {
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

LinePastePlace DesignSession::linePastePlace() const {
    LinePastePlace place;
    place.at = std::clamp(cursor_.line, 0, doc_.lastBandLine + 1);
    const int of = std::min(place.at, doc_.lastBandLine);
    const std::uint8_t band = doc_.bandLines[static_cast<std::size_t>(std::max(of, 0))].band;
    place.band = band == doc::kBandFree ? int{doc::kBandRecord} : int{band};
    return place;
}

bool DesignSession::canPasteLines(int count) const {
    return open_ && count > 0 && doc_.lastBandLine + count < doc::kMaxBandLinesInUse;
}

bool DesignSession::pasteLines(const std::string& records, const LinePastePlace& place) {
    ClipContents contents;
    if (!open_ || !decodeClipboard(records, contents)) return false;
    const doc::ReportContent& clip = contents.records;
    const int n = static_cast<int>(clip.bandLines.size());
    if (!canPasteLines(n) || place.band == doc::kBandFree) return false;
    const int at = std::clamp(place.at, 0, doc_.lastBandLine + 1);
    const LayoutSnapshot before = snapshot();
    deselectAll();
    deselectLines();
    shiftObjectLines(at, n);
    const CKzComposite* model = doc_.RecordModel();
    const int fields = model ? static_cast<int>(model->fields.size()) : 0;
    // From the last copied line up, each goes in at the same place.
    for (int k = n - 1; k >= 0; --k) {
        const doc::BandLineRecord& r = clip.bandLines[static_cast<std::size_t>(k)];
        doc_.InsertBandLine(at);
        doc::BandLine& b = doc_.bandLines[static_cast<std::size_t>(at)];
        b = doc::BandLine{};
        b.band = static_cast<std::uint8_t>(place.band);
        // A condition on a field this report lacks is dropped.
        b.conditionField = r.condition >= 0 && r.condition < fields ? r.condition : -1;
        b.flags = static_cast<std::uint8_t>((r.flags & kStoredLineFlags) | kLineSelected);
        b.heightUnit = r.heightUnit;
        b.fixedHeight = r.fixedHeight;
        b.scanTable = r.scanTable;
        doc_.UpdateLastBandLine();
    }
    std::set<ObjectRef> pasted;
    placeClipObjects(
        contents, [at](int l) { return at + l; }, 0, pasted);
    undo_ = before;
    undoKind_ = UndoKind::Paste;
    selection_ = std::move(pasted);
    cursor_.line = at;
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
