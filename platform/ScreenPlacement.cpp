#include "platform/ScreenPlacement.h"

#include <algorithm>

namespace {
// The start of a span of the given length that lies within [low, low + room)
// and is nearest to start.
int NearestInside(int start, int length, int low, int room)
{
    return std::clamp(start, low, low + room - length);
}
} // namespace

QRect FrameOnScreen(const QRect& frame, const QRect& available)
{
    if (available.isEmpty() || available.contains(frame))
        return frame;
    const QSize size = frame.size().boundedTo(available.size());
    const int x = NearestInside(frame.x(), size.width(), available.x(), available.width());
    const int y = NearestInside(frame.y(), size.height(), available.y(), available.height());
    return QRect(QPoint(x, y), size);
}
