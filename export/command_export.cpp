/*
 * Runs an export through the live document with a temporary one-line layout. RunCommandExport sets
 * the report aside in a SavedLayout, lets placeOneLine fill the emptied tables, points the export
 * settings at the library's file and band, and calls DoExport. The guard has to exist before the
 * first change, because its destructor is what brings the report back on return or exception.
 */
#include "export/command_export.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "model/composite.h"

namespace kz {

namespace {

// What the run's layout replaces, held aside for the length of the run: the
// document's layout tables and objects are moved out (so they come back
// exactly), the export settings the run changes are copied.
class SavedLayout {
public:
    // Takes over the layout vectors and copies the small tables, paths and flags. The document and
    // the export object are held by reference and must outlive this guard.
    SavedLayout(CKzDoc& doc, CKzExport& x)
        : doc_(doc),
          x_(x),
          bandLines_(std::move(doc.bandLines)),
          lastBandLine_(doc.lastBandLine),
          groups_(doc.groups),
          sortFields_(doc.sortFields),
          sortDirections_(doc.sortDirections),
          texts_(std::move(doc.textObjects)),
          boxes_(std::move(doc.boxes)),
          pictures_(std::move(doc.pictures)),
          charts_(std::move(doc.charts)),
          embedded_(std::move(doc.embedded)),
          entryLayouts_(std::move(doc.entryLayouts)),
          fieldPlacements_(std::move(doc.fieldPlacements)),
          paths_(doc.paths),
          modified_(doc.modified),
          exportType_(x.exportType),
          xbaseBand_(x.xbaseExportBand),
          worksheetBand_(x.worksheetExportBand),
          selectedBandOnly_(x.selectedBandOnly),
          mail_(x.mailViaMapi) {
        // Clearing makes the moved-from vectors empty beyond doubt. placeOneLine relies on this
        // for fieldPlacements, which it only appends to.
        doc.bandLines.clear();
        doc.textObjects.clear();
        doc.boxes.clear();
        doc.pictures.clear();
        doc.charts.clear();
        doc.embedded.clear();
        doc.entryLayouts.clear();
        doc.fieldPlacements.clear();
    }
    ~SavedLayout() {
        // Assigning over the document's vectors drops the run's own lines and placements. A vector
        // move hands back the same element storage, so pointers to the report's objects taken
        // before the run still hold.
        doc_.bandLines = std::move(bandLines_);
        doc_.lastBandLine = lastBandLine_;
        doc_.groups = groups_;
        doc_.sortFields = sortFields_;
        doc_.sortDirections = sortDirections_;
        doc_.textObjects = std::move(texts_);
        doc_.boxes = std::move(boxes_);
        doc_.pictures = std::move(pictures_);
        doc_.charts = std::move(charts_);
        doc_.embedded = std::move(embedded_);
        doc_.entryLayouts = std::move(entryLayouts_);
        doc_.fieldPlacements = std::move(fieldPlacements_);
        doc_.paths = paths_;
        // The run edits the layout, but the document's modified state ends as it was found.
        doc_.modified = modified_;
        x_.exportType = exportType_;
        x_.xbaseExportBand = xbaseBand_;
        x_.worksheetExportBand = worksheetBand_;
        x_.selectedBandOnly = selectedBandOnly_;
        x_.mailViaMapi = mail_;
    }
    SavedLayout(const SavedLayout&) = delete;
    SavedLayout& operator=(const SavedLayout&) = delete;

private:
    CKzDoc& doc_;
    CKzExport& x_;
    std::vector<doc::BandLine> bandLines_;
    int lastBandLine_;
    std::array<doc::GroupLevel, 8> groups_;
    std::array<std::int32_t, 8> sortFields_;
    std::array<std::uint8_t, 8> sortDirections_;
    std::vector<doc::TextObject> texts_;
    std::vector<doc::BoxObject> boxes_;
    std::vector<doc::PictureObject> pictures_;
    std::vector<doc::ChartObject> charts_;
    std::vector<doc::EmbeddedObject> embedded_;
    std::vector<std::pair<const void*, doc::PlacedEntry>> entryLayouts_;
    std::vector<doc::FieldPlacement> fieldPlacements_;
    ReportPaths paths_;
    bool modified_;
    std::uint8_t exportType_, xbaseBand_, worksheetBand_;
    std::int32_t selectedBandOnly_;
    bool mail_;
};

// The run's layout: band line 0 of the chosen band with no condition, every
// other line free; the fields side by side on it in the library's order,
// each as wide as it shows.
void placeOneLine(CKzDoc& doc, const CKzComposite& model, const doc::ExportRunSettings& s, std::uint8_t band) {
    doc.bandLines.assign(doc::kBandLineEntries, doc::BandLine{});
    doc.bandLines[0].band = band;
    doc.bandLines[0].conditionField = -1;
    doc.lastBandLine = 0;
    int column = 0;
    for (const FieldEntry* f : s.fields) {
        const int index = model.GetFieldIndex(f);
        // A field the model does not know is left out and takes no columns, so the next field
        // moves up into its place.
        if (index < 0) continue;
        doc::FieldPlacement p;
        p.field = index;
        p.line = 0;
        p.column = column;
        // A field is at least one column wide, and one free column follows it. Display widths of
        // 10, 0 and 5 give the columns 0, 11 and 13, with widths of 10, 1 and 5.
        p.width = std::max<int>(f->displayWidth, 1);
        doc.fieldPlacements.push_back(p);
        column += p.width + 1;
    }
    // Without group-by fields, the document's groups and sort tables are left as they are for the
    // run.
    if (s.groupBy.empty()) return;
    // A summary groups (and so sorts) by the fields the library grouped by.
    doc.groups.fill(doc::GroupLevel{});
    // Slots beyond the levels filled below keep -1 as their field, so none of the report's own
    // sort fields lingers in them.
    doc.sortFields.fill(-1);
    doc.sortDirections.fill(1);
    // Group-by fields beyond the size of the group table (eight) are ignored. The same index goes
    // into groups and sortFields, so the records are sorted by the fields they are grouped by.
    const std::size_t levels = std::min(s.groupBy.size(), doc.groups.size());
    for (std::size_t i = 0; i < levels; ++i) {
        const int index = model.GetFieldIndex(s.groupBy[i]);
        doc.groups[i].field = index;
        doc.sortFields[i] = index;
    }
}

}  // namespace

int RunCommandExport(CKzDoc& doc, CKzExport& x, ExportRunHost& host, const doc::ExportRunSettings& settings,
                     ExportRunReport* report) {
    CKzComposite* model = doc.RecordModel();
    // Refused before anything has been changed, so there is nothing to put back.
    if (!model || settings.fields.empty()) return 0;
    // Must stay ahead of placeOneLine and of the assignments to x, since a change made earlier
    // would be saved as the report's own state.
    const SavedLayout saved(doc, x);
    // A negative choice means that the library named no band.
    const std::uint8_t band =
        settings.bandChoice >= 0 ? static_cast<std::uint8_t>(settings.bandChoice) : std::uint8_t{doc::kBandRecord};
    placeOneLine(doc, *model, settings, band);
    x.exportType = static_cast<std::uint8_t>(settings.exportType);
    x.SetOutputFileName(settings.outputFile);
    // Both band settings get the same value, so the dBASE and worksheet types alike find the
    // chosen band.
    x.xbaseExportBand = band;
    x.worksheetExportBand = band;
    // The library's file is handed back to the library, never mailed.
    x.mailViaMapi = false;
    // The answer is worked out while the temporary layout is still in place; saved is destroyed
    // only afterwards.
    return DoExport(x, host, 0, 1, report);
}

}  // namespace kz
