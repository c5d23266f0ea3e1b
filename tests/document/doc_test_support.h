#pragma once
// Helpers shared by the document tests: a message recorder and small
// record-less tables written byte by byte.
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

}  // namespace kz::doctest
