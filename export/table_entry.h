#pragma once
// CTableEntry: one report object as the HTML export driver sees it - its
// band line, position, width, text, style bits, HTML font size, colour,
// face and image link - built by the page-export preparation and read by
// the driver through its virtual operations only. The order of those
// operations is the driver's interface: it never changes, and every one
// exists even where it does nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "services/edition.h"

namespace kz {

class TableObject;

// Run-time class information of the object base: name, schema and how to
// make one.
struct RuntimeClassInfo {
    const char* className;
    unsigned schema;
    TableObject* (*createObject)();
};

// An archive and a dump context the base's operations take; entries keep
// nothing in either.
struct ObjectArchive;
struct ObjectDump;

// The object base of the entries (run-time class, destructor, archive,
// checks), in the order the driver's table expects them first.
class TableObject {
public:
    // The object's run-time class.
    virtual const RuntimeClassInfo* GetRuntimeClass() const = 0;
    virtual ~TableObject() = default;
    // Writes or reads the object: entries are never archived.
    virtual void Serialize(ObjectArchive& /*archive*/) {}
    // Checks the object: nothing to check.
    virtual void AssertValid() const {}
    // Describes the object for debugging: nothing to describe.
    virtual void Dump(ObjectDump& /*dump*/) const {}
};

// Entry flag bits.
inline constexpr int kEntryBold = 0x01;
inline constexpr int kEntryItalic = 0x02;
inline constexpr int kEntryStrikeOut = 0x04;
inline constexpr int kEntryUnderline = 0x08;
inline constexpr int kEntryWordWrap = 0x10;
inline constexpr int kEntryRawHtml = 0x20;  // the text is HTML already and written unchanged

// The face name new entries take: [Defaults] FaceName of the edition's
// settings file (at most 32 characters), else "Arial".
std::string defaultEntryFaceName(Edition edition);

class CTableEntry : public TableObject {
public:
    static const RuntimeClassInfo kRuntimeClass;
    // Made by the class information's createObject.
    static TableObject* CreateObject();

    explicit CTableEntry(std::string faceName = "Arial");
    ~CTableEntry() override;

    const RuntimeClassInfo* GetRuntimeClass() const override;
    void Serialize(ObjectArchive& archive) override;
    void AssertValid() const override;
    void Dump(ObjectDump& dump) const override;

    virtual CTableEntry& SetLeft(int left);
    virtual int& GetLeft(int& left) const;
    virtual int GetLeft() const;
    virtual CTableEntry& SetLine(int line);
    virtual int& GetLine(int& line) const;
    virtual int GetLine() const;
    virtual CTableEntry& SetAnchor(int anchor);
    virtual int& GetAnchor(int& anchor) const;
    virtual int GetAnchor() const;
    virtual std::string& SetText(const char* text);
    virtual std::string& GetText(std::string& text) const;
    virtual std::string GetText() const;
    virtual CTableEntry& SetWidth(int width);
    virtual int& GetWidth(int& width) const;
    virtual int GetWidth() const;
    virtual CTableEntry& SetValue1(int value);
    virtual int& GetValue1(int& value) const;
    virtual int GetValue1() const;
    virtual CTableEntry& SetValue2(int value);
    virtual int& GetValue2(int& value) const;
    virtual int GetValue2() const;
    // Copies length bytes into a block of the entry's own; a block held
    // before is released first.
    virtual void SetData(const void* source, int length);
    // The block and its length; a null block and 0 when none is held.
    virtual void GetData(void*& pointer, int& length) const;
    virtual int GetFlags() const;
    virtual CTableEntry& SetFlags(int flags);
    virtual CTableEntry& SetRawHtml(int on);
    virtual int IsRawHtml() const;
    virtual int GetImageLinkLength() const;
    virtual CTableEntry& SetImageLink(std::string link);
    virtual std::string GetImageLink() const;
    virtual CTableEntry& SetHtmlSize(int size);
    virtual int GetHtmlSize() const;
    virtual int& GetHtmlSize(int& size) const;
    // The HTML font size (1 to 7) of a size in tenths of a point.
    virtual int PointSizeToHtmlSize(int tenthsOfPoint) const;
    // Stores a colour (red in the lowest byte) as "#RRGGBB".
    virtual CTableEntry& SetColor(std::uint32_t colour);
    virtual std::string GetColor() const;
    virtual std::string& GetColor(std::string& colour) const;
    virtual CTableEntry& SetStrikeOut(int on);
    virtual int IsStrikeOut() const;
    virtual void IsStrikeOut(int& value) const;
    virtual CTableEntry& SetUnderline(int on);
    virtual int IsUnderline() const;
    virtual void IsUnderline(int& value) const;
    virtual CTableEntry& SetFaceName(std::string face);
    virtual std::string GetFaceName() const;
    virtual std::string& GetFaceName(std::string& face) const;
    virtual CTableEntry& SetBold(int on);
    virtual int IsBold() const;
    virtual void IsBold(int& value) const;
    // Reads the bold bit; the argument and the entry stay as they are.
    virtual int QueryBold(int value) const;
    virtual CTableEntry& SetItalic(int on);
    virtual int IsItalic() const;
    virtual void IsItalic(int& value) const;
    // Reads the italic bit; changes nothing.
    virtual int QueryItalic(int value) const;
    virtual CTableEntry& SetWordWrap(int on);
    virtual int IsWordWrap() const;
    virtual void IsWordWrap(int& value) const;
    // Reads the word-wrap bit; changes nothing.
    virtual int QueryWordWrap(int value) const;
    virtual CTableEntry& AppendContent(const char* text);
    virtual std::string GetContent() const;
    virtual std::string& GetContent(std::string& content) const;
    virtual CTableEntry& EmptyContent();
    virtual int HasContent() const;
    virtual CTableEntry& SetAlignment(int alignment);
    virtual int GetAlignment() const;
    virtual int& GetAlignment(int& alignment) const;
    // Releases the data block, if any; the stored length stays.
    virtual void FreeData();

private:
    CTableEntry& setBit(int bit, int on);

    int line_ = 0;
    int anchor_ = 0;
    int left_ = -1;
    int width_ = 0;
    std::string text_;
    int value1_ = 0;
    int value2_ = 0;
    std::unique_ptr<unsigned char[]> data_;
    int dataLength_ = 0;
    int flags_ = 0;
    int alignment_ = 0;
    std::string content_;
    int htmlSize_ = 2;
    std::string colour_ = "#000000";
    std::string faceName_;
    std::string imageLink_;
};

}  // namespace kz
