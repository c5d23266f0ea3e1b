// The reading order of every report object (top to bottom, then left to
// right), threaded through the object heads.
#include "model/composite.h"

namespace kz {

// One number stands for a place: the row times the host's row stride, plus left. With a stride of
// 1000, row 3 and left 40 give 3040, ahead of row 4 and left 0 at 4000. Rows stay apart only while
// left is below the stride.
std::int32_t CKzComposite::GetObjectPositionKey(const ObjectHead& o) const {
    std::int64_t row;
    if (o.objectFlags & 0x350) {
        row = o.rect.top;
    } else if (o.objectFlags & 0x400) {
        bool bottom = host->chartAnchoredBottom(o);
        row = bottom ? o.rect.bottom : o.rect.top;
    } else {
        // A bottom of zero counts as not set, and top stands in for it. The lift moves the object
        // up in the order: bottom 12 with a keyLift of 2 sorts as row 10.
        row = (o.rect.bottom != 0 ? o.rect.bottom : o.rect.top) - o.keyLift;
    }
    return static_cast<std::int32_t>(row * host->rowStride() + o.rect.left);
}

void CKzComposite::InsertObjectInOrder(ObjectHead* object) {
    std::int32_t key = GetObjectPositionKey(*object);
    ObjectHead* before = nullptr;
    ObjectHead* walk = orderHead;
    // Equal keys are passed over, so a new object lands behind those already linked and ties keep
    // the order of insertion.
    while (walk && GetObjectPositionKey(*walk) <= key) {
        before = walk;
        walk = walk->orderNext;
    }
    object->orderPrev = before;
    object->orderNext = walk;
    if (before)
        before->orderNext = object;
    else
        orderHead = object;
    if (walk)
        walk->orderPrev = object;
    else
        orderTail = object;
}

void CKzComposite::UnlinkObjectFromOrder(ObjectHead* object) {
    // Relies on orderPrev being filled in: after a sort without back links,
    // LinkObjectOrderBackwards has to run first.
    if (object->orderPrev)
        object->orderPrev->orderNext = object->orderNext;
    else if (orderHead == object)
        orderHead = object->orderNext;
    if (object->orderNext)
        object->orderNext->orderPrev = object->orderPrev;
    else if (orderTail == object)
        orderTail = object->orderPrev;
    object->orderNext = object->orderPrev = nullptr;
}

void CKzComposite::LinkObjectOrderBackwards() {
    ObjectHead* prev = nullptr;
    for (ObjectHead* o = orderHead; o; o = o->orderNext) {
        o->orderPrev = prev;
        prev = o;
    }
    orderTail = prev;
}

void CKzComposite::SortObjectsByPosition(bool withBackLinks) {
    orderHead = orderTail = nullptr;
    std::vector<ObjectHead*> objects;
    for (auto& f : fields)
        if (!(f->kindFlags & kKfTextBlock)) objects.push_back(f.get());
    host->layoutObjects(objects);
    for (ObjectHead* o : objects) {
        o->orderNext = o->orderPrev = nullptr;
        // These objects were handed to the layout with the others, but stay out of the chain with
        // null links.
        if (o->objectFlags & 0x24) continue;
        InsertObjectInOrder(o);
    }
    if (!withBackLinks)
        for (ObjectHead* o = orderHead; o; o = o->orderNext) o->orderPrev = nullptr;
}

}  // namespace kz
