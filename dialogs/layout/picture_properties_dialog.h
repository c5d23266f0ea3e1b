#pragma once
// The Picture Properties dialogs: "DImgMod" for a picture of a file (its
// file chosen by "...") and "DFieldImgMod" for a picture field (its field
// chosen by "Field..."), each with the size, its up-down arrows, Original
// Size, Current size and the display mode. The decisions are the model's.
#include "dialogs/fields/field_list.h"
#include "dialogs/layout/picture_properties.h"

class QWidget;

namespace kz::layout {

// Runs the dialog of the model's picture over the owner: true after an OK
// that the model took (the report then holds the values).
bool runPictureProperties(QWidget* owner, PictureProperties& model, CKzComposite* records,
                          fields::FieldListSettings settings = {});

}  // namespace kz::layout
