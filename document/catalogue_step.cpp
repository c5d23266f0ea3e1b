/*
 * Keeps the one save step behind a plain pointer, answering a do-nothing default while it is null.
 */
#include "document/catalogue_step.h"

namespace kz::doc {

namespace {
// Not owned: a step must outlive its installation.
CatalogueStep* installed = nullptr;
}

CatalogueStep& noCatalogueStep() {
    static CatalogueStep none;
    return none;
}

CatalogueStep* setCatalogueStep(CatalogueStep* step) {
    CatalogueStep* previous = installed;
    installed = step;
    return previous;
}

CatalogueStep& catalogueStep() { return installed ? *installed : noCatalogueStep(); }

}  // namespace kz::doc
