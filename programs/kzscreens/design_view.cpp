// kzscreens entries of the design view: the sample report with an object
// selected and a rubber band being dragged, and the same at twice the size.
#include <QApplication>
#include <QMouseEvent>

#include "app/main_frame.h"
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
void selectionAndRubberBand(kz::ScreenContext& c, int zoom) {
    kz::design::DesignView* view = c.frame.DesignView();
    if (!view) return;
    c.manual = true;
    view->setZoom(zoom);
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
    view->setZoom(100);
}

const kz::ScreenRegistrar designView("DesignView", [](kz::ScreenContext& c) { selectionAndRubberBand(c, 100); });
const kz::ScreenRegistrar designViewZoomed("DesignViewZoom200",
                                           [](kz::ScreenContext& c) { selectionAndRubberBand(c, 200); });

}  // namespace
