// Reports saved by older revisions kept some values in another form; they
// are brought to the current form after the read.
#include "document/report_codec_internal.h"

#include <algorithm>
#include <variant>

#include "document/old_report.h"
#include "document/placed_entries.h"
#include "document/report_formats.h"
#include "platform/codepage/codepage.h"
#include "services/work_blocks.h"

namespace kz::doc {

namespace {

std::uint8_t convertOldFontStyle(std::uint8_t hatt) { return static_cast<std::uint8_t>(ConvertOldFontStyle(hatt)); }

// The page of a report laid out on the character grid of the oldest
// revisions: its right margin was kept as the width of the printed line,
// and its paper is recognised from the stored page length. The paper is
// kept in tenths of a millimetre, portrait.
void convertOldPage(ReportContent& c, bool oldFormat) {
    auto& w = c.page.words;
    const bool landscape = w[kz::kRsLandscape] != 0;
    if (oldFormat) {
        // No old paper code is kept: the line width stands for the page width.
        const std::int32_t pageWidth = w[kz::kRsRightMargin];
        w[kz::kRsRightMargin] = std::max(0, pageWidth - w[kz::kRsLeftMargin] - w[kz::kRsRightMargin]);
        w[kz::kRsInterlineSpacing] = 1;
        std::replace(c.currency.begin(), c.currency.end(), '\xFA', ' ');
    }
    const PaperSize paper = DetectPaperSize(0, w[kz::kRsPageLength], c.measurementSystem, landscape);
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
