// kzscreens entries of pictures: the Picture Properties dialogs of a
// picture file and of a picture field (Format > Properties on the picture
// selected alone). The pictures are added for the entry and taken away
// again.
#include <QApplication>
#include <QImage>

#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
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
    s.select(s.layout().find({kz::design::Source::Picture, static_cast<int>(doc->pictures.size()) - 1}), true);
    c.frame.SelectionChanged();
    c.command(30504);
    doc->pictures.pop_back();
    doc->modified = modified;
    view->openReport();
}

const kz::ScreenRegistrar fileProperties("DImgMod", [](kz::ScreenContext& c) { pictureProperties(c, false); });
const kz::ScreenRegistrar fieldProperties("DFieldImgMod", [](kz::ScreenContext& c) { pictureProperties(c, true); });

}  // namespace
