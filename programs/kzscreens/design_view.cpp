// kzscreens entries of the design view: the sample report with an object
// selected and a rubber band being dragged, the same at twice the size, and
// the report with a picture and a chart on it.
#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "chart/chart_record.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

void mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::ControlModifier);
    QApplication::sendEvent(target, &event);
}

// Tab selects the first object; a Ctrl rubber band is dragged below it and
// the frame is pictured before the button comes up.
void selectionAndRubberBand(kz::ScreenContext& c) {
    kz::design::DesignView* view = c.frame.DesignView();
    if (!view) return;
    c.manual = true;
    view->runCommand(kz::design::kKeyTab);
    view->runCommand(kz::design::kKeyTab);
    QWidget* vp = view->viewport();
    const QPoint from(vp->width() / 3, vp->height() / 2), to(vp->width() * 2 / 3, vp->height() * 3 / 4);
    mouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, to, Qt::LeftButton);
    QApplication::processEvents();
    c.grabbed = c.frame.grab().save(QString::fromStdString(c.picturePath), "PNG");
    // The band ends where it began: nothing more is selected.
    mouse(vp, QEvent::MouseMove, from, Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, from, Qt::NoButton);
    view->runCommand(kz::design::kKeyEscape);
}

// A picture of a file of our own and a chart on the last band line, shown
// for the picture and taken away again.
void pictureAndChart(kz::ScreenContext& c) {
    kz::design::DesignView* view = c.frame.DesignView();
    kz::CKzDoc* doc = c.app.document();
    if (!view || !doc) return;
    c.manual = true;
    const std::string file = c.workFolder + "/sunrise.png";
    QImage image(160, 96, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 96);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(250, 200, 120));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(255, 230, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(80, 90), 30, 30);
    p.end();
    image.save(QString::fromStdString(file));
    const kz::design::DesignLayout& layout = view->session().layout();
    const int line = layout.lastLine(), top = layout.lineTop(line) + 4;
    const bool modified = doc->modified;
    kz::doc::PictureObject picture;
    picture.left = 40;
    picture.line = static_cast<std::uint8_t>(line);
    picture.top = 4;
    // Its own size: hundredths of an inch, or of a centimetre.
    const int hundredths = doc->measuringSystem == 1 ? 100 : 254;
    picture.xinch = static_cast<std::uint32_t>(160 * hundredths / 96);
    picture.yinch = static_cast<std::uint32_t>(96 * hundredths / 96);
    picture.align = 16;
    picture.path = file;
    doc->pictures.push_back(picture);
    kz::chart::ChartEntry chart;
    chart.bandLine = static_cast<std::uint8_t>(line);
    chart.frame = {260, top, 499, top + 159};
    chart.height = 160;
    chart.bandOffset = layout.lineBottom(line) - top;
    doc->charts.push_back({kz::chart::writeChartRecord(chart), false});
    view->openReport();
    view->session().select(view->session().layout().count() - 1, true);
    view->session().makeCurrent(view->session().layout().count() - 1);
    QApplication::processEvents();
    c.grabbed = c.frame.grab().save(QString::fromStdString(c.picturePath), "PNG");
    doc->pictures.pop_back();
    doc->charts.pop_back();
    doc->modified = modified;
    view->openReport();
}

const kz::ScreenRegistrar designView("DesignView", selectionAndRubberBand);
const kz::ScreenRegistrar designViewPicture("DesignViewPicture", pictureAndChart);

}  // namespace
