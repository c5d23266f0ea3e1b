#pragma once
// The items a page driver draws for a report's embedded documents (ordinal
// 27). The item's inside is the drawing side's (what the object's storage
// caches as its picture); the run only passes it on. The default makes
// none: embedded documents are then not drawn.
#include "platform/drivers/kz_driver_abi.h"
#include "platform/storage/compound_file.h"

namespace kz::drivers {

class EmbeddedItems {
public:
    virtual ~EmbeddedItems() = default;
    // The item of an embedded object's storage, kept while this lives; null
    // when there is none to draw.
    virtual const KzEmbeddedItem* itemOf(const storage::Element& /*object*/) { return nullptr; }
    // The job that drew them ended (its pages are gone): the items may go.
    virtual void release() {}
};

inline EmbeddedItems& noEmbeddedItems() {
    static EmbeddedItems none;
    return none;
}

}  // namespace kz::drivers
