#pragma once
// A running dialog's controls as plain values, for driving a dialog's
// procedure without widgets: texts, checks, enabled and shown states, list
// lines with the current line and their colours, edit limits, the caption,
// the focus and the result that ended it.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog_runner.h"

namespace kz::test {

struct ScriptedDialogHost : DialogHost {
    std::map<int, std::string> texts;
    std::map<int, bool> checks, enabled, shown;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> current;
    std::map<int, int> limits;
    std::map<int, std::map<int, std::uint32_t>> colours;
    std::string caption;
    int focus = 0;
    int result = -1;

    bool hasItem(int) const override { return true; }
    std::string itemText(int id) const override {
        auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    void setItemText(int id, std::string_view t) override { texts[id] = std::string(t); }
    bool isChecked(int id) const override {
        auto it = checks.find(id);
        return it != checks.end() && it->second;
    }
    void setChecked(int id, bool c) override { checks[id] = c; }
    void enableItem(int id, bool e) override { enabled[id] = e; }
    void showItem(int id, bool s) override { shown[id] = s; }
    void setFocusItem(int id) override { focus = id; }
    void setCaption(std::string_view t) override { caption = std::string(t); }
    void setItemLimit(int id, int n) override { limits[id] = n; }
    void addListItem(int id, std::string_view t) override { lists[id].emplace_back(t); }
    int currentIndex(int id) const override {
        auto it = current.find(id);
        return it == current.end() ? -1 : it->second;
    }
    void setCurrentIndex(int id, int i) override { current[id] = i; }
    void clearList(int id) override {
        lists[id].clear();
        colours[id].clear();
    }
    void setListItemColour(int id, int index, std::uint32_t c) override { colours[id][index] = c; }
    void endDialog(int r) override { result = r; }
};

}  // namespace kz::test
