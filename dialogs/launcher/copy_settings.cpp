// Copying scope and parameters between the items of a set.
#include "dialogs/launcher/copy_settings.h"

#include <algorithm>
#include <cctype>

#include "dialogs/launcher/destination.h"

namespace kz::launcher {
namespace {

// Rewrites scope and parameter fields across the items of a report set and answers the text to
// show afterwards, without touching a widget. The two copy functions take the set's current item
// as their source and do nothing without one; replacing scope values needs no current item. Scope
// work is confined to Xbase items, while parameters are looked up in every item. Changes are made
// in place and flagged through the set's Changed member. Parameter names are folded to upper case
// on both sides, so they match whatever their case.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Compares whole strings exactly, blanks and case included, so an empty From text matches the
// items whose scope is empty. Low and high are tested apart: an item that matches both counts once
// in each number.
std::string replaceScopeValues(ReportSet& set, const std::string& lowFrom, const std::string& lowTo,
                               const std::string& highFrom, const std::string& highTo) {
    int low = 0, high = 0;
    for (ReportItem& item : set.Items) {
        if (!item.isXbase()) continue;
        if (item.RI_LOSCOPE == lowFrom) {
            item.RI_LOSCOPE = lowTo;
            ++low;
        }
        if (item.RI_HISCOPE == highFrom) {
            item.RI_HISCOPE = highTo;
            ++high;
        }
    }
    set.Changed = true;
    return std::to_string(low) + " low scope and \r\n" + std::to_string(high) + " high scope values changed";
}

CopyOutcome copyScope(ReportSet& set, ScopeCopyTarget target, const std::string& savedMasterIndex,
                      ItemReportAccess& access) {
    const ReportItem* currentPtr = set.current();
    if (currentPtr == nullptr) return {};
    // A copy rather than a reference, because the loop also reaches the current item and writes to
    // the fields that serve as the source.
    const ReportItem current = *currentPtr;
    // The refusal comes before the first write, so the items and the Changed flag stay as they
    // were.
    if (target == ScopeCopyTarget::OverrideUsage && current.RI_SCOPE != 'O')
        return {false, "This feature is only available \r\nwhen 'Override Report Setting'\r\nis selected."};
    const std::string currentKey = current.RI_MASTER.empty() ? savedMasterIndex : current.RI_MASTER;
    int counter = 0;
    for (ReportItem& item : set.Items) {
        if (!item.isXbase()) continue;
        bool take = false;
        switch (target) {
        case ScopeCopyTarget::SameMasterIndex: {
            const std::string key = item.RI_MASTER.empty() ? access.masterIndexOf(item) : item.RI_MASTER;
            take = trimmedText(key) == currentKey;
            break;
        }
        case ScopeCopyTarget::OverrideUsage:
            // RI_SCOPE is already 'O' on both sides here, so the two values are enough. The
            // continue skips the common assignments below, which would count the item a second
            // time.
            take = item.RI_SCOPE == 'O';
            if (take) {
                item.RI_LOSCOPE = current.RI_LOSCOPE;
                item.RI_HISCOPE = current.RI_HISCOPE;
                ++counter;
            }
            continue;
        case ScopeCopyTarget::AllXbase: take = true; break;
        }
        if (!take) continue;
        item.RI_SCOPE = current.RI_SCOPE;
        item.RI_LOSCOPE = current.RI_LOSCOPE;
        item.RI_HISCOPE = current.RI_HISCOPE;
        ++counter;
    }
    set.Changed = true;
    // The loop visits the current item as well, hence the one taken off: four items written, the
    // current one among them, read as 3.
    return {true, "Scope copied to " + std::to_string(counter - 1) + " report items."};
}

std::string copyParameters(ReportSet& set, ParameterCopyTarget target) {
    const ReportItem* currentPtr = set.current();
    if (currentPtr == nullptr) return {};
    const ReportItem current = *currentPtr;
    std::string report = "Parameter copy results:\r\n\r\n";
    bool limit = false;
    for (const ParameterEntry& source : current.Parameters) {
        if (source.Name.empty()) continue;
        int copied = 0, notCopied = 0;
        const std::string name = upper(source.Name);
        for (ReportItem& item : set.Items) {
            bool matched = false;
            std::size_t firstFree = item.Parameters.size();
            // The search ends at the first empty name, which is also the slot for a new entry. If
            // no name is empty or equal, firstFree keeps the size of the list, which means that it
            // is full.
            for (std::size_t k = 0; k < item.Parameters.size(); ++k) {
                if (item.Parameters[k].Name.empty()) {
                    firstFree = k;
                    break;
                }
                if (upper(item.Parameters[k].Name) == name) {
                    // A match takes the value alone and keeps the item's own spelling of the name;
                    // a free slot below takes the source entry whole.
                    item.Parameters[k].Value = source.Value;
                    ++copied;
                    matched = true;
                    break;
                }
            }
            if (matched || target != ParameterCopyTarget::AllItems) continue;
            if (firstFree < item.Parameters.size()) {
                item.Parameters[firstFree] = source;
            } else {
                ++notCopied;
                limit = true;
            }
        }
        if (target == ParameterCopyTarget::SameParameters)
            report += source.Name + "- " + std::to_string(copied - 1) + "\r\n";
        else if (notCopied > 0)
            report += source.Name + ": " + std::to_string(notCopied) + " not copied\r\n";
    }
    if (target == ParameterCopyTarget::AllItems)
        report += limit ? "\r\nSome parameters not copied because the limit of 10 was exceeded." : "All copied.";
    set.Changed = true;
    return report;
}

}  // namespace kz::launcher
