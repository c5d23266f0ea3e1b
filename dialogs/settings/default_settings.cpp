/*
 * Turns the stored report defaults into texts and flags that a dialog can edit, and turns them
 * back once they pass the checks. start hands out a DefaultValues copy; apply runs check on the
 * edited copy before it writes to the DefaultSettings object, which the model holds by reference
 * and which must therefore outlive it. check and apply cut margin and point texts to the same five
 * characters, so apply can rely on what check has parsed. Writing the settings file is a separate
 * step, SaveDefaultSettings, which apply does not call.
 */
#include "dialogs/settings/default_settings.h"

#include <algorithm>
#include <cstdio>

#include "dialogs/layout/page_setup_model.h"
#include "platform/strings/message_text.h"

namespace kz::settings {

namespace {

constexpr unsigned kStrInvalidValue = 647, kStrMarginsTooTall = 762, kStrInvalidPoints = 636, kStrBadSpacing = 608;
// Tenths of a point: 40 is 4.0, 5000 is 500.0 and the default 120 is 12.0.
constexpr int kMinPoints = 40, kMaxPoints = 5000, kDefaultPoints = 120;
constexpr int kMinSpacing = 4, kMaxSpacing = 30;
// Letter when no paper is chosen.
constexpr int kLetterLength = 2794;
// The dialog gives its edit boxes the same two limits as plain numbers, so a change here has to be
// made there too.
constexpr std::size_t kMaxLogicalText = 15, kMaxFace = 32;

// Leading spaces are skipped and the number ends at the next space: "12 x" gives 12, while "1x",
// "-5" and a blank text give nothing.
std::optional<int> parseWhole(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    int value = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] == ' ') break;
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // Capped after each digit, so a long row of digits cannot overflow int; the cap itself
        // lies far above the largest spacing and is still refused.
        value = std::min(value * 10 + (text[i] - '0'), 100000);
    }
    return value;
}

}  // namespace

std::optional<std::string> stepMargin(const std::string& text, int direction) {
    constexpr int kStep = 10, kLowest = 0, kHighest = 9999;
    const std::optional<int> value = layout::parseHundredths(text.substr(0, 5));
    if (!value) return std::nullopt;
    if (direction > 0) {
        if (*value >= kHighest) return std::nullopt;
        // Near the top the step is shortened: 9995 would become 10005 and is held at 9999.
        return layout::formatHundredths(std::min(*value + kStep, kHighest));
    }
    if (*value <= kLowest) return std::nullopt;
    return layout::formatHundredths(std::max(*value - kStep, kLowest));
}

std::optional<int> parseTenths(const std::string& text) {
    const std::optional<int> hundredths = layout::parseHundredths(text);
    if (!hundredths) return std::nullopt;
    // The division drops the second decimal: 1259 hundredths become 125 tenths.
    return *hundredths / 10;
}

std::string refusalText(const layout::LayoutRefusal& refusal) {
    // The limits are kept in tenths, so they are divided to show 4 and 500 in the message.
    if (refusal.message == kStrInvalidPoints)
        return messageText(refusal.message, {std::int64_t{kMinPoints / 10}, std::int64_t{kMaxPoints / 10}});
    return messageText(refusal.message);
}

DefaultSettingsModel::DefaultSettingsModel(DefaultSettings& defaults, layout::PaperList papers, bool metric)
    : defaults_(defaults), papers_(std::move(papers)), metric_(metric) {}

DefaultValues DefaultSettingsModel::start() const {
    const DefaultSettings& d = defaults_;
    DefaultValues v;
    // The stored paper by its code; the first line when it has none.
    if (!papers_.lines().empty()) v.paper = papers_.PaperIndex(d.pgLM);
    // A negative stored margin is shown as zero.
    v.top = layout::formatHundredths(std::max<int>(d.topM, 0));
    v.bottom = layout::formatHundredths(std::max<int>(d.botM, 0));
    v.left = layout::formatHundredths(std::max<int>(d.leftM, 0));
    v.right = layout::formatHundredths(std::max<int>(d.rightM, 0));
    v.horizontal = std::to_string(d.rulPit);
    v.vertical = std::to_string(d.vRulPit);
    // Zero counts as no stored size; the default 120 then prints as "12.0".
    const int points = d.pts == 0 ? kDefaultPoints : d.pts;
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d", points / 10, points % 10);
    v.points = text;
    v.face = d.faceName;
    v.trueText = d.logT;
    v.falseText = d.logF;
    v.snap = d.snapTo != 0;
    v.allowUpdate = d.allowW != 0;
    v.colour = std::clamp(d.color, 0, 15);
    return v;
}

// The first failure ends the checks, so their order decides which message and which control the
// user gets.
std::optional<layout::LayoutRefusal> DefaultSettingsModel::check(const DefaultValues& v) const {
    const std::pair<const std::string*, int> margins[] = {
        {&v.top, kIdDefTop}, {&v.bottom, kIdDefBottom}, {&v.left, kIdDefLeft}, {&v.right, kIdDefRight}};
    for (const auto& [text, id] : margins)
        if (!layout::parseHundredths(text->substr(0, 5))) return layout::LayoutRefusal{kStrInvalidValue, id};
    int length = kLetterLength;
    if (const auto size = papers_.sizeOf(v.paper)) length = size->second;
    // Both texts were parsed in the loop above, so the optionals hold values here. Margins that
    // just use up the paper are refused too: on Letter a sum of 2794 fails and 2793 passes.
    const int tall = layout::tenthsOfMm(*layout::parseHundredths(v.top.substr(0, 5)), metric_) +
                     layout::tenthsOfMm(*layout::parseHundredths(v.bottom.substr(0, 5)), metric_);
    if (tall >= length) return layout::LayoutRefusal{kStrMarginsTooTall, kIdDefTop};
    // Compared in tenths: "3.9" gives 39 and is refused, "4.0" gives 40 and passes.
    const std::optional<int> points = parseTenths(v.points.substr(0, 5));
    if (!points || *points < kMinPoints || *points > kMaxPoints)
        return layout::LayoutRefusal{kStrInvalidPoints, kIdDefPoints};
    for (const auto& [text, id] :
         {std::pair{&v.horizontal, kIdDefHorizontal}, std::pair{&v.vertical, kIdDefVertical}}) {
        const std::optional<int> spacing = parseWhole(*text);
        if (!spacing || *spacing < kMinSpacing || *spacing > kMaxSpacing)
            return layout::LayoutRefusal{kStrBadSpacing, id};
    }
    return std::nullopt;
}

std::optional<layout::LayoutRefusal> DefaultSettingsModel::apply(const DefaultValues& v) {
    // The paper code too is stored only once every check has passed.
    if (std::optional<layout::LayoutRefusal> refused = check(v)) return refused;
    DefaultSettings& d = defaults_;
    // With no line chosen, or an index outside the list, code 1 is stored.
    d.pgLM = v.paper >= 0 && v.paper < static_cast<int>(papers_.lines().size())
                 ? papers_.lines()[static_cast<std::size_t>(v.paper)].code
                 : 1;
    d.faceName = v.face.substr(0, kMaxFace);
    // These optionals hold values because check has parsed the same texts, and a size of at most
    // 5000 fits 16 bits.
    d.pts = static_cast<std::int16_t>(*parseTenths(v.points.substr(0, 5)));
    d.rulPit = *parseWhole(v.horizontal);
    d.vRulPit = *parseWhole(v.vertical);
    d.topM = static_cast<std::int16_t>(*layout::parseHundredths(v.top.substr(0, 5)));
    d.botM = static_cast<std::int16_t>(*layout::parseHundredths(v.bottom.substr(0, 5)));
    d.leftM = static_cast<std::int16_t>(*layout::parseHundredths(v.left.substr(0, 5)));
    d.rightM = static_cast<std::int16_t>(*layout::parseHundredths(v.right.substr(0, 5)));
    d.logT = v.trueText.substr(0, kMaxLogicalText);
    d.logF = v.falseText.substr(0, kMaxLogicalText);
    d.snapTo = v.snap ? 1 : 0;
    d.allowW = v.allowUpdate ? 1 : 0;
    d.color = std::clamp(v.colour, 0, 15);
    return std::nullopt;
}

bool SaveDefaultSettings(const SettingsFile& ini, const DefaultSettings& d, bool sharedUpdate) {
    const std::pair<const char*, int> numbers[] = {{"PgLM", d.pgLM},       {"TopM", d.topM},      {"BotM", d.botM},
                                                   {"LeftM", d.leftM},     {"RightM", d.rightM},  {"RulPit", d.rulPit},
                                                   {"VRulPit", d.vRulPit}, {"SnapTo", d.snapTo},  {"Pts", d.pts},
                                                   {"Color", d.color},     {"DefMeas", d.defMeas}};
    bool written = true;
    // The write stands before && so that it runs even after an earlier one failed; the other way
    // round, the first failure would skip the remaining keys.
    for (const auto& [key, value] : numbers) written = ini.writeInt("Defaults", key, value) && written;
    for (const auto& [key, value] :
         {std::pair{"FaceName", &d.faceName}, std::pair{"LogT", &d.logT}, std::pair{"LogF", &d.logF}})
        written = ini.writeString("Defaults", key, *value) && written;
    // Without shared update the key is not written at all.
    if (sharedUpdate) written = ini.writeInt("Defaults", "AllowW", d.allowW) && written;
    return written;
}

}  // namespace kz::settings
