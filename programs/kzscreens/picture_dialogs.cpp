// kzscreens entries of pictures: the Picture Properties dialogs of a
// picture file and of a picture field (Format > Properties on the picture
// selected alone), the clipboard-picture dialog (File > Save after Edit >
// Paste Clipboard Image) and the Object Properties dialog of an embedded
// document. What an entry adds is taken away again.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "document/embedded_item_record.h"
#include "model/composite.h"
#include "programs/kzscreens/screen_registry.h"

namespace {

// The first character field of the report, -1 when none.
int textField(const kz::CKzDoc& doc) {
    const kz::CKzComposite* model = doc.RecordModel();
    if (!model) return -1;
    for (std::size_t i = 0; i < model->fields.size(); ++i)
        if (model->fields[i]->valueType() == 0 && !model->fields[i]->name.empty()) return static_cast<int>(i);
    return -1;
}

// A picture (a field's when asField) under the last band line, selected
// alone, for Format > Properties.
void pictureProperties(kz::ScreenContext& c, bool asField) {
    kz::design::DesignView* view = c.frame.DesignView();
    kz::CKzDoc* doc = c.app.document();
    if (!view || !doc) return;
    const std::string file = c.workFolder + "/badge.png";
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(60, 140, 90));
    image.save(QString::fromStdString(file));
    const bool modified = doc->modified;
    kz::doc::PictureObject picture;
    picture.left = 40;
    picture.line = static_cast<std::uint8_t>(view->session().layout().lastLine());
    picture.top = 4;
    picture.xinch = doc->measuringSystem == 1 ? 125 : 318;
    picture.yinch = doc->measuringSystem == 1 ? 83 : 212;
    picture.source = {0, 0, 120, 80};
    picture.align = 16;
    picture.path = file;
    if (asField) picture.field = textField(*doc);
    doc->pictures.push_back(picture);
    view->openReport();
    kz::design::DesignSession& s = view->session();
    s.deselectAll();
    const int placed = s.layout().find({kz::design::Source::Picture, static_cast<int>(doc->pictures.size()) - 1});
    s.select(placed, true);
    s.makeCurrent(placed);
    c.frame.SelectionChanged();
    c.command(30504);
    doc->pictures.pop_back();
    doc->modified = modified;
    view->openReport();
}

// A picture pasted from the clipboard, then File > Save: the save asks
// where the picture goes (the runner cancels, so nothing is saved).
void clipPicture(kz::ScreenContext& c) {
    kz::design::DesignView* view = c.frame.DesignView();
    kz::CKzDoc* doc = c.app.document();
    if (!view || !doc) return;
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor(250, 240, 210));
    QPainter p(&image);
    p.setBrush(QColor(200, 60, 50));
    p.drawEllipse(QRect(20, 15, 60, 60));
    p.setBrush(QColor(50, 90, 180));
    p.drawRect(QRect(90, 25, 50, 45));
    p.end();
    QGuiApplication::clipboard()->setImage(image);
    const bool modified = doc->modified;
    const std::size_t pictures = doc->pictures.size();
    view->session().setCursor(view->session().layout().lastLine(), 40);
    c.command(30170);
    c.command(30010);
    doc->pictures.resize(pictures);
    doc->modified = modified;
    view->openReport();
    QGuiApplication::clipboard()->clear();
}

// The storage of an embedded drawing: its kind's name and a cached picture
// of 80 x 40 pixels, the left half red and the right half blue.
kz::storage::Element drawingStorage() {
    const auto put32 = [](kz::storage::Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    kz::storage::Bytes presentation;
    put32(presentation, 0xFFFFFFFFu);
    put32(presentation, 8);  // a device-independent bitmap
    put32(presentation, 4);  // no target device
    for (int i = 0; i < 6; ++i) put32(presentation, 0);
    kz::storage::Bytes dib;
    put32(dib, 40), put32(dib, 80), put32(dib, 40);
    dib.push_back(1), dib.push_back(0), dib.push_back(24), dib.push_back(0);
    for (int i = 0; i < 6; ++i) put32(dib, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool red = x < 40;
            dib.push_back(red ? 40 : 200), dib.push_back(60), dib.push_back(red ? 200 : 40);
        }
    put32(presentation, static_cast<std::uint32_t>(dib.size()));
    presentation.insert(presentation.end(), dib.begin(), dib.end());
    kz::storage::Bytes compObj(28, 0);
    const std::string kind = "Paintbrush Picture";
    put32(compObj, static_cast<std::uint32_t>(kind.size() + 1));
    compObj.insert(compObj.end(), kind.begin(), kind.end());
    compObj.push_back(0);
    kz::storage::Element object;
    object.name = "Embedding 1";
    object.isStorage = true;
    object.stream(std::string(1, '\x01') + "CompObj").data = compObj;
    object.stream(std::string(1, '\x02') + "OlePres000").data = presentation;
    return object;
}

// An embedded drawing under the last band line, selected alone, for
// Format > Properties.
void objectProperties(kz::ScreenContext& c) {
    kz::design::DesignView* view = c.frame.DesignView();
    kz::CKzDoc* doc = c.app.document();
    if (!view || !doc) return;
    const bool modified = doc->modified;
    const kz::design::DesignLayout& layout = view->session().layout();
    const int line = layout.lastLine();
    const int top = layout.lineTop(line) + 2;
    kz::doc::EmbeddedItemRecord record;
    record.line = static_cast<std::uint8_t>(line);
    record.left = 200, record.right = 360;
    record.top = top, record.bottom = top + 80, record.height = 81;
    record.topOffset = layout.lineBottom(line) - top;
    record.extentX = 80, record.extentY = 40;
    record.shownWidth = 160, record.shownHeight = 80;
    doc->embedded.push_back({drawingStorage(), record});
    view->openReport();
    kz::design::DesignSession& s = view->session();
    s.deselectAll();
    const int item = s.layout().find({kz::design::Source::Embedded, static_cast<int>(doc->embedded.size()) - 1});
    s.select(item, true);
    s.makeCurrent(item);
    c.frame.SelectionChanged();
    c.command(30504);
    doc->embedded.pop_back();
    doc->modified = modified;
    view->openReport();
}

const kz::ScreenRegistrar fileProperties("DImgMod", [](kz::ScreenContext& c) { pictureProperties(c, false); });
const kz::ScreenRegistrar fieldProperties("DFieldImgMod", [](kz::ScreenContext& c) { pictureProperties(c, true); });
const kz::ScreenRegistrar clipPictureSave("DClipImg", clipPicture);
const kz::ScreenRegistrar embeddedProperties("7000", objectProperties);

}  // namespace
