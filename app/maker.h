// Who made the program: shown by the About box and the main window's link.
#pragma once

namespace quorvat {

inline constexpr const char* kAuthorName = "Iker Arrizabalaga";
inline constexpr const char* kAuthorEmail = "iker@quorvat.example";
inline constexpr const char* kMakerWeb = "http://qz.example/";

}  // namespace quorvat
