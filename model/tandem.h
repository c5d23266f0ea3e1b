#pragma once
// Tandem index files: a related table linked through an index the system
// builds itself on a key expression. The index lives in the private work
// folder under the relation's alias: "<alias>.kzx", or in the viewer, where
// every report read builds its own, "<alias>_<ten letters or digits>.kzx",
// deleted again with its table slot. An alias read from a report names a
// file only when it is a plain name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kz {

struct TableSlot;

// TableSlot::tandem values.
enum TandemKind : std::int32_t {
    kTandemNone = 0,
    kTandemIndex = 1,        // the designer's "<alias>.kzx"
    kTandemViewerIndex = 2,  // the viewer's uniquely named index, deleted with its slot
};

// Letters, digits and underscores, 1 to 8 of them.
bool IsValidTandemAlias(std::string_view alias);
// Ten characters for a viewer's index name from a seed (the time): each
// the low byte of the next pseudo-random number when that is a letter,
// otherwise the digit of that byte modulo 10.
std::string MakeTandemSuffix(std::uint32_t seed);
// The index file of an alias in the work folder (with the viewer's suffix
// when one is given); nothing for an alias that is no plain name or a
// suffix that is not ten letters or digits.
std::optional<std::filesystem::path> TandemIndexPath(const std::filesystem::path& workFolder, std::string_view alias,
                                                     std::string_view suffix = {});
// The same in the user's private work folder; nothing without one.
std::optional<std::filesystem::path> TandemIndexPath(std::string_view alias, std::string_view suffix = {});
// Whether a path is a Tandem index file directly inside the work folder.
bool IsTandemIndexFile(const std::filesystem::path& workFolder, const std::filesystem::path& path);
// Deletes the viewer's Tandem index of a slot that is being freed (only a
// file of the private work folder); answers whether a file went.
bool DeleteViewerTandemIndex(const TableSlot& slot);

// What a Tandem build tells the user, and how the user stops it: the
// designer's progress dialog, or the run's cancel check. The default shows
// nothing and never cancels (the viewer).
class TandemProgress {
public:
    virtual ~TandemProgress() = default;
    // A build of the table's index (the table's file name) under the alias starts.
    virtual void begin(std::string_view /*tableName*/, std::string_view /*alias*/) {}
    // Before record `current` of `count` is read; true cancels the build
    // (which then fails).
    virtual bool recordRead(std::uint32_t /*current*/, std::uint32_t /*count*/) { return false; }
    virtual void end() {}
};
TandemProgress& noTandemProgress();

}  // namespace kz
