/*
 * Holds the values of one entry behind virtual setters and getters, with no layout or HTML writing
 * of its own. Most setters return the entry, so calls can be chained. Getters that take a
 * reference fill the caller's variable and return that same variable. The style switches share one
 * flags word, so a change made through SetFlags shows in every Is and Query method. Text and
 * content are separate strings: setting one leaves the other alone.
 */
#include "export/table_entry.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/profile/profile.h"

namespace kz {

const RuntimeClassInfo CTableEntry::kRuntimeClass{"CTableEntry", 0xFFFF, &CTableEntry::CreateObject};

// The new entry is on the heap and belongs to the caller. It takes the constructor's default face,
// not the one from the settings file.
TableObject* CTableEntry::CreateObject() { return new CTableEntry(); }

std::string defaultEntryFaceName(Edition edition) {
    // 33 characters of buffer: at most 32 of the name.
    std::string face =
        profile::getString(edition == Edition::Sql ? "kqd.ini" : "kzd.ini", "Defaults", "FaceName", "Arial", 33);
    // A face name that is present but empty also falls back to Arial, so the result is never
    // empty.
    return face.empty() ? std::string("Arial") : face;
}

CTableEntry::CTableEntry(std::string faceName) : faceName_(std::move(faceName)) {}
CTableEntry::~CTableEntry() = default;

const RuntimeClassInfo* CTableEntry::GetRuntimeClass() const { return &kRuntimeClass; }
void CTableEntry::Serialize(ObjectArchive&) {}
void CTableEntry::AssertValid() const {}
void CTableEntry::Dump(ObjectDump&) const {}

CTableEntry& CTableEntry::SetLeft(int v) {
    left_ = v;
    return *this;
}
// The assignment yields v itself, so the returned reference is to the caller's variable and not to
// the entry's member.
int& CTableEntry::GetLeft(int& v) const { return v = left_; }
int CTableEntry::GetLeft() const { return left_; }
CTableEntry& CTableEntry::SetLine(int v) {
    line_ = v;
    return *this;
}
int& CTableEntry::GetLine(int& v) const { return v = line_; }
int CTableEntry::GetLine() const { return line_; }
CTableEntry& CTableEntry::SetAnchor(int v) {
    anchor_ = v;
    return *this;
}
int& CTableEntry::GetAnchor(int& v) const { return v = anchor_; }
int CTableEntry::GetAnchor() const { return anchor_; }
// Unlike the other setters this returns the entry's own string, so a caller can change the text
// through the reference. A null pointer stores an empty text.
std::string& CTableEntry::SetText(const char* t) { return text_ = t ? t : ""; }
std::string& CTableEntry::GetText(std::string& t) const { return t = text_; }
std::string CTableEntry::GetText() const { return text_; }
CTableEntry& CTableEntry::SetWidth(int v) {
    width_ = v;
    return *this;
}
int& CTableEntry::GetWidth(int& v) const { return v = width_; }
int CTableEntry::GetWidth() const { return width_; }
CTableEntry& CTableEntry::SetValue1(int v) {
    value1_ = v;
    return *this;
}
int& CTableEntry::GetValue1(int& v) const { return v = value1_; }
int CTableEntry::GetValue1() const { return value1_; }
CTableEntry& CTableEntry::SetValue2(int v) {
    value2_ = v;
    return *this;
}
int& CTableEntry::GetValue2(int& v) const { return v = value2_; }
int CTableEntry::GetValue2() const { return value2_; }

// Replaces the held block with a copy of the caller's bytes. The old block goes first, so source
// must not point into it, and a length of zero or less simply leaves the entry without data.
void CTableEntry::SetData(const void* source, int length) {
    // The old block is released rather than lost.
    data_.reset();
    dataLength_ = 0;
    if (length <= 0) return;
    // The nothrow form gives null when memory runs out. The entry then ends with no block and
    // length 0, and the caller can tell only by asking GetData.
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[static_cast<std::size_t>(length)]);
    if (!block) return;  // no new block
    if (source) std::memcpy(block.get(), source, static_cast<std::size_t>(length));
    // The block and its length are set together, after the copy, so a stored length always starts
    // out matching its block.
    data_ = std::move(block);
    dataLength_ = length;
}

// The pointer still belongs to the entry and is good only until the next SetData or FreeData. The
// length is tested against the block because FreeData keeps the old number.
void CTableEntry::GetData(void*& pointer, int& length) const {
    pointer = data_.get();
    length = data_ ? dataLength_ : 0;
}

void CTableEntry::FreeData() { data_.reset(); }

int CTableEntry::GetFlags() const { return flags_; }
// Replaces the whole word, so style bits set earlier are lost unless the caller includes them in
// f.
CTableEntry& CTableEntry::SetFlags(int f) {
    flags_ = f;
    return *this;
}
// Changes one bit and keeps the rest; any nonzero value of on sets it. With bold and italic set
// (0x03), turning bold off leaves 0x02.
CTableEntry& CTableEntry::setBit(int bit, int on) {
    flags_ = on ? (flags_ | bit) : (flags_ & ~bit);
    return *this;
}
CTableEntry& CTableEntry::SetRawHtml(int on) { return setBit(kEntryRawHtml, on); }
// Answers the bit itself and not 1, as the other flag readers do: a set raw HTML bit reads as
// 0x20. Test the result for nonzero rather than comparing it with 1.
int CTableEntry::IsRawHtml() const { return flags_ & kEntryRawHtml; }

int CTableEntry::GetImageLinkLength() const { return static_cast<int>(imageLink_.size()); }
CTableEntry& CTableEntry::SetImageLink(std::string link) {
    imageLink_ = std::move(link);
    return *this;
}
std::string CTableEntry::GetImageLink() const { return imageLink_; }

CTableEntry& CTableEntry::SetHtmlSize(int s) {
    htmlSize_ = s;
    return *this;
}
int CTableEntry::GetHtmlSize() const { return htmlSize_; }
int& CTableEntry::GetHtmlSize(int& s) const { return s = htmlSize_; }

// A pure mapping that neither reads nor stores the entry's own size; pass the result to
// SetHtmlSize to keep it. The first limit is inclusive and the others are exclusive: 80 (8 points)
// gives 1, 100 gives 2, 140 gives 3, and 570 or more gives 7.
int CTableEntry::PointSizeToHtmlSize(int size) const {
    if (size <= 80) return 1;
    if (size < 140) return 2;
    if (size < 250) return 3;
    if (size < 360) return 4;
    if (size < 470) return 5;
    if (size < 570) return 6;
    return 7;
}

CTableEntry& CTableEntry::SetColor(std::uint32_t c) {
    // Exactly enough for the number sign, six digits and the closing null.
    char b[8];
    // The lowest byte is red and is written first, so 0x000000FF becomes "#FF0000". The masks drop
    // the top byte, which keeps each part at two digits.
    std::snprintf(b, sizeof b, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    colour_ = b;
    return *this;
}
std::string CTableEntry::GetColor() const { return colour_; }
std::string& CTableEntry::GetColor(std::string& c) const { return c = colour_; }

CTableEntry& CTableEntry::SetStrikeOut(int on) { return setBit(kEntryStrikeOut, on); }
int CTableEntry::IsStrikeOut() const { return flags_ & kEntryStrikeOut; }
void CTableEntry::IsStrikeOut(int& v) const { v = flags_ & kEntryStrikeOut; }
CTableEntry& CTableEntry::SetUnderline(int on) { return setBit(kEntryUnderline, on); }
int CTableEntry::IsUnderline() const { return flags_ & kEntryUnderline; }
void CTableEntry::IsUnderline(int& v) const { v = flags_ & kEntryUnderline; }

CTableEntry& CTableEntry::SetFaceName(std::string face) {
    faceName_ = std::move(face);
    return *this;
}
std::string CTableEntry::GetFaceName() const { return faceName_; }
std::string& CTableEntry::GetFaceName(std::string& f) const { return f = faceName_; }

CTableEntry& CTableEntry::SetBold(int on) { return setBit(kEntryBold, on); }
int CTableEntry::IsBold() const { return flags_ & kEntryBold; }
void CTableEntry::IsBold(int& v) const { v = flags_ & kEntryBold; }
int CTableEntry::QueryBold(int) const { return flags_ & kEntryBold; }
CTableEntry& CTableEntry::SetItalic(int on) { return setBit(kEntryItalic, on); }
int CTableEntry::IsItalic() const { return flags_ & kEntryItalic; }
void CTableEntry::IsItalic(int& v) const { v = flags_ & kEntryItalic; }
int CTableEntry::QueryItalic(int) const { return flags_ & kEntryItalic; }
CTableEntry& CTableEntry::SetWordWrap(int on) { return setBit(kEntryWordWrap, on); }
int CTableEntry::IsWordWrap() const { return flags_ & kEntryWordWrap; }
void CTableEntry::IsWordWrap(int& v) const { v = flags_ & kEntryWordWrap; }
int CTableEntry::QueryWordWrap(int) const { return flags_ & kEntryWordWrap; }

// Adds to what is already there, so call EmptyContent first to start afresh. A null pointer adds
// nothing.
CTableEntry& CTableEntry::AppendContent(const char* t) {
    if (t) content_ += t;
    return *this;
}
std::string CTableEntry::GetContent() const { return content_; }
std::string& CTableEntry::GetContent(std::string& c) const { return c = content_; }
CTableEntry& CTableEntry::EmptyContent() {
    content_.clear();
    return *this;
}
int CTableEntry::HasContent() const { return content_.empty() ? 0 : 1; }

CTableEntry& CTableEntry::SetAlignment(int a) {
    alignment_ = a;
    return *this;
}
int CTableEntry::GetAlignment() const { return alignment_; }
int& CTableEntry::GetAlignment(int& a) const { return a = alignment_; }

}  // namespace kz
