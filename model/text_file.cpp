// The report's text file as a data source. The file is divided into named
// blocks (a line of a full stop and a name, then the text between braces);
// each block becomes a memo field of the pseudo-table 252 whose text the
// memo reader takes straight from the file. A file without blocks is one
// field holding the whole file.
#include <string>

#include "model/composite.h"

namespace kz {

namespace {

constexpr std::size_t kBlockNameRead = 128;  // a block name is read up to this
constexpr std::size_t kFieldNameMax = 32;    // and kept as a field name up to this

// The text file read once from its start, byte by byte.
class TextFileBytes {
public:
    explicit TextFileBytes(XbFile& file) : file_(file) {}
    // The next byte, or -1 at the end of the file; fail() tells a read error.
    int next() {
        if (pushed_ >= 0) {
            const int c = pushed_;
            pushed_ = -1;
            ++offset_;
            return c;
        }
        if (at_ == count_) {
            if (!file_.seek(offset_)) return endWithError();
            const std::int64_t got = zread(file_, buffer_, sizeof buffer_);
            if (got < 0) return endWithError();
            if (got == 0) return -1;
            count_ = static_cast<std::size_t>(got);
            at_ = 0;
        }
        ++offset_;
        return buffer_[at_++];
    }
    // Gives a byte back: next() answers it again.
    void unget(int c) {
        pushed_ = c;
        --offset_;
    }
    // The offset of the byte next() gives next.
    std::int64_t position() const { return offset_; }
    bool failed() const { return failed_; }

private:
    int endWithError() {
        failed_ = true;
        return -1;
    }
    XbFile& file_;
    std::uint8_t buffer_[65536];
    std::size_t count_ = 0, at_ = 0;
    std::int64_t offset_ = 0;
    int pushed_ = -1;
    bool failed_ = false;
};

bool isNameOperator(char c) {
    switch (c) {
    case ':':
    case ' ':
    case '.':
    case '#':
    case '+':
    case '-':
    case '/':
    case '*':
    case '^':
    case '%':
    case '(':
    case ')':
    case ',':
    case '=':
    case '<':
    case '>':
    case '$':
    case '!':
    case '"':
    case '\'':
    case '[':
    case '{': return true;
    default: return false;
    }
}

}  // namespace

EngineError CKzComposite::OpenTextFile(const std::string& path, const std::string& baseName) {
    CloseTextFile();
    textFile.path = path;
    if (!textFile.file.openRead(path)) {
        textFile.path.clear();
        engine.lastError = EngineError::CannotOpenText;
        return EngineError::CannotOpenText;
    }
    textFile.baseName = baseName;
    if (ParseTextFile() != 0) {
        const EngineError code = engine.lastError;
        CloseTextFile();
        return code;
    }
    return EngineError::Ok;
}

void CKzComposite::CloseTextFile() {
    textFile.file.close();
    textFile.path.clear();
    textFile.hasBlocks = false;
}

int CKzComposite::ParseTextFile() {
    textFile.firstTextField = nullptr;
    enum { kBetween, kName, kBrace, kBlock } state = kBetween;
    bool blockSeen = false;
    bool lineStart = true;
    bool formatError = false;
    std::string name;
    std::int64_t blockStart = 0;
    auto fail = [&](int result, EngineError code) {
        DeleteTextBlockFields();
        engine.lastError = code;
        return result;
    };

    TextFileBytes bytes(textFile.file);
    for (int c = bytes.next(); c >= 0 && c != 0 && c != 0x1A && !formatError; c = bytes.next()) {
        // A carriage return and a line feed in either order are one line end.
        bool lineEnd = false;
        if (c == '\r' || c == '\n') {
            lineEnd = true;
            const int other = c == '\r' ? '\n' : '\r';
            if (const int after = bytes.next(); after != other && after >= 0) bytes.unget(after);
        }
        switch (state) {
        case kBetween:
            if (lineEnd) {
                lineStart = true;
            } else if (c == 12) {
            } else if (c == ' ') {
                lineStart = false;
            } else if (c == '.' && lineStart) {
                name.clear();
                state = kName;
            } else {
                formatError = true;
            }
            break;
        case kName:
            if (lineEnd)
                state = kBrace;
            else if (name.size() < kBlockNameRead)
                name += static_cast<char>(c);
            break;
        case kBrace:
            if (c == '{') {
                blockStart = bytes.position();
                state = kBlock;
            } else {
                formatError = true;
            }
            break;
        case kBlock:
            if (c == '}') {
                if (AddTextBlockField(name, static_cast<std::int32_t>(blockStart),
                                      static_cast<std::int32_t>(bytes.position() - 2)) != 0)
                    return fail(2, EngineError::NoMemory);
                blockSeen = true;
                state = kBetween;
                lineStart = false;
            }
            break;
        }
    }
    if (bytes.failed() || (formatError && blockSeen)) return fail(1, EngineError::MemoReadError);
    if (!blockSeen) {
        DeleteTextBlockFields();
        if (AddTextBlockField(textFile.baseName, 0, -1) != 0) return fail(2, EngineError::NoMemory);
    }
    textFile.hasBlocks = blockSeen;
    return 0;
}

int CKzComposite::AddTextBlockField(const std::string& name, std::int32_t start, std::int32_t end) {
    FieldEntry* e = AddFieldEntry();
    if (!e) {
        engine.lastError = EngineError::NoMemory;
        return 1;
    }
    if (!textFile.firstTextField) textFile.firstTextField = e;
    std::string fieldName = name.substr(0, kFieldNameMax);
    for (char& c : fieldName)
        if (isNameOperator(c)) c = '_';
    e->name = fieldName;
    e->fieldFlags = kFfMemo;
    e->kindFlags = kKfTextBlock;
    e->tableSlot = kClassTextFile;
    e->blockStart = start;
    e->blockEnd = end;
    e->picture = settings.memoWrap ? 0x140 : 0x11;
    host->setCharFieldWidth(*e, settings.memoLimit, settings.memoWrap);
    return 0;
}

void CKzComposite::DeleteTextBlockFields() {
    FieldEntry* first = textFile.firstTextField;
    textFile.firstTextField = nullptr;
    if (!first) return;
    const std::int32_t from = GetFieldIndex(first);
    if (from < 0) return;
    for (std::int32_t i = static_cast<std::int32_t>(fields.size()) - 1; i >= from; --i)
        DeleteFieldEntry(fields[static_cast<std::size_t>(i)].get(), 1);
}

}  // namespace kz
