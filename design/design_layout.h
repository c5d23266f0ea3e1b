#pragma once
// The layout as the design view shows it: the run's own band-line geometry
// and objects (built by the same code the run builds them with, so that a
// field's box on screen is where the run puts it), each object with the
// rectangle it is drawn and hit in and the place of its record in the
// document. Positions are layout pixels at the report's screen resolution
// (96 per inch unless the report says otherwise), from the report's top
// left; scrolling and zoom belong to the view.
#include <string>
#include <vector>

#include "platform/drivers/embedded_items.h"
#include "platform/fonts/font_provider.h"
#include "run/layout/run_layout.h"
#include "services/units.h"

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::design {

// A rectangle of layout pixels; right and bottom are the last pixel inside.
struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    // Left and top edges inside, right and bottom edges outside, as the hit
    // tests count them.
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool intersects(const Rect& r) const {
        return left <= r.right && r.left <= right && top <= r.bottom && r.top <= bottom;
    }
    bool inside(const Rect& r) const {
        return left >= r.left && right <= r.right && top >= r.top && bottom <= r.bottom;
    }
    Rect grown(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    Rect moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};
Rect normalised(int x1, int y1, int x2, int y2);

// Which list of the document holds an object's record.
enum class Source { Field, Text, LineBox, Picture, Embedded, Chart };

// An object by its record: stable across rebuilds of the layout.
struct ObjectRef {
    Source source = Source::Text;
    int index = -1;
    auto operator<=>(const ObjectRef&) const = default;
};

struct DesignObject {
    run::RunObject run;
    ObjectRef ref;
    Rect rect;  // where it is drawn and hit
    bool selected = false;
    // A field whose width can be dragged (character, numeric or memo).
    bool sizable = false;
    bool graphic() const { return run::isGraphic(run.kind); }
};

// The x that the column grid keeps of an object: its left edge, middle or
// right edge by its alignment.
inline int anchorOf(const DesignObject& o) {
    switch (o.run.alignment) {
    case run::Alignment::Centre: return o.rect.left + (o.rect.right - o.rect.left) / 2;
    case run::Alignment::Right: return o.rect.right;
    default: return o.rect.left;
    }
}

class DesignLayout {
public:
    // Builds from the open report, one whose band lines were all cut too
    // (an empty table).
    // Embedded documents are on it when items gives them an item. With the
    // machine's fonts each band line is as tall as it prints, measured as
    // the page measures it; without them a sixth of an inch.
    bool build(const CKzDoc& doc, const CKzComposite& model, std::string* error = nullptr,
               drivers::EmbeddedItems& items = drivers::noEmbeddedItems(),
               const fonts::FontProvider* pageFonts = nullptr);

    const run::RunLayout& run() const { return run_; }
    const std::vector<DesignObject>& objects() const { return objects_; }
    std::vector<DesignObject>& objects() { return objects_; }
    int count() const { return static_cast<int>(objects_.size()); }
    const DesignObject& object(int i) const { return objects_[static_cast<std::size_t>(i)]; }
    // The layout index of an object by its record, -1 when it is not on the layout.
    int find(const ObjectRef& ref) const;

    const UnitMetrics& metrics() const { return metrics_; }
    int lastLine() const { return run_.lastLine; }
    // A band line's first and last pixel rows.
    int lineTop(int line) const;
    int lineBottom(int line) const;
    const run::RunLine& line(int line) const;
    // The band line that holds y (the last line for y below it, 0 above it).
    int lineAtY(int y) const;
    // One character column and one report line, in pixels (never 0).
    int columnWidth() const;
    int linePixels() const;
    // The layout's full width (254 columns) and the bottom of the last table entry.
    int width() const;
    int height() const;

    // Snaps an x to the nearest column boundary.
    int snapX(int x) const;

private:
    void addCharts(const CKzDoc& doc);

    run::RunLayout run_;
    std::vector<DesignObject> objects_;
    UnitMetrics metrics_;
};

// The layout's metrics of a document: its screen resolution (96 when the
// report stores 0), its pitch and six report lines an inch.
UnitMetrics layoutMetricsOf(const CKzDoc& doc);

}  // namespace kz::design
