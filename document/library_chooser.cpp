/*
 * Hands out one shared default chooser that shows no dialog.
 */
#include "document/library_chooser.h"

namespace kz::doc {

LibraryChooser& noLibraryChooser() {
    static LibraryChooser none;
    return none;
}

}  // namespace kz::doc
