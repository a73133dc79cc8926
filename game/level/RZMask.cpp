/*
 * Reads a mask record and answers whether a point or a box lies behind the piece of scenery. The
 * type bits read first decide which outlines and obstacle indices follow in the record, so they
 * steer both the reading and the later tests. Points are tested against an outline or the planes
 * of the linked obstacles, boxes against the character outline. ApplyToBuffer then decodes the
 * bitmap into a caller's buffer, one row record after another.
 */
#include "RZMask.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelSerialize.h"
#include "RZSightObstacle.h"

namespace
{
// The lowest point on the screen has the greatest y, so points with y 40, 55 and 50 give 55. An
// empty outline leaves the value as it was.
void ReadOutline(KWFile& file, KWGeoPolyLine2DArray& outline, float& fLowestY)
{
    const uint16_t uwCount = RZRead<uint16_t>(file);
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        const float fX = RZRead<int16_t>(file);
        const float fY = RZRead<int16_t>(file);
        // Each outline starts the lowest y afresh.
        if (ul == 0 || fY > fLowestY)
            fLowestY = fY;
        outline.AddLast(KWGeoPoint2D(fX, fY));
    }
}
}  // namespace

void RZMask::InitializeFromProtoStream(KWFile& file, RZFastFindGrid* pGrid)
{
    mType = RZRead<uint8_t>(file);
    if (mType & RZMaskType::kCharacter)
        ReadOutline(file, mCharacterOutline, mfLowestY);
    if (mType & RZMaskType::kProjectile)
        ReadOutline(file, mProjectileOutline, mfLowestY);
    const float fX = RZRead<int16_t>(file), fY = RZRead<int16_t>(file);
    const float fWidth = RZRead<int16_t>(file), fHeight = RZRead<int16_t>(file);
    mBox.Set(KWGeoPoint2D(fX, fY), KWGeoPoint2D(fX + fWidth, fY + fHeight));
    muwDataSize = RZRead<uint16_t>(file);
    delete[] mpData;
    mpData = new uint8_t[muwDataSize];
    if (file.Serialize(mpData, muwDataSize) != 0)
        muwDataSize = 0;  // a short bitmap decodes as nothing; the chunk frame reports the chunk
    if (mType & RZMaskType::kObstacles)
    {
        const uint16_t uwCount = RZRead<uint16_t>(file);
        for (uint32_t ul = 0; ul < uwCount; ++ul)
            mObstacles.InsertLast(pGrid->GetObstacleTemp(0, RZRead<uint16_t>(file)));
        if (uwCount == 0)
        {
            mType &= ~RZMaskType::kProjectile;
            KWError(false, "RZmask", __LINE__, "VERBOTEN : Obstacle-mask with no obstacle associated !");
        }
    }
}

// Finds the outline segment that spans p.x and compares heights. With points (0,10) and (10,20), x
// 5 gives 15, so y 12 is behind and y 15 is not. Fewer than two points, or an x outside the
// outline, is never behind.
bool RZMask::IsBehind(const KWGeoPolyLine2DArray& outline, const KWGeoPoint2D& p)
{
    const uint32_t ulCount = outline.Size();
    if (ulCount < 2 || p.x < outline.Get(0).x || p.x > outline.Get(ulCount - 1).x)
        return false;
    uint32_t ul = 1;
    while (ul + 1 < ulCount && outline.Get(ul).x < p.x)
        ++ul;
    return KWGeoLine2D(outline.Get(ul - 1), outline.Get(ul)).EvalY(p.x) > p.y;
}

bool RZMask::IsAppliedToPoint(const KWGeoPoint3D& p, bool bBottom) const
{
    const KWGeoPoint2D ground(p.x, p.y);
    if (IsAppliedToPointProjectile(ground))
        return true;
    if (!(mType & RZMaskType::kObstacles))
        return false;
    // The box test comes before the polygon test as a cheap first sieve. A single obstacle is
    // enough, and the top plane must lie more than 0.1 above the point, so a point standing on the
    // top is not covered.
    for (int32_t sl = 0; sl < mObstacles.Size(); ++sl)
    {
        const RZSightObstacle* pObstacle = mObstacles.Get(sl);
        if (pObstacle == nullptr || !pObstacle->mBox.IsInside(ground) || !pObstacle->mPolygon.IsInside(ground))
            continue;
        if (bBottom ? pObstacle->mBottomPlane.ComputeZ(p.x, p.y) > p.z
                    : pObstacle->mTopPlane.ComputeZ(p.x, p.y) > p.z + 0.1f)
            return true;
    }
    return false;
}

bool RZMask::IsAppliedToBox(const KWGeoBoundingBox2D& box) const
{
    const uint32_t ulCount = mCharacterOutline.Size();
    if (ulCount == 0)
        return false;
    const KWGeoPoint2D& first = mCharacterOutline.Get(0);
    const KWGeoPoint2D& last = mCharacterOutline.Get(ulCount - 1);
    const KWGeoPoint2D& min = box.GetTopLeft();
    const KWGeoPoint2D& max = box.GetBottomRight();
    // The box reaches past both ends of the outline, so the outline's lowest point alone decides.
    if (first.x > min.x && max.x > last.x)
        return mfLowestY > min.y;
    auto within = [&](float fX) { return first.x <= fX && fX <= last.x; };
    if (!within(min.x) && !within(max.x))
        return false;
    // Looks for outline points lower than the box's top edge. One within the box's width settles
    // it at once; one outside counts only if no outline point falls within that width. Otherwise
    // the two top corners are tested against the outline itself.
    bool bInside = false, bBelowOutside = false;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& p = mCharacterOutline.Get(ul);
        if (min.x <= p.x && p.x <= max.x)
        {
            if (p.y > min.y)
                return true;
            bInside = true;
        }
        else if (p.y > min.y)
            bBelowOutside = true;
    }
    if (bBelowOutside && !bInside)
        return true;
    return IsAppliedToPointCharacter(min) || IsAppliedToPointCharacter(KWGeoPoint2D(max.x, min.y));
}

// Each row record starts with its length, so the bytes 2, 130, 255 form one row: the record ends
// at position 3, and the run 130 repeats 255 twice, which sets 16 pixels. A length of 0 is a row
// that writes nothing.
bool RZMask::ApplyToBuffer(uint8_t* pOut, uint32_t ulPitch, uint32_t ulColumns, uint32_t ulRows,
                           uint32_t ulColumnOffset, uint32_t ulRowOffset, uint8_t ubValue) const
{
    uint32_t ulPos = 0;
    for (uint32_t ulRow = 0; ulRow < ulRowOffset + ulRows; ++ulRow)
    {
        if (ulPos >= muwDataSize)
            return false;
        const uint32_t ulRecordEnd = ulPos + 1 + mpData[ulPos];
        if (ulRecordEnd > muwDataSize)
            return false;
        // Rows above the window are stepped over by their length byte without decoding their runs.
        if (ulRow < ulRowOffset)
        {
            ulPos = ulRecordEnd;
            continue;
        }
        uint8_t* pRow = pOut + (ulRow - ulRowOffset) * ulPitch;
        uint32_t ulPixel = 0;  // within the mask's row
        auto put = [&](uint8_t ubBits) {
            for (uint32_t ulBit = 0; ulBit < 8; ++ulBit, ++ulPixel)
            {
                // Pixels outside the window still advance ulPixel, which keeps the later ones in
                // their columns. Clear bits leave the buffer as it was.
                if ((ubBits & (0x80u >> ulBit)) && ulPixel >= ulColumnOffset && ulPixel < ulColumnOffset + ulColumns)
                    pRow[ulPixel - ulColumnOffset] = ubValue;
            }
        };
        ++ulPos;
        while (ulPos < ulRecordEnd)
        {
            const uint8_t ubRun = mpData[ulPos++];
            const uint32_t ulBytes = ubRun & 127u;
            if (ubRun >= 128)
            {
                if (ulPos >= ulRecordEnd)
                    return false;
                const uint8_t ubPattern = mpData[ulPos++];
                for (uint32_t ul = 0; ul < ulBytes; ++ul)
                    put(ubPattern);
            }
            else
            {
                if (ulPos + ulBytes > ulRecordEnd)
                    return false;
                for (uint32_t ul = 0; ul < ulBytes; ++ul)
                    put(mpData[ulPos++]);
            }
        }
    }
    return true;
}
