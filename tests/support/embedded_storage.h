#pragma once
// The storage of an embedded document as a report file keeps it: its
// kind's name and a cached picture of 40 x 20 pixels, the left half red and
// the right half blue.
#include <cstdint>
#include <string>

#include "platform/storage/compound_file.h"

namespace kz::test {

inline storage::Element embeddedObjectStorage(const std::string& itemName = "Embedding 1") {
    const auto put32 = [](storage::Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    storage::Bytes dib;
    put32(dib, 40), put32(dib, 40), put32(dib, 20);
    dib.push_back(1), dib.push_back(0), dib.push_back(24), dib.push_back(0);
    for (int i = 0; i < 6; ++i) put32(dib, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool red = x < 20;
            dib.push_back(red ? 0 : 255), dib.push_back(0), dib.push_back(red ? 255 : 0);  // blue, green, red
        }
    storage::Bytes presentation;
    put32(presentation, 0xFFFFFFFFu);
    put32(presentation, 8);  // a device-independent bitmap
    put32(presentation, 4);  // no target device
    for (int i = 0; i < 6; ++i) put32(presentation, 0);
    put32(presentation, static_cast<std::uint32_t>(dib.size()));
    presentation.insert(presentation.end(), dib.begin(), dib.end());
    storage::Bytes compObj(28, 0);
    const std::string kind = "Paintbrush Picture";
    put32(compObj, static_cast<std::uint32_t>(kind.size() + 1));
    compObj.insert(compObj.end(), kind.begin(), kind.end());
    compObj.push_back(0);

    storage::Element object;
    object.name = itemName;
    object.isStorage = true;
    object.stream(std::string(1, '\x01') + "CompObj").data = compObj;
    object.stream(std::string(1, '\x02') + "OlePres000").data = presentation;
    return object;
}

}  // namespace kz::test
