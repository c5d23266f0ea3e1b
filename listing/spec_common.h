#pragma once
// Helpers the listing's sections share: the report's measure words, yes/no,
// colour and band names, a field's qualified name, file lines with their
// dates.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "listing/spec_listing.h"
#include "listing/spec_writer.h"

namespace kz::listing {

inline const char* yesNo(bool yes) { return yes ? "Yes" : "No"; }
// "In" or "Cm" by the report's measure.
const char* unitWord(const CKzDoc& doc);
bool metricReport(const CKzDoc& doc);
// The name of one of the 16 colours ("??" outside the table).
std::string colourName(int index);
// A band's display name by its code (group bands with their field).
std::string bandNameOf(const ListingInput& in, int code);
// A field entry as the listing names it: "alias->NAME" for a table's field
// when more than one table is open, else its name; "???" when gone.
std::string qualifiedName(const CKzComposite& model, std::int64_t index);
// The summary's date order (0 to 3).
int dateOrderOf(const CKzDoc& doc);
// A date line: "Date: mm/dd/yy     Time: hh:mm:ss" of a time (local time).
void putFileDate(SpecWriter& w, const ListingInput& in, std::time_t t, bool seconds);
// A labelled file path on its own line, then its date and time.
void fileLine(SpecWriter& w, const ListingInput& in, std::optional<std::string_view> label, const std::string& path,
              bool relative, std::optional<std::string_view> extra);
// A path relative to the master table's folder when it lies within it.
std::string relativeToMaster(const ListingInput& in, const std::string& path);
// Blanks up to a position counted from the line's start of the row.
void padTo(SpecWriter& w, std::size_t rowStart, int position);

}  // namespace kz::listing
