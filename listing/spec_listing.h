#pragma once
// The report specification listing: the whole definition of the open
// report as lines of text (header, FORMAT INFORMATION with the export
// options, FILE INFORMATION, QUERY INFORMATION, FIELD INFORMATION with the
// object lists and LINE INFORMATION, SORT/GROUP INFORMATION, REGIONAL
// SETTINGS, MISCELLANEOUS INFORMATION). The sections are a list, so that
// the SQL edition puts its own in.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "services/edition.h"

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::listing {

class SpecWriter;

// What the listing reads besides the report: the clock, the files' times
// and the system it runs on (kept apart so that a listing can be compared
// line by line).
class ListingEnvironment {
public:
    virtual ~ListingEnvironment() = default;
    // The time the listing is made.
    virtual std::time_t now() const;
    // A file's last change; nothing when it cannot be read.
    virtual std::optional<std::time_t> modified(const std::string& path) const;
    // The operating system line ("Linux 6.1.0 x86_64") and its second line
    // (empty: none).
    virtual std::string platform() const;
    virtual std::string platformDetail() const { return {}; }
    // This program's version and build.
    virtual std::string version() const;
    virtual std::string build() const;
};
const ListingEnvironment& systemEnvironment();

// What the sections read.
struct ListingInput {
    ListingInput(const CKzDoc& d, CKzComposite& m, const ListingEnvironment& e = systemEnvironment())
        : doc(d), model(m), env(e) {}
    const CKzDoc& doc;
    CKzComposite& model;
    const ListingEnvironment& env;
    Edition edition = Edition::Xbase;
    // The system's picture of a short date (REGIONAL SETTINGS); empty: the
    // report's own.
    std::string shortDatePicture;
    // [Defaults] MemExt: the memo files' default extension.
    std::string memoExtension = "DBT";
};

using SpecSection = void (*)(SpecWriter&, const ListingInput&);
struct NamedSection {
    const char* name;
    SpecSection write;
};

// The Xbase edition's sections in order: header, format, files, query,
// three new lines, fields (with the object lists and line information),
// sort and group, regional, miscellaneous.
std::vector<NamedSection> xbaseSections();

// The listing's lines (at most 128 characters each), by the sections given.
std::vector<std::string> buildSpecificationListing(const ListingInput& input,
                                                   const std::vector<NamedSection>& sections);
// The SQL edition's: header, format, the data source, the SELECT
// statement, query, gap, fields, the field data types, sort and group,
// regional, miscellaneous.
std::vector<NamedSection> sqlSections();
inline std::vector<std::string> buildSpecificationListing(const ListingInput& input) {
    return buildSpecificationListing(input, input.edition == Edition::Sql ? sqlSections() : xbaseSections());
}
// The lines as the text file holds them: a line feed after each.
std::string listingText(const std::vector<std::string>& lines);

// The sections, for editions that order them differently.
void writeSpecHeader(SpecWriter& w, const ListingInput& in);
void writeFormatInformation(SpecWriter& w, const ListingInput& in);
void writeFileInformation(SpecWriter& w, const ListingInput& in);
void writeQueryInformation(SpecWriter& w, const ListingInput& in);
void writeSectionGap(SpecWriter& w, const ListingInput& in);
void writeFieldInformation(SpecWriter& w, const ListingInput& in);
void writeSortGroupInformation(SpecWriter& w, const ListingInput& in);
void writeRegionalSettings(SpecWriter& w, const ListingInput& in);
void writeMiscellaneousInformation(SpecWriter& w, const ListingInput& in);
void writeSqlSourceInformation(SpecWriter& w, const ListingInput& in);
void writeSqlSelectStatement(SpecWriter& w, const ListingInput& in);
void writeSqlFieldDataTypes(SpecWriter& w, const ListingInput& in);

}  // namespace kz::listing
