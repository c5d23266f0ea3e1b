/*
 * Packs the items of a preview page into a byte string, reads them back, and stores the finished
 * strings by page number. Each item is one kind byte, a four-byte little-endian payload size and
 * the payload. HeldPages keeps a record in memory while the budget allows and otherwise appends it
 * to a scratch file, remembering only offset and size, so page() can answer from either place.
 */
#include "drivers/kzpd/held_pages.h"

#include <cstring>

#include "platform/files/file_ops.h"

namespace kz::kzpd {

namespace {

void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must supply at least four bytes. The step through unsigned char stops a byte such as
// 0xFF from sign-extending over the higher ones.
std::uint32_t getU32(std::string_view in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

}  // namespace

void PageRecordWriter::header(HeldItem kind, std::size_t size) {
    bytes_.push_back(static_cast<char>(kind));
    putU32(bytes_, static_cast<std::uint32_t>(size));
}

void PageRecordWriter::text(int baseline720, std::string_view lineData) {
    header(HeldItem::Text, 4 + lineData.size());
    putU32(bytes_, static_cast<std::uint32_t>(baseline720));
    bytes_.append(lineData);
}

void PageRecordWriter::graphic(HeldItem kind, const KzLineBoxRecord& record) {
    header(kind, sizeof record);
    bytes_.append(reinterpret_cast<const char*>(&record), sizeof record);
}

void PageRecordWriter::picture(const HeldPicture& picture) {
    header(HeldItem::Picture, sizeof picture);
    bytes_.append(reinterpret_cast<const char*>(&picture), sizeof picture);
}

std::optional<PageRecordItems::Item> PageRecordItems::next() {
    // Five bytes are the kind and the size. Checking them first also keeps the subtraction below
    // from wrapping.
    if (bytes_.size() < 5) return std::nullopt;
    const auto kind = static_cast<HeldItem>(bytes_[0]);
    const std::uint32_t size = getU32(bytes_.substr(1));
    if (bytes_.size() - 5 < size) return std::nullopt;
    const std::string_view payload = bytes_.substr(5, size);
    bytes_.remove_prefix(5 + size);
    Item item;
    item.kind = kind;
    switch (kind) {
    case HeldItem::Text:
        if (payload.size() < 4) return std::nullopt;
        item.baseline720 = static_cast<std::int32_t>(getU32(payload));
        // The text stays a view into the page's bytes, so the record must outlive the item.
        item.lineData = payload.substr(4);
        return item;
    case HeldItem::Box:
    case HeldItem::Line:
        if (payload.size() != sizeof item.graphic) return std::nullopt;
        // The payload may lie at any address, so it is copied out instead of being read through a
        // cast pointer.
        std::memcpy(&item.graphic, payload.data(), sizeof item.graphic);
        return item;
    case HeldItem::Picture:
        if (payload.size() != sizeof item.picture) return std::nullopt;
        std::memcpy(&item.picture, payload.data(), sizeof item.picture);
        return item;
    }
    return std::nullopt;
}

HeldPages::~HeldPages() {
    if (spill_) std::fclose(spill_);
}

bool HeldPages::append(std::string page) {
    Held h;
    // Each page is judged alone: with a 16 KB budget, pages of 10, 8 and 4 KB go to memory, file
    // and memory. Their order in pages_ is unaffected.
    if (inMemory_ + page.size() <= budget_) {
        inMemory_ += page.size();
        h.bytes = std::move(page);
        pages_.push_back(std::move(h));
        return true;
    }
    // A file of our own in the work folder, already unlinked, gone when closed.
    if (!spill_ && !(spill_ = files::openScratchFile())) return false;
    // page() moves the file position, so each write first returns to the end.
    if (std::fseek(spill_, 0, SEEK_END) != 0) return false;
    h.offset = std::ftell(spill_);
    h.size = page.size();
    if (h.offset < 0 || std::fwrite(page.data(), 1, page.size(), spill_) != page.size()) return false;
    // The page is listed only after a complete write, so a failed one takes no index.
    pages_.push_back(std::move(h));
    return true;
}

std::optional<std::string> HeldPages::page(int index) const {
    if (index < 0 || index >= count()) return std::nullopt;
    const Held& h = pages_[static_cast<std::size_t>(index)];
    // An offset of -1 marks a page held in memory.
    if (h.offset < 0) return h.bytes;
    std::string bytes(h.size, '\0');
    if (std::fflush(spill_) != 0 || std::fseek(spill_, h.offset, SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, h.size, spill_) != h.size)
        return std::nullopt;
    return bytes;
}

}  // namespace kz::kzpd
