#pragma once
// The paint surface a host hands the page driver (the context's paint
// device): a painter already set up by the host - its transform maps the
// driver's page coordinates, device pixels at the driver's resolution, onto
// the window or image it paints - and the page's size in those pixels.
class QPainter;

struct KzPaintDevice {
    QPainter* painter = nullptr;
};
