// Fonts as the program names them (face and size in points), resolved to
// the faces this platform has. The toolkit's controls and the list's Qt view
// take every font from here.
#pragma once

#include <QFont>

#include "toolkit/toolkit.h"

class QWidget;

namespace quorvat::toolkit {

// The narrow face that stands in for the bitmap face "MS Sans Serif", which
// this platform lacks (Debian's fonts-liberation).
inline constexpr const char* kStandInFace = "Liberation Sans Narrow";

// The character height in pixels of a size in points: points x the screen's
// vertical dots per inch / 72, the fraction dropped.
int characterHeight(int points, const QWidget* widget = nullptr);

// The font for `font` on the screen of `widget` (the primary screen when
// null). An empty face is the toolkit's default, "Arial" at 9 points. A face
// this platform has is used at its character height; "MS Sans Serif" becomes
// the stand-in face, a quarter taller than the character height; any other
// face is the one the platform's font matching puts in its place.
QFont resolveFont(const Font& font, const QWidget* widget = nullptr);

}  // namespace quorvat::toolkit
