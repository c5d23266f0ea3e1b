#pragma once
// The page driver's output on Qt: measures text with the report font table
// through the font provider, exactly as the run composed it (ordinals 1-4
// and 8), and draws the composed pages - the texts of the page records,
// lines and boxes - on a PDF written by QPdfWriter at 1200 dpi into an
// exclusive temporary file that replaces the target only when the job
// ends well. A preview job holds its pages as compact page records instead
// and paints the current one on the host's painter (ordinal 23). Pictures
// come from the host's image store by handle (the table pwImgFuncs took).
// Every page-record and graphic argument is checked before it is drawn: a
// font number below the table's count, sizes, positions.
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "drivers/compose/composing_output.h"
#include "run/page_fonts.h"
#include "drivers/kzpd/chart_output.h"
#include "drivers/kzpd/held_pages.h"
#include "drivers/kzpd/output_file.h"
#include "platform/gdi/face_font.h"
#include "run/output/page_output.h"

namespace kz::kzpd {

// The resolution of PDF output.
inline constexpr int kPdfDpi = 1200;

// Answers of the end of a page when the device failed (the spooler's
// codes: the program shows its message for each).
inline constexpr int kEndPageDiskFull = -4;
inline constexpr int kEndPageNoMemory = -5;
inline constexpr int kEndPageError = -1;
inline constexpr int kEndPageAborted = -3;

class QtPageOutput : public compose::ComposingOutput {
public:
    // images: the table of the host's image store; it may be filled later
    // (null entries: pictures are skipped).
    QtPageOutput(KzPageContext& ctx, const fonts::FontProvider& provider, const KzImageFuncs* images = nullptr);
    ~QtPageOutput() override;

    // The ordinals this output has.
    static run::OrdinalSet supported();
    run::OrdinalSet ordinals() const override { return supported(); }

    bool startJob(KzJobStart& job) override;
    bool startPage(int topMargin, bool visible) override;
    bool bandDone(int /*band*/, bool /*visible*/) override { return true; }
    int endPage(bool visible) override;
    bool endOutput(int status) override;
    bool realizePalette(int /*image*/) override { return true; }
    bool box(const KzLineBoxRecord& record) override;
    bool line(const KzLineBoxRecord& record) override;
    bool picture(const KzPictureRecord& record) override;
    bool chart(const KzChartRecord& record) override;        // in chart_output_page.cpp
    bool embedded(const KzEmbeddedRecord& record) override;  // in embedded_output.cpp
    bool paintPage(const KzRect* clip) override;

    // The preview's held pages (null outside a preview job).
    const HeldPages* heldPages() const { return held_.get(); }

private:
    struct Segment;
    bool lineClosed(int top, int height, int descent, std::string_view data) override;
    bool drawing() const { return pageOpen() && pageVisible() && (preview_ || painter_.isActive()); }
    bool checkGraphic(const KzLineBoxRecord& r) const;
    void drawLine(std::string_view data, double baseline);
    void drawSegments(const std::vector<Segment>& segments, double x, double baseline);
    void drawBox(const KzLineBoxRecord& r);
    void drawRule(const KzLineBoxRecord& r);
    void drawPicture(const HeldPicture& p);
    const QImage* pictureImage(const HeldPicture& p);
    int embeddedImage(const KzEmbeddedRecord& r);
    bool deviceFailed() const;
    // Ends the job, keeping its output or dropping it; true when kept.
    bool endJob(bool keep);
    bool beginPainting();

    KzPageContext* ctx_;
    const KzImageFuncs* images_;
    // The pictures of the job as drawn (their shown part), by handle and
    // crop: one copy per picture however often it is drawn, and the held
    // preview pages still paint after the run freed its images.
    std::map<std::tuple<int, int, int>, QImage> pictures_;
    // Embedded documents drawn as pictures of their frames, under handles
    // of their own (below -1) among the pictures, by item and how it shows.
    std::map<std::tuple<const KzEmbeddedItem*, int, int, int, int, int, int, int>, int> embeddedImages_;
    std::unique_ptr<OutputFile> file_;
    std::unique_ptr<QPdfWriter> writer_;
    QPagedPaintDevice* paged_ = nullptr;  // what the pages are drawn on: the writer or the host's printer
    bool printing_ = false;
    QPainter painter_;
    QPainter* target_ = &painter_;  // what drawing paints on
    bool preview_ = false;
    std::unique_ptr<HeldPages> held_;
    HeldCharts heldCharts_;  // the charts of the held pages
    PageRecordWriter current_;
    bool jobOpen_ = false;
    bool ended_ = false;
    bool kept_ = false;  // the end kept the output whole
    int pagesDrawn_ = 0;
    int pagesEnded_ = 0;
    double leftMargin_ = 0;  // device pixels
    struct FontKey {
        int font = -1;
        std::uint32_t style = 0;
        int size = 0;
        bool host = false;
        bool operator==(const FontKey&) const = default;
    };
    FontKey fontKey_;
    QFont currentFont_;
};

}  // namespace kz::kzpd
