#pragma once
// Options > Default Settings apart from its widgets: the paper (a line of
// the printer's paper list, found by its code), margins, ruler spacings,
// snap to grid, default face, size and colour, the texts of logical values
// and shared update; OK's checks in the dialog's order, every one made
// before anything is stored (the paper code too), and the keys of the
// settings file's [Defaults].
#include <optional>
#include <string>

#include "dialogs/layout/paper_list.h"
#include "dialogs/layout/record_layout_model.h"
#include "services/settings.h"
#include "services/settings_file.h"

namespace kz::settings {

// The dialog's controls.
enum DefaultItem : int {
    kIdDefPaper = 200,
    kIdDefTop = 201,
    kIdDefTopSpin = 202,
    kIdDefBottom = 203,
    kIdDefBottomSpin = 204,
    kIdDefLeft = 205,
    kIdDefLeftSpin = 206,
    kIdDefRight = 207,
    kIdDefRightSpin = 208,
    kIdDefMargins = 209,
    kIdDefUserPaper = 210,
    kIdDefHorizontal = 211,
    kIdDefHorizontalSpin = 212,
    kIdDefTrue = 215,
    kIdDefFalse = 216,
    kIdDefFace = 217,
    kIdDefPoints = 218,
    kIdDefAllowUpdate = 219,
    kIdDefVertical = 220,
    kIdDefVerticalSpin = 221,
    kIdDefSnap = 222,
    kIdDefColour = 223,
};

struct DefaultValues {
    int paper = -1;  // line of the paper list, -1 none
    std::string top, bottom, left, right;
    std::string horizontal, vertical;
    std::string face, points;
    std::string trueText, falseText;
    bool snap = true, allowUpdate = true;
    int colour = 0;
};

class DefaultSettingsModel {
public:
    // metric: margins in centimetres (the measure setting is not 1).
    DefaultSettingsModel(DefaultSettings& defaults, layout::PaperList papers, bool metric);
    const layout::PaperList& papers() const { return papers_; }
    bool metric() const { return metric_; }
    DefaultValues start() const;
    // OK's checks: nothing when OK may store.
    std::optional<layout::LayoutRefusal> check(const DefaultValues& v) const;
    // OK: checks, then stores everything; a refusal stores nothing.
    std::optional<layout::LayoutRefusal> apply(const DefaultValues& v);

private:
    DefaultSettings& defaults_;
    layout::PaperList papers_;
    bool metric_;
};

// A refusal's message with its arguments (636 names the range of points).
std::string refusalText(const layout::LayoutRefusal& refusal);
// StepDecimalEdit for a margin: one step of its spin button moves the
// margin 0.10 up (direction > 0) or down, kept within 0.00 and 99.99.
// Nothing to write when the text is no number or the margin is already
// at that end.
std::optional<std::string> stepMargin(const std::string& text, int direction);

// A point size typed with one decimal in tenths; nothing when it is no number.
std::optional<int> parseTenths(const std::string& text);

// SaveDefaultSettings: the keys of [Defaults]; false when a write failed.
// The SQL edition has no shared update.
bool SaveDefaultSettings(const SettingsFile& ini, const DefaultSettings& d, bool sharedUpdate);

}  // namespace kz::settings
