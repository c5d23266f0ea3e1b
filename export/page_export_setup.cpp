#include "export/page_export_setup.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "document/kz_doc.h"
#include "document/measure.h"
#include "export/export_types.h"
#include "export/kz_export.h"
#include "export/table_entry.h"
#include "run/job/page_job.h"
#include "run/report_fonts.h"

namespace kz {

namespace {

constexpr int kTextType = static_cast<int>(ExportType::Text);
constexpr int kRichTextType = static_cast<int>(ExportType::RichText);
constexpr int kHtmlType = static_cast<int>(ExportType::Html);
constexpr int kKeptBlank = 183;  // the record model's blank kept in the line data
constexpr int kDosBlank = 250;   // the same blank in the DOS character set

std::uint16_t word16(std::int32_t v) { return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, 65535)); }

// Rich text and HTML lay out on a page: a margin of 0 means the program's
// own, and the report keeps it from then on.
void takeDefaultMargins(CKzDoc& doc) {
    const doc::NewReportDefaults& d = doc.newReportDefaults;
    const std::pair<std::size_t, std::int32_t> margins[] = {{kRsRightMargin, d.rightMargin},
                                                            {kRsTopMargin, d.topMargin},
                                                            {kRsBottomMargin, d.bottomMargin},
                                                            {kRsLeftMargin, d.leftMargin}};
    bool changed = false;
    for (const auto& [word, value] : margins)
        if (doc.settings[word] == 0) {
            doc.settings[word] = word16(value);
            changed = true;
        }
    if (changed) doc.UpdatePageMeasures();  // the run's top and bottom margins follow
}

}  // namespace

PageExportSettings pageExportSettings(CKzExport& x, run::RunSettings& rs) {
    CKzDoc& doc = *x.document;
    PageExportSettings s;
    s.exportType = normalisedExportType(x.exportType);
    const bool laidOut = s.exportType == kRichTextType || s.exportType == kHtmlType;
    if (doc.charsPerInch <= 0) doc.charsPerInch = doc.newReportDefaults.pitch > 0 ? doc.newReportDefaults.pitch : 10;
    if (laidOut) takeDefaultMargins(doc);
    s.charsPerInch = doc.charsPerInch;
    s.keptBlank = kKeptBlank;
    s.blankChar = (x.textExportFlags & kTextAnsiCharset) ? kKeptBlank : kDosBlank;
    s.exportOptions = x.textExportFlags;
    s.title = doc.titleName;
    s.defaultFace = defaultEntryFaceName(doc.edition);

    // The page as the report prints it: its fonts, length, margins, direction.
    const run::PageJobSetup page = run::pageJobSetup(doc, run::PageJobRequest{});
    s.faces = page.faces;
    s.landscape = page.landscape;
    s.pageLength = page.heightHundredths * 720 / 100;
    const bool metric = doc.measuringSystem != 1;
    const auto hundredths = [&](std::size_t word) {
        const std::uint16_t v = word16(doc.settings[word]);
        return metric ? doc::convertHorzMeasure(v, 1, 2, s.charsPerInch, s.landscape) : v;
    };
    if (s.exportType != kTextType) s.leftMargin = hundredths(kRsLeftMargin);  // text starts at its first column
    if (laidOut) {
        s.topMargin = hundredths(kRsTopMargin);
        s.bottomMargin = hundredths(kRsBottomMargin);
        s.rightMargin = hundredths(kRsRightMargin);
    }
    // Label columns run down the page one beside the other, records across
    // side by side: either way that many columns of the record band.
    const int labels = doc.settings[kRsColumnsAcross];
    s.recordColumns = labels > 1 ? std::min(labels, 99) : std::clamp(doc.settings[kRsRecordsAcrossMinus1] + 1, 1, 100);
    s.columnWidth = rs.cellWidth;

    rs.topMargin = page.topMargin720;
    rs.bottomMargin = page.bottomMargin720;
    rs.copies = 1;  // an export writes one copy
    return s;
}

PageExportStart pageExportStart(const PageExportSettings& s, const std::vector<KzFontFace>& faces) {
    PageExportStart start;
    KzPageContext& ctx = start.context;
    ctx.size = sizeof ctx;
    ctx.fonts = faces.data();
    ctx.fontCount = static_cast<int>(faces.size());
    ctx.keptBlank = s.keptBlank;
    ctx.courierFont = ctx.courierNewFont = -1;
    for (int i = 0; i < ctx.fontCount; ++i) {
        const std::string_view face(faces[static_cast<std::size_t>(i)].face);
        if (face == "Courier" && ctx.courierFont < 0) ctx.courierFont = i;
        if (face == "Courier New" && ctx.courierNewFont < 0) ctx.courierNewFont = i;
    }
    std::snprintf(ctx.lineDrawFace, sizeof ctx.lineDrawFace, "%s", std::string(run::kLineDrawFace).c_str());
    ctx.charsPerInch = s.charsPerInch;
    ctx.screenDpiX = ctx.screenDpiY = 96;
    ctx.pageLength = s.pageLength;
    ctx.exportType = s.exportType;
    ctx.outputFd = -1;
    ctx.title = s.title.c_str();
    ctx.landscape = s.landscape ? 1 : 0;
    ctx.htmlOptions = s.htmlOptions;
    ctx.imageListFile = s.imageListFile.empty() ? nullptr : s.imageListFile.c_str();

    KzExportPage& page = start.page;
    page.leftMargin = s.leftMargin;
    // HTML measures its page in 1/720 inch, the others in hundredths.
    page.pageLength = s.exportType == kHtmlType ? s.pageLength : (s.pageLength * 100 + 360) / 720;

    switch (s.exportType) {
    case kTextType:
        ctx.blankChar = s.blankChar;
        ctx.exportOptions = s.exportOptions;
        break;
    case kRichTextType:
    case kHtmlType:
        std::snprintf(ctx.defaultFace, sizeof ctx.defaultFace, "%s", s.defaultFace.c_str());
        ctx.defaultPointSize = s.defaultPointSize;
        ctx.topMargin = s.topMargin;
        ctx.bottomMargin = s.bottomMargin;
        ctx.leftMargin = s.leftMargin;
        ctx.rightMargin = s.rightMargin;
        if (s.exportType == kHtmlType) {
            ctx.recordColumns = s.recordColumns;
            ctx.columnWidth = s.columnWidth;
            page.landscape = ctx.landscape;
        }
        break;
    default: break;  // the viewer file takes nothing more
    }
    return start;
}

}  // namespace kz
