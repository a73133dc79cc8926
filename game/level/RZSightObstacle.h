// The level's 3D volume: a vertical prism over a map polygon with a bottom
// and a top height at every vertex. Prisms stop sight and shots; a prism of
// the projection-area kind is a height plane actors stand on.
#pragma once

#include <cstdint>

#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolygon2D.h"
#include "KWList.h"
#include "KWArray.h"
#include "RZSector.h"

class KWDrawManager;
class KWFile;
class RZSectorMaterial;
class RZLevelElement;


namespace RZSightObstacleType
{
inline constexpr RZsightObstacleType kProjectiles = 0x1;
inline constexpr RZsightObstacleType kSight = 0x2;
inline constexpr RZsightObstacleType kProjectionArea = 0x4;
inline constexpr RZsightObstacleType k2DTo3D = 0x8;
inline constexpr RZsightObstacleType kViewField = 0x20;
}  // namespace RZSightObstacleType

// The 2D outline of a projection area's height plane.
class RZSightObstacle;
class RZSectorPlane : public RZSector
{
public:
    RZSectorPlane() : RZSector(RZSectorType::kPlane) {}
    RZSightObstacle* mpObstacle = nullptr;  // the projection area it outlines
};

// One vertex of the prism.
struct RZObstaclePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float mfTop = 0.0f;
    float mfBottom = 0.0f;
    bool operator==(const RZObstaclePoint& o) const
    {
        return x == o.x && y == o.y && mfTop == o.mfTop && mfBottom == o.mfBottom;
    }
};

class RZSightObstacle
{
public:
    RZSightObstacle() : RZSightObstacle(RZSightObstacleType::kProjectiles | RZSightObstacleType::kSight) {}
    explicit RZSightObstacle(RZsightObstacleType type);
    RZSightObstacle(const RZSightObstacle&) = delete;
    RZSightObstacle& operator=(const RZSightObstacle&) = delete;
    ~RZSightObstacle() {}

    // Reads one "SGHT" obstacle record and registers its material zones in the
    // grid singleton on the obstacle's layer; answers the bytes read.
    uint32_t InitializeFromProtoStream(KWFile& file, const KWArray<RZSectorMaterial*>& materials);
    // A new plane sector: the obstacle's top as seen on the screen. The caller keeps it.
    RZSectorPlane* CreateSectorPlane();
    void SetTopPlane(const KWGeoPoint3D& a, const KWGeoPoint3D& b, const KWGeoPoint3D& c);
    void SetBottomPlane(const KWGeoPoint3D& a, const KWGeoPoint3D& b, const KWGeoPoint3D& c);
    // Both forms move the points, planes and boxes but leave the outline
    // polygon where it was read: moving scenery relies on it as it stands.
    void Translate(const KWGeoVector2D& v);
    void Translate(const KWGeoVector3D& v);
    // The prism's edges on screen, clipped to the view box.
    void Display(KWDrawManager* pDraw, uint32_t ulSurface, const KWGeoBoundingBox2D& view, uint16_t uwColor) const;
    // The radius cached by this viewer during the current world tick, else 0.
    float GetLastViewedRadius(const RZLevelElement* pViewer) const;
    void SetLastViewedRadius(const RZLevelElement* pViewer, float fRadius);
    void ResetLastViewed();
    static float GetLastViewedRadiusGround(const RZLevelElement* pViewer);
    static void SetLastViewedRadiusGround(const RZLevelElement* pViewer, float fRadius);
    static void ResetLastViewedGround();
    // The geometry: each point's four floats and vertex, both planes, the three boxes, the on-ground flag.
    bool Serialize(KWFile& file);

    bool Matches(RZsightObstacleType filter) const { return mbActive && (mType & filter) == filter; }

    RZsightObstacleType mType;
    uint32_t mulId;
    bool mbActive = true;
    KWGeoBoundingBox3D mBox3D;
    KWGeoBoundingBox2D mBox;         // footprint on the map
    KWGeoBoundingBox2D mDisplayBox;  // extent on screen
    KWList<RZObstaclePoint> mlistPoints;
    KWGeoPolygon2DArray mPolygon;
    KWGeoPlane3D mTopPlane;
    KWGeoPlane3D mBottomPlane;
    bool mbOnGround = true;
    // Set until a loader or a shape computation has given the prism its shape.
    bool mbUnderConstruction = true;
    uint16_t muwLayer = kuwNoIndex;
    uint16_t muwMotionArea = kuwNoIndex;
    uint32_t mulSurfaceMaterial = 0;
    KWList<RZSectorMaterial*> mlistMaterials;  // not owned
    RZSectorPlane* mpSectorPlane = nullptr;    // not owned
    // The last NPC whose view radius against this obstacle was cached, within one tick.
    const RZLevelElement* mpLastViewer = nullptr;
    float mfLastViewRadius = 0.0f;
    uint32_t mulTimeViewed = 0;
    uint16_t muwViewFieldCounter = 0;

    static const RZLevelElement* mpLastViewerGround;
    static float mfLastViewRadiusGround;
    static uint32_t mulTimeViewedGround;
};
