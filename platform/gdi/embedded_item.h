#pragma once
// An embedded document as the page driver draws it: the name of its kind
// and the picture its container cached when it was last shown. The
// documents' own programs are not on this system, so the cached picture is
// what prints; an item without one readable here prints as a frame with
// its name.
#include <QImage>
#include <map>
#include <memory>
#include <string>

#include "platform/drivers/embedded_items.h"
#include "platform/drivers/kz_driver_abi.h"
#include "platform/storage/compound_file.h"

struct KzEmbeddedItem {
    std::string name;      // the kind's user name ("Paintbrush Picture"); Windows-1252
    QImage presentation;   // the cached picture; null when none could be read
    std::string itemName;  // the object's storage name in the report ("Embedding 1"); Windows-1252
};

namespace kz::gdi {

// The most pixels a cached picture may have.
inline constexpr std::int64_t kMaxPresentationPixels = 64'000'000;

// The item of an embedded object's storage: the user type of its
// "\1CompObj" stream and the first "\2OlePres" stream holding a
// device-independent bitmap. Damaged or foreign streams leave the name
// empty or the picture null; nothing is read past a stream's end.
KzEmbeddedItem embeddedItemOf(const storage::Element& object);

// The item drawn into a frame of `size` pixels as a record shows it: its
// cached picture zoomed to fit with its proportions kept, cropped to the
// part the container shows, or stretched over the frame; an item without a
// picture readable here as a frame with its kind's name. The background
// shows around what is drawn (a file written for an export: white).
QImage embeddedFramePicture(const KzEmbeddedRecord& record, QSize size, QColor background = Qt::transparent);

// A cached-presentation stream's bitmap; null when the stream holds another
// format or is damaged.
QImage presentationBitmap(const storage::Bytes& stream);

// The items of a print job or preview: each object's item made once, at
// its first use, and kept until the job ends.
class EmbeddedItemCache : public drivers::EmbeddedItems {
public:
    const KzEmbeddedItem* itemOf(const storage::Element& object) override;
    void release() override { items_.clear(); }

private:
    std::map<const storage::Element*, std::unique_ptr<KzEmbeddedItem>> items_;
};

}  // namespace kz::gdi
