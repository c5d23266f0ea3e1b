/*
 * Keeps the picture list in a settings file: recording a name reads the stored count, looks
 * through that many numbered keys and adds the name after the last one when it is new.
 */
#include "export/image_list.h"

#include <algorithm>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/profile/profile.h"

namespace kz {
namespace {
constexpr std::string_view kSection = "Images";
constexpr std::string_view kCountKey = "FileCount";
std::string fileKey(int n) { return "File" + std::to_string(n); }
}  // namespace

// A negative stored count is taken as 0, so the next picture becomes File1.
int ImageList::count() const { return std::max(0, profile::getIntAt(file_, kSection, kCountKey, 0)); }

bool ImageList::record(std::string_view picture) {
    if (picture.empty()) return true;
    const int n = count();
    for (int i = 1; i <= n; ++i)
        if (codepage::equalNoCase(profile::getStringAt(file_, kSection, fileKey(i)), picture)) return true;
    // The entry goes in before the count that makes it part of the list.
    return profile::writeStringAt(file_, kSection, fileKey(n + 1), picture) &&
           profile::writeStringAt(file_, kSection, kCountKey, std::to_string(n + 1));
}

}  // namespace kz
