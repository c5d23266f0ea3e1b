#pragma once
// The working list of the Relations and Joins dialogs: one row per alias
// saved in the item's report, and the item's overrides (at most 8) of
// those aliases, kept without gaps. An override whose alias the report no
// longer has is dropped when the list is made; removing one moves the
// later ones up and their rows follow. Only the dialog's OK writes the
// list back into the item.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kz::launcher {

inline constexpr std::size_t kSavedEntryLimit = 21;
inline constexpr const char* kOverrideLimitMessage = "No more than 8 overrides can be set.";

std::string trimmedAlias(const std::string& text);

template <class Entry>
struct OverrideList {
    std::vector<std::string> aliases;  // the rows, the report's aliases in order
    std::vector<int> slots;            // per row: its override's slot, or -1
    std::vector<Entry> work;           // the overrides in use, slot order
    std::vector<std::string> dropped;  // aliases the report no longer has

    // The override of a row: set (a new one takes the next free slot; false
    // with 8 in use) or, with an empty entry, removed.
    bool set(std::size_t row, Entry entry) {
        entry.Alias = aliases[row];
        if (slots[row] >= 0) {
            work[static_cast<std::size_t>(slots[row])] = entry;
            return true;
        }
        if (work.size() >= 8) return false;
        work.push_back(entry);
        slots[row] = static_cast<int>(work.size()) - 1;
        return true;
    }
    void remove(std::size_t row) {
        const int slot = slots[row];
        if (slot < 0) return;
        work.erase(work.begin() + slot);
        for (int& s : slots)
            if (s > slot) --s;
        slots[row] = -1;
    }
    const Entry* overrideOf(std::size_t row) const {
        return slots[row] < 0 ? nullptr : &work[static_cast<std::size_t>(slots[row])];
    }
    template <std::size_t N>
    void storeInto(std::array<Entry, N>& out) const {
        for (std::size_t i = 0; i < N; ++i) out[i] = i < work.size() ? work[i] : Entry{};
    }
};

template <class Entry, std::size_t N>
OverrideList<Entry> loadOverrides(const std::array<Entry, N>& item, const std::vector<std::string>& savedAliases) {
    OverrideList<Entry> list;
    for (const std::string& alias : savedAliases) {
        if (list.aliases.size() >= kSavedEntryLimit || trimmedAlias(alias).empty()) break;
        list.aliases.push_back(alias);
        list.slots.push_back(-1);
    }
    for (const Entry& entry : item) {
        if (entry.Alias.empty()) break;
        std::size_t row = 0;
        while (row < list.aliases.size() && trimmedAlias(list.aliases[row]) != trimmedAlias(entry.Alias)) ++row;
        if (row == list.aliases.size()) {
            list.dropped.push_back(entry.Alias);
            continue;
        }
        list.work.push_back(entry);
        list.slots[row] = static_cast<int>(list.work.size()) - 1;
    }
    return list;
}

}  // namespace kz::launcher
