/*
 * Builds a sight obstacle from its level record, then moves, draws and saves it and caches view
 * radii for it. Reading fills the points, planes, boxes and type bits in the record's fixed order,
 * and the other methods work on that geometry. On screen a height is subtracted from y, so a point
 * at y 200 with top 50 appears at 150; the display box, the sector plane and the drawn edges share
 * this rule. A cached radius counts for one viewer during one engine tick, with one slot per
 * obstacle and one static slot for the ground.
 */
#include "RZSightObstacle.h"

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelEngine.h"
#include "RZLevelSerialize.h"
#include "RZSectorMaterial.h"

const RZLevelElement* RZSightObstacle::mpLastViewerGround = nullptr;
float RZSightObstacle::mfLastViewRadiusGround = 0.0f;
uint32_t RZSightObstacle::mulTimeViewedGround = 0;

// The id is the counter's value before the increment, so ids follow construction order; the
// destructor does not give one back.
RZSightObstacle::RZSightObstacle(RZsightObstacleType type) : mType(type), mulId(gulNumberOfSightObstacles++) {}

namespace
{
// Clearing matters as much as setting: the default constructor turns on sight and projectiles
// (0x3), and a record without sight must bring that down to 0x1.
void SetBit(uint32_t& ulType, uint32_t ulBit, bool bSet)
{
    if (bSet)
        ulType |= ulBit;
    else
        ulType &= ~ulBit;
}
}  // namespace

// Fields are read strictly in sequence, so adding, dropping or reordering a read shifts all that
// follow. Points are appended to what the obstacle already holds, so it expects a fresh one.
uint32_t RZSightObstacle::InitializeFromProtoStream(KWFile& file, const KWArray<RZSectorMaterial*>& materials)
{
    const int32_t slStart = file.Tell();
    float fMinScreenY = 1e30f, fMaxScreenY = -1e30f;
    // The first three vertices alone define both planes; later ones only add to the point list,
    // the outline and the extents.
    KWGeoPoint3D tops[3], bottoms[3];
    const uint16_t uwCount = RZRead<uint16_t>(file);
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        RZObstaclePoint point;
        point.x = RZRead<float>(file);
        point.y = RZRead<float>(file);
        point.mfBottom = RZRead<float>(file);
        point.mfTop = RZRead<float>(file);
        // Snapping to exactly zero lets the on-ground test below compare without a tolerance: 0.05
        // counts as ground, 0.2 does not.
        if (point.mfBottom < 0.1f)
            point.mfBottom = 0.0f;
        // Only tops enter the vertical extent. Points at y 300 with top 80 and y 260 with top 20
        // give a display box from 220 to 240.
        const float fScreenY = point.y - point.mfTop;
        fMinScreenY = fScreenY < fMinScreenY ? fScreenY : fMinScreenY;
        fMaxScreenY = fScreenY > fMaxScreenY ? fScreenY : fMaxScreenY;
        mlistPoints.InsertLast(point);
        mPolygon.AddLast(KWGeoPoint2D(point.x, point.y));
        // One raised vertex lifts the whole obstacle off the ground; the flag starts true and is
        // not set back here.
        if (point.mfBottom != 0.0f)
            mbOnGround = false;
        if (ul < 3)
        {
            tops[ul] = KWGeoPoint3D(point.x, point.y, point.mfTop);
            bottoms[ul] = KWGeoPoint3D(point.x, point.y, point.mfBottom);
        }
    }
    mPolygon.UpdateSpeciesOfPolygon();
    SetTopPlane(tops[1], tops[2], tops[0]);
    SetBottomPlane(bottoms[1], bottoms[2], bottoms[0]);
    // The top plane's normal points upwards whatever the winding of the points.
    if (mTopPlane.GetNormal().z < 0.0f)
    {
        // Exchanging two of the three points reverses the winding and so the normal. The bottom
        // plane is turned along with the top, without a test of its own, so both keep the same
        // orientation.
        SetTopPlane(tops[1], tops[0], tops[2]);
        SetBottomPlane(bottoms[1], bottoms[0], bottoms[2]);
    }
    KWGeoPoint3D first, second;
    first.x = RZRead<float>(file);
    first.y = RZRead<float>(file);
    first.z = RZRead<float>(file);
    second.x = RZRead<float>(file);
    second.y = RZRead<float>(file);
    second.z = RZRead<float>(file);
    mBox3D.SetTopLeftFront(first);
    mBox3D.SetBottomRightBack(second);
    mBox.Expand(KWGeoPoint2D(first.x, first.y));
    mBox.Expand(KWGeoPoint2D(second.x, second.y));
    // The horizontal extent comes from the stored corners, the vertical one from the loop over the
    // points.
    mDisplayBox.Set(KWGeoPoint2D(first.x, fMinScreenY), KWGeoPoint2D(second.x, fMaxScreenY));

    // The two indices are in the record only when this byte is set; otherwise the next field
    // follows at once.
    if (RZRead<uint8_t>(file) != 0)
    {
        mType |= RZSightObstacleType::kProjectionArea;
        muwMotionArea = RZRead<uint16_t>(file);
        muwLayer = RZRead<uint16_t>(file);
    }
    else
    {
        muwMotionArea = kuwNoIndex;
        muwLayer = kuwNoIndex;
    }
    SetBit(mType, RZSightObstacleType::kSight, RZRead<uint8_t>(file) != 0);
    const bool bProjectiles = RZRead<uint8_t>(file) != 0;
    SetBit(mType, RZSightObstacleType::kProjectiles, bProjectiles);
    // This byte is read even for an obstacle that lets shots pass, to keep the stream in step, but
    // then the bit stays as constructed. From 0x3, sight, projectiles and mouse all set give 0xB.
    const bool bMouse = RZRead<uint8_t>(file) != 0;
    if (bProjectiles)
        SetBit(mType, RZSightObstacleType::k2DTo3D, bMouse);
    if (RZRead<uint8_t>(file) != 0)
        mType |= RZSightObstacleType::kViewField;
    mulSurfaceMaterial = RZRead<uint8_t>(file);

    const uint16_t uwMaterials = RZRead<uint16_t>(file);
    for (uint32_t ul = 0; ul < uwMaterials; ++ul)
    {
        const uint16_t uwIndex = RZRead<uint16_t>(file);
        if (uwIndex >= materials.GetSize())
            KWError(true, "RZsightobstacle", __LINE__,
                    "HALT ! STEHENBLEIBEN ! : Trying to associate non-existing material with sight obstacle !");
        // The zones go on the obstacle's layer: an obstacle without one cannot hold any.
        if (muwLayer == kuwNoIndex)
            KWError(true, "RZsightobstacle", __LINE__,
                    "VERBOTEN : A sight obstacle that is not a projection area lists a material zone !");
        // The obstacle's list and the grid get the caller's pointer, not a copy, so the material
        // has to outlive both uses.
        RZSectorMaterial* pMaterial = materials.Get(uwIndex);
        mlistMaterials.InsertLast(pMaterial);
        RZFastFindGrid::mpFastFindGrid->AddSector(pMaterial, muwLayer, true);
        RZFastFindGrid::mpFastFindGrid->AddSectorLines(pMaterial, muwLayer, true);
    }
    return static_cast<uint32_t>(file.Tell() - slStart);
}

// The plane is a snapshot: the Translate methods do not touch it, and mpSectorPlane is not set
// here.
RZSectorPlane* RZSightObstacle::CreateSectorPlane()
{
    RZSectorPlane* pPlane = new RZSectorPlane;
    pPlane->mpObstacle = this;
    pPlane->mBoundingBox = mDisplayBox;
    for (int32_t sl = 0; sl < mlistPoints.Size(); ++sl)
    {
        const RZObstaclePoint& p = mlistPoints.Get(sl);
        pPlane->AddLast(KWGeoPoint2D(p.x, p.y - p.mfTop));
    }
    pPlane->UpdateSpeciesOfPolygon();
    return pPlane;
}

// InitializeAll follows SetPoints at once because the loader reads the normal right after this
// call.
void RZSightObstacle::SetTopPlane(const KWGeoPoint3D& a, const KWGeoPoint3D& b, const KWGeoPoint3D& c)
{
    mTopPlane.SetPoints(a, b, c);
    mTopPlane.InitializeAll();
}

void RZSightObstacle::SetBottomPlane(const KWGeoPoint3D& a, const KWGeoPoint3D& b, const KWGeoPoint3D& c)
{
    mBottomPlane.SetPoints(a, b, c);
    mBottomPlane.InitializeAll();
}

void RZSightObstacle::Translate(const KWGeoVector2D& v)
{
    for (int32_t sl = 0; sl < mlistPoints.Size(); ++sl)
    {
        mlistPoints[sl].x += v.x;
        mlistPoints[sl].y += v.y;
    }
    mTopPlane += v;
    mBottomPlane += v;
    mBox3D.SetTopLeftFront(mBox3D.GetTopLeftFront() + KWGeoVector3D(v.x, v.y, 0.0f));
    mBox3D.SetBottomRightBack(mBox3D.GetBottomRightBack() + KWGeoVector3D(v.x, v.y, 0.0f));
    mBox += v;
    mDisplayBox += v;
}

void RZSightObstacle::Translate(const KWGeoVector3D& v)
{
    for (int32_t sl = 0; sl < mlistPoints.Size(); ++sl)
    {
        RZObstaclePoint& p = mlistPoints[sl];
        p.x += v.x;
        p.y += v.y;
        p.mfTop += v.z;
        p.mfBottom += v.z;
    }
    mTopPlane += v;
    mBottomPlane += v;
    mBox3D.SetTopLeftFront(mBox3D.GetTopLeftFront() + v);
    mBox3D.SetBottomRightBack(mBox3D.GetBottomRightBack() + v);
    mBox += KWGeoVector2D(v.x, v.y);
    // Raising the obstacle moves it up the screen: a shift of (10, 20, 5) moves the footprint by
    // (10, 20) but the display box by (10, 15).
    mDisplayBox += KWGeoVector2D(v.x, v.y - v.z);
}

void RZSightObstacle::Display(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view,
                              uint16_t uwColor) const
{
    const int32_t slCount = mlistPoints.Size();
    if (slCount == 0)
        return;
    const KWGeoVector2D corner(view.GetTopLeft());
    // Clipping works in level coordinates, and the view's corner is subtracted afterwards to get
    // surface coordinates. An edge that misses the view or merely touches it in a point yields no
    // segment and is dropped.
    auto draw = [&](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        const KWGeoIntersection2D clipped = view.Clip(KWGeoSegment2D(a, b));
        if (clipped.GetType() == KWGeoIntersection2D::kSegment)
            pDraw->DrawLine(ulSurface, clipped.GetSegment().GetFirstPoint() - corner,
                            clipped.GetSegment().GetSecondPoint() - corner, uwColor);
    };
    // Starting from the last vertex makes the first pass draw the closing edges. Each vertex adds
    // three lines, so a four-sided prism has twelve before clipping.
    const RZObstaclePoint* pPrevious = &mlistPoints.Get(slCount - 1);
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        const RZObstaclePoint& p = mlistPoints.Get(sl);
        const KWGeoPoint2D top(p.x, p.y - p.mfTop), bottom(p.x, p.y - p.mfBottom);
        const KWGeoPoint2D previousTop(pPrevious->x, pPrevious->y - pPrevious->mfTop);
        const KWGeoPoint2D previousBottom(pPrevious->x, pPrevious->y - pPrevious->mfBottom);
        draw(top, bottom);
        draw(previousBottom, bottom);
        draw(previousTop, top);
        pPrevious = &p;
    }
}

// A stored radius of 0 cannot be told from a miss. The tick test lets entries expire without a
// reset.
float RZSightObstacle::GetLastViewedRadius(const RZLevelElement* pViewer) const
{
    const bool bCached = pViewer == mpLastViewer && mulTimeViewed == RZLevelEngine::Get().GetTickCounter();
    return bCached ? mfLastViewRadius : 0.0f;
}

// There is one slot: if a second viewer stores its radius in the same tick, the first viewer gets
// 0 again.
void RZSightObstacle::SetLastViewedRadius(const RZLevelElement* pViewer, float fRadius)
{
    mpLastViewer = pViewer;
    mfLastViewRadius = fRadius;
    mulTimeViewed = RZLevelEngine::Get().GetTickCounter();
}

// The radius itself may stay, since a real viewer no longer matches the null one.
void RZSightObstacle::ResetLastViewed()
{
    mpLastViewer = nullptr;
    mulTimeViewed = 0;
}

float RZSightObstacle::GetLastViewedRadiusGround(const RZLevelElement* pViewer)
{
    const bool bCached =
        pViewer == mpLastViewerGround && mulTimeViewedGround == RZLevelEngine::Get().GetTickCounter();
    return bCached ? mfLastViewRadiusGround : 0.0f;
}

void RZSightObstacle::SetLastViewedRadiusGround(const RZLevelElement* pViewer, float fRadius)
{
    mpLastViewerGround = pViewer;
    mfLastViewRadiusGround = fRadius;
    mulTimeViewedGround = RZLevelEngine::Get().GetTickCounter();
}

void RZSightObstacle::ResetLastViewedGround()
{
    mpLastViewerGround = nullptr;
    mulTimeViewedGround = 0;
}

// The number of points is not saved, so loading needs an obstacle already built with as many
// points as the saved one. The same code reads and writes, which keeps both orders equal.
bool RZSightObstacle::Serialize(KWFile& file)
{
    static const char* const kpszSource = "RZsightobstacle";
    for (int32_t sl = 0; sl < mlistPoints.Size(); ++sl)
    {
        RZObstaclePoint& p = mlistPoints[sl];
        if (!RZSerializeField(file, p.x, kpszSource) || !RZSerializeField(file, p.y, kpszSource) ||
            !RZSerializeField(file, p.mfTop, kpszSource) || !RZSerializeField(file, p.mfBottom, kpszSource))
            return false;
        // Vertices are stored beside the points because Translate moves only the points, so the
        // outline cannot be rebuilt from them.
        if (static_cast<uint32_t>(sl) < mPolygon.Size())
        {
            KWGeoPoint2D vertex = mPolygon.Get(sl);
            if (!vertex.Serialize(file))
                return false;
            mPolygon.Set(vertex, sl);
        }
    }
    // The 3D box is reached through getters and setters, so its corners pass through local copies
    // and are put back afterwards, even when a read fails.
    KWGeoVector3D corners[2] = {mBox3D.GetTopLeftFront(), mBox3D.GetBottomRightBack()};
    const bool bOk = mTopPlane.Serialize(file) && mBottomPlane.Serialize(file) && corners[0].Serialize(file) &&
                     corners[1].Serialize(file) && mBox.Serialize(file) && mDisplayBox.Serialize(file) &&
                     RZSerializeField(file, mbOnGround, kpszSource);
    mBox3D.SetTopLeftFront(corners[0]);
    mBox3D.SetBottomRightBack(corners[1]);
    return bOk;
}
