#pragma once
// What every page driver that composes the run's lines shares, whatever it
// draws on: measuring with the report font table (ordinals 1-4 and 8), the
// page model (position down the page, space left, advance) and the line
// being composed (open, copy its cells checked as they come, close). The
// driver draws or writes a closed line in lineClosed() and starts, ends and
// fills its pages itself.
#include <optional>
#include <string>
#include <string_view>

#include "run/output/page_output.h"
#include "run/page_fonts.h"

namespace kz::compose {

// Whether line data reads whole with every argument in range: fonts below
// the count, sizes, positions, colours, lowering within a page.
bool lineDataInRange(std::string_view data, int fontCount, int pageLength);

class ComposingOutput : public run::PageOutput {
public:
    ComposingOutput(KzPageContext& ctx, const fonts::FontProvider& provider);

    void adjustStyle(int font, std::uint32_t& style) override;
    int lineHeight(int font, int style, int pointSize, bool notMapped) override;
    int charWidth(int ch, int font, int style, int pointSize) override;
    int widthToUnits(int hundredthsOfInch) override;
    std::optional<run::LineMetrics> measureLine(run::LineData data, bool notMapped) override;

    bool openLine(int height, bool visible) override;
    bool copyCell(run::LineData data) override;
    bool closeLine(int descent, bool visible) override;
    bool advance(int amount, bool visible) override;
    int spaceLeft(int bottomMargin) override;
    int position() override { return y_; }

    // Whether the line data reads whole with every argument in range.
    bool checkLine(std::string_view data) const;
    // The page's length in 1/720 inch: the context's, else its device's
    // paper, else Letter.
    int pageLength() const;

protected:
    // A visible line of a visible page closed: its top and height (to the
    // baseline) in 1/720 inch, the descent below and the composed data.
    // False stops the run (a write that failed).
    virtual bool lineClosed(int top, int height, int descent, std::string_view data) = 0;

    // A page starts at a top margin; the driver has checked its job.
    void placePage(int topMargin, bool visible);
    // The page ends: false when none is open or a line still is.
    bool closePage();
    // A new job: no page or line open from an earlier one.
    void forgetPage() { pageOpen_ = lineOpen_ = false; }
    bool pageOpen() const { return pageOpen_; }
    bool pageVisible() const { return pageVisible_; }
    // The font of text before any font record: the context's Courier.
    int defaultFont() const;

    KzPageContext& context() const { return *ctx_; }
    run::PageFonts& fonts() { return fonts_; }
    const run::PageFonts& fonts() const { return fonts_; }

private:
    KzPageContext* ctx_;
    run::PageFonts fonts_;
    bool pageOpen_ = false;
    bool pageVisible_ = false;
    bool lineOpen_ = false;
    int y_ = 0;
    int lineTop_ = 0;
    int lineHeight_ = 0;
    std::string lineData_;
};

}  // namespace kz::compose
