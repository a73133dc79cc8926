// An actor's view field over the playfield, with the shadows that the
// level's sight obstacles cast into it: built on the ground and on the top
// of every obstacle inside the cone, then rasterised column by column with
// 16.16 edges and blended over the background picture. Nothing in the game
// draws it; DisplayDebug runs the whole pipeline.
#pragma once

#include <cstdint>
#include <vector>

#include "KWDrawViewport.h"
#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPolygon2D.h"
#include "KWGeoVector2D.h"
#include "KWItemAllocator.h"
#include "KWList.h"

class KWDrawManager;
class RZFastFindGrid;
class RZLevelElement;
class RZMask;
class RZSightObstacle;

// A non-player character's view.
struct RZviewParameters
{
    uint8_t mubCone = 0;  // non-zero: cone-shaped view volume
    float mfHalfAngle = 0.0f;
    KWGeoVector2D mDirection;
    uint16_t muwRadius = 0;
};

// One plane on which the field is drawn.
struct RZprojectionArea
{
    RZSightObstacle* mpObstacle = nullptr;  // null for the ground
    KWGeoBoundingBox2D mBox;
    KWGeoBoundingBox2D mScreenBox;
    // Already relative to the screen's corner: CreateIteratorAroundBox passes its top corners
    // straight to CreateIterator, while the two polygons have that corner subtracted first.
    KWGeoBoundingBox2D mRelativeBox;
    // Vertex 0 must be the point of greatest opacity: PrepareSlice gives it the full value and
    // each other vertex the rim value of 4.
    KWGeoPolygon2DList mPolygon;
    // Its closed outline becomes the limit edges of the sweep. Opacity is taken from mPolygon
    // instead, so cutting the field at a border doesn't change the fade.
    KWGeoPolygon2DList mClippedPolygon;
    float mfRadius = 0.0f;
    // Compared with the actor's mfRadius to scale the opacity: half that radius gives half the
    // opacity, but at least 4.
    float mfFullRadius = 0.0f;
    // The writers test this value against the stencil bytes as a signed 8-bit number, so usable
    // layers run from 0 to 127.
    uint16_t GetLayer() const;
};

// A silhouette vertex: the obstacle point and its level (0 top, 1 bottom).
struct RZboundaryIndex
{
    uint16_t muwIndex = 0;
    uint8_t mubLevel = 0;
};

using RZboundaryRing = std::vector<RZboundaryIndex>;
using RZprojectedRing = std::vector<KWGeoPoint3D>;

// One sight obstacle inside the field.
struct RZvisibleObstacle
{
    RZSightObstacle* mpObstacle = nullptr;
    RZSightObstacle* mpCutObstacle = nullptr;  // owned
    bool mbAboveBottom = false;
    bool mbBelowTop = false;
    bool mbProjectDown = false;
    bool mbProjectUp = false;
    std::vector<RZboundaryRing> mBoundaries;
    // Belongs to one area at a time: CleanUpSlice empties it, while mBoundaries stays for the next
    // area.
    std::vector<RZprojectedRing> mProjectedBoundaries;
    ~RZvisibleObstacle();
};

// One straight edge stepped column by column.
struct RZdrawIterator
{
    // Winding sign: the walk down a column adds 1 for 0 and subtracts 1 for 1. Opacity edges use
    // it differently: 1 marks the upper edge, 0 the lower.
    uint8_t mubDirection = 0;
    // Set for the field's own outline. Such an edge flips between inside and outside and changes
    // both counters, while an ordinary edge changes one.
    uint8_t mubLimit = 0;
    // Chooses the counter an edge changes, 0 for A and 1 for B. It also breaks ties in Before: on
    // equal rows the edge with 0 comes first.
    uint8_t mubSecondary = 0;
    int32_t mslStartColumn = 0;
    int32_t mslStartRow = 0;
    int32_t mslEndColumn = 0;
    int32_t mslEndRow = 0;
    int32_t mslRow = 0;  // 16.16
    // Rows per column in 16.16, so 163840 means 2.5 rows down for each column to the right.
    int32_t mslStep = 0;
    int32_t mslAlpha = 0;  // opacity edges, 16.16
    int32_t mslAlphaStep = 0;
    // The upper half read as a signed number, which rounds down: 0x00058000 gives 5 and
    // 0xFFFF8000, half a row above zero, gives -1. Rows must fit 16 bits.
    int32_t GetRow() const { return static_cast<int16_t>(static_cast<uint32_t>(mslRow) >> 16); }
};

namespace RZdrawEventKind
{
// kEdge, kCounter and kOpacity go into mslKind; kStart, kEnd and kSwap go into mslAction.
inline constexpr int32_t kEdge = 0;
inline constexpr int32_t kCounter = 1;
inline constexpr int32_t kOpacity = 2;
inline constexpr int32_t kStart = 3;
inline constexpr int32_t kEnd = 4;
inline constexpr int32_t kSwap = 5;
}  // namespace RZdrawEventKind

struct RZdrawEvent
{
    uint8_t mubCounterClass = 0;  // 0 counter A, 1 counter B
    int32_t mslKind = 0;
    // Its meaning depends on the kind. For a counter kStart adds 1 and kEnd takes 1 away; for
    // opacity kStart replaces the upper edge and kEnd the lower; for an edge they enter it into
    // the active list or remove it.
    int32_t mslAction = 0;
    RZdrawIterator* mpEdge = nullptr;
    // The event takes effect before the first swept column at or past this one is drawn, so an
    // edge removed here is gone when one starting here is counted.
    int32_t mslColumn = 0;
};

// A read position in a compressed background block.
struct RZbackgroundPosition
{
    uint16_t muwLine = 0;
    uint16_t muwPosition = 0;
    uint16_t muwRed = 0;
    uint16_t muwGreen = 0;
    uint16_t muwBlue = 0;
    // The next code to decode. The colour fields hold the result of the codes before it, since a
    // one-byte code changes a single channel and keeps the rest.
    const uint8_t* mpNext = nullptr;
};

// The infinite sides of ProjectInfinitePoint.
namespace RZprojectionSide
{
// One bit each, but CreateIteratorAroundBox compares whole values: a combination of sides matches
// none of its cases and makes no edge.
inline constexpr uint8_t kTop = 1;
inline constexpr uint8_t kRight = 2;
inline constexpr uint8_t kBottom = 4;
inline constexpr uint8_t kLeft = 8;
}  // namespace RZprojectionSide

// One slice is drawn per area. Bounds and counters have to be set first, because edges are
// compared with them when created and may change the counters at once. PrepareSlice adds the
// outline, plane and opacity edges and sorts the active list; a Display variant then sweeps the
// columns, using up events, counters and edge positions; CleanUpSlice releases all of it before
// the next area. The masks go into the stencil beforehand and serve all areas, because its bytes
// hold layers.
class RZShadowPolygon
{
public:
    using Writer = void (RZShadowPolygon::*)(uint16_t, int32_t, int32_t, int32_t, int32_t, int32_t);

    RZShadowPolygon();
    RZShadowPolygon(const RZShadowPolygon&) = delete;
    RZShadowPolygon& operator=(const RZShadowPolygon&) = delete;
    ~RZShadowPolygon();

    void Initialize(bool bPattern, uint16_t uwWidth, uint16_t uwHeight);
    void ChangeAspect(bool bPattern);
    void Resize(uint16_t uwWidth, uint16_t uwHeight);
    void Display(const KWGeoBoundingBox2D&, RZLevelElement*, const KWGeoPoint3D&, const RZviewParameters&, uint32_t) {}
    void DisplayDebug(const KWGeoBoundingBox2D& screen, RZLevelElement* pActor, const KWGeoPoint3D& eye,
                      const RZviewParameters& view, uint32_t ulSurface);

    // The pipeline's steps.
    void InitializeDisplay(const KWGeoBoundingBox2D& screen, RZLevelElement* pActor, const KWGeoPoint3D& eye,
                           const RZviewParameters& view);
    void CleanUp();
    void GetProjectionAreas();
    void GetObstacles();
    void BuildBoundaries();
    void ClipBoundaries();
    void ApplyMasks();
    bool ProjectObstacles(RZprojectionArea* pArea);
    void CleanUpSlice();
    void PrepareSlice(RZprojectionArea* pArea);
    // A sweep moves the edges, counters and opacity edges forward, so a slice can be drawn once;
    // drawing it again needs a fresh build.
    void DisplaySlice(RZprojectionArea* pArea) { Sweep(pArea, mpLineWriter, 1); }
    void DisplaySliceDouble(RZprojectionArea* pArea) { Sweep(pArea, mpDoubleWriter, 1); }
    // The stride of 2 visits every second column, and edges advance two steps at once; the writer
    // halves rows and columns when it addresses the stencil and destination.
    void DisplaySliceHalf(RZprojectionArea* pArea) { Sweep(pArea, mpHalfWriter, 2); }

    // The view field's geometry.
    float ComputeRadius(const RZprojectionArea* pArea) const;
    float ComputeNightRadius(float fRadius, const RZprojectionArea* pArea) const;
    bool IsBoxInsideField(const KWGeoBoundingBox2D& box) const;
    bool IsBoundaryInsideField(const RZvisibleObstacle& obstacle, const RZboundaryRing& ring) const;
    bool IsBoundaryInsideBox(const RZprojectedRing& ring) const;
    static void BuildBoundaries(RZvisibleObstacle& obstacle, const KWGeoPoint2D& eye);
    // 0 finite, 1 finite but far, 2 beyond the horizon, 3 at the eye's height.
    int ProjectPoint(const KWGeoPoint3D& p, KWGeoPoint2D& out, bool bAllowBeyond, bool bDown) const;
    uint8_t ProjectInfinitePoint(KWGeoPoint2D& out, const KWGeoPoint2D& start, const KWGeoVector2D& direction) const;
    static uint8_t InfiniteProjectionSide(const KWGeoVector2D& direction);
    static uint8_t InfiniteProjectionSideDominant(const KWGeoVector2D& direction);
    KWGeoPoint2D SetScreenCoords(const KWGeoPoint2D& p, const KWGeoPlane3D* pPlane) const;
    bool ProjectObstacleDown(RZvisibleObstacle& obstacle, const KWGeoPlane3D* pPlane, bool bHead);
    bool ProjectObstacleUp(RZvisibleObstacle& obstacle, const KWGeoPlane3D* pPlane);
    void CutObstacles(const KWGeoPlane3D& plane, bool bUnused);

    // The usefulness tests of the head and up projections.
    static bool IsUsefulForDown(const RZSightObstacle& o, const KWGeoPlane3D& plane);
    static bool IsUsefulForHeadDown(const RZSightObstacle& o, const KWGeoPlane3D& plane);
    static bool IsUsefulForUp(const RZSightObstacle& o, const KWGeoPlane3D& plane);
    static bool IsUsefulForHeadGroundDown(const RZSightObstacle& o);
    static bool IsUsefulForHeadGroundUp(const RZSightObstacle& o);
    static bool IsUsefulForGround(const RZSightObstacle& o);

    // The rings as (x, y, height above the target plane), clipped to its retained side.
    enum class RelativeHeight
    {
        kGround,
        kDown,
        kDownHead,
        kUp,
        kGroundHeadDown,
        kGroundHeadUp
    };
    static void SetRelativeHeight(RZvisibleObstacle& obstacle, RelativeHeight form, const KWGeoPlane3D* pPlane);

    // Edges and events.
    void CreateIterator(const KWGeoPoint2D& a, const KWGeoPoint2D& b, bool bSecondary);
    void CreateLimitIterator(const KWGeoPoint2D& a, const KWGeoPoint2D& b);
    void CreateAlphaIterator(const KWGeoPoint2D& a, int32_t slAlphaA, const KWGeoPoint2D& b, int32_t slAlphaB);
    void CreateIteratorAroundBox(const KWGeoPoint2D& p, uint8_t& ubSideP, const KWGeoPoint2D& q, uint8_t& ubSideQ,
                                 bool bSecondary);
    void AddEvent(RZdrawEvent* pEvent);
    void AddToActiveIterators(RZdrawIterator* pEdge);
    void RemoveFromActiveIterators(RZdrawIterator* pEdge);
    void SwapActiveIterators(RZdrawIterator* pEdge);
    void SortActiveIterators();
    // The sweep bounds and the initial counters of an area (ProjectObstacles sets them).
    void SetSliceBounds(int32_t slFirstColumn, int32_t slLastColumn, int32_t slTopRow, int32_t slBottomRow,
                        int16_t swCounter)
    {
        // Both column bounds are inclusive. Edges wholly at or above the top row are folded into
        // the counters and those wholly below the bottom are dropped, so the row bounds decide
        // which edges exist.
        mslFirstColumn = slFirstColumn;
        mslLastColumn = slLastColumn;
        mslTopRow = slTopRow;
        mslBottomRow = slBottomRow;
        mswCounterA = mswCounterB = swCounter;
    }

    // Stencil and masks.
    void ClearStencilBuffer(KWGeoBoundingBox2D box);
    void ApplyMaskToStencilBuffer(const RZMask* pMask, const KWGeoBoundingBox2D& box, uint16_t uwColumnOffset,
                                  uint16_t uwRowOffset, uint8_t ubLayer);
    void ApplyMaskToStencilBufferHalf(const RZMask* pMask, const KWGeoBoundingBox2D& box, uint16_t uwColumnOffset,
                                      uint16_t uwRowOffset, uint8_t ubLayer);

    // The span writers.
    void DrawVerticalLine15(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast, int32_t slAlpha,
                            int32_t slStep);
    void DrawVerticalLine16(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast, int32_t slAlpha,
                            int32_t slStep);
    void DrawVerticalLinePattern15(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                   int32_t slAlpha, int32_t slStep);
    void DrawVerticalLinePattern16(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                   int32_t slAlpha, int32_t slStep);
    void DrawVerticalLineDouble15(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                  int32_t slAlpha, int32_t slStep);
    void DrawVerticalLineDouble16(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                  int32_t slAlpha, int32_t slStep);
    void DrawVerticalLineDoublePattern15(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                         int32_t slAlpha, int32_t slStep);
    void DrawVerticalLineDoublePattern16(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                         int32_t slAlpha, int32_t slStep);
    void DrawVerticalLineHalf15(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                int32_t slAlpha, int32_t slStep);
    void DrawVerticalLineHalf16(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                int32_t slAlpha, int32_t slStep);
    void DrawVerticalLineWireframe16(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast,
                                     int32_t slAlpha, int32_t slStep);
    void DrawVerticalLineOpaque(uint16_t uwUnused, int32_t slColumn, int32_t slFirst, int32_t slLast);
    void ResetBackgroundBlock(uint16_t, uint16_t) {}
    static void AdvanceInBackgroundBlock(RZbackgroundPosition* pPosition, uint16_t uwLine, uint16_t uwPosition);

    // The debugging displays.
    void DisplaySphere();
    void DisplayBoxesScreen();
    void DisplayBoundaries();
    void DisplayIterators(uint16_t uwUnused);
    void DisplayStencilBuffer(const KWGeoBoundingBox2D& box);
    void DisplayCutObstacles();

    // State read by the tests and the debugging displays.
    const KWList<RZprojectionArea*>& GetAreas() const { return mlistAreas; }
    const KWList<RZvisibleObstacle*>& GetVisibleObstacles() const { return mlistVisibleObstacles; }
    const std::vector<RZdrawIterator*>& GetIterators() const { return mIterators; }
    const std::vector<RZdrawIterator*>& GetActiveIterators() const { return mActiveIterators; }
    const std::vector<RZdrawEvent*>& GetEvents() const { return mEvents; }
    const KWGeoPolygon2DList& GetField() const { return mField; }
    const KWGeoBoundingBox2D& GetFieldBox() const { return mFieldBox; }
    const KWGeoBoundingBox2D& GetUnionBox() const { return mUnionBox; }
    const uint8_t* GetStencil() const { return mpStencil; }
    uint32_t GetStencilWidth() const { return mulStencilWidth; }
    int16_t GetCounterA() const { return mswCounterA; }
    int16_t GetCounterB() const { return mswCounterB; }
    float GetEyeHeight() const { return mfEyeHeight; }
    Writer GetLineWriter() const { return mpLineWriter; }
    void SetEyeHeight(float f) { mfEyeHeight = f; }
    void SetNight(bool b) { mbNight = b; }
    // Channels are 8-bit values: at full opacity 255 times 2^24 still fits 32 bits, while 256
    // would wrap to 0 in Blend.
    void SetColor(uint16_t uwRed, uint16_t uwGreen, uint16_t uwBlue)
    {
        muwRed = uwRed;
        muwGreen = uwGreen;
        muwBlue = uwBlue;
    }
    // In 256ths, 0 to 256: 192 is three quarters. A larger value would make the background's share
    // in Blend wrap below zero.
    void SetOpacity(uint16_t uw) { muwOpacity = uw; }
    void SetSurfaces(uint32_t ulDestination, uint32_t ulBackground)
    {
        mulDestinationSurface = ulDestination;
        mulBackgroundSurface = ulBackground;
    }
    RZprojectionArea* GetCurrentArea() const { return mpCurrentArea; }

private:
    void Sweep(RZprojectionArea* pArea, Writer writer, int32_t slStride);
    RZdrawIterator* NewIterator();
    RZdrawEvent* NewEvent(int32_t slKind, int32_t slAction, RZdrawIterator* pEdge, int32_t slColumn);
    void AddCounterEvents(int32_t slStart, int32_t slEnd, bool bSecondary, int slChange);
    void StartIterator(RZdrawIterator* pEdge);
    void PlaneOutline(const RZSightObstacle* pObstacle, bool bBackwards, bool bTwice);
    bool ProjectRing(const RZprojectedRing& ring, const KWGeoPlane3D* pPlane, bool bDown, bool bSecondary);
    // A span's pixels at one column; bPattern draws only pixels whose row and column share parity.
    template <bool b16, bool bPattern>
    void WriteSpan(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast, int32_t slAlpha,
                   int32_t slStep);
    template <bool b16, bool bPattern>
    void WriteSpanDouble(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast, int32_t slAlpha,
                         int32_t slStep);
    template <bool b16>
    void WriteSpanHalf(uint16_t uwLayer, int32_t slColumn, int32_t slFirst, int32_t slLast, int32_t slAlpha,
                       int32_t slStep);
    // False when the span's pixels would leave the stencil, destination or background.
    bool SpanFits(int32_t slColumn, int32_t slFirst, int32_t slLast, int32_t slScale, int32_t slBackgroundShift) const;
    void DrawLineClipped(const KWGeoPoint2D& a, const KWGeoPoint2D& b, uint16_t uwColor);
    void DrawOutline(const KWGeoBoundingBox2D& box, uint16_t uwColor);

public:
    // May be null: ApplyMasks then only clears the stencil, and PrepareSlice finds no neighbouring
    // planes.
    RZFastFindGrid* mpGrid;
    // May be null: Sweep then draws nothing and ChangeAspect falls back to the 16-bit writers.
    KWDrawManager* mpDrawManager;
    KWDrawViewport mDestinationViewport;
    // Valid while Sweep holds the surfaces for a column; it is fetched again for the next column
    // that draws.
    uint16_t* mpuwDestination = nullptr;
    uint32_t mulDestinationPitch = 0;
    uint32_t mulDestinationSurface = 0;
    KWDrawViewport mBackgroundViewport;
    uint16_t* mpuwBackground = nullptr;
    uint32_t mulBackgroundPitch = 0;
    uint32_t mulBackgroundSurface = 0;
    uint8_t* mpStencil = nullptr;  // owned; 3 spare bytes after the last row
    uint32_t mulStencilWidth = 0;
    uint32_t mulStencilHeight = 0;
    bool mbNight = false;
    bool mbCone = false;
    KWGeoBoundingBox2D mLevelBox;
    KWGeoBoundingBox2D mScreenBox;
    uint32_t mulOriginX = 0;
    uint32_t mulOriginY = 0;
    KWGeoVector2D mViewDirection;
    float mfRadius = 0.0f;
    KWGeoPoint3D mEye;
    KWGeoPoint2D mEye2D;
    float mfEyeHeight = 0.0f;
    RZLevelElement* mpActor = nullptr;
    uint16_t muwOpacity = 192;
    uint16_t muwRed = 255;
    uint16_t muwGreen = 255;
    uint16_t muwBlue = 255;
    KWGeoVector2D mFirstEdge;
    KWGeoVector2D mSecondEdge;
    KWGeoPolygon2DList mField;
    KWGeoBoundingBox2D mFieldBox;
    KWGeoBoundingBox2D mUnionBox;
    RZprojectionArea* mpCurrentArea = nullptr;
    KWListAutoDelete<RZprojectionArea*> mlistAreas;
    KWListAutoDelete<RZvisibleObstacle*> mlistVisibleObstacles;
    int32_t mslFirstColumn = 0;
    int32_t mslLastColumn = 0;
    int32_t mslTopRow = 0;
    int32_t mslBottomRow = 0;
    // A is changed by ordinary edges, B by secondary ones, and both by the limits. These hold the
    // values at the top of the current column; the walk works on copies.
    int16_t mswCounterA = 0;
    int16_t mswCounterB = 0;
    // Edges and events come from pools, so they are released together in CleanUpSlice and never
    // one by one.
    KWItemAllocator<RZdrawIterator>* mpIteratorPool;
    KWItemAllocator<RZdrawEvent>* mpEventPool;
    std::vector<RZdrawIterator*> mIterators;
    // Edges crossing the current column, from top to bottom. The walk depends on that order, so
    // Sweep calls SortActiveIterators each time it has moved the rows.
    std::vector<RZdrawIterator*> mActiveIterators;
    // Sorted by column, which lets Sweep pass over it once with a single index.
    std::vector<RZdrawEvent*> mEvents;
    // Both must be set for a column to show colour; with either one missing the opacity counts as
    // 0 and the writers copy the background.
    RZdrawIterator* mpTopAlpha = nullptr;
    RZdrawIterator* mpBottomAlpha = nullptr;
    Writer mpLineWriter = nullptr;
    Writer mpDoubleWriter = nullptr;
    Writer mpHalfWriter = nullptr;
};
