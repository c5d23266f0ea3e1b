#pragma once
// The groups a one-scan totals pass finds: every group of every level
// looked up by its key bytes in a hash table, with the group one level out,
// a block of bytes for the values of its totals, and, for the innermost
// groups, the record count, the key as the record sort compares it and
// the values that the records still have to add into the outer groups'
// totals. Groups are numbered from 0 in the order they were found.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kz::doc {

class TotalsGroups {
public:
    static constexpr std::uint32_t kNone = ~0u;

    struct Group {
        std::uint32_t parent = kNone;  // the group one level out
        std::uint32_t keyOffset = 0, keyLength = 0;
        std::uint32_t hash = 0;
        std::uint32_t next = kNone;  // the next group of its hash chain
        std::uint32_t values = 0;    // where its values start
        std::uint32_t records = 0;
        std::uint32_t sortOffset = 0, sortLength = 0;
        std::uint8_t depth = 0;
        std::vector<std::uint8_t> pending;  // what its records add to outer totals, in reading order
    };

    // The group of the depth with the key, added with its parent and its
    // values set to start (then created is set) when there is none yet.
    std::uint32_t find(std::uint8_t depth, std::span<const std::uint8_t> key, std::uint32_t parent,
                       std::span<const std::uint8_t> start, bool& created);

    Group& at(std::uint32_t group) { return groups_[group]; }
    const Group& at(std::uint32_t group) const { return groups_[group]; }
    std::span<const std::uint8_t> key(std::uint32_t group) const;
    std::uint8_t* values(std::uint32_t group) { return values_.data() + groups_[group].values; }
    void setSortRecord(std::uint32_t group, std::span<const std::uint8_t> record);
    const std::uint8_t* sortRecord(std::uint32_t group) const { return sorts_.data() + groups_[group].sortOffset; }
    // Appends to an innermost group's pending values.
    void addPending(std::uint32_t group, std::span<const std::uint8_t> bytes);

    // The memory the groups hold.
    std::size_t bytes() const;

private:
    void grow();

    std::vector<Group> groups_;
    std::vector<std::uint32_t> buckets_;
    std::vector<std::uint8_t> keys_, values_, sorts_;
    std::size_t pendingBytes_ = 0;
};

}  // namespace kz::doc
