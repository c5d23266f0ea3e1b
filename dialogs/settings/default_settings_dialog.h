#pragma once
// Options > Default Settings ("DGlobDef"): the paper of new reports from
// the printer's paper list, the margins, ruler spacings, snap to grid,
// default face, size and colour, the texts of logical values and (Xbase
// edition) shared update. A refused OK keeps the dialog open with the
// message and the focus on the control at fault, and stores nothing.
#include <string>
#include <vector>

#include "dialogs/settings/default_settings.h"

class QWidget;

namespace kz::settings {

// Runs the dialog on the settings; true after OK (the settings then hold
// the choice). faces: the faces offered for the default font.
bool runDefaultSettingsDialog(QWidget* owner, DefaultSettingsModel& model, const std::vector<std::string>& faces,
                              bool sharedUpdate);

}  // namespace kz::settings
