// Fuzz target: the input opened as a report file by the document (the
// compound file, its summary, the record stream, then the report loaded
// into the record model), and its record stream decoded in both encodings.
// A stream that decodes must come back unchanged from a second round trip
// through the writer: what the writer wrote once it reads back as the same.
#include <cstdint>
#include <cstdlib>

#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "fuzz/fuzz_support.h"
#include "platform/storage/compound_file.h"

namespace {

using kz::doc::Bytes;
using kz::doc::Encoding;

void roundTrip(const std::uint8_t* data, std::size_t size, Encoding enc) {
    kz::doc::MemoryRecordSource src(data, size);
    kz::doc::ReportContent first;
    if (kz::doc::decodeReport(src, enc, &first).status != kz::doc::DecodeStatus::Ok) return;
    kz::doc::EncodeResult er;
    const Bytes once = kz::doc::encodeReport(first, enc, &er);
    if (!er.ok) return;
    kz::doc::MemoryRecordSource again(once.data(), once.size());
    kz::doc::ReportContent second;
    if (kz::doc::decodeReport(again, enc, &second).status != kz::doc::DecodeStatus::Ok) std::abort();
    if (kz::doc::encodeReport(second, enc, nullptr) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    const auto path = kz::fuzz::writeInput("FUZZ.KZD", data, size);
    {
        kz::CKzDoc doc;
        doc.OpenReportFile(path);
    }
    if (auto root = kz::storage::parseCompoundFile(data, size)) {
        if (const auto* contents = root->find("Contents"); contents && !contents->isStorage)
            roundTrip(contents->data.data(), contents->data.size(), Encoding::Storage);
    }
    roundTrip(data, size, Encoding::Library);
    return 0;
}
