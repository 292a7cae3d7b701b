#pragma once
// Where a window opens: at the place it was laid out for when that place lies
// on the screen, otherwise moved (and, if it is larger, shrunk) onto it. No
// widgets: rectangles in, rectangle out.

#include <QRect>

// The frame (the window with its title bar and borders) as it is to open on
// a screen whose free area is available: frame itself when it lies inside
// available; otherwise no larger than available and moved the least distance
// that puts it inside.
QRect FrameOnScreen(const QRect& frame, const QRect& available);
