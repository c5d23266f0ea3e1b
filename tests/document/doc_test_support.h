#pragma once
// Helpers shared by the document tests: a message recorder and small
// tables written byte by byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/message_sink.h"

namespace kz::doctest {

// Records the messages shown and answers with a set button; the previous
// handler comes back when the recorder goes.
struct MessageRecorder {
    std::vector<std::string> texts;
    int answer = kz::kIdOk;
    kz::MessageHandler old;
    MessageRecorder() {
        old = kz::setMessageHandler([this](int, std::string_view t) {
            texts.emplace_back(t);
            return answer;
        });
    }
    ~MessageRecorder() { kz::setMessageHandler(old); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
};

struct Column {
    const char* name;
    char type;
    int len, dec;
};

// A dBASE III table header with the given fields and no records.
inline std::string dbfTable(std::initializer_list<Column> fields) {
    std::string b(32, '\0');
    b[0] = 0x03;
    const int headerLen = 32 + 32 * static_cast<int>(fields.size()) + 1;
    int recordLen = 1;
    for (const auto& f : fields) recordLen += f.len;
    b[8] = static_cast<char>(headerLen & 0xFF);
    b[9] = static_cast<char>(headerLen >> 8);
    b[10] = static_cast<char>(recordLen & 0xFF);
    b[11] = static_cast<char>(recordLen >> 8);
    for (const auto& f : fields) {
        std::string d(32, '\0');
        std::memcpy(d.data(), f.name, std::strlen(f.name));
        d[11] = f.type;
        d[16] = static_cast<char>(f.len);
        d[17] = static_cast<char>(f.dec);
        b += d;
    }
    return b + "\x0D\x1A";
}

// A dBASE III table of the fields holding the rows, each the record's bytes
// after its deletion flag.
inline std::string tableOf(std::initializer_list<Column> fields, const std::vector<std::string>& rows) {
    std::string b = dbfTable(fields);
    b.pop_back();  // the end-of-file mark goes after the records
    const auto count = static_cast<std::uint32_t>(rows.size());
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(4 + i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
    for (const std::string& row : rows) b += ' ' + row;
    return b + "\x1A";
}

// CITY C8, AMOUNT N8.2: Oslo 12.50, Lima 99.00 (deleted), Rome 5.25.
inline std::string cityTable() {
    std::string b = dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}});
    b.pop_back();  // the end-of-file mark goes after the records
    b[4] = 3;
    b += " Oslo       12.50";
    b += "*Lima       99.00";
    b += " Rome        5.25";
    return b + "\x1A";
}

// Where two report record streams part: the first record that differs, for
// a failure message.
inline std::string firstRecordDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t at = 0;
    while (at + 4 <= a.size() && at + 4 <= b.size()) {
        const unsigned type = a[at] | (a[at + 1] << 8), length = a[at + 2] | (a[at + 3] << 8);
        const std::size_t end = at + 4 + length;
        if (end > a.size() || end > b.size() ||
            !std::equal(a.begin() + static_cast<long>(at), a.begin() + static_cast<long>(end),
                        b.begin() + static_cast<long>(at)))
            return "record type " + std::to_string(type & 0x3FFF) + " at byte " + std::to_string(at);
        at = end;
    }
    return a.size() == b.size() ? "none" : "the length";
}

}  // namespace kz::doctest
