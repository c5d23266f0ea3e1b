#pragma once
// ConnectionBlock: a report query handed over in a query-definition file
// (extension RWQ): its name (the master table), data source, query and
// connect string. The stored form is the items "NAME=", "DATA_SOURCE=",
// "CONNECT=" and "QUERY=" with their texts, each ended by a NUL, one more
// NUL, and every byte inverted. A block is complete only with all four.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kz::doc {

struct ConnectionBlock {
    std::string name;
    std::string dataSource;
    std::string query;
    std::string connect;

    void Empty();
    bool IsComplete() const;
    // 0 when incomplete.
    std::size_t GetStoredLength() const;
    // The stored form; empty when incomplete.
    std::string stored() const;
    // The block of a stored form; nothing when an item is missing.
    static std::optional<ConnectionBlock> fromStored(std::string_view bytes);
};

// True for a name ending in "." and three letters that read RWQ.
bool isQueryDefinitionName(std::string_view fileName);

enum class BlockFileResult {
    Read,        // the block was read; the file is gone
    NotOpened,   // the file could not be opened (nothing deleted)
    NotPrivate,  // others may read or write it, or another user owns it (kept)
    Invalid,     // it holds no complete block (kept)
};

// LoadConnectionBlockFile: the block of a query-definition file. The file
// holds a connect string and is treated as a secret: only a regular file
// of the user's own that no one else may read is taken, and it is deleted
// only after a good read.
BlockFileResult loadConnectionBlockFile(const std::filesystem::path& file, ConnectionBlock& out);

}  // namespace kz::doc
