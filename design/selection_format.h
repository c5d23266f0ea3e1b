#pragma once
// The design session's selection as the frame's format bar and status
// panes see it: the face, size, style, trimming and alignment the selected
// objects share, the current object's place and size, and the faces of
// the report font table the run prints with.
#include "design/design_session.h"
#include "platform/dialogs/selection_format.h"
#include "run/report_fonts.h"

namespace kz::design {

// FontHasSize: whether the font table's entry of a face lists a size
// (tenths of a point; whole points listed); false for an index out of range.
bool FontHasSize(const run::ReportFonts& fonts, int tenths, int faceIndex);

class DesignSelectionFormat : public SelectionFormat {
public:
    DesignSelectionFormat(DesignSession& session, const run::ReportFonts& fonts) : session_(session), fonts_(fonts) {}

    SelectionFormatState formatState() const override;
    std::vector<std::string> faces() const override;
    std::vector<int> fixedSizes(const std::string& face) const override;
    std::vector<int> reportSizes() const override;
    bool fontHasSize(int tenths, const std::string& face) const override {
        return FontHasSize(fonts_, tenths, fonts_.FindFontFace(face));
    }
    bool applyFace(const std::string& face) override;
    bool applySize(int tenths) override { return session_.applySize(tenths); }
    bool applyStyle(int styleBit) override { return session_.applyStyle(static_cast<std::uint32_t>(styleBit)); }
    bool setTrim(bool on) override { return session_.setTrim(on); }
    bool setAlignment(Alignment alignment) override { return session_.setAlignment(static_cast<int>(alignment)); }

private:
    // The face an object prints in: its own, else the table's default.
    std::string faceOf(const DesignObject& o) const;

    DesignSession& session_;
    const run::ReportFonts& fonts_;
};

}  // namespace kz::design
