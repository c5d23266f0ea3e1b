// Measured word wrap of 10,000 memo texts of about 1 KB, in Liberation Sans
// 10 pt at a width of 3 inches, against QTextLayout breaking the same texts
// at the same width, in the same run.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/qt_font_provider.h"
#include "run/font_measure.h"
#include "run/report_fonts.h"
#include "run/word_wrap.h"

namespace {

// Two benchmarks lay out one shared, repeatable set of Latin-1 texts and count the lines they get.
// The first feeds each text through a chunk reader to the engine's wrapper and pulls lines until
// the field reports it is finished; the second hands Qt converted copies of the same texts. Both
// report the lines of one pass, so a change in breaking shows beside a change in speed.
constexpr int kMemos = 10000;
constexpr int kWidthHundredths = 300;  // 3 inches

const std::vector<std::string>& memos() {
    static const std::vector<std::string> texts = [] {
        static const char* words[] = {"report",    "band",     "field", "total",    "group",   "page",   "the",
                                      "and",       "summary",  "value", "customer", "invoice", "amount", "of",
                                      "Z\xFCrich", "na\xEFve", "a",     "record",   "layout",  "printer"};
        // The fixed seed gives the same texts in each run; one more word or rng() call changes
        // them.
        std::mt19937 rng(7);
        std::vector<std::string> v;
        for (int i = 0; i < kMemos; ++i) {
            std::string t;
            // The longest word has 8 letters and the longest ending 2 bytes, so a text ends up
            // with 1024 to 1033 bytes.
            while (t.size() < 1024) {
                t += words[rng() % (sizeof words / sizeof *words)];
                t += rng() % 40 == 0 ? "\r\n" : " ";
            }
            v.push_back(std::move(t));
        }
        return v;
    }();
    return texts;
}

class MemoText : public kz::run::MemoChunkReader {
public:
    // Not owned, and must be set before the first read: readChunk uses it unchecked.
    const std::string* text = nullptr;
    int readChunk(std::int64_t offset, kz::run::MemoChunk& out) override {
        if (offset >= static_cast<std::int64_t>(text->size())) return 0;
        // The check above keeps this subtraction from wrapping round. The last chunk may be short,
        // and no terminator is added: the returned count alone marks its end.
        const int n = static_cast<int>(std::min<std::size_t>(kz::run::kMemoChunkLength, text->size() - offset));
        std::memcpy(out.text, text->data() + offset, static_cast<std::size_t>(n));
        return n;
    }
};

void BM_WrapMemosMeasured(benchmark::State& state) {
    kz::gdi::QtFontProvider provider;
    kz::run::ReportFonts fonts;
    fonts.LoadPrinterFonts(provider, "Liberation Sans", 100);
    kz::run::FontTableMeasure measure(fonts);
    const kz::run::WordWrap wrap(measure);
    const int font = fonts.FindFontFace("Liberation Sans");
    MemoText reader;
    char line[kz::run::kMaxWrappedLineBytes];
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const std::string& memo : memos()) {
            reader.text = &memo;
            kz::run::MemoWrapText text(reader, font, 0, 100);
            // A new field for each memo, so that the finished flag and position of the last one
            // don't carry over.
            kz::run::WrapField field;
            field.memo = true;
            field.width = 40;
            field.widthFlags = kz::run::kWidthInInches;
            field.fixedWidth = kWidthHundredths;
            while (!(field.state & kz::run::kWrapFinished)) {
                // A negative result drops the rest of this memo; without the break the loop might
                // never see the finished flag.
                if (wrap.WrapNextLine(field, text, line, sizeof line) < 0) break;
                ++lines;
            }
        }
        benchmark::DoNotOptimize(lines);
        state.counters["lines"] = static_cast<double>(lines);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMemos);
}

void BM_QTextLayoutMemos(benchmark::State& state) {
    std::vector<QString> texts;
    for (const std::string& memo : memos()) {
        QString s = QString::fromLatin1(memo.data(), static_cast<qsizetype>(memo.size()));
        // QTextLayout takes U+2028 as a forced line break, which keeps the memo's hard breaks.
        s.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
        texts.push_back(s);
    }
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(10);
    font.setHintingPreference(QFont::PreferNoHinting);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    // 300 * 96 / 100.0 = 288 pixels, the same 3 inches.
    const qreal width = kWidthHundredths * 96 / 100.0;  // at the layout's 96 dpi
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const QString& t : texts) {
            QTextLayout layout(t, font);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                // The width decides where this line ends, so it must be set before createLine()
                // asks for the next.
                l.setLineWidth(width);
                ++lines;
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(lines);
        state.counters["lines"] = static_cast<double>(lines);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMemos);
}

BENCHMARK(BM_WrapMemosMeasured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QTextLayoutMemos)->Unit(benchmark::kMillisecond);

}  // namespace
