#pragma once
// One member of a zip archive (a workbook is one) rewritten: the member is
// inflated, changed and deflated again, every other member kept as it
// was. For settings the workbook writer has no call for.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kz::pivot {

// The archive with the member changed by edit, which answers false to
// leave it as it is. Nothing, with the reason in error, when the archive
// cannot be read (damaged, split, zip64 or encrypted) or has no such
// member.
std::optional<std::string> rewriteZipMember(std::string_view archive, std::string_view member,
                                            const std::function<bool(std::string&)>& edit, std::string* error);

}  // namespace kz::pivot
