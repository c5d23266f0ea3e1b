// Reports saved by older revisions kept some values in another form; they
// are brought to the current form after the read.
#include "document/report_codec_internal.h"

#include <algorithm>
#include <variant>

#include "document/measure.h"
#include "document/old_report.h"
#include "document/placed_entries.h"
#include "document/report_formats.h"
#include "platform/codepage/codepage.h"
#include "services/work_blocks.h"

namespace kz::doc {

namespace {

std::uint8_t convertOldFontStyle(std::uint8_t hatt) { return static_cast<std::uint8_t>(ConvertOldFontStyle(hatt)); }

// The page of a report laid out on the character grid of the oldest
// revisions. Its paper was named by the unit of its page length (kept as
// the unit code): 3 letter, 4 legal, 5 executive, 6 A4; 0 to 2 named no
// paper, which is then recognised from the stored page length. Its right
// margin was kept as the width of the printed line. The paper is kept in
// tenths of a millimetre, portrait.
void convertOldPage(ReportContent& c, bool oldFormat) {
    auto& w = c.page.words;
    const bool landscape = w[kz::kRsLandscape] != 0;
    // Only the oldest revisions name their paper this way; later ones keep
    // a measure unit there.
    const int oldPaper = oldFormat && c.unitCode > 2 ? static_cast<int>(std::min<std::uint32_t>(c.unitCode, 255)) : 0;
    if (oldFormat) {
        const std::int32_t lineWidth = w[kz::kRsRightMargin];
        std::int32_t pageWidth = lineWidth;
        if (oldPaper) {
            // Codes the old table does not know are taken as letter, as the
            // paper below is.
            const int paper = oldPaper <= 6 ? oldPaper : 3;
            const int unit = c.measurementSystem == 0 ? 2 : 1;
            pageWidth = convertHorzMeasure(0, unit, paper, c.page.pitch, landscape);
        }
        w[kz::kRsRightMargin] = std::max(0, pageWidth - w[kz::kRsLeftMargin] - lineWidth);
        w[kz::kRsInterlineSpacing] = 1;
        // The old revisions chose no paper bin: the first one feeds.
        w[kz::kRsRecordOptions] = 1;
        std::replace(c.currency.begin(), c.currency.end(), '\xFA', ' ');
    }
    const PaperSize paper = DetectPaperSize(oldPaper, w[kz::kRsPageLength], c.measurementSystem, landscape);
    w[kz::kRsPageLength] = paper.pageLength;
    w[kz::kRsPageWidth] = paper.pageWidth;
}

}  // namespace

// What older revisions stored in another form: names and paths in the OEM
// character set, field pictures without their alignment, the page by its
// line width and length (before 7), the old style bits (before 7.1), the
// font number plus one in the attribute byte of text objects and the text
// status bits given to placed fields too (before 4).
void convertOlderRevision(ReportContent& c, std::uint32_t textStatusBits) {
    const auto& h = c.header;
    if (h.revision < 4) {
        for (auto& t : c.texts) {
            const int font = t.layout.hatt >> 3;
            if (font > 0) t.layout.font = static_cast<std::uint8_t>(font - 1);
            t.layout.hatt &= 7;
        }
        if (textStatusBits) forEachPlacedEntry(c, [&](PlacedEntry& e) { e.layout.status |= textStatusBits; });
    }
    if (h.revision < 7 || (h.revision == 7 && h.minor < 1)) {
        for (auto& t : c.texts) t.layout.hatt = convertOldFontStyle(t.layout.hatt);
        forEachPlacedEntry(c, [](PlacedEntry& e) { e.layout.hatt = convertOldFontStyle(e.layout.hatt); });
    }
    if (h.revision < 7 || (h.revision == 7 && h.minor == 0)) convertOldPage(c, h.revision < 7);
    if (h.revision < 7) {
        const int dateOrder = dateOrderOf(c.formats);
        forEachPlacedEntry(c, [&](PlacedEntry& e) {
            e.field.pic = ConvertOldFieldPicture(fieldFlagsFromStored(e.field.flags), e.field.pic, dateOrder);
        });
        const int oem = kz::codepage::defaultOemCodePage();
        auto conv = [&](std::string& text) { text = kz::codepage::oemToAnsi(oem, text); };
        conv(c.masterPath);
        conv(c.alias);
        conv(c.index.path);
        if (c.index.tag) conv(*c.index.tag);
        if (c.textFile) {
            conv(c.textFile->path);
            for (auto& d : c.textFile->fields) conv(d.name);
        }
        for (auto& s : c.items) {
            if (auto* d = std::get_if<DataFieldItem>(&s.item)) conv(d->name);
            if (auto* r = std::get_if<RelatedTableItem>(&s.item)) {
                conv(r->linkField);
                conv(r->path);
                if (r->indexPath.empty() || static_cast<unsigned char>(r->indexPath[0]) != 0xFF) conv(r->indexPath);
                if (r->tag) conv(*r->tag);
                conv(r->alias);
            }
        }
    }
}

}  // namespace kz::doc
