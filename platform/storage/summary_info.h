#pragma once
// The summary-information property set ("\005SummaryInformation"): ten
// properties written, title/subject/author/keywords/revision/creation time
// read back.
#include <cstdint>
#include <string>
#include <vector>

namespace kz::storage {

inline constexpr const char kSummaryStreamName[] = "\005SummaryInformation";

struct SummaryProperties {
    std::string title, subject, author, keywords, comments, lastAuthor;
    std::string revision;       // decimal text
    std::uint64_t created = 0;  // file time (100 ns since 1601, UTC)
    std::uint64_t lastSaved = 0;
    std::string application = "K&Z";
};

// The stream's bytes. osVersion is the low word of the originating system.
std::vector<std::uint8_t> encodeSummary(const SummaryProperties& props, std::uint16_t osVersion = 0x0A00);

// What a stream yields. Fields not read keep their values in *props.
// Answers false when the stream is not a summary property set at all (the
// caller then keeps its defaults); a damaged value ends the reading and
// keeps what was taken before it.
bool decodeSummary(const std::vector<std::uint8_t>& stream, SummaryProperties* props, bool* timeValid = nullptr);

// The current UTC time as a file time.
std::uint64_t currentFileTime();

}  // namespace kz::storage
