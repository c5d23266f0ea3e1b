/*
 * Runs a list of section functions in order over one shared SpecWriter and returns the lines it
 * gathered; an edition changes the listing by passing another list. Next to that driver stand the
 * helpers the sections share (names, units, dates, file lines) and the header section itself.
 * Clock, file times and system text come through the ListingEnvironment in the input, so a
 * substitute can fix them. Each section starts where the one before left the writer, which makes
 * their order and their newLine calls part of the output.
 */
#include "listing/spec_listing.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <filesystem>

#include "document/kz_doc.h"
#include "document/repio.h"
#include "document/report_formats.h"
#include "listing/spec_common.h"
#include "model/composite.h"
#include "platform/strings/message_text.h"
#include "services/build_number.h"
#include "services/text_helpers.h"

namespace kz::listing {

namespace {
constexpr unsigned kStrProductVersion = 838;  // "10.0"
}  // namespace

std::time_t ListingEnvironment::now() const { return std::time(nullptr); }

// An empty path counts as unreadable without asking the system. A failed stat gives nothing as
// well, and fileLine then leaves the date out.
std::optional<std::time_t> ListingEnvironment::modified(const std::string& path) const {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_mtime;
}

std::string ListingEnvironment::platform() const {
    // If uname fails the text is empty, and writeSpecHeader then drops this line together with the
    // detail line below it.
    struct utsname u {};
    if (::uname(&u) != 0) return {};
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string ListingEnvironment::version() const { return messageText(kStrProductVersion); }
std::string ListingEnvironment::build() const { return kBuildNumber; }

const ListingEnvironment& systemEnvironment() {
    // Built on first use and kept until the program ends, because ListingInput stores only a
    // reference to it.
    static const ListingEnvironment env;
    return env;
}

void writeSectionGap(SpecWriter& w, const ListingInput&) {
    w.newLine();
    w.newLine();
    w.newLine();
}

std::vector<NamedSection> xbaseSections() {
    return {
        {"header", writeSpecHeader},
        {"format", writeFormatInformation},
        {"files", writeFileInformation},
        {"query", writeQueryInformation},
        {"gap", writeSectionGap},
        {"fields", writeFieldInformation},
        {"sort/group", writeSortGroupInformation},
        {"regional", writeRegionalSettings},
        {"miscellaneous", writeMiscellaneousInformation},
    };
}

std::vector<std::string> buildSpecificationListing(const ListingInput& input,
                                                   const std::vector<NamedSection>& sections) {
    // Only the low byte of spaceDot reaches the writer, as a character.
    SpecWriter w(static_cast<char>(input.doc.Content().spaceDot & 0xFF));
    for (const NamedSection& s : sections) s.write(w, input);
    w.newLine();
    return w.takeLines();
}

std::string listingText(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// ---- shared helpers ---------------------------------------------------------

bool metricReport(const CKzDoc& doc) { return doc.measuringSystem != 1; }
const char* unitWord(const CKzDoc& doc) { return metricReport(doc) ? "Cm" : "In"; }

std::string colourName(int index) {
    static constexpr const char* kNames[] = {"Black",  "Maroon", "Green", "Olive",  "Navy", "Purple",  "Teal", "Gray",
                                             "Silver", "Red",    "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
    return index >= 0 && index < 16 ? kNames[index] : "??";
}

std::string bandNameOf(const ListingInput& in, int code) {
    std::optional<std::string> groupField;
    // Codes 20 to 27 and 70 to 77 both stand for group levels 0 to 7: code 73 gives level 3 and
    // reads groups[3]. Other codes give -1 and are named without a group field.
    const int level = code >= 20 && code < 28 ? code - 20 : code >= 70 && code < 78 ? code - 70 : -1;
    if (level >= 0) {
        const int field = in.doc.groups[static_cast<std::size_t>(level)].field;
        if (const FieldEntry* e = field >= 0 ? in.model.GetFieldEntry(field) : nullptr) groupField = e->name;
    }
    return bandName(code, groupField);
}

std::string qualifiedName(const CKzComposite& model, std::int64_t index) {
    const FieldEntry* e = index >= 0 ? model.GetFieldEntry(index) : nullptr;
    if (!e) return "???";
    int open = 0;
    for (int i = 0; i < kMaxTables; ++i) open += model.Slot(i) ? 1 : 0;
    if (e->tableSlot < kMaxTables && open > 1)
        if (const TableSlot* t = model.Slot(e->tableSlot)) return t->alias + "->" + e->name;
    return e->name;
}

int dateOrderOf(const CKzDoc& doc) { return doc::dateOrderOf(doc.Content().formats); }

void putFileDate(SpecWriter& w, const ListingInput& in, std::time_t t, bool seconds) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // tm counts months from 0 and years from 1900, hence the two corrections before formatting.
    const std::string date = formatDate(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, dateOrderOf(in.doc));
    w.print("%s %-11.11s", "Date:", date.c_str());
    w.padBlanks(5);
    if (seconds)
        w.print("%s %2d:%02d:%02d", "Time:", tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
        w.print("%s %2d:%02d", "Time:", tm.tm_hour, tm.tm_min);
}

std::string relativeToMaster(const ListingInput& in, const std::string& path) {
    const std::filesystem::path master(in.doc.Content().masterPath);
    const std::filesystem::path folder = master.parent_path();
    // The folder is dropped only for a file directly beside the master. With master /data/a.dbf,
    // /data/b.dbf becomes b.dbf while /data/sub/c.dbf stays whole. A master without a folder
    // changes nothing.
    if (folder.empty() || path.empty()) return path;
    const std::filesystem::path p(path);
    if (p.parent_path() == folder) return p.filename().string();
    return path;
}

// Writes the name, then the file's date on a second line indented by 12. That line is left open,
// so the caller must start the next one, and it holds only blanks when the time cannot be read.
void fileLine(SpecWriter& w, const ListingInput& in, std::optional<std::string_view> label, const std::string& path,
              bool relative, std::optional<std::string_view> extra) {
    std::string statPath = path;
    // With a container in use, the date comes from the file the container reports for this table,
    // while the name shown stays the one passed in.
    if (in.model.container->inUse())
        if (const auto found = in.model.container->pathOfTable(path)) statPath = *found;
    // The length test comes first because size() - 3 would wrap on a shorter path. Such index
    // names are not printed while a container is in use, but their date line still is.
    const bool cdx = path.size() >= 3 &&
                     (path.compare(path.size() - 3, 3, "cdx") == 0 || path.compare(path.size() - 3, 3, "CDX") == 0);
    if (!(in.model.container->inUse() && cdx)) {
        const std::string shown = relative ? relativeToMaster(in, path) : path;
        w.labelledText(label, shown, 8, true, 12, true);
    }
    if (extra) w.labelledText(std::nullopt, *extra, 12, true, 12, false);
    w.newLine();
    w.padBlanks(12);
    if (const auto t = in.env.modified(statPath)) putFileDate(w, in, *t, true);
}

void padTo(SpecWriter& w, std::size_t rowStart, int position) {
    // Position counts from rowStart, not from the line's beginning. The difference is taken in
    // int, so a row already past the position gives a negative count instead of a huge unsigned
    // one.
    w.padBlanks(position - static_cast<int>(w.column() - rowStart));
}

// ---- header -------------------------------------------------------------------

void writeSpecHeader(SpecWriter& w, const ListingInput& in) {
    const CKzDoc& doc = in.doc;
    w.padBlanks(5);
    w.putString(in.edition == Edition::Sql ? "K&Z Report Writer for Windows - SQL Edition"
                                           : "K&Z Report Writer for Windows - Xbase Edition");
    w.newLine();
    w.padBlanks(5);
    w.print("%s %s", "Version:", in.env.version().c_str());
    w.print("  %s: %s", "Build", in.env.build().c_str());
    w.newLine();
    if (const std::string p = in.env.platform(); !p.empty()) {
        w.padBlanks(5);
        w.putString(p);
        w.newLine();
        if (const std::string d = in.env.platformDetail(); !d.empty()) {
            w.padBlanks(5);
            w.putString(d);
            w.newLine();
        }
    }
    w.padBlanks(5);
    putFileDate(w, in, in.env.now(), false);
    w.newLine();

    const std::string reportFile(doc.paths.get(kPathReportFile));
    const std::string name = doc.reportName.empty() ? std::string("None") : doc.reportName;
    // A compound file gets its date under the report name. Otherwise the name stands alone and the
    // library file follows further down with its own date.
    const bool compound = !reportFile.empty() && doc::isCompoundFile(reportFile);
    if (compound)
        fileLine(w, in, std::string_view("Report Name:"), name, false, std::nullopt);
    else
        w.labelledText(std::string_view("Report Name:"), name, 8, false, 12, true);
    if (const CKzRepIO* io = doc.RepIO(); io && !io->summary.comments.empty())
        w.labelledText(std::nullopt, io->summary.comments, 0, true, 8, true);
    w.newLine();
    w.padBlanks(8);
    const doc::HeaderRecord& h = doc.Content().header;
    // A report without a name prints the fixed version 8.01 and ignores its header record; %02d
    // keeps the zero in the minor part.
    if (doc.reportName.empty())
        w.print("%s %d.%02d", "Report Version:", 8, 1);
    else
        w.print("%s %d.%02d", "Report Version:", h.revision, h.minor);
    w.newLine();
    if (!reportFile.empty() && !compound) {
        fileLine(w, in, std::string_view("Report Library:"), reportFile, false, std::nullopt);
        w.newLine();
    }
}

}  // namespace kz::listing
