/*
 * Reads an entry's raw value buffer as a number, day, time or logical; memcpy copes with the
 * time's unaligned place at byte 4.
 */
#include "model/field_entry.h"

#include <cstring>

namespace kz {

double FieldEntry::numberValue() const {
    double d;
    std::memcpy(&d, value, sizeof d);
    return d;
}

std::int32_t FieldEntry::dayValue() const {
    std::int32_t d;
    std::memcpy(&d, value, sizeof d);
    return d;
}

double FieldEntry::timeValue() const {
    double t;
    std::memcpy(&t, value + 4, sizeof t);
    return t;
}

bool FieldEntry::logicalValue() const { return value[0] != 0; }

}  // namespace kz
