#pragma once
// The options of the text data file and word merge exports: which band's
// fields, the file type, the separator of the character-separated type,
// and the names-first and DOS character set flags.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kz {

enum class DelimitedFileType : std::uint8_t {
    Comma = 1,
    Tab = 2,
    FixedWidth = 3,
    CharacterSeparated = 4,
};

enum DelimitedFlags : std::uint8_t {
    kDelimitedFieldNames = 0x01,  // field names on the first line
    kDelimitedDosCharset = 0x10,  // the DOS (OEM) character set
};

inline constexpr std::size_t kMaxSeparatorLength = 10;

struct DelimitedExportOptions {
    std::uint8_t band = 60;
    std::uint8_t fileType = 1;  // DelimitedFileType
    std::string separator;      // file type 4; at most 10 characters
    std::uint8_t flags = kDelimitedFieldNames;

    bool fieldNames() const { return flags & kDelimitedFieldNames; }
    bool dosCharset() const { return flags & kDelimitedDosCharset; }
    // The separator the driver writes: "," for comma, a tab for tab
    // separated, the options' text for character separated, none for fixed
    // width.
    std::string driverSeparator() const {
        switch (fileType) {
        case 1: return ",";
        case 2: return "\t";
        case 4: return separator.substr(0, kMaxSeparatorLength);
        default: return {};
        }
    }
    bool operator==(const DelimitedExportOptions&) const = default;
};

}  // namespace kz
