// The dependants list: before a change removes or breaks fields, the user
// sees every marked entry and function that the change touches, sorted by
// name, each with its kind, and the charts that will need corrections.
#include <string>
#include <vector>

#include "services/collation.h"
#include "platform/strings/message_text.h"
#include "model/composite.h"
#include "model/model_strings.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

struct Item {
    bool function = false;
    std::string name;
    const FieldEntry* entry = nullptr;
};

}  // namespace

DependentsList CKzComposite::ListFieldDependents(const std::string& heading, const FieldEntry* excludedEntry,
                                                 int excludedFunction, bool useDefinitionList) {
    host->validateCharts();

    std::vector<Item> items;
    std::vector<int> chartFields;
    const FieldEntry* first = useDefinitionList ? definitionList : fieldList();
    int index = 0;
    for (const FieldEntry* e = first; e; e = e->next, ++index) {
        if (!(e->fieldFlags & kFfMarked) || e->isDuplicate() || e == excludedEntry) continue;
        if (!engine.countAllMarked && !(e->fieldFlags & (kFfUserDefined | kFfUsed))) continue;
        items.push_back({false, e->name, e});
        // The designer's charts are not checked before the list is made, so
        // the host is asked as well as the mark a chart's check leaves.
        if ((e->useFlags & 0x10000) || host->fieldFeedsChart(index)) chartFields.push_back(index);
    }
    for (auto& name : expressions().markedFunctionNames(*this, excludedFunction))
        items.push_back({true, name, nullptr});

    DependentsList out;
    out.heading = heading;
    if (!chartFields.empty()) out.heading += stringTableString(kStrChartsNeedCorrections);

    // Shell sort by name, the gap halved from half the count, with the
    // collation of the sort settings (identical comparison).
    const bool noCase = compare.sortCaseCombined != 0;
    for (std::size_t gap = items.size() / 2; gap > 0; gap /= 2) {
        for (std::size_t i = gap; i < items.size(); ++i) {
            for (std::size_t j = i; j >= gap; j -= gap) {
                if (textCompare(items[j - gap].name.c_str(), items[j].name.c_str(), true, noCase) <= 0) break;
                std::swap(items[j - gap], items[j]);
            }
        }
    }

    const std::string parens = stringTableString(kStrCallParentheses);
    for (const Item& it : items) {
        std::string line = it.name;
        unsigned kind;
        if (it.function) {
            line += parens;
            kind = kStrKindUserFunction;
        } else if (it.entry->isTotal()) {
            line += parens;
            kind = kStrKindTotal;
        } else if (it.entry->fieldFlags & kFfCalculation) {
            line += parens;
            kind = kStrKindCalculation;
        } else {
            kind = kStrKindData;
        }
        line += " / ";
        line += stringTableString(kind);
        out.lines.push_back(std::move(line));
    }
    if (!chartFields.empty()) out.chartTitles = host->chartsUsingFields(chartFields);
    return out;
}

int CKzComposite::ShowFieldDependents(std::string_view what) {
    host->showDependents(ListFieldDependents(messageText(kStrWillBeRemovedWhen, {what}), nullptr, kNoFunction, false));
    return 1;
}

int CKzComposite::ShowFieldUsers(std::string_view name, const FieldEntry* excludedEntry, int excludedFunction) {
    host->showDependents(ListFieldDependents(messageText(kStrUsersWillBeEdited, {name}), excludedEntry,
                                             excludedFunction, excludedFunction != kNoFunction));
    return 1;
}

}  // namespace kz
