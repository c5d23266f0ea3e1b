// Memo text reading: a memo value holds a window of at most 255 characters
// over its text. mfgetmch fills the window from the table's memo file or
// from the report's text file: line ends become word-wrap text, format
// codes in angle brackets change the style, and a backslash and a field
// name insert the formatted value of that field. Callers consume from the
// front of the window and call again to refill it.
#include <algorithm>
#include <limits>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "model/composite.h"
#include "model/table_code_page.h"
#include "platform/codepage/codepage.h"

namespace kz {

namespace {

constexpr int kWindow = 255;
// Characters of the text as the scanner sees them, beyond the bytes.
constexpr int kHardReturn = 0x100;  // a line end that is kept (CR LF with MemoEd)
constexpr int kEnd = -1;
constexpr int kFail = -2;
// Bytes of a chunk of the reader's cache (MemoChunk).
constexpr std::int64_t kChunk = static_cast<std::int64_t>(sizeof(MemoChunk::bytes));
// A format code or field name longer than this is not one.
constexpr std::size_t kCodeMax = 255;
// The cache key of the text file (tables use their slot numbers).
constexpr int kTextFileKey = kMaxTables;

enum ScanState : std::uint8_t {
    kNormal = 1,
    kAfterLineFeed = 2,
    kAfterParagraph = 3,
    kFieldName = 5,
    kFormatCode = 6,
    kHardLines = 7,
};

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | static_cast<std::uint32_t>((p[1] << 16) | (p[2] << 8) | p[3]);
}

bool isDataField(const FieldEntry& e) {
    return !(e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)) && !e.isTotal();
}

// The chain state a reader keeps of a memo stored in blocks with headers
// (MemoReader::blockChain): the current block's offset, text length and
// text position, the same of the block before it, and the next block's
// offset (-1 none).
enum ChainWord { kCurOffset, kCurLength, kCurPos, kPrevOffset, kPrevLength, kPrevPos, kNextOffset };

// What the plain-text copy makes of a byte: copied as it is, a blank (which
// may begin a soft line end), or left to the scanner (line ends, control
// characters, code and field-name starts, the soft return, and in OEM text
// every character above 127, which is converted).
enum ByteClass : std::uint8_t { kOrdinary, kBlank, kScanned };
using ByteClasses = std::array<ByteClass, 256>;
ByteClasses byteClasses(bool ansi) {
    ByteClasses c{};
    for (int b = 0; b < 256; ++b) {
        if (b < 32 || b == '<' || b == '\\' || (b >= 128 && (!ansi || b == 0x8D)))
            c[static_cast<std::size_t>(b)] = kScanned;
        else if (b == ' ')
            c[static_cast<std::size_t>(b)] = kBlank;
    }
    return c;
}
const ByteClasses kAnsiClasses = byteClasses(true);
const ByteClasses kOemClasses = byteClasses(false);

// One call of mfgetmch over one memo value.
class MemoScanner {
public:
    MemoScanner(CKzComposite& model, FieldEntry& entry, std::uint8_t* text, bool styled, bool countOnly)
        : m_(model), entry_(entry), text_(text), h_(memoHeaderOf(text)), countOnly_(countOnly) {
        fromTextFile_ = (h_->memoFlags & kMemoFromTextFile) != 0;
        styled_ = styled && (entry.picture & 0xF0) == 0x40 && h_->attributes != nullptr;
        previous_ = text == entry.previous && text != entry.value;
        memoEd_ = m_.settings.memoEd && !fromTextFile_;
        if (!fromTextFile_) slot_ = h_->memoTable ? m_.SlotIndex(h_->memoTable) : -1;
        // A memo's text is in its table's page.
        toAnsi_ = fromTextFile_ ? (m_.textFile.ansi ? nullptr : codepage::oemToAnsiTable(m_.compare.oemCodePage))
                                : tableToAnsiTable(m_.compare, h_->memoTable);
        ansi_ = toAnsi_ == nullptr;
    }

    int run(int consumed);

private:
    // ---- the source's bytes
    std::int64_t readBytes(std::int64_t fileOffset, std::uint8_t* buffer, std::int64_t count);
    bool initReader(MemoReader& r);
    bool readBlockHeader(std::int64_t offset, std::int64_t& length, std::int64_t& next);
    int locate(std::int64_t pos, std::int64_t& fileOffset, std::int64_t& chunkFirst, std::int64_t& chunkEnd);
    int rawByte(std::int64_t pos);
    int nextChar();
    int plainRun();

    // ---- the window
    int windowLength() const;
    void shiftWindow(int consumed);
    void emit(int c);
    void storeEnd();

    // ---- the scanner
    void step(int c, std::int64_t before);
    void startCode(ScanState s, std::int64_t before);
    void invalidCode();
    void applyFormatCode();
    // 0 done (inserted or invalid), 1 the field could not be made readable.
    int insertField(int terminator, std::int64_t before);
    void formatMerge(const FieldEntry& field);
    int fail() {
        m_.engine.lastError = EngineError::MemoReadError;
        m_.engine.errorTable = h_->memoTable;
        storeEnd();
        return static_cast<int>(EngineError::MemoReadError);
    }

    CKzComposite& m_;
    FieldEntry& entry_;
    std::uint8_t* text_;
    MemoValueHeader* h_;
    bool countOnly_;
    bool fromTextFile_ = false;
    bool styled_ = false;
    bool previous_ = false;
    bool ansi_ = true;
    const unsigned char* toAnsi_ = nullptr;  // the text's page to ANSI; null when ANSI already
    bool memoEd_ = false;
    int slot_ = -1;
    MemoReader* reader_ = nullptr;
    const MemoChunk* lastChunk_ = nullptr;
    std::int64_t pos_ = 0;  // reading position, relative to memoStart
    int n_ = 0;             // characters in the window
    std::uint8_t state_ = kNormal;
    std::int64_t codeStart_ = 0;
    std::string code_;
    std::string merge_;  // the formatted value being inserted
    int status_ = 0;     // 1 once a field reference could not be read
};

std::int64_t MemoScanner::readBytes(std::int64_t fileOffset, std::uint8_t* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    if (fromTextFile_) {
        XbFile& f = m_.textFile.file;
        if (!f.isOpen() || !f.seek(fileOffset)) return -1;
        return zread(f, buffer, static_cast<std::size_t>(count));
    }
    if (slot_ < 0) return -1;
    return m_.source().readMemoBytes(slot_, fileOffset, buffer, static_cast<std::size_t>(count));
}

bool MemoScanner::readBlockHeader(std::int64_t offset, std::int64_t& length, std::int64_t& next) {
    std::uint8_t b[8];
    if (readBytes(offset, b, 8) != 8) return false;
    const TableSlot* t = m_.Slot(slot_);
    if (t && (t->fileFlags & kSfMemoFpt)) {
        // FoxPro: the length counts the text only; one block per memo.
        length = be32(b + 4);
        next = -1;
    } else {
        const std::uint32_t total = le32(b + 4);
        length = total >= 8 ? total - 8 : 0;
        const int word = b[0] | (b[1] << 8);
        next = (word == 0xFFFF || word == 0) ? -1 : static_cast<std::int64_t>(word) * m_.source().memoBlockSize(slot_);
    }
    // The chain keeps 32-bit signed lengths: a larger one is damage, not a
    // memo (kept, it would turn negative and read as an empty text).
    return length <= std::numeric_limits<std::int32_t>::max();
}

bool MemoScanner::initReader(MemoReader& r) {
    r.ready = false;
    lastChunk_ = nullptr;
    r.flags = h_->memoFlags & kMemoBlockHeader;
    r.chunks = {};
    if (r.flags & kMemoBlockHeader) {
        std::int64_t length = 0, next = -1;
        if (!readBlockHeader(h_->memoStart, length, next)) return false;
        r.length = -1;
        r.blockChain = {static_cast<std::int32_t>(h_->memoStart), static_cast<std::int32_t>(length), 0, -1, 0, 0,
                        static_cast<std::int32_t>(next)};
        r.ready = true;
        return true;
    }
    r.ready = true;
    if (fromTextFile_)
        r.length = h_->memoEnd >= 0 ? static_cast<std::int32_t>(h_->memoEnd - h_->memoStart + 1) : -1;
    else
        r.length = static_cast<std::int32_t>(h_->memoEnd);
    return true;
}

// Where position pos lies in the file and the range of positions one read
// of the source may fill around it; kEnd past the memo, kFail after a read
// error.
int MemoScanner::locate(std::int64_t pos, std::int64_t& fileOffset, std::int64_t& chunkFirst, std::int64_t& chunkEnd) {
    MemoReader& r = *reader_;
    chunkFirst = pos - pos % kChunk;
    if (!(r.flags & kMemoBlockHeader)) {
        if (r.length >= 0 && pos >= r.length) return kEnd;
        chunkEnd = chunkFirst + kChunk;
        if (r.length >= 0) chunkEnd = std::min<std::int64_t>(chunkEnd, r.length);
        fileOffset = h_->memoStart + chunkFirst;
        return 0;
    }
    auto& c = r.blockChain;
    if (pos < c[kCurPos]) {
        if (c[kPrevOffset] >= 0 && pos >= c[kPrevPos]) {
            c = {c[kPrevOffset], c[kPrevLength], c[kPrevPos], -1, 0, 0, c[kCurOffset]};
        } else if (!initReader(r)) {
            return kFail;
        }
    }
    // Forward along the chain; a chain that does not end is damage.
    for (int guard = 0; pos >= static_cast<std::int64_t>(c[kCurPos]) + c[kCurLength]; ++guard) {
        if (c[kNextOffset] <= 0 || guard > 65535) return kEnd;
        std::int64_t length = 0, next = -1;
        if (!readBlockHeader(c[kNextOffset], length, next)) return kFail;
        c = {
            c[kNextOffset], static_cast<std::int32_t>(length), c[kCurPos] + c[kCurLength], c[kCurOffset], c[kCurLength],
            c[kCurPos],     static_cast<std::int32_t>(next)};
    }
    chunkFirst = std::max<std::int64_t>(chunkFirst, c[kCurPos]);
    chunkEnd = std::min<std::int64_t>(chunkFirst + kChunk, static_cast<std::int64_t>(c[kCurPos]) + c[kCurLength]);
    fileOffset = c[kCurOffset] + 8 + (chunkFirst - c[kCurPos]);
    return 0;
}

int MemoScanner::rawByte(std::int64_t pos) {
    MemoReader& r = *reader_;
    // Reading goes forward: the chunk that answered last most often answers again.
    if (const MemoChunk* k = lastChunk_; k && pos >= k->start && pos < k->start + k->count)
        return k->bytes[static_cast<std::size_t>(pos - k->start)];
    for (const MemoChunk& k : r.chunks)
        if (k.start >= 0 && pos >= k.start && pos < k.start + k.count) {
            lastChunk_ = &k;
            return k.bytes[static_cast<std::size_t>(pos - k.start)];
        }
    std::int64_t fileOffset = 0, first = 0, end = 0;
    if (const int where = locate(pos, fileOffset, first, end); where != 0) return where;
    // A free buffer, else the one farther from the position.
    MemoChunk* k = &r.chunks[0];
    if (r.chunks[0].start >= 0)
        k = r.chunks[1].start < 0 || std::abs(r.chunks[1].start - pos) > std::abs(r.chunks[0].start - pos)
                ? &r.chunks[1]
                : &r.chunks[0];
    lastChunk_ = nullptr;
    k->start = -1;
    const std::int64_t want = end - first;
    const std::int64_t got = readBytes(fileOffset, k->bytes.data(), want);
    if (got < 0) return kFail;
    k->start = first;
    k->count = static_cast<std::int32_t>(got);
    lastChunk_ = k;
    if (pos - first < got) return k->bytes[static_cast<std::size_t>(pos - first)];
    // Short of a known length (or of a block) is damage; the end of a text
    // of unknown length is its end.
    return (r.flags & kMemoBlockHeader) || r.length >= 0 ? kFail : kEnd;
}

int MemoScanner::nextChar() {
    for (;;) {
        const int b = rawByte(pos_);
        if (b < 0) return b;
        if (b == 0 || b == 0x1A) return kEnd;
        if (memoEd_) {
            if (b == ' ' && rawByte(pos_ + 1) == 0x8D && rawByte(pos_ + 2) == '\n') {
                pos_ += 3;
                return ' ';
            }
            if (b == 0x8D && rawByte(pos_ + 1) == '\n') {
                pos_ += 2;
                return '\n';
            }
            if (b == '\r' && rawByte(pos_ + 1) == '\n') {
                pos_ += 2;
                return kHardReturn;
            }
        }
        if (b == '\n' || b == '\r') {
            const int other = b == '\n' ? '\r' : '\n';
            if (rawByte(pos_ + 1) == other) {
                pos_ += 2;
                return '\n';
            }
            ++pos_;
            if (b == '\r') continue;  // a lone carriage return
            return '\n';
        }
        ++pos_;
        if (b == 0x8D) return '\n';  // a soft return without its line feed
        if (b == '\t') return ' ';
        if (b < 32) continue;
        if (b < 128 || ansi_) return b;
        return toAnsi_[b];
    }
}

// Ordinary text straight from the chunk in hand: in the plain window, with
// no code or merge under way, a run of bytes that the scanner would emit as
// they are (no line end, code start, control character, soft return or OEM
// character; not a blank that may start a soft line end) is copied at once.
// Answers the bytes taken; 0 leaves the byte to the scanner.
int MemoScanner::plainRun() {
    if (styled_ || countOnly_ || state_ != kNormal) return 0;
    const MemoChunk* k = lastChunk_;
    if (!k || pos_ < k->start || pos_ >= k->start + k->count) return 0;
    const std::uint8_t* p = k->bytes.data() + (pos_ - k->start);
    const std::uint8_t* end = k->bytes.data() + k->count;
    // A text of known length ends there even when its chunk holds more.
    if (!(reader_->flags & kMemoBlockHeader) && reader_->length >= 0)
        end = std::min(end, k->bytes.data() + (reader_->length - k->start));
    const int limit = static_cast<int>(std::min<std::ptrdiff_t>(kWindow - n_, end - p));
    const ByteClass* classes = ansi_ ? kAnsiClasses.data() : kOemClasses.data();
    int taken = 0;
    while (taken < limit) {
        const ByteClass c = classes[p[taken]];
        if (c == kOrdinary) {
            ++taken;
            continue;
        }
        // A blank may begin a soft line end (blank, 0x8D, line feed).
        if (c == kBlank && (!memoEd_ || (p + taken + 1 < end && p[taken + 1] != 0x8D))) {
            ++taken;
            continue;
        }
        break;
    }
    if (taken == 0) return 0;
    std::memcpy(text_ + n_, p, static_cast<std::size_t>(taken));
    n_ += taken;
    pos_ += taken;
    h_->literal = 0;
    return taken;
}

int MemoScanner::windowLength() const {
    if (!styled_) return static_cast<int>(strnlen(reinterpret_cast<const char*>(text_), kWindow));
    int n = 0;
    while (n < kWindow && text_[2 * n] != 0) ++n;
    return n;
}

void MemoScanner::shiftWindow(int consumed) {
    const int length = windowLength();
    const int keep = std::max(0, length - consumed);
    const int from = length - keep;
    if (styled_) {
        std::memmove(text_, text_ + 2 * from, static_cast<std::size_t>(2 * keep));
        std::memmove(h_->attributes, h_->attributes + from, static_cast<std::size_t>(keep) * 4);
    } else {
        std::memmove(text_, text_ + from, static_cast<std::size_t>(keep));
    }
    n_ = keep;
}

void MemoScanner::emit(int c) {
    if (countOnly_ || n_ >= kWindow) return;
    if (styled_) {
        text_[2 * n_] = static_cast<std::uint8_t>(c);
        text_[2 * n_ + 1] = h_->styleBits;
        h_->attributes[n_] =
            (static_cast<std::uint32_t>(h_->pointSize) << 16) | (static_cast<std::uint32_t>(h_->fontNumber) & 0xFFFF);
    } else {
        text_[n_] = static_cast<std::uint8_t>(c);
    }
    ++n_;
}

void MemoScanner::storeEnd() {
    if (countOnly_) return;
    if (styled_) {
        text_[2 * n_] = 0;
        text_[2 * n_ + 1] = 0;
    } else {
        text_[n_] = 0;
    }
}

void MemoScanner::startCode(ScanState s, std::int64_t before) {
    codeStart_ = before;
    code_.clear();
    state_ = s;
}

// The code is printed as written: back to its first character, which the
// literal switch lets through as an ordinary one.
void MemoScanner::invalidCode() {
    pos_ = codeStart_;
    h_->literal = 1;
    state_ = kNormal;
}

void MemoScanner::step(int c, std::int64_t before) {
    const bool literal = h_->literal != 0;
    auto codeStart = [&](int ch) {
        if (literal) return false;
        if (ch == '<') {
            startCode(kFormatCode, before);
            return true;
        }
        if (ch == '\\' && !h_->mergeField) {
            startCode(kFieldName, before);
            return true;
        }
        return false;
    };
    switch (state_) {
    case kFieldName:
        if (c == '\t' || c == '\n' || c == ' ' || c == '\\' || c == kHardReturn) {
            status_ |= insertField(c, before);
            return;
        }
        code_ += static_cast<char>(c);
        if (code_.size() >= kCodeMax) status_ |= insertField(kEnd, before);
        return;
    case kFormatCode:
        if (c == '<' && code_.empty()) {
            emit('<');
            state_ = kNormal;
        } else if (c == '>') {
            applyFormatCode();
        } else if (c == kHardReturn) {
            pos_ = before;  // the line end is kept after the code
            applyFormatCode();
        } else if (code_.size() >= kCodeMax) {
            invalidCode();
        } else {
            code_ += static_cast<char>(c);
        }
        return;
    default: break;
    }
    if (c == kHardReturn) {
        emit('\n');
        state_ = kNormal;
        return;
    }
    switch (state_) {
    case kAfterLineFeed:
        if (c == '\n') {
            emit('\n');
            state_ = kAfterParagraph;
        } else {
            emit(' ');
            pos_ = before;
            state_ = kNormal;
        }
        return;
    case kAfterParagraph:
        emit('\n');
        if (c == '\n' || codeStart(c)) return;
        pos_ = before;
        state_ = kNormal;
        return;
    case kHardLines:
        if (c == '\n') {
            emit('\n');
        } else {
            pos_ = before;
            state_ = kNormal;
        }
        return;
    default:
        if (c == '\n') {
            state_ = kAfterLineFeed;
        } else if (!codeStart(c)) {
            emit(c);
            h_->literal = 0;
        }
        return;
    }
}

void MemoScanner::applyFormatCode() {
    enum : unsigned { B = 1, I = 2, U = 4, N = 8, D = 16, F = 32, P = 64 };
    unsigned seen = 0;
    int font = -1;
    int size = -1;
    bool hardLines = false;
    const std::size_t length = code_.size();
    for (std::size_t i = 0; i < length && !hardLines; ++i) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(code_[i])));
        auto take = [&](unsigned bit, unsigned refused) {
            if (seen & refused) return false;
            seen |= bit;
            return true;
        };
        bool ok = true;
        switch (letter) {
        case 'B': ok = take(B, B | N | D); break;
        case 'I': ok = take(I, I | N | D); break;
        case 'U': ok = take(U, U | N | D); break;
        case 'N': ok = take(N, B | I | U | N | D); break;
        case 'D': ok = take(D, ~0u); break;
        case 'F': {
            ok = take(F, F | D);
            std::string name = code_.substr(i + 1);
            while (!name.empty() && name.back() == ' ') name.pop_back();
            font = ok ? m_.runHooks->findFontEntry(name) : -1;
            ok = ok && font >= 0;
            i = length;
            break;
        }
        case 'P': {
            ok = take(P, P | D);
            int before = 0, after = 0, points = 0, value = 0;
            std::size_t j = i + 1;
            for (; ok && j < length && j <= i + 5; ++j) {
                const char d = code_[j];
                if (d == '.') {
                    ok = ++points <= 1;
                } else if (d >= '0' && d <= '9') {
                    ok = points ? ++after <= 1 : ++before <= 3;
                    value = value * 10 + (d - '0');
                } else {
                    break;
                }
            }
            if (!points) value *= 10;
            ok = ok && value > 0;
            size = value;
            i = j - 1;
            break;
        }
        case 'R':
            // Nothing may follow R; what came before it has no effect.
            ok = i + 1 == length;
            hardLines = ok;
            break;
        default: ok = false;
        }
        if (!ok) {
            invalidCode();
            return;
        }
    }
    if (length == 0) {
        // "<>" is text, not a code that does nothing.
        invalidCode();
        return;
    }
    if (hardLines) {
        state_ = kHardLines;
        if (styled_) m_.runHooks->formatCodeApplied(h_->fontNumber, kFormatHardReturns);
        return;
    }
    if (seen & D) {
        h_->fontNumber = entry_.fontNumber;
        h_->styleBits = entry_.styleByte;
        h_->pointSize = entry_.pointSize;
    } else {
        if (font >= 0) h_->fontNumber = font;
        if (seen & (B | I | U | N))
            h_->styleBits =
                static_cast<std::uint8_t>(((seen & B) ? 1 : 0) | ((seen & I) ? 2 : 0) | ((seen & U) ? 4 : 0));
        if (size > 0) h_->pointSize = size;
    }
    state_ = kNormal;
    if (styled_) {
        unsigned bits = 0;
        if (seen & B) bits |= kFormatBold;
        if (seen & I) bits |= kFormatItalic;
        if (seen & U) bits |= kFormatUnderline;
        if (seen & N) bits |= kFormatNormal;
        if (seen & D) bits |= kFormatDefault;
        if (seen & F) bits |= kFormatFont;
        if (seen & P) bits |= kFormatPointSize;
        m_.runHooks->formatCodeApplied(h_->fontNumber, bits);
    }
}

int MemoScanner::insertField(int terminator, std::int64_t before) {
    std::string name = code_;
    if (const auto arrow = name.find("->"); arrow != std::string::npos) name.replace(arrow, 2, "::");
    FieldEntry* f = m_.FindFieldByName(name);
    const bool usable = f && !f->isMemo() && f != &entry_ &&
                        (isDataField(*f) || ((f->fieldFlags & kFfCalculation) && !f->code.empty()) ||
                         (f->isTotal() && f->totalCondText.empty() == f->totalCondCode.empty()));
    if (!usable) {
        invalidCode();
        return 0;
    }
    // The character that ended the name is read again after the value; a
    // backslash that ended it is part of the reference.
    if (terminator != '\\' && terminator != kEnd) pos_ = before;
    state_ = kNormal;
    h_->mergePos = 0;
    h_->mergeField = nullptr;
    if (m_.memoReadForQuery && ((f->fieldFlags & (kFfCalculation | kFfTotalDerived)) || f->isTotal())) return 0;
    if (!f->value || !(f->fieldFlags & kFfUsed)) {
        if (m_.ActivateField(*f) != EngineError::Ok) return 1;
    }
    if (countOnly_) {
        if (!f->previous && !f->isDuplicate() && f->value) {
            f->previousStore.reset(new (std::nothrow) std::uint8_t[m_.GetFieldBufferSize(*f)]());
            if (!f->previousStore) return 1;
            f->previous = f->previousStore.get();
        }
        if (m_.run.recordCacheWanted && !f->saveArea && m_.AllocFieldSaveArea(*f) != EngineError::Ok) return 1;
        return 0;
    }
    h_->mergeField = f;
    formatMerge(*f);
    return 0;
}

void MemoScanner::formatMerge(const FieldEntry& f) {
    const std::uint8_t* value = previous_ && f.previous ? f.previous : f.value;
    merge_.clear();
    if (!value) return;
    const int width = isDataField(f) && f.typeLetter == 'C' ? f.width : -1;
    merge_ = m_.runHooks->formatFieldValue(f, value, width);
    const char spaceDot = static_cast<char>(m_.compare.spaceDotChar);
    const std::size_t first = merge_.find_first_not_of(' ');
    merge_.erase(0, first == std::string::npos ? merge_.size() : first);
    if (merge_.empty() || merge_.back() != spaceDot)
        while (!merge_.empty() && merge_.back() == ' ') merge_.pop_back();
    std::replace(merge_.begin(), merge_.end(), spaceDot, ' ');
}

int MemoScanner::run(int consumed) {
    // 1. No memo.
    const bool noMemo = fromTextFile_ ? (h_->readOffset < 0 || !m_.textFile.file.isOpen()) : h_->readOffset <= 0;
    if (noMemo) {
        n_ = 0;
        storeEnd();
        return 0;
    }
    if (!m_.memoReaders) m_.memoReaders = std::make_unique<MemoReaders>();

    // 3. Restart.
    const bool restart = consumed >= kWindow || consumed <= 0;
    if (restart) {
        h_->parseState = kNormal;
        h_->styleBits = entry_.styleByte;
        h_->fontNumber = entry_.fontNumber;
        h_->pointSize = entry_.pointSize;
        h_->readOffset = h_->memoStart;
        h_->mergeField = nullptr;
        h_->mergePos = 0;
        h_->literal = 0;
        h_->memoFlags &= static_cast<std::uint8_t>(~kMemoBlockHeader);
        if (!fromTextFile_) {
            std::uint8_t two[2] = {1, 1};
            const std::int64_t got = readBytes(h_->memoStart, two, 2);
            if (got < 0) return fail();
            if (got == 0) {
                n_ = 0;
                storeEnd();
                return 0;
            }
            if (got == 2 && ((two[0] == 0 && two[1] == 0) || (two[0] == 0xFF && two[1] == 0xFF)))
                h_->memoFlags |= kMemoBlockHeader;
        }
    }
    const int key = fromTextFile_ ? kTextFileKey : slot_;
    MemoReader& r = m_.memoReaders->take(key, static_cast<std::int32_t>(h_->memoStart));
    reader_ = &r;
    if ((!r.ready || (r.flags & kMemoBlockHeader) != (h_->memoFlags & kMemoBlockHeader)) && !initReader(r))
        return fail();

    // 4. The window keeps what was not consumed.
    if (restart || countOnly_)
        n_ = 0;
    else
        shiftWindow(consumed);

    // 5. Scan.
    pos_ = h_->readOffset - h_->memoStart;
    state_ = h_->parseState ? h_->parseState : static_cast<std::uint8_t>(kNormal);
    if (h_->mergeField) formatMerge(*h_->mergeField);
    while (countOnly_ || n_ < kWindow) {
        if (h_->mergeField) {
            if (h_->mergePos < static_cast<std::int32_t>(merge_.size())) {
                emit(static_cast<unsigned char>(merge_[static_cast<std::size_t>(h_->mergePos++)]));
                continue;
            }
            h_->mergeField = nullptr;
            h_->mergePos = 0;
            continue;
        }
        if (const int taken = plainRun(); taken > 0) continue;
        const std::int64_t before = pos_;
        const int c = nextChar();
        if (c == kFail) return fail();
        if (c == kEnd) {
            // An open code or field name is finished at the end.
            if (state_ == kFormatCode) {
                applyFormatCode();
                continue;
            }
            if (state_ == kFieldName) {
                status_ |= insertField(kEnd, before);
                continue;
            }
            break;
        }
        step(c, before);
    }
    // A code is never left half read: the next call reads it again.
    if (state_ == kFieldName || state_ == kFormatCode) {
        pos_ = codeStart_;
        state_ = kNormal;
    }
    storeEnd();

    // 6.
    h_->readOffset = h_->memoStart + pos_;
    h_->parseState = state_;
    return status_;
}

}  // namespace

int CKzComposite::mfgetmch(FieldEntry& entry, std::uint8_t* valueText, int consumed, bool styled) {
    if (!valueText) return 0;
    const bool countOnly = consumed == -1;
    MemoScanner scanner(*this, entry, valueText, styled, countOnly);
    return scanner.run(countOnly ? kWindow : consumed);
}

int CKzComposite::PrescanMemoValues() {
    for (auto& fp : fields) {
        FieldEntry& e = *fp;
        if (!e.isMemo() || !e.previous || !e.value) continue;
        MemoValueHeader* h = memoHeaderOf(e.value);
        if (!(h->memoFlags & kMemoMustRead)) continue;
        if (mfgetmch(e, e.value, -1, false) != 0) return 1;
        h->readOffset = h->memoStart;
        h->memoFlags &= static_cast<std::uint8_t>(~kMemoMustRead);
    }
    return 0;
}

std::uint32_t* CKzComposite::GetMemoAttributeArray(std::uint8_t* valueText) {
    return valueText ? memoHeaderOf(valueText)->attributes : nullptr;
}

long CKzComposite::ReadMemoText(FieldEntry& memo, bool previous, std::size_t offset, char* buffer, std::size_t max) {
    std::uint8_t* text = previous && memo.previous ? memo.previous : memo.value;
    if (!text || !memo.isMemo()) return 0;
    auto failed = [](int code) {
        return code == 1 ? -static_cast<long>(EngineError::NoMemory) : -static_cast<long>(code);
    };
    if (offset == 0 || memoCursor.text != text || offset < memoCursor.start) {
        if (const int r = mfgetmch(memo, text, kWindow, false); r != 0) return failed(r);
        memoCursor = {text, 0};
    }
    while (offset > memoCursor.start) {
        const std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
        if (length == 0) return 0;
        const std::size_t step = std::min<std::size_t>({offset - memoCursor.start, length, kWindow - 1});
        if (const int r = mfgetmch(memo, text, static_cast<int>(step), false); r != 0) return failed(r);
        memoCursor.start += step;
    }
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
    const std::size_t n = std::min(length, max);
    std::memcpy(buffer, text, n);
    return static_cast<long>(n);
}

int CKzComposite::ReadStyledMemoText(FieldEntry& memo, std::string& text, std::vector<StyledMemoChar>& formats) {
    text.clear();
    formats.clear();
    std::uint8_t* window = memo.value;
    if (!window || !memo.isMemo()) return 0;
    const bool styled = (memo.picture & 0xF0) == 0x40 && memoHeaderOf(window)->attributes != nullptr;
    const std::uint32_t* attributes = memoHeaderOf(window)->attributes;
    // Window by window: a full one keeps its last character for the next,
    // so that a refill always moves on; one that is not full ends the memo.
    int r = mfgetmch(memo, window, kWindow, styled);
    while (r == 0) {
        int n = 0;
        while (n < kWindow && window[styled ? 2 * n : n] != 0) ++n;
        const int take = n < kWindow ? n : kWindow - 1;
        for (int i = 0; i < take; ++i) {
            if (!styled) {
                text += static_cast<char>(window[i]);
                continue;
            }
            const std::uint32_t a = attributes[i];
            text += static_cast<char>(window[2 * i]);
            formats.push_back(
                {window[2 * i + 1], static_cast<std::int32_t>(a & 0xFFFF), static_cast<std::int32_t>(a >> 16)});
        }
        if (n < kWindow) break;
        r = mfgetmch(memo, window, take, styled);
    }
    // The window goes back to the memo's start in plain text, where the
    // other readers of the value expect it.
    memoCursor = {};
    if (r == 0 && styled) {
        r = mfgetmch(memo, window, kWindow, false);
        if (r == 0) memoCursor = {window, 0};
    }
    return r;
}

FieldEntry* CKzComposite::FindFieldByName(std::string_view name) const {
    std::string_view alias, field = name;
    if (const auto colons = name.find("::"); colons != std::string_view::npos) {
        alias = name.substr(0, colons);
        field = name.substr(colons + 2);
    }
    for (const auto& fp : fields) {
        FieldEntry& e = *fp;
        if (!codepage::equalNoCase(e.name, field)) continue;
        if (alias.empty()) return &e;
        const TableSlot* t = e.tableSlot < kMaxTables ? Slot(e.tableSlot) : nullptr;
        if (t && codepage::equalNoCase(t->alias, alias)) return &e;
    }
    return nullptr;
}

}  // namespace kz
