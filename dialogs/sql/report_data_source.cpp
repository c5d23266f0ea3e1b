/*
 * Finds the data source named in a report by walking the records of the file's "Contents" stream.
 * The walk ends with success at the first name record, and without one at the first end, field or
 * layout record or when the bytes run out. Attributes and driver are picked up on the way, so they
 * are filled only when they stand before the name.
 */
#include "dialogs/sql/report_data_source.h"

#include <cstdint>

#include "dialogs/sql/sql_dialog_strings.h"
#include "platform/storage/compound_file.h"
#include "platform/strings/message_text.h"

namespace kz::sqldlg {

namespace {

enum RecordType : std::uint16_t {
    kFirstRecord = 1,
    kEndRecord = 2,
    kFieldRecord = 30,
    kLayoutRecord = 52,
    kDataSourceName = 91,
    kDataSourceAndDatabase = 107,
    kAttributes = 138,
    kDriver = 139,
};
// Longer records are read past: their text counts as empty.
constexpr std::size_t kLongRecord = 700;

std::string textOf(const std::uint8_t* data, std::size_t length) {
    std::string t(reinterpret_cast<const char*>(data), length);
    const auto nul = t.find('\0');
    if (nul != std::string::npos) t.resize(nul);
    return t;
}

}  // namespace

// After false, out may still hold attributes or a driver read before the search ended.
bool readReportDataSource(const std::filesystem::path& file, ReportDataSource& out) {
    out = {};
    const auto root = storage::readCompoundFile(file);
    if (!root) return false;
    const auto* contents = root->find("Contents");
    if (!contents) return false;
    const auto& bytes = contents->data;
    std::size_t at = 0;
    bool first = true;
    while (at + 4 <= bytes.size()) {
        // Each record starts with its type and length, two bytes each, low byte first. Bit 0x4000
        // is masked off, so 0x405B counts as 91, kDataSourceName.
        const auto type = static_cast<std::uint16_t>((bytes[at] | (bytes[at + 1] << 8)) & ~0x4000);
        const std::size_t length = bytes[at + 2] | (bytes[at + 3] << 8);
        at += 4;
        // Checked before the text is touched, so a length reaching past the stream ends the
        // search.
        if (at + length > bytes.size()) return false;
        const std::string text = length < kLongRecord ? textOf(bytes.data() + at, length) : std::string();
        at += length;
        if (first) {
            if (type != kFirstRecord) return false;
            first = false;
            continue;
        }
        switch (type) {
        case kAttributes:
            if (!text.empty()) out.attributes = text;
            break;
        case kDriver:
            if (!text.empty()) out.driver = text;
            break;
        case kDataSourceName:
        case kDataSourceAndDatabase: out.name = text.empty() ? messageText(kStrNone) : text; return true;
        case kEndRecord:
        case kFieldRecord:
        case kLayoutRecord: return false;
        default: break;
        }
    }
    return false;
}

}  // namespace kz::sqldlg
