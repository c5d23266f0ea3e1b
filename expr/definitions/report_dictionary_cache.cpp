#include "expr/definitions/report_dictionary_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "platform/codepage/codepage.h"
#include "xbase/file_names.h"

namespace kz {

namespace {

// Longer than the coarsest file time kept by the file systems in use.
constexpr std::int64_t kSettleNs = 2'100'000'000;

bool allSettled(std::initializer_list<const std::optional<FileStamp>*> files) {
    for (const auto* f : files)
        if (*f && !stampSettled(**f)) return false;
    return true;
}

}  // namespace

bool stampSettled(const FileStamp& stamp) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return now - stamp.modified >= kSettleNs;
}

std::optional<FileStamp> fileStampResolving(std::string& path) {
    if (auto stamp = fileStampOf(path)) return stamp;
    std::string found = resolveFileCase(path);
    if (found == path) return std::nullopt;
    auto stamp = fileStampOf(found);
    if (stamp) path = std::move(found);
    return stamp;
}

namespace {

// What one listing of a folder holds of a name.
struct NameInListing {
    bool asGiven = false;              // the name itself is there
    std::optional<std::string> first;  // the first in name order of the names that are it in any case
};

// The folder's entries that are the names given without regard to case,
// from one listing read straight from the folder: its stamp was taken
// before, so the listing needs no look of its own at the folder.
template <std::size_t N>
std::array<NameInListing, N> namesInFolder(const std::string& folder, const std::array<std::string_view, N>& names) {
    std::array<NameInListing, N> found;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return found;
    std::array<std::string, N> want;
    for (std::size_t k = 0; k < N; ++k) want[k] = codepage::upper(codepage::fromUtf8(names[k]));
    alignas(dirent64) std::array<char, 16384> entries;
    for (;;) {
        const ssize_t n = ::getdents64(fd, entries.data(), entries.size());
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            dirent64 entry;
            std::memcpy(&entry, entries.data() + at, std::min(sizeof entry, static_cast<std::size_t>(n - at)));
            at += entry.d_reclen;
            const std::string_view text(entries.data() + (at - entry.d_reclen) + offsetof(dirent64, d_name));
            if (text == "." || text == "..") continue;
            std::optional<std::string> folded;
            for (std::size_t k = 0; k < N; ++k) {
                // A name on disk folds to no more characters than it has.
                if (text.size() < want[k].size()) continue;
                if (!folded) folded = codepage::upper(codepage::fromUtf8(text));
                if (*folded != want[k]) continue;
                if (text == names[k]) found[k].asGiven = true;
                if (!found[k].first || text < *found[k].first) found[k].first = std::string(text);
            }
        }
    }
    ::close(fd);
    return found;
}

// The stamp of a file of the folder by the name found for it (the path is
// then made of it); the path is cleared when there is no such file.
std::optional<FileStamp> stampOfFound(const std::string& folder, const std::optional<std::string>& found,
                                      std::string& path) {
    std::optional<FileStamp> stamp;
    if (found) {
        path = folder + *found;
        stamp = fileStampOf(path);
    }
    if (!stamp) path.clear();
    return stamp;
}

}  // namespace

AliasCache::Stamps AliasCache::stampsNow(const std::string& folder) {
    Stamps now;
    now.folder = fileStampOf(folder);
    // The names of the two files in the folder are looked for again only
    // when the folder changed.
    if (!folder_ || now.folder != folder_) {
        folder_ = now.folder;
        if (now.folder) {
            // Each name as given, else as found without regard to case in
            // one listing of the folder, which serves both names. Without
            // the table its index is not looked for.
            static constexpr std::array<std::string_view, 2> kNames = {"dicttabl.dbf", "dicttabl.cdx"};
            tablePath_ = folder + std::string(kNames[0]);
            indexPath_ = folder + std::string(kNames[1]);
            now.table = fileStampOf(tablePath_);
            if (now.table) {
                now.index = fileStampOf(indexPath_);
                if (!now.index)
                    now.index = stampOfFound(folder, namesInFolder(folder, std::array{kNames[1]})[0].first, indexPath_);
                return now;
            }
            const auto found = namesInFolder(folder, kNames);
            now.table = stampOfFound(folder, found[0].first, tablePath_);
            if (now.table) {
                // The index as given first, as when the table is there as given.
                if (found[1].asGiven) now.index = fileStampOf(indexPath_);
                if (!now.index) now.index = stampOfFound(folder, found[1].first, indexPath_);
            } else
                indexPath_.clear();
            return now;
        }
        // A folder named as the stored paths name it (a drive, '\').
        tablePath_ = folder + "dicttabl.dbf";
        indexPath_ = folder + "dicttabl.cdx";
        if (!fileStampResolving(tablePath_)) tablePath_.clear();
        if (tablePath_.empty() || !fileStampResolving(indexPath_)) indexPath_.clear();
    }
    now.table = fileStampOf(tablePath_);
    now.index = fileStampOf(indexPath_);
    return now;
}

const std::optional<std::string>* AliasCache::find(const Stamps& stamps, std::string_view fileName) const {
    if (!settled_ || !stamps_ || *stamps_ != stamps) return nullptr;
    auto it = aliases_.find(fileName);
    return it == aliases_.end() ? nullptr : &it->second;
}

void AliasCache::keep(const Stamps& stamps, std::string fileName, std::optional<std::string> alias) {
    if (!settled_ || !stamps_ || *stamps_ != stamps || aliases_.size() >= kMaxNames) {
        aliases_.clear();
        stamps_ = stamps;
        settled_ = allSettled({&stamps.folder, &stamps.table, &stamps.index});
    }
    aliases_.insert_or_assign(std::move(fileName), std::move(alias));
}

void DictionaryCache::keepIfUnchanged(const Stamps& now) {
    if (kept() && *stamps_ == now && tables_.size() < kMaxTables) return;
    forget();
}

void DictionaryCache::forget() {
    stamps_.reset();
    settled_ = false;
    memoPath_.clear();
    tables_.clear();
}

void DictionaryCache::readUnder(const Stamps& stamps, const DictionaryKeys& keys) {
    if (settled_ && stamps_ && *stamps_ == stamps && keys_ == keys) return;
    tables_.clear();
    stamps_ = stamps;
    keys_ = keys;
    settled_ = allSettled({&stamps.table, &stamps.index, &stamps.memo});
}

// Field names are short: their first and last eight bytes (overlapping in
// a shorter name, the whole of one up to 16 characters) mixed with the
// length spread them well enough, for far less than a byte-by-byte hash.
std::size_t DictionaryNameHash(std::string_view name) {
    const std::size_t n = name.size();
    const char* p = name.data();
    std::uint64_t first = 0, last = 0;
    if (n >= 8) {
        std::memcpy(&first, p, 8);
        std::memcpy(&last, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t a = 0, b = 0;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        first = a;
        last = b;
    } else if (n > 0) {
        first = static_cast<unsigned char>(p[0]) |
                (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
                (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
    }
    std::uint64_t h = (first ^ (n * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 31) ^ last) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

const DictionaryRecord* DictionaryTableEntries::field(std::string_view name) const {
    if (places_.empty()) return nullptr;
    const std::uint32_t place = places_[placeOf(name, DictionaryNameHash(name))];
    return place == 0 ? nullptr : &fields[place - 1].record;
}

void DictionaryTableEntries::indexFields() {
    places_.assign(std::bit_ceil(std::max<std::size_t>(fields.size() * 2, 2)), 0);
    // Of equal names the first in key order is the one found.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::uint32_t& place = places_[placeOf(fields[i].name, fields[i].hash)];
        if (place == 0) place = static_cast<std::uint32_t>(i + 1);
    }
}

const DictionaryTableEntries* DictionaryCache::find(std::string_view tableName) const {
    auto it = tables_.find(tableName);
    return it == tables_.end() ? nullptr : &it->second;
}

DictionaryTableEntries& DictionaryCache::entries(std::string_view tableName) {
    if (auto it = tables_.find(tableName); it != tables_.end()) return it->second;
    return tables_.emplace(std::string(tableName), DictionaryTableEntries{}).first->second;
}

}  // namespace kz
