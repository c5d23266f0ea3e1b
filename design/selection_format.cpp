/*
 * Sums up the layout's selected objects for a format bar and reads the report font table for faces
 * and sizes. Both walks over the layout resolve an object's face through faceOf() and then look up
 * its table entry, so they agree on which faces have fixed sizes. Nothing is cached here, and a
 * closed session gives a default state or an empty list before its layout is read.
 */
#include "design/selection_format.h"

#include <algorithm>

#include "document/kz_doc.h"
#include "platform/fonts/face_family.h"

namespace kz::design {

namespace {

// A check state over several objects: on or off for all, else mixed.
void merge(CheckState& state, bool on, bool first) {
    // Mixed equals neither On nor Off, so it sticks: on, off, on gives On, Mixed, Mixed.
    const CheckState s = on ? CheckState::On : CheckState::Off;
    if (first)
        state = s;
    else if (state != s)
        state = CheckState::Mixed;
}

}  // namespace

std::string DesignSelectionFormat::faceOf(const DesignObject& o) const {
    return std::string(fonts::reportFace(session_.document().content.fontFaces, o.run.font));
}

SelectionFormatState DesignSelectionFormat::formatState() const {
    SelectionFormatState s;
    if (!session_.isOpen()) return s;
    bool first = true, allWrapped = true;
    for (const DesignObject& o : session_.layout().objects()) {
        if (!o.selected) continue;
        ++s.selected;
        // Graphics count as selected only; skipping them before first is cleared keeps them from
        // seeding the shared values.
        if (o.graphic()) continue;
        const bool wrapped = o.run.kind == run::ObjectKind::Field && session_.isWrappedField(o.run.field);
        allWrapped = allWrapped && wrapped;
        const int a = session_.alignmentOf(o);
        merge(s.left, a == 0, first);
        merge(s.centre, a == 1, first);
        merge(s.right, a == 2, first);
        merge(s.justify, a == 3, first);

        const std::string face = faceOf(o);
        const int entry = fonts_.FindFontFace(face);
        // A face missing from the table leaves allScalable as it was.
        if (const run::ReportFontEntry* e = fonts_.entryAt(entry)) s.allScalable = s.allScalable && e->sizes.empty();
        if (first) {
            s.face = face;
            s.sizeTenths = o.run.pointSize;
        } else {
            if (s.face != face) s.face.clear();
            // No later size brings the shared one back: 100, 120, 100 gives 100, -1, -1.
            if (s.sizeTenths != o.run.pointSize) s.sizeTenths = -1;
        }
        merge(s.bold, (o.run.style & kStyleBold) != 0, first);
        merge(s.italic, (o.run.style & kStyleItalic) != 0, first);
        merge(s.underline, (o.run.style & kStyleUnderline) != 0, first);
        merge(s.trim, session_.isTrimmed(o.ref), first);
        first = false;
        ++s.textSelected;
    }
    // allWrapped starts out true, so without a text object it must not count.
    s.allWrapped = s.textSelected > 0 && allWrapped;
    return s;
}

std::vector<int> DesignSelectionFormat::reportSizes() const {
    std::vector<int> sizes;
    if (!session_.isOpen()) return sizes;
    for (const DesignObject& o : session_.layout().objects()) {
        // Sizes are tenths of a point: anything under 4 points is left out. Unselected objects
        // count too.
        if (o.graphic() || o.run.pointSize < 40) continue;
        const run::ReportFontEntry* e = fonts_.entryAt(fonts_.FindFontFace(faceOf(o)));
        if (e && !e->sizes.empty()) continue;  // a face of fixed sizes lists its own
        if (std::find(sizes.begin(), sizes.end(), o.run.pointSize) == sizes.end()) sizes.push_back(o.run.pointSize);
    }
    return sizes;
}

std::vector<std::string> DesignSelectionFormat::faces() const {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(fonts_.count()));
    for (int i = 0; i < fonts_.count(); ++i) list.push_back(fonts_.entry(i).face);
    return list;
}

std::vector<int> DesignSelectionFormat::fixedSizes(const std::string& face) const {
    const run::ReportFontEntry* e = fonts_.entryAt(fonts_.FindFontFace(face));
    // Whole points, unlike the tenths of reportSizes(); empty for an unknown face.
    return e ? e->sizes : std::vector<int>{};
}

bool FontHasSize(const run::ReportFonts& fonts, int tenths, int faceIndex) {
    const run::ReportFontEntry* e = fonts.entryAt(faceIndex);
    // 120 looks for 12 in the list, while 125 fails on its remainder.
    return e && tenths % 10 == 0 && std::find(e->sizes.begin(), e->sizes.end(), tenths / 10) != e->sizes.end();
}

bool DesignSelectionFormat::applyFace(const std::string& face) { return session_.applyFace(face, fixedSizes(face)); }

}  // namespace kz::design
