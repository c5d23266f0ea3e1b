#pragma once
// What the designers do once a report is stored in a report file of its
// own (File > Save, File > Save As): the report catalogue's listing and its
// program. The designers install the step at start-up; until then, and in
// the viewers, a save does nothing more.
namespace kz {
class CKzDoc;
}

namespace kz::doc {

class CatalogueStep {
public:
    virtual ~CatalogueStep() = default;
    // The report of doc was just written to its file.
    virtual void reportSaved(CKzDoc& /*doc*/) {}
};

CatalogueStep& noCatalogueStep();
// The installed step (noCatalogueStep() until one is installed); installing
// null puts the default back. Answers the previous one.
CatalogueStep* setCatalogueStep(CatalogueStep* step);
CatalogueStep& catalogueStep();

}  // namespace kz::doc
