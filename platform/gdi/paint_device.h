#pragma once
// The paint surface a host hands the page driver. For the preview (the
// context's paint device): a painter already set up by the host, whose
// transform maps the driver's page coordinates - device pixels at the
// driver's resolution - onto the window or image it paints. For a print
// job (the context's printer): the paged device the driver draws the pages
// on, and the printer to abort when the job does not end well.
class QPainter;
class QPagedPaintDevice;
class QPrinter;

struct KzPaintDevice {
    QPainter* painter = nullptr;
    QPagedPaintDevice* pages = nullptr;
    QPrinter* printer = nullptr;
};
