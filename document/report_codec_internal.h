#pragma once
// Pieces the report record writer and reader share: the type bits of the
// framing and the conversion of reports saved by older revisions.
#include <cstdint>

#include "document/report_data.h"

namespace kz::doc {

// Storage form: the type of a text record carries this bit.
constexpr std::uint16_t kTextBit = 0x4000;
// Library form: records of the group-level, page-total and report-total
// chains carry this bit.
constexpr std::uint16_t kChainBit = 0x8000;

// Brings a report read from an older revision to the current form (text
// status bits from the oldest page record are given to placed fields too).
void convertOlderRevision(ReportContent& c, std::uint32_t textStatusBits);

}  // namespace kz::doc
