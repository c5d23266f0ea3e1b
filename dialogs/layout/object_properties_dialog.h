#pragma once
// The Object Properties dialog of an embedded document (template 7000): its
// kind, its size with the up-down arrows, Original Size, Current size and
// the display mode. The decisions are the model's.
#include "dialogs/layout/object_properties.h"

class QWidget;

namespace kz::layout {

// Runs the dialog over the owner: true after an OK that the model took.
bool runObjectProperties(QWidget* owner, ObjectProperties& model);

}  // namespace kz::layout
