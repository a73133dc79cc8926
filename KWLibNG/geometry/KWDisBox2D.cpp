/*
 * Converts float boxes to whole-pixel boxes and grows, intersects and compares them. Right and
 * bottom are exclusive, so each path that takes in a pixel goes through After, while box-to-box
 * operations use the bounds as they are. Empty boxes get no special handling.
 */
#include "KWDisBox2D.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "KWGeoBoundingBox2D.h"

// The tests must precede the cast, which is undefined in C++ for not-a-number or values out of
// range.
int32_t KWTruncateToInt32(float f)
{
    // -2^31 and 2^31 are exact floats; between them the cast truncates towards zero.
    if (f != f)
        return 0;
    if (f >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (f < -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

namespace
{
// The exclusive bound after a pixel column or row, saturating at the top.
int32_t After(int32_t sl)
{
    return sl == std::numeric_limits<int32_t>::max() ? sl : sl + 1;
}
}  // namespace

KWDisVector2D::KWDisVector2D(const KWGeoVector2D& v) : x(KWTruncateToInt32(v.x)), y(KWTruncateToInt32(v.y)) {}

// Edges at 1.5 and 3.2 give left 1 and right 4, covering columns 1 to 3.
KWDisBox2D::KWDisBox2D(const KWGeoBoundingBox2D& b)
    : mslLeft(KWTruncateToInt32(b.GetTopLeft().x)),
      mslRight(After(KWTruncateToInt32(b.GetBottomRight().x))),
      mslTop(KWTruncateToInt32(b.GetTopLeft().y)),
      mslBottom(After(KWTruncateToInt32(b.GetBottomRight().y)))
{
}

// On a default box the point (5, 7) sets left 5, right 6, top 7 and bottom 8: one pixel. Both
// sides are tested independently because one point may move both.
void KWDisBox2D::Expand(int32_t slX, int32_t slY)
{
    if (mslLeft > slX)
        mslLeft = slX;
    if (mslTop > slY)
        mslTop = slY;
    if (slX >= mslRight)
        mslRight = After(slX);
    if (slY >= mslBottom)
        mslBottom = After(slY);
}

void KWDisBox2D::Expand(const KWDisBox2D& b)
{
    mslLeft = std::min(mslLeft, b.mslLeft);
    mslTop = std::min(mslTop, b.mslTop);
    mslRight = std::max(mslRight, b.mslRight);
    mslBottom = std::max(mslBottom, b.mslBottom);
}

void KWDisBox2D::Clip(const KWDisBox2D& b)
{
    mslLeft = std::max(mslLeft, b.mslLeft);
    mslTop = std::max(mslTop, b.mslTop);
    mslRight = std::min(mslRight, b.mslRight);
    mslBottom = std::min(mslBottom, b.mslBottom);
}

void KWDisBox2D::Expand(KWDisBox2D& out, const KWDisBox2D& b) const
{
    // out is overwritten before b is read, so b must not be the same object as out.
    out = *this;
    out.Expand(b);
}

void KWDisBox2D::Clip(KWDisBox2D& out, const KWDisBox2D& b) const
{
    out = *this;
    out.Clip(b);
}

bool KWDisBox2D::IsInside(const KWDisBox2D& b) const
{
    return mslLeft <= b.mslLeft && b.mslLeft <= mslRight && mslLeft <= b.mslRight && b.mslRight <= mslRight &&
           mslTop <= b.mslTop && b.mslTop <= mslBottom && mslTop <= b.mslBottom && b.mslBottom <= mslBottom;
}
