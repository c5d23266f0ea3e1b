#pragma once
// The report record stream: framing, the two encodings, and the byte codec
// of every record kind between the stream and ReportContent.
//
// Framing: 16-bit type, 16-bit length, data; little-endian, no padding. The
// storage form (report files) marks text records with bit 14 of the type;
// library records of the group-level, page-total and report-total chains
// carry bit 15. Every record is read into a buffer of its own length, so a
// record longer than any fixed buffer is still read whole; the writer
// refuses a record whose data would pass 65,535 bytes.
#include <cstdint>
#include <functional>
#include <string>

#include "document/report_data.h"

namespace kz::doc {

struct EncodeResult {
    bool ok = true;         // false: a record could not be framed (error says which)
    bool overflow = false;  // library form: a value did not fit its width
    std::string error;
};

// The record stream of a report. Library form values that do not fit their
// 16 or 8 bits set result.overflow (the whole stream is still written, so
// that it was all tested).
Bytes encodeReport(const ReportContent& content, Encoding enc, EncodeResult* result);

// A source of records: answers false at the end of the data (a short
// header or data is reported through *error).
class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Reads the next 4-byte header; false on a short read.
    virtual bool header(std::uint16_t* type, std::uint16_t* length) = 0;
    // Reads n data bytes; false on a short read.
    virtual bool data(std::uint8_t* dest, std::size_t n) = 0;
};

class MemoryRecordSource : public RecordSource {
public:
    MemoryRecordSource(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    bool header(std::uint16_t* type, std::uint16_t* length) override;
    bool data(std::uint8_t* dest, std::size_t n) override;
    std::size_t offset() const { return pos_; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// What reading a record stream gave (the numbers are the reader's own codes).
enum class DecodeStatus : int {
    Ok = 0,
    NotReport = 4,  // no header record, or an unknown revision
    Damaged = -1,   // a record too short or out of place, or the stream cut short
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Ok;
    std::string error;         // why, for the message
    bool invalidType = false;  // record 97 with a non-zero guard
    // A record 54: the SQL edition's reader takes such a file for no report
    // of its own; the Xbase edition reads past it.
    bool sqlRefusedRecord = false;
};

// Reads a record stream from the header to the end record into *content.
DecodeResult decodeReport(RecordSource& source, Encoding enc, ReportContent* content);

}  // namespace kz::doc
