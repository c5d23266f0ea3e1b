#pragma once
// What a walk through an index (IndexEngine::WalkIndexKeys) hands its keys
// to: one key at a time, in index order, read where it stands instead of
// copied out at every step.
#include <cstdint>
#include <string_view>

namespace kz {

class IndexKeyVisitor {
public:
    IndexKeyVisitor() = default;
    virtual ~IndexKeyVisitor() = default;
    IndexKeyVisitor(const IndexKeyVisitor&) = delete;
    IndexKeyVisitor& operator=(const IndexKeyVisitor&) = delete;

    // One key in value form (as NextIndexKey hands it out) with its record
    // number. The bytes last only for the call, and the engine that walks
    // must not be used meanwhile. Answers whether the walk goes on; a
    // visitor that looks at nothing stops it.
    virtual bool visitKey(std::string_view /*key*/, std::uint32_t /*recno*/) { return false; }
};

}  // namespace kz
