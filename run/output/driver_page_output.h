#pragma once
// A loaded page driver as a PageOutput: each call becomes the ordinal call
// on the driver's table with the driver context first. The only code that
// reads a driver table's entries. A record driver's table is never called
// here: it answers that it has no ordinal.
#include "platform/drivers/driver_module.h"
#include "run/output/page_output.h"

namespace kz::run {

class DriverPageOutput : public PageOutput {
public:
    DriverPageOutput(const drivers::DriverModule& module, KzPageContext& context);

    KzPageContext& context() { return *ctx_; }

    OrdinalSet ordinals() const override { return ordinals_; }
    void adjustStyle(int font, std::uint32_t& style) override;
    int lineHeight(int font, int style, int pointSize, bool notMapped) override;
    int charWidth(int ch, int font, int style, int pointSize) override;
    int widthToUnits(int hundredthsOfInch) override;
    bool openLine(int height, bool visible) override;
    bool closeLine(int descent, bool visible) override;
    int endPage(bool visible) override;
    std::optional<LineMetrics> measureLine(LineData data, bool notMapped) override;
    bool startJob(KzJobStart& job) override;
    int spaceLeft(int bottomMargin) override;
    bool endOutput(int status) override;
    bool startPage(int topMargin, bool visible) override;
    bool advance(int amount, bool visible) override;
    bool copyCell(LineData data) override;
    bool showPage() override;
    bool realizePalette(int image) override;
    bool bandDone(int band, bool visible) override;
    bool box(const KzLineBoxRecord& record) override;
    bool picture(const KzPictureRecord& record) override;
    bool line(const KzLineBoxRecord& record) override;
    bool embedded(const KzEmbeddedRecord& record) override;
    bool chart(const KzChartRecord& record) override;
    bool previewScrolled() override;
    int position() override;
    bool paintPage(const KzRect* clip) override;
    bool nextPage(KzWindow* window, int runState) override;
    int startExport(const KzExportPage& page, const char* device, const char* driverName) override;
    void bandStarted(int band, int previous, int colour) override;

private:
    KzDriverEntry at(Ordinal o) const { return module_.entry(static_cast<int>(o)); }
    drivers::DriverModule module_;
    KzPageContext* ctx_;
    OrdinalSet ordinals_;
};

}  // namespace kz::run
