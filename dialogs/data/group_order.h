#pragma once
// What the Group Order dialog ("DGroup") works on: the eight rows, each a
// grouping field and five options, as the dialog shows them; Insert, Delete
// and Reset over the rows; and OK, which writes the document's group levels
// only when every row names a field or nothing. Plain C++: the dialog only
// shows the rows and passes the user's clicks back.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kz {
class CKzDoc;
class CKzComposite;
}  // namespace kz

namespace kz::data {

constexpr int kGroupRows = 8;
constexpr int kGroupOptions = 5;
// The options in the dialog's column order: Print Once, Reset Page, Swap
// Header, Swap Footer, Repeat Header; each a bit of the level's options.
constexpr std::array<std::uint8_t, kGroupOptions> kGroupOptionBits = {0x4, 0x2, 0x10, 0x8, 0x20};
constexpr std::uint8_t kGroupOptionMask = 0x4 | 0x2 | 0x10 | 0x8 | 0x20;

// A row's field: a field index, none, or a text that names no field.
constexpr int kNoGroupField = -1;
constexpr int kNotAField = -2;

struct GroupRow {
    int field = kNoGroupField;
    std::string text;  // what the row's list shows
    std::array<bool, kGroupOptions> options{};
};

using GroupRowArray = std::array<GroupRow, kGroupRows>;

// The rows of the document's levels: an option shows on only where the
// row has a field and its bit is set.
GroupRowArray groupRowsOf(const CKzDoc& doc);

// Insert at the current row (0 to 7): needs a row before the last and an
// empty last row; the rows from the current one move down and the current
// one is emptied. False when there is no room (the dialog beeps).
bool insertGroupRow(GroupRowArray& rows, int current);
// Delete the current row: the rows below move up, the last is emptied.
void deleteGroupRow(GroupRowArray& rows, int current);
// Reset: every row empty, every option off.
void resetGroupRows(GroupRowArray& rows);

// OK: the row whose text names no field (kNotAField) refuses it with its
// index, and nothing is written. Otherwise each level takes its row's
// field and options (none without a field; other bits kept), the empty
// levels close up, the report is marked modified when a level changed,
// and the totals, query, sort and group rules are checked with their
// messages through box (which does not stop OK). Answers -1 when written.
int applyGroupRows(CKzDoc& doc, CKzComposite& model, const GroupRowArray& rows,
                   const std::function<void(std::string_view)>& box);

}  // namespace kz::data
