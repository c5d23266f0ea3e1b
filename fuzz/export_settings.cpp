// Fuzz target: the export settings a report file carries (the records of
// each export type and the HTML options). The input is decoded as a report
// record stream (library encoding, and the compound file's stream when it
// is one) and taken into the export settings; the input is also decoded as
// the HTML options record alone. What reads must store and read back as the
// same: settings stored from a read report, read again and stored again,
// give the same records and HTML bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "document/report_codec.h"
#include "export/export_records.h"
#include "export/html_options.h"
#include "export/kz_export.h"
#include "fuzz/fuzz_support.h"
#include "platform/storage/compound_file.h"

namespace {

using kz::doc::ReportContent;

bool sameRecords(const ReportContent& a, const ReportContent& b) {
    if (a.htmlOptions != b.htmlOptions || a.exportFiles.size() != b.exportFiles.size()) return false;
    for (std::size_t i = 0; i < a.exportFiles.size(); ++i) {
        const auto &x = a.exportFiles[i], &y = b.exportFiles[i];
        if (x.type != y.type || x.exportType != y.exportType || x.option1 != y.option1 || x.option2 != y.option2 ||
            x.option3 != y.option3 || x.delimiter != y.delimiter || x.fileName != y.fileName)
            return false;
    }
    return true;
}

// The settings of the content, stored into a fresh content.
bool storedOnce(const ReportContent& content, ReportContent* stored) {
    kz::CKzExport x(nullptr);
    x.ResetToDefaults();
    kz::ReportPaths paths;
    if (kz::loadExportSettings(content, x, paths) != kz::Outcome::Done) return false;
    kz::storeExportSettings(x, paths, *stored);
    return true;
}

void settingsOf(const std::uint8_t* data, std::size_t size, kz::doc::Encoding enc) {
    kz::doc::MemoryRecordSource src(data, size);
    ReportContent read;
    if (kz::doc::decodeReport(src, enc, &read).status != kz::doc::DecodeStatus::Ok) return;
    ReportContent once, twice;
    if (!storedOnce(read, &once)) return;
    if (!storedOnce(once, &twice) || !sameRecords(once, twice)) std::abort();
}

void htmlOptionsOf(const std::uint8_t* data, std::size_t size) {
    kz::HtmlExportOptions o;
    const auto type = o.Decode(std::span(data, size));
    o.FillDriverBlock();
    kz::htmlImageTarget(&o.block, "page.html");
    if (!type) return;
    kz::HtmlExportOptions again;
    if (again.Decode(o.Encode(*type)) != type || again.IsDifferent(o)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    htmlOptionsOf(data, size);
    if (auto root = kz::storage::parseCompoundFile(data, size)) {
        if (const auto* contents = root->find("Contents"); contents && !contents->isStorage)
            settingsOf(contents->data.data(), contents->data.size(), kz::doc::Encoding::Storage);
    }
    settingsOf(data, size, kz::doc::Encoding::Library);
    return 0;
}
