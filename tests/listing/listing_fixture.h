#pragma once
// Reports for the listing's tests, made as a user makes them and saved:
// the sample orders grouped by city from their text definition, with a
// conditional line, a fixed-height line, a line, two boxes, a picture, a
// chart and export files added; and the reports are opened again into a
// fresh document, so that the listing reads what a saved report holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "listing/spec_listing.h"
#include "model/composite.h"

namespace kz::listing::test {

// A fixed clock and file times, and a fixed platform, so that a listing
// can be compared with a stored one.
class FixedEnvironment : public ListingEnvironment {
public:
    std::time_t now() const override;
    std::optional<std::time_t> modified(const std::string& path) const override;
    std::string platform() const override { return "Linux 6.1.0 x86_64"; }
    std::string version() const override { return "10.0"; }
    std::string build() const override { return "0.1.0"; }
};

// An open report: its document with its record model and export settings.
struct OpenReport {
    std::unique_ptr<CKzComposite> model;
    std::unique_ptr<CKzDoc> doc;
    std::unique_ptr<CKzExport> exports;
    ~OpenReport();
};

using ReportEdit = std::function<void(CKzDoc&, CKzComposite&)>;

// The grouped orders report over samples/orders.dbf copied into dir, saved
// as dir/orders.kzd after `edit` (when given) changed it.
void makeOrdersReport(const std::filesystem::path& dir, const ReportEdit& edit = {});
// A label report (the shipped stock L-ADDR-30) over a table with a
// logical and a memo field, with a date-time and a time calculation and an
// embedded document on its record line; dir/types.kzd.
void makeTypesReport(const std::filesystem::path& dir, const ReportEdit& edit = {});
// Students with their enrolments (a scan relation) and classes (a look-up)
// from the shared fixtures, copied into dir, with a query; dir/students.kzd.
void makeStudentsReport(const std::filesystem::path& dir, const ReportEdit& edit = {});
// Opens a saved report into a fresh document.
void openReport(const std::filesystem::path& file, OpenReport& out);

// The listing of an open report, with dir shown as "<dir>".
std::vector<std::string> listingOf(OpenReport& report, const std::filesystem::path& dir);

// The golden listing file's lines; with KZ_UPDATE_GOLDEN=1 the file is
// written from `lines` first.
std::vector<std::string> golden(const std::string& name, const std::vector<std::string>& lines);

}  // namespace kz::listing::test
