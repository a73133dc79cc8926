// Integer counterparts of the float geometry, for work on whole pixels. A
// display box covers left <= x < right and top <= y < bottom; it is empty
// when left >= right or top >= bottom (there is no flag).
#pragma once

#include <cstdint>

class KWGeoBoundingBox2D;
class KWGeoVector2D;

struct KWDisPoint2D
{
    int32_t x;
    int32_t y;
};

class KWDisVector2D
{
public:
    KWDisVector2D() {}
    KWDisVector2D(int32_t slX, int32_t slY) : x(slX), y(slY) {}
    // Truncation towards zero; values beyond the 32-bit range saturate and
    // not-a-number gives 0.
    explicit KWDisVector2D(const KWGeoVector2D& v);

    int32_t x;
    int32_t y;
};

class KWDisBox2D
{
public:
    // Inverted, so that any growth replaces it.
    KWDisBox2D() : mslLeft(32767), mslRight(-32767), mslTop(32767), mslBottom(-32767) {}
    // Note the argument order differs from the field order.
    KWDisBox2D(int32_t slLeft, int32_t slTop, int32_t slRight, int32_t slBottom)
        : mslLeft(slLeft), mslRight(slRight), mslTop(slTop), mslBottom(slBottom)
    {
    }
    // Truncates each edge towards zero and makes right and bottom exclusive;
    // the box's flag is not consulted.
    explicit KWDisBox2D(const KWGeoBoundingBox2D& b);

    void Expand(int32_t slX, int32_t slY);
    void Expand(const KWDisPoint2D& p) { Expand(p.x, p.y); }
    void Expand(const KWDisBox2D& b);
    // Intersection in place; the result may be inverted (empty).
    void Clip(const KWDisBox2D& b);
    void Expand(KWDisBox2D& out, const KWDisBox2D& b) const;
    void Clip(KWDisBox2D& out, const KWDisBox2D& b) const;

    // Bound against bound, all inclusive.
    bool IsInside(const KWDisBox2D& b) const;
    bool IsIntersecting(const KWDisPoint2D& p) const
    {
        return mslLeft <= p.x && p.x < mslRight && mslTop <= p.y && p.y < mslBottom;
    }

    int32_t mslLeft;
    int32_t mslRight;   // first column after the box
    int32_t mslTop;
    int32_t mslBottom;  // first row after the box
};

// Float to 32-bit integer by truncation towards zero, defined everywhere:
// beyond the range it saturates, not-a-number gives 0.
int32_t KWTruncateToInt32(float f);
