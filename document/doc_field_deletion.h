#pragma once
// The document's field-deletion handler: when the record model deletes a
// field entry (a relation deleted, a table replaced with its missing fields
// purged, a text-file block deleted, a dictionary field hidden), the field
// references the document keeps follow the entries that move up, and those
// that named the deleted entry let it go.
#include "model/model_callbacks.h"

namespace kz {

class CKzDoc;

// The record model shares it with the document; a document that ends
// detaches it, and a model that outlives the document then calls nothing.
class DocFieldDeletion : public FieldDeletionHandler {
public:
    explicit DocFieldDeletion(CKzDoc& doc) : doc_(&doc) {}
    void fieldDeleted(int index) override;
    void detach() { doc_ = nullptr; }

private:
    CKzDoc* doc_;
};

}  // namespace kz
