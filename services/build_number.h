#pragma once
// The build number every program shows: the About box, the title screen
// and the report specification listing's header say the same.

namespace kz {

inline constexpr const char* kBuildNumber = "10.0.012";

}  // namespace kz
