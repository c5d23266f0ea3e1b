#pragma once
// The preview's held pages, each kept as a compact page record - the line
// data, lines and boxes the run sent for it - not as a painted picture.
// Pages stay in memory up to a budget; past it they go to a private
// temporary file (unlinked as soon as it is made) and are read back when
// shown, so that memory stays flat however long the report is.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drivers/kz_driver_abi.h"

namespace kz::kzpd {

// What a page record holds, item by item.
enum class HeldItem : std::uint8_t {
    Text = 1,     // int32 baseline (1/720 inch) then the line's data
    Box = 2,      // a KzLineBoxRecord
    Line = 3,     // a KzLineBoxRecord
    Picture = 4,  // a HeldPicture
};

// A picture on a held page: the picture record without its file name.
struct HeldPicture {
    std::int32_t image = -1;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t cropWidth = 0, cropHeight = 0;
};

// Builds one page's record.
class PageRecordWriter {
public:
    void text(int baseline720, std::string_view lineData);
    void graphic(HeldItem kind, const KzLineBoxRecord& record);
    void picture(const HeldPicture& picture);
    std::string take() { return std::move(bytes_); }
    bool empty() const { return bytes_.empty(); }

private:
    void header(HeldItem kind, std::size_t size);
    std::string bytes_;
};

// Reads one page's record back, item by item; a damaged record ends it.
class PageRecordItems {
public:
    explicit PageRecordItems(std::string_view bytes) : bytes_(bytes) {}
    struct Item {
        HeldItem kind = HeldItem::Text;
        int baseline720 = 0;
        std::string_view lineData;
        KzLineBoxRecord graphic{};
        HeldPicture picture{};
    };
    std::optional<Item> next();

private:
    std::string_view bytes_;
};

class HeldPages {
public:
    explicit HeldPages(std::size_t memoryBudget) : budget_(memoryBudget) {}
    ~HeldPages();
    HeldPages(const HeldPages&) = delete;
    HeldPages& operator=(const HeldPages&) = delete;

    // Keeps a page; false when it could not be kept (the spill file failed).
    bool append(std::string page);
    // A held page's record (index from 0); nothing when there is none or it
    // cannot be read back.
    std::optional<std::string> page(int index) const;
    int count() const { return static_cast<int>(pages_.size()); }
    // Bytes of page records held in memory.
    std::size_t memoryBytes() const { return inMemory_; }
    bool spilled() const { return spill_ != nullptr; }

private:
    struct Held {
        std::string bytes;     // in memory, or
        long offset = -1;      // where it lies in the spill file
        std::size_t size = 0;  // its size there
    };
    std::size_t budget_;
    std::size_t inMemory_ = 0;
    std::vector<Held> pages_;
    std::FILE* spill_ = nullptr;
};

}  // namespace kz::kzpd
