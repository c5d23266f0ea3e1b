#include "export/html_page_objects.h"

#include <algorithm>
#include <optional>

#include "export/html_options.h"

namespace kz {

namespace {

using run::Alignment;
using run::ObjectKind;
using run::RunObject;

// The bands whose objects an HTML page shows.
bool exportedBand(int band) {
    return band == run::kTitle || band == run::kPageHeader || run::isGroupHeader(band) || band == run::kRecord ||
           run::isGroupFooter(band) || band == run::kSummary || band == run::kPageFooter;
}

bool exportedKind(ObjectKind k) { return k != ObjectKind::Line && k != ObjectKind::Box; }

bool isFlowingField(const RunObject& o, const run::RunFields& fields) {
    return o.kind == ObjectKind::Field && o.field >= 0 && o.field < fields.count() &&
           (fields.at(o.field).format.picture & 0x00F0) == 0x40;
}

// An entry waiting for the objects that continue it.
struct Pending {
    const RunObject* object = nullptr;
    int band = 0;
    int x = 0;
    int width = 0;
    int anchor = 0;
    std::optional<Alignment> alignment;  // texts and fields only
    bool flowing = false;
};

class Builder {
public:
    Builder(const run::RunLayout& layout, const run::RunFields& fields, const HtmlPageObjectSettings& s)
        : layout_(layout), fields_(fields), s_(s) {}

    HtmlPageObjects build() {
        std::optional<Pending> pending;
        for (const RunObject& o : layout_.objects) {
            if (!exportedKind(o.kind) || o.line < 0 || o.line >= run::kLineEntries) continue;
            const int band = layout_.lines[static_cast<std::size_t>(o.line)].band;
            if (!exportedBand(band)) continue;
            if (pending && continues(*pending, o)) {
                widen(*pending, o);
                continue;
            }
            if (pending) emit(*pending);
            pending = start(o, band);
        }
        if (pending) emit(*pending);
        return std::move(out_);
    }

private:
    // An object without its placed mark continues the entry before it on
    // its line, as the run joins it to that object's text; a graphic or a
    // flowing field never does.
    bool continues(const Pending& p, const RunObject& o) const {
        if (isGraphic(o.kind) || isGraphic(p.object->kind) || isFlowingField(o, fields_)) return false;
        return o.line == p.object->line && !o.placed;
    }

    // The joined object widens the entry; the anchor moves as the run moves
    // the text's: a right-aligned text ends at the last object's right edge,
    // a centred one centres in the whole width.
    void widen(Pending& p, const RunObject& o) const {
        if (p.flowing) {
            p.anchor = o.right;
            return;
        }
        p.width = std::max(p.width, o.right - p.x + 1);
        if (p.alignment == Alignment::Right) p.anchor = o.right;
        if (p.alignment == Alignment::Centre) p.anchor = p.x + p.width / 2;
    }

    Pending start(const RunObject& o, int band) const {
        Pending p;
        p.object = &o;
        p.band = band;
        p.x = std::max(o.left, 0);
        p.width = o.right - o.left + 1;
        p.anchor = p.x;
        if (!isGraphic(o.kind)) {
            p.flowing = isFlowingField(o, fields_);
            if (!p.flowing && o.alignment != Alignment::Flowing) p.alignment = o.alignment;
            if (p.alignment == Alignment::Centre) p.anchor = p.x + p.width / 2;
            if (p.alignment == Alignment::Right) p.anchor = o.right;
        }
        return p;
    }

    // One entry, or one per record column for a record-band object: each
    // column's entry shifted by the column width and cut at its column's
    // right edge.
    void emit(const Pending& p) {
        const bool across = p.band == run::kRecord && s_.recordColumns > 1 && s_.columnWidth > 0;
        const int columns = across ? s_.recordColumns : 1;
        int width = p.width;
        for (int i = 0; i < columns; ++i) {
            const int shift = i * s_.columnWidth;
            if (across) {
                const int excess = p.x + shift + width - (i + 1) * s_.columnWidth;
                if (excess > 0) width = std::max(width - excess, 1);
            }
            out_.add(makeEntry(p, p.x + shift, width, p.anchor + (across ? shift : 0)), p.band);
        }
    }

    std::unique_ptr<CTableEntry> makeEntry(const Pending& p, int x, int width, int anchor) const {
        const RunObject& o = *p.object;
        auto e = std::make_unique<CTableEntry>(s_.defaultFace);
        if (p.alignment) e->SetAlignment(static_cast<int>(*p.alignment) + 1);
        std::string text = o.text;
        if (o.kind == ObjectKind::Picture) {
            // The file the driver writes for the picture at its shown size.
            const HtmlImageTarget target = htmlImageTarget(s_.options, s_.pageFile);
            const bool crop = o.cropWidth > 0 && o.cropHeight > 0;
            const int mode = crop ? 1 : o.displayMode == 2 ? 2 : 0;
            const std::string name = exportPictureName(o.fileName, mode, o.right - o.left + 1, o.bottom - o.top + 1,
                                                       target.format, "picture " + std::to_string(o.image));
            std::string link;
            makeRelativeLink(s_.pageFile, (target.folder / name).string(), &link);
            e->SetImageLink(link);
            text = link;
        } else if (o.kind == ObjectKind::Field && o.field >= 0 && o.field < fields_.count()) {
            text = fields_.at(o.field).name;
        }
        e->SetWidth(width);
        e->SetLeft(x);
        e->SetAnchor(isGraphic(o.kind) ? x : anchor);
        e->SetLine(o.line);
        e->SetText(text.c_str());
        if (p.flowing) e->SetWordWrap(1);
        e->SetColor(static_cast<std::uint32_t>(o.colour.red) | static_cast<std::uint32_t>(o.colour.green) << 8 |
                    static_cast<std::uint32_t>(o.colour.blue) << 16);
        e->SetHtmlSize(e->PointSizeToHtmlSize(o.pointSize));
        const std::size_t font = static_cast<std::size_t>(std::max(o.font, 0));
        e->SetFaceName(font < s_.faces.size() && !s_.faces[font].empty() ? s_.faces[font] : s_.defaultFace);
        e->SetStrikeOut((o.style & 8) != 0);
        e->SetBold((o.style & 1) != 0);
        e->SetItalic((o.style & 2) != 0);
        e->SetUnderline((o.style & 4) != 0);
        e->SetRawHtml(o.keepsMarkup || o.kind == ObjectKind::Chart);
        return e;
    }

    const run::RunLayout& layout_;
    const run::RunFields& fields_;
    const HtmlPageObjectSettings& s_;
    HtmlPageObjects out_;
};

}  // namespace

void HtmlPageObjects::add(std::unique_ptr<CTableEntry> entry, int band) {
    objects_.push_back(KzHtmlPageObject{entry.get(), band});
    entries_.push_back(std::move(entry));
}

HtmlPageObjects buildHtmlPageObjects(const run::RunLayout& layout, const run::RunFields& fields,
                                     const HtmlPageObjectSettings& settings) {
    return Builder(layout, fields, settings).build();
}

}  // namespace kz
