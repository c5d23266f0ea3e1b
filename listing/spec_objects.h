#pragma once
// The report's placed objects as FIELD INFORMATION walks them (by band
// line, then left edge) and the lists of pictures, lines, boxes, charts and
// embedded objects met on the way, which the object lists then describe.
#include <cstdint>
#include <string>
#include <vector>

#include "listing/spec_listing.h"

namespace kz::doc {
struct TextObject;
struct BoxObject;
struct PictureObject;
struct ChartObject;
struct EmbeddedObject;
}  // namespace kz::doc

namespace kz::listing {

enum class ObjectKind { Text, Field, Picture, Line, Box, Embedded, Chart };

struct ListedObject {
    ObjectKind kind = ObjectKind::Text;
    int line = 0;
    int left = 0;  // layout pixels
    int field = -1;
    int font = 0;
    int pointSize = 120;  // tenths of a point
    std::uint32_t style = 0;
    int colour = 0;
    bool trim = true;
    const doc::TextObject* text = nullptr;
    int textWidth = 0;  // characters
    const doc::BoxObject* box = nullptr;
    const doc::PictureObject* picture = nullptr;
    const doc::ChartObject* chart = nullptr;
    const doc::EmbeddedObject* embedded = nullptr;
};

// Every placed object of the report in layout order.
std::vector<ListedObject> collectObjects(const ListingInput& in);

// The objects met while walking the band lines, in order.
struct ObjectLists {
    std::vector<const ListedObject*> embedded, pictures, lines, boxes, charts;
};

// Charts keep their band line and left edge in their own record: the
// listed charts take them from it.
void placeCharts(const ListingInput& in, std::vector<ListedObject>& objects);
// The embedded object's user type name (empty when it cannot be read).
std::string embeddedTypeName(const doc::EmbeddedObject& o);
// The name column of a graphic object on the band-line listing; the object
// is added to its list.
void writeObjectName(SpecWriter& w, const ListingInput& in, const ListedObject& o, ObjectLists& lists);
// OLE OBJECT FIELDS, PICTURE FIELDS, LINE AND BOX FIELDS, CHART FIELDS.
void writeObjectLists(SpecWriter& w, const ListingInput& in, const ObjectLists& lists);
// LINE INFORMATION (conditional lines, multi-scan lines, line heights).
void writeLineInformation(SpecWriter& w, const ListingInput& in);

}  // namespace kz::listing
