#pragma once
// Where the text of a flowing field comes from as it wraps: a character
// field's value, or a memo read in chunks of 254 characters through the
// data engine, each character with its own font, style and size when the
// memo carries its formatting. The wrap reads by position and may step
// back over the part of a line that goes to the next one.
#include <cstdint>
#include <span>
#include <string_view>

namespace kz::run {

// One character of a flowing text with its formatting.
struct WrapChar {
    unsigned char c = 0;
    std::uint32_t style = 0;  // fonts::kStyle... bits
    int font = 0;
    int size = 120;  // tenths of a point
};

class WrapTextSource {
public:
    virtual ~WrapTextSource() = default;
    // NextWrapChar: the character at a position; false at the end of the
    // text, or when it cannot be read (failed() then tells).
    virtual bool charAt(std::int32_t position, WrapChar& out) = 0;
    virtual bool failed() const { return false; }
};

// A character field's text: every character takes the object's formatting.
class PlainWrapText : public WrapTextSource {
public:
    PlainWrapText(std::string_view text, int font, std::uint32_t style, int size)
        : text_(text), font_(font), style_(style), size_(size) {}
    bool charAt(std::int32_t position, WrapChar& out) override;

private:
    std::string_view text_;
    int font_;
    std::uint32_t style_;
    int size_;
};

// Where a memo's format codes change its formatting: from `start` on, the
// characters take this font, style and size; a part that is negative is
// the field's own (as its object prints it).
struct TextFormatRun {
    std::int32_t start = 0;
    std::int32_t font = -1;
    std::int32_t style = -1;  // fonts::kStyle... bits
    std::int32_t size = -1;   // tenths of a point
};

// A text whose formatting changes along it: runs in the order of their
// starts; before the first one, and in every part a run leaves negative,
// a character takes the object's formatting.
class FormattedWrapText : public WrapTextSource {
public:
    FormattedWrapText(std::string_view text, std::span<const TextFormatRun> runs, int font, std::uint32_t style,
                      int size)
        : text_(text), runs_(runs), font_(font), style_(style), size_(size) {}
    bool charAt(std::int32_t position, WrapChar& out) override;

private:
    std::string_view text_;
    std::span<const TextFormatRun> runs_;
    int font_;
    std::uint32_t style_;
    int size_;
};

// One chunk of a memo as the data engine hands it over.
inline constexpr int kMemoChunkLength = 254;
struct MemoChunk {
    int length = 0;
    char text[kMemoChunkLength] = {};
    // With the memo's own formatting: each character's font, style and size.
    bool styled = false;
    WrapChar format[kMemoChunkLength];
};

// Reads a memo's text for the wrap (the data engine's memo reader).
class MemoChunkReader {
public:
    virtual ~MemoChunkReader() = default;
    // kMemoChunkLength characters (fewer only at the end of the memo) from
    // a character offset of the memo: the number read, 0 at the end, -1
    // when the memo cannot be read.
    virtual int readChunk(std::int64_t /*offset*/, MemoChunk& /*out*/) { return 0; }
};
MemoChunkReader& noMemoChunkReader();

// A memo's text: read a chunk at a time (the last two kept), unformatted
// characters taking the report's default font and size.
class MemoWrapText : public WrapTextSource {
public:
    MemoWrapText(MemoChunkReader& reader, int defaultFont, std::uint32_t style, int defaultSize)
        : reader_(reader), font_(defaultFont), style_(style), size_(defaultSize) {}
    bool charAt(std::int32_t position, WrapChar& out) override;
    bool failed() const override { return failed_; }

private:
    struct Slot {
        std::int64_t start = -1;
        MemoChunk chunk;
    };
    MemoChunkReader& reader_;
    int font_;
    std::uint32_t style_;
    int size_;
    Slot slots_[2];
    int next_ = 0;
    bool failed_ = false;
};

}  // namespace kz::run
