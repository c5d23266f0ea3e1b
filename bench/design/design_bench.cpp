// The design view over a report of 500 objects (text objects and boxes on
// 50 band lines): opening it and painting the whole layout, and one
// repaint while the selection is dragged; each against QPainter drawing
// the same texts and rectangles directly on a QImage of the same size, in
// the same run (wall time).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "design/design_session.h"
#include "design/mouse_tracker.h"
#include "design/view/layout_painter.h"
#include "document/kz_doc.h"
#include "model/composite.h"

namespace {

constexpr int kLines = 50;
constexpr int kObjectsPerLine = 10;

// QApplication keeps references to argc and argv, so these are static and live as long as the
// application does.
QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_design";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen when QApplication is constructed, so the variable must be set
    // before that. A value already in the environment is kept.
    static const bool offscreen = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)offscreen;
    static QApplication app(argc, argv);
    return app;
}

// Ten objects to a line, the fifth and tenth of them boxes: 400 texts and 100 boxes in all. The
// model is declared before the document that is given its address, so it is destroyed after it.
struct Report {
    kz::CKzComposite model;
    kz::CKzDoc doc;
    Report() {
        doc.SetRecordModel(&model, nullptr);
        doc.NewEmptyReport();
        doc.content.fontFaces = {"Liberation Sans"};
        for (int line = 0; line < kLines; ++line) {
            // Nothing here grows bandLines, so it must already hold kLines entries. The line
            // number is also stored in eight bits below, which limits how far kLines can be
            // raised.
            doc.bandLines[static_cast<std::size_t>(line)].band = kz::doc::kBandRecord;
            for (int i = 0; i < kObjectsPerLine; ++i) {
                if (i % 5 == 4) {
                    kz::doc::BoxObject b;
                    b.line = static_cast<std::uint8_t>(line);
                    // Objects start 90 apart and are 80 wide, so neighbours on a line leave a gap
                    // of 10 and do not overlap.
                    b.left = i * 90;
                    b.width = 80;
                    b.height = 12;
                    b.borders = 0x0F;
                    doc.boxes.push_back(b);
                    continue;
                }
                kz::doc::TextObject t;
                t.text = "Text " + std::to_string(line * kObjectsPerLine + i);
                t.layout.line = static_cast<std::uint8_t>(line);
                t.layout.left = i * 90;
                t.layout.width = 80;
                t.layout.hpoints = 100;
                doc.textObjects.push_back(t);
            }
        }
        doc.UpdateLastBandLine();
        doc.reportOpen = true;
    }
};

// Built on the first call and then shared by the benchmarks, which call it ahead of their timed
// loops so that building the report is not measured.
Report& report() {
    static Report r;
    return r;
}

void BM_DesignViewOpenAndPaint(benchmark::State& state) {
    application();
    Report& r = report();
    kz::design::ViewOptions options;
    for (auto _ : state) {
        // Session, image and painter are made anew in each iteration, so the figure includes
        // opening the view and allocating the image.
        kz::design::DesignSession session(r.doc);
        session.open();
        // The extra 1 makes the pixel row at the bottom of the last line part of the image.
        QImage image(session.layout().width(), session.layout().lineBottom(kLines - 1) + 1, QImage::Format_RGB32);
        // Declared after the image so that it is destroyed first; a QPainter must not outlive the
        // device it paints on.
        QPainter p(&image);
        kz::design::LayoutPainter(session, r.doc, options).paint(p, image.rect());
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_DesignViewOpenAndPaint)->Unit(benchmark::kMillisecond);

void BM_DesignViewDragRepaint(benchmark::State& state) {
    application();
    Report& r = report();
    kz::design::ViewOptions options;
    kz::design::DesignSession session(r.doc);
    session.open();
    session.selectAll();
    kz::design::MouseTracker tracker(session);
    const kz::design::Rect first = session.layout().object(0).rect;
    // The press lands 2 pixels inside the first object and the move goes on by 38 across and 18
    // down. No release follows, so every timed repaint sees the same drag in progress.
    tracker.press(first.left + 2, first.top + 2, false, false);
    tracker.move(first.left + 40, first.top + 20);
    QImage image(session.layout().width(), session.layout().lineBottom(kLines - 1) + 1, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        kz::design::LayoutPainter painter(session, r.doc, options);
        painter.paint(p, image.rect());
        // Painted after the layout so that it lies on top of it.
        painter.paintOverlay(p, tracker, -1);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_DesignViewDragRepaint)->Unit(benchmark::kMillisecond);

// The peer: the same texts and rectangles drawn with QPainter directly.
void BM_QPainterSameTextsAndRectangles(benchmark::State& state) {
    application();
    Report& r = report();
    // The session only supplies positions and texts here, so that both sides draw the same things
    // in the same places.
    kz::design::DesignSession session(r.doc);
    session.open();
    // The layout is flattened into Qt types before timing, which leaves little but QPainter calls
    // in the loop.
    struct Item {
        QRect rect;
        QString text;
        int baseline;
        bool box;
    };
    std::vector<Item> items;
    // A QRect made from two points includes both corners. The baseline is stored because drawText
    // at a point takes its y as the baseline, not as the top of the text.
    for (const auto& o : session.layout().objects())
        items.push_back({QRect(QPoint(o.rect.left, o.rect.top), QPoint(o.rect.right, o.rect.bottom)),
                         QString::fromStdString(o.run.text), session.layout().line(o.run.line).baseline, o.graphic()});
    QFont font("Liberation Sans");
    font.setPixelSize(13);
    QImage image(session.layout().width(), session.layout().lineBottom(kLines - 1) + 1, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        // A new QImage has undefined pixels and this one is reused between iterations, so each
        // pass starts by clearing it.
        p.fillRect(image.rect(), Qt::white);
        // Each new QPainter starts with the default font, so it is set again in every iteration.
        p.setFont(font);
        for (const Item& i : items) {
            if (i.box)
                p.drawRect(i.rect);
            else
                p.drawText(QPoint(i.rect.left(), i.baseline), i.text);
        }
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_QPainterSameTextsAndRectangles)->Unit(benchmark::kMillisecond);

}  // namespace
