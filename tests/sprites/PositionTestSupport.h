// Shared pieces of the position, steering and trajectory tests and the
// steering benchmark: fakes of the
// sprites' element and world ports (an actor or object with a real position
// interface and a repulsive point, a world holding them), and small levels
// built through the grid: rooms with their walls and corners, pillars.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelEngine.h"
#include "RZPositionInterface.h"
#include "RZRepulsive.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"
#include "RZSpriteElement.h"
#include "RZSpriteEngine.h"
#include "TwTestSupport.h"

namespace position_test
{
inline constexpr uint32_t kPlayer = 12;
inline constexpr uint32_t kSoldier = 20;
inline constexpr uint32_t kObject = 3;

// An actor or object of the world with a human-like repulsive point.
template <typename Position>
class FakeElementOf : public RZSpriteElement
{
public:
    explicit FakeElementOf(uint32_t ulType, KWGeoPoint2D position = KWGeoPoint2D(), float fHalf = 6.0f)
        : mulType(ulType), mPosition(ulType)
    {
        mPosition.mboxMove = KWGeoBoundingBox2D(-fHalf, -fHalf, fHalf, fHalf);
        mPosition.mfClearance = mPosition.mfDefaultClearance;
        mPosition.muwLayer = 0;
        mPosition.SetPositionMap(position);
        mPosition.ComputePositionAll();
        mRepulsion.SetForce(10.0f, 15.0f);
    }
    uint32_t GetType() const override { return mulType; }
    RZPositionInterface* GetPositionInterface() override { return &mPosition; }
    RZposture GetPosture() const override { return mPosition.GetPosture(); }
    bool IsActive() const override { return mbActive; }
    void GetRepulsiveObjects(KWList<RZRepulsivePoint*>& points, KWList<RZRepulsiveLine*>&,
                             RZSpriteElement*) override
    {
        ++mslAsked;
        if (!mbRepels)
            return;
        mRepulsion.x = mPosition.GetPositionMap().x;
        mRepulsion.y = mPosition.GetPositionMap().y;
        points.InsertLast(&mRepulsion);
    }
    bool IsBlockingDoor() const override { return mbBlockingDoor; }
    RZSpriteElement* GetCarrier() const override { return mpCarrier; }

    uint32_t mulType;
    Position mPosition;
    RZRepulsivePoint mRepulsion;
    bool mbActive = true;
    bool mbRepels = true;
    bool mbBlockingDoor = false;
    RZSpriteElement* mpCarrier = nullptr;
    int32_t mslAsked = 0;
};
using FakeElement = FakeElementOf<RZPositionInterface>;

// The world's element array; references are saved as the element's index.
class FakeWorld : public RZSpriteEngine
{
public:
    FakeWorld() { mpEngine = this; }
    ~FakeWorld() override { mpEngine = nullptr; }
    uint16_t GetShadowColor() const override { return 31; }
    const KWList<RZSpriteElement*>& GetElements() const override { return mlistElements; }
    bool SerializeElementPointer(KWFile& file, RZSpriteElement*& pElement) override
    {
        uint32_t ulId = 0xFFFFFFFF;
        if (file.IsWriting() && pElement != nullptr)
            ulId = static_cast<uint32_t>(mlistElements.Find(pElement, true));
        if (!file.SerializeValue(ulId))
            return false;
        if (file.IsReading())
            pElement = ulId < mlistElements.GetSize() ? mlistElements.Get(static_cast<int32_t>(ulId)) : nullptr;
        return true;
    }
    FakeElement& Add(std::unique_ptr<FakeElement> pElement)
    {
        mlistElements.InsertLast(pElement.get());
        mOwned.push_back(std::move(pElement));
        return *mOwned.back();
    }

    KWList<RZSpriteElement*> mlistElements;
    std::vector<std::unique_ptr<FakeElement>> mOwned;
};

// A grid sized and through its motion chunk (layers, no areas), the grid
// singleton for the test's life; rooms and pillars are registered, then Finish.
class SmallLevel
{
public:
    SmallLevel(uint32_t ulColumns, uint32_t ulRows, uint16_t uwLayers = 1)
    {
        RZResetLevelCounters();
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        mGrid.SizeMap(ulColumns, ulRows);
        std::string strBytes;
        auto u16 = [&](uint16_t uw) {
            strBytes.push_back(static_cast<char>(uw & 0xFF));
            strBytes.push_back(static_cast<char>(uw >> 8));
        };
        u16(uwLayers);
        for (uint16_t uw = 0; uw < uwLayers; ++uw)
            u16(0);
        tw_test::WriteFile(mScratch.Path() + "/motion.bin", strBytes);
        KWFile file;
        if (file.Open(mScratch.Path() + "/motion.bin", KWFile::kModeRead) != 0)
            throw std::runtime_error("the motion chunk cannot be read back");
        mGrid.InitializeMotionObstaclesFromProtoStream(file, nullptr);
    }
    ~SmallLevel() { RZFastFindGrid::mpFastFindGrid = nullptr; }

    // A walkable area with its walls facing inwards and its inner corners.
    RZSectorMotionArea* AddRoom(const std::vector<KWGeoPoint2D>& vertices, uint16_t uwLayer = 0)
    {
        RZSectorMotionArea* pRoom = new RZSectorMotionArea;
        Register(pRoom, vertices, uwLayer, true);
        return pRoom;
    }
    // A motion obstacle (pillar) with its walls facing outwards and its corners.
    RZSectorMotion* AddPillar(const std::vector<KWGeoPoint2D>& vertices, uint16_t uwLayer = 0)
    {
        RZSectorMotion* pPillar = new RZSectorMotion;
        Register(pPillar, vertices, uwLayer, false);
        return pPillar;
    }
    // A sight obstacle over the rectangle, flat bottom and top; the grid keeps it.
    RZSightObstacle* AddPrism(const std::vector<KWGeoPoint2D>& outline, float fBottom, float fTop,
                              RZsightObstacleType type)
    {
        RZSightObstacle* pPrism = new RZSightObstacle(type);
        for (const KWGeoPoint2D& v : outline)
        {
            pPrism->mPolygon.AddLast(v);
            pPrism->mBox.Expand(v);
            pPrism->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, fTop, fBottom});
        }
        pPrism->mbOnGround = fBottom == 0.0f;
        const KWGeoPoint2D& o = outline.front();
        pPrism->SetTopPlane(KWGeoPoint3D(o, fTop), KWGeoPoint3D(o.x + 10, o.y, fTop), KWGeoPoint3D(o.x, o.y + 10, fTop));
        pPrism->SetBottomPlane(KWGeoPoint3D(o, fBottom), KWGeoPoint3D(o.x + 10, o.y, fBottom),
                               KWGeoPoint3D(o.x, o.y + 10, fBottom));
        mGrid.AddObstacle(pPrism, 0, true);
        return pPrism;
    }
    void Finish() { mGrid.Finalize(); }

    RZFastFindGrid mGrid;

private:
    // The walls' free side follows the vertex order: the order is chosen
    // so that the first wall's normal points into the free side.
    void Register(RZSectorMotion* pSector, std::vector<KWGeoPoint2D> vertices, uint16_t uwLayer, bool bInside)
    {
        KWGeoPoint2D centre;
        for (const KWGeoPoint2D& v : vertices)
            centre = KWGeoPoint2D(centre.x + v.x / vertices.size(), centre.y + v.y / vertices.size());
        RZRepulsiveLine probe;
        probe.Create(vertices.back(), vertices.front(), 0.0f, 5.0f, pSector);
        const float fSide = KWGeoVector2D(centre - vertices.back()) * probe.mvNormal;
        if ((fSide > 0.0f) != bInside)
            vertices.assign(vertices.rbegin(), vertices.rend());
        for (const KWGeoPoint2D& v : vertices)
        {
            pSector->AddLast(v);
            pSector->mBoundingBox.Expand(v);
        }
        pSector->muwLayer = uwLayer;
        mGrid.AddSector(pSector, uwLayer, true);
        mGrid.AddSectorLines(pSector, uwLayer, true);
        mGrid.AddSectorPoints(pSector, uwLayer, true);
    }

    tw_test::ScratchDir mScratch;
};

inline std::vector<KWGeoPoint2D> Rectangle(float fLeft, float fTop, float fRight, float fBottom)
{
    return {{fLeft, fTop}, {fRight, fTop}, {fRight, fBottom}, {fLeft, fBottom}};
}
}  // namespace position_test
