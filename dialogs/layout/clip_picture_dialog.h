#pragma once
// The clipboard-picture dialog "DClipImg" (caption "Save"): the path a
// pasted picture is stored under, with the picture shown in its Image box.
// The decisions are the model's.
#include "dialogs/layout/clip_picture.h"

class QWidget;

namespace kz::layout {

// Runs the dialog over the owner: true after an OK that wrote the picture
// (its record then names the file); false on Cancel.
bool runClipPictureSave(QWidget* owner, ClipPictureSave& model);

}  // namespace kz::layout
