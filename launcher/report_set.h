#pragma once
// The launcher's document: the report set, an ordered list of report items
// with the schedule and the operator's instructions, and the edits the
// report list makes on it (add, delete, move, duplicate, the defaults of a
// blank item). Plain data; the file is set_file.h.
#include <string>
#include <vector>

#include "launcher/report_item.h"

namespace kz::launcher {

// The name of a set that was never saved.
inline constexpr const char* kUntitledSet = "Untitled.set";

struct ReportSet {
    std::vector<ReportItem> Items;  // list order; Items.size() is the item count
    int CurrentItem = -1;           // -1: none selected
    bool Changed = false;
    std::string FilePath = kUntitledSet;
    std::string TimerDate;     // as the schedule holds it: "mm/dd/yy", empty for none
    std::string TimerTime;     // "hh:nn am", empty for none
    std::string Instructions;  // each line break held as "||"
    char DisplayInstructions = 'N';
    // Passwords go into the set file only when the user asked for it; the
    // file is then readable by its owner alone.
    bool StorePasswords = false;

    int ItemCount() const { return static_cast<int>(Items.size()); }
    bool isUntitled() const { return FilePath == kUntitledSet; }
    ReportItem* current();
    const ReportItem* current() const;
};

// The message shown when the user asks to store passwords in the set file.
inline constexpr const char* kStorePasswordsWarning =
    "The passwords of this set's items will be stored in the set file as they are typed.\r\n\r\nThe file "
    "will be readable only by you, but anyone who can read it can read the passwords.";

// Empties the set: no items, no schedule, no instructions, untitled and
// unchanged.
void clearSet(ReportSet& set);

// The defaults a blank item takes when it is shown: destination "P", scope
// and filter usage "S", and for an SQL item the default data source.
void applyShownDefaults(ReportItem& item, const std::string& defaultDataSource);

// Appends a blank item, makes it current and marks the set changed;
// answers its index.
int newItem(ReportSet& set);
// Removes item index (the items after it move up); the current item
// becomes index, or the new last item when index was the last. False for
// an index out of range.
bool deleteItem(ReportSet& set, int index);
// Exchanges two items' records.
bool swapItems(ReportSet& set, int a, int b);
// Moves the current item one place up (-1) or down (+1); false when it
// cannot move. The current item follows it.
bool moveCurrent(ReportSet& set, int step);
// Moves item from to place to (the items between shift towards the old
// place); the current item becomes to.
bool moveItem(ReportSet& set, int from, int to);
// Appends a whole copy of item index and makes it current; answers the new
// index, -1 for an index out of range.
int duplicateItem(ReportSet& set, int index);

}  // namespace kz::launcher
