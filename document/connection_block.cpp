/*
 * Turns a query's four texts into one inverted byte string and back, and loads such a string from
 * a private file. IsComplete is the gate in both directions: stored gives nothing for a partial
 * block and fromStored rejects one. loadConnectionBlockFile checks the opened file before reading
 * it, and goes on to delete it only once the block has parsed.
 */
#include "document/connection_block.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kz::doc {

namespace {

constexpr std::string_view kName = "NAME=", kDataSource = "DATA_SOURCE=", kConnect = "CONNECT=", kQuery = "QUERY=";

}  // namespace

void ConnectionBlock::Empty() {
    name.clear();
    dataSource.clear();
    query.clear();
    connect.clear();
}

bool ConnectionBlock::IsComplete() const {
    return !name.empty() && !dataSource.empty() && !query.empty() && !connect.empty();
}

// The 36 is the fixed part: prefixes of 5, 12, 8 and 6 characters make 31, then four NULs end the
// items and one ends the block.
std::size_t ConnectionBlock::GetStoredLength() const {
    return IsComplete() ? 36 + name.size() + dataSource.size() + query.size() + connect.size() : 0;
}

std::string ConnectionBlock::stored() const {
    if (!IsComplete()) return {};
    std::string s;
    s.reserve(GetStoredLength());
    for (const auto& [prefix, text] : {std::pair{kName, &name}, std::pair{kDataSource, &dataSource},
                                       std::pair{kConnect, &connect}, std::pair{kQuery, &query}}) {
        s += prefix;
        s += *text;
        s += '\0';
    }
    s += '\0';
    for (char& c : s) c = static_cast<char>(~static_cast<unsigned char>(c));
    return s;
}

// Items may come in any order; a repeated one overwrites the earlier text and an unknown prefix is
// ignored. An empty item, the second of two NULs, ends the scan, and a last item without its NUL
// still counts.
std::optional<ConnectionBlock> ConnectionBlock::fromStored(std::string_view bytes) {
    std::string plain(bytes);
    for (char& c : plain) c = static_cast<char>(~static_cast<unsigned char>(c));
    ConnectionBlock b;
    std::size_t at = 0;
    while (at < plain.size()) {
        const std::size_t end = plain.find('\0', at);
        const std::string_view item =
            std::string_view(plain).substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (item.empty()) break;
        for (const auto& [prefix, text] : {std::pair{kName, &b.name}, std::pair{kDataSource, &b.dataSource},
                                           std::pair{kConnect, &b.connect}, std::pair{kQuery, &b.query}})
            if (item.substr(0, prefix.size()) == prefix) *text = std::string(item.substr(prefix.size()));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (!b.IsComplete()) return std::nullopt;
    return b;
}

bool isQueryDefinitionName(std::string_view fileName) {
    if (fileName.size() < 4 || fileName[fileName.size() - 4] != '.') return false;
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = fileName[fileName.size() - 3 + i];
        // Clearing bit 0x20 folds lower case to upper: 'r' (0x72) becomes 'R' (0x52).
        if ((c & ~0x20) != "RWQ"[i]) return false;
    }
    return true;
}

BlockFileResult loadConnectionBlockFile(const std::filesystem::path& file, ConnectionBlock& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return BlockFileResult::NotOpened;
    struct stat st {};
    // Checked on the descriptor, so the file tested is the file read. The mask 077 covers group
    // and others: mode 0600 passes, 0640 does not.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 077) != 0 || st.st_uid != ::getuid()) {
        ::close(fd);
        return BlockFileResult::NotPrivate;
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > (1u << 20)) break;  // far past any query definition
    }
    ::close(fd);
    std::optional<ConnectionBlock> block = ConnectionBlock::fromStored(bytes);
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (!block) return BlockFileResult::Invalid;
    // Assigned only now, so a refused file leaves out unchanged.
    out = std::move(*block);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return BlockFileResult::Read;
}

}  // namespace kz::doc
