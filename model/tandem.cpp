// Names of Tandem index files and their removal with a viewer's slot.
#include "model/tandem.h"

#include <random>
#include <system_error>

#include "model/table_slot.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"

namespace kz {

namespace {

constexpr std::size_t kMaxAlias = 8;
constexpr std::size_t kSuffixLength = 10;

// Plain ASCII ranges keep the answer independent of the locale, and accented letters out of index
// file names.
bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isSuffix(std::string_view s) {
    if (s.size() != kSuffixLength) return false;
    for (unsigned char c : s)
        if (!isLetter(c) && !isDigit(c)) return false;
    return true;
}

bool hasTandemExtension(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    return codepage::equalNoCase(ext, ".kzx") || codepage::equalNoCase(ext, ".idx");
}

}  // namespace

bool IsValidTandemAlias(std::string_view alias) {
    if (alias.empty() || alias.size() > kMaxAlias) return false;
    // With no dot, colon or separator let through, an alias joined to the work folder cannot lead
    // out of it.
    for (unsigned char c : alias)
        if (!isLetter(c) && !isDigit(c) && c != '_') return false;
    return true;
}

// The same seed gives the same suffix, so names differ only as far as their seeds do. Seed 1 first
// yields 48271, whose low byte 143 is no letter and becomes '3'; the next low byte, 226, becomes
// '6'.
std::string MakeTandemSuffix(std::uint32_t seed) {
    std::minstd_rand next(seed == 0 ? 1 : seed);
    std::string out;
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        const auto low = static_cast<unsigned char>(next() & 0xFF);
        out += isLetter(low) ? static_cast<char>(low) : static_cast<char>('0' + low % 10);
    }
    return out;
}

std::optional<std::filesystem::path> TandemIndexPath(const std::filesystem::path& workFolder, std::string_view alias,
                                                     std::string_view suffix) {
    if (workFolder.empty() || !IsValidTandemAlias(alias)) return std::nullopt;
    std::string name(alias);
    if (!suffix.empty()) {
        // A malformed suffix refuses the whole name instead of falling back to the one without a
        // suffix.
        if (!isSuffix(suffix)) return std::nullopt;
        name += '_';
        name += suffix;
    }
    return workFolder / (name + ".kzx");
}

std::optional<std::filesystem::path> TandemIndexPath(std::string_view alias, std::string_view suffix) {
    const auto folder = files::privateWorkFolder();
    if (!folder) return std::nullopt;
    return TandemIndexPath(*folder, alias, suffix);
}

bool IsTandemIndexFile(const std::filesystem::path& workFolder, const std::filesystem::path& path) {
    if (workFolder.empty() || path.empty() || !hasTandemExtension(path)) return false;
    std::error_code ec;
    // Both paths are resolved before they are compared, so ".." or a symbolic link cannot make an
    // outside file look as if it were in the folder. The weak form also accepts a file that does
    // not exist yet.
    const auto folder = std::filesystem::weakly_canonical(workFolder, ec);
    if (ec) return false;
    const auto parent = std::filesystem::weakly_canonical(path, ec).parent_path();
    // The parent must equal the folder itself, so a file in a subfolder is refused.
    return !ec && parent == folder;
}

TandemProgress& noTandemProgress() {
    static TandemProgress none;
    return none;
}

bool DeleteViewerTandemIndex(const TableSlot& slot) {
    // An index of kind kTandemIndex stays on disk when its slot goes.
    if (slot.tandem != kTandemViewerIndex || slot.indexPath.empty()) return false;
    const auto folder = files::privateWorkFolder();
    if (!folder || !IsTandemIndexFile(*folder, slot.indexPath)) return false;
    // The index is built under either name (".kzx" by the run, ".idx" by
    // the fast index builder): both go.
    std::filesystem::path other(slot.indexPath);
    // IsTandemIndexFile has let only the two extensions through, so anything but ".idx" is ".kzx"
    // here.
    other.replace_extension(codepage::equalNoCase(other.extension().string(), ".idx") ? ".kzx" : ".idx");
    // The first result is kept and the second removal stands left of the ||, so both files are
    // tried even when the first one went.
    const bool removed = files::removeFile(slot.indexPath);
    return files::removeFile(other) || removed;
}

}  // namespace kz
