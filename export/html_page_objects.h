#pragma once
// The page objects of an HTML export: one CTableEntry per field, text,
// picture, embedded object and chart of the printing bands, in layout
// order, each with its band line, position, width, anchor, alignment, text
// (a field's name, a text's own text, a picture's link), colour, HTML size,
// face and style; objects that continue the one before them on their line
// widen its entry instead of making their own; with records across, each
// record-band object gives one entry per column. The list is handed to the
// HTML driver in its start call and lives until the export ends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/table_entry.h"
#include "platform/drivers/kz_driver_abi.h"
#include "run/layout/run_layout.h"
#include "run/pass/run_fields.h"

// One page object as the driver reads it: the entry (through its virtual
// operations only) and the band code of its band line, which the driver
// matches with the band of each printed line.
struct KzHtmlPageObject {
    kz::CTableEntry* entry;
    std::int32_t band;
};

namespace kz {

struct HtmlPageObjectSettings {
    // The report font table's faces by font number; a font outside it, or
    // an empty face, takes defaultFace.
    std::vector<std::string> faces;
    std::string defaultFace = "Arial";
    // Records across: the record columns and the width of one, in layout
    // pixels.
    int recordColumns = 1;
    int columnWidth = 0;
    // Pictures: the exported page and the HTML options (where the picture
    // files go and in which format).
    std::string pageFile;
    const KzHtmlOptions* options = nullptr;
};

class HtmlPageObjects {
public:
    HtmlPageObjects() = default;
    HtmlPageObjects(const HtmlPageObjects&) = delete;
    HtmlPageObjects& operator=(const HtmlPageObjects&) = delete;
    HtmlPageObjects(HtmlPageObjects&&) = default;
    HtmlPageObjects& operator=(HtmlPageObjects&&) = default;

    void add(std::unique_ptr<CTableEntry> entry, int band);
    const KzHtmlPageObject* data() const { return objects_.empty() ? nullptr : objects_.data(); }
    int count() const { return static_cast<int>(objects_.size()); }
    const CTableEntry& entry(int i) const { return *entries_[static_cast<std::size_t>(i)]; }
    int band(int i) const { return objects_[static_cast<std::size_t>(i)].band; }

private:
    std::vector<std::unique_ptr<CTableEntry>> entries_;
    std::vector<KzHtmlPageObject> objects_;
};

// Builds the entries of a layout (its objects in layout order, as the run
// reads them).
HtmlPageObjects buildHtmlPageObjects(const run::RunLayout& layout, const run::RunFields& fields,
                                     const HtmlPageObjectSettings& settings);

}  // namespace kz
