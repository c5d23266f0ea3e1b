/*
 * Builds the specification listing's lines from a document, its record model and a memo extension;
 * a document without a record model gives no lines. The shared instance is made on first use with
 * the default extension.
 */
#include "app/specification_listing.h"

#include "document/kz_doc.h"
#include "listing/spec_listing.h"
#include "model/composite.h"

namespace kz {

std::vector<std::string> DocumentSpecification::lines(CKzDoc& doc) {
    CKzComposite* model = doc.RecordModel();
    if (!model) return {};
    listing::ListingInput in(doc, *model);
    in.edition = doc.edition;
    in.memoExtension = memoExtension_;
    return listing::buildSpecificationListing(in);
}

DocumentSpecification& documentSpecification() {
    static DocumentSpecification shared;
    return shared;
}

}  // namespace kz
