// Seeded random small levels and the brute-force oracle: the same exact
// tests as the grid's queries, over every object of a layer, with no cells.
// Coordinates reach below zero and beyond the map on purpose.
#pragma once

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "LevelGridSupport.h"
#include "RZLine.h"
#include "RZMask.h"
#include "RZPoint.h"
#include "RZRepulsive.h"
#include "RZSector.h"
#include "RZSightObstacle.h"

namespace level_test
{
// Generates one level from a seed, registers it in a grid, and keeps pointers to the same objects
// in its vectors, so that a test can walk them directly and compare with the grid's answers. Make
// does the whole sequence: start the grid, Build, Finalize. Box and Segment then supply random
// query shapes. Everything draws from the one mRng, so adding, removing or moving a draw changes
// all that follows it for the same seed.
struct RandomLevel
{
    static constexpr uint32_t kColumns = 12;
    static constexpr uint32_t kRows = 8;  // 12 rows with the four extra ones
    static constexpr int kLayers = 2;

    std::mt19937 mRng;
    std::vector<RZLine*> mLines[kLayers];
    std::vector<RZSector*> mSectors[kLayers];
    std::vector<RZPoint*> mPoints[kLayers];
    std::vector<RZMask*> mMasks[kLayers];
    std::vector<RZSightObstacle*> mObstacles;  // all on layer 0

    explicit RandomLevel(uint32_t ulSeed) : mRng(ulSeed) {}

    // From -150 to 918 on a map 12 * 64 = 768 wide, so objects can begin outside on either side.
    float Coordinate() { return std::uniform_real_distribution<float>(-150.0f, kColumns * 64.0f + 150.0f)(mRng); }
    float Row() { return std::uniform_real_distribution<float>(-150.0f, (kRows + 4) * 64.0f + 150.0f)(mRng); }
    float Near(float f, float fReach) { return f + std::uniform_real_distribution<float>(-fReach, fReach)(mRng); }
    bool Chance(float f) { return std::uniform_real_distribution<float>(0.0f, 1.0f)(mRng) < f; }

    // Builds and registers the level into a grid already started with kLayers layers.
    // A grid of the random level's size, filled and finalized.
    void Make(RZFastFindGrid& grid)
    {
        // This opens motion_empty_2.bin by its relative name, so the fixtures must have been
        // written first.
        StartLevel(grid, kColumns, kRows, kLayers);
        Build(grid);
        grid.Finalize();
    }

    void Build(RZFastFindGrid& grid)
    {
        for (uint16_t uwLayer = 0; uwLayer < kLayers; ++uwLayer)
        {
            for (int i = 0; i < 150; ++i)
            {
                const float fX = Coordinate(), fY = Row();
                // Walls of both repulsive sides, plain obstacle lines, crossing lines.
                RZLine* pLine = i % 3 == 0 ? new RZRepulsiveLine : new RZLine;
                // Every seventh line may reach 200 sideways and so span several 64-unit cells; the
                // others reach at most 40 and cross at most one column border.
                pLine->Set(KWGeoPoint2D(fX, fY), KWGeoPoint2D(Near(fX, i % 7 == 0 ? 200.0f : 40.0f), Near(fY, 40.0f)));
                // The repulsive wall keeps the type bits it already has and only gains the low bit
                // on odd i: 0 adds nothing, 3 adds 1. Plain lines have their type overwritten
                // instead.
                if (i % 3 == 0)
                    pLine->mType |= (i & 1);
                else
                    pLine->mType = i % 3 == 1 ? 0x2 : 0xA;
                pLine->mbActive = !Chance(0.1f);
                grid.AddLine(pLine, uwLayer, true);
                mLines[uwLayer].push_back(pLine);
            }
            for (int i = 0; i < 40; ++i)
            {
                const float fX = Coordinate(), fY = Row();
                RZSector* pSector = new RZSector(i % 2 == 0 ? 0x43 : 0x8);
                const float fW = std::uniform_real_distribution<float>(2.0f, 150.0f)(mRng);
                const float fH = std::uniform_real_distribution<float>(2.0f, 150.0f)(mRng);
                std::vector<KWGeoPoint2D> vertices;
                // Only odd i get here, so the triangles all have type 0x8. A triangle fills half
                // its bounding box, so a point near the missing corner passes a box test but lies
                // outside the sector.
                if (i % 4 == 3)  // a triangle
                    vertices = {{fX, fY}, {fX + fW, fY}, {fX, fY + fH}};
                else
                    vertices = {{fX, fY}, {fX + fW, fY}, {fX + fW, fY + fH}, {fX, fY + fH}};
                for (const KWGeoPoint2D& v : vertices)
                {
                    pSector->AddLast(v);
                    // The box is grown along with the outline; both must describe the same shape
                    // before the sector is registered.
                    pSector->mBoundingBox.Expand(v);
                }
                pSector->mbActive = !Chance(0.1f);
                grid.AddSector(pSector, uwLayer, true);
                mSectors[uwLayer].push_back(pSector);
            }
            for (int i = 0; i < 80; ++i)
            {
                RZPoint* pPoint = i % 2 == 0 ? new RZRepulsivePoint : new RZPoint;
                pPoint->x = Coordinate();
                pPoint->y = Row();
                pPoint->mbActive = !Chance(0.1f);
                grid.AddPoint(pPoint, uwLayer, true);
                mPoints[uwLayer].push_back(pPoint);
            }
            for (int i = 0; i < 30; ++i)
            {
                RZMask* pMask = new RZMask;
                const float fX = Coordinate(), fY = Row();
                // The second corner lies 10 to 110 units right of and below the first, so the box
                // is never inverted. The outlines below always span 60 units, whatever the width
                // of the box.
                pMask->mBox.Set(KWGeoPoint2D(fX, fY), KWGeoPoint2D(Near(fX + 60.0f, 50.0f), Near(fY + 60.0f, 50.0f)));
                pMask->mType = static_cast<RZmaskType>(std::uniform_int_distribution<int>(1, 7)(mRng));
                pMask->mCharacterOutline.AddLast(KWGeoPoint2D(fX, fY + 50.0f));
                pMask->mCharacterOutline.AddLast(KWGeoPoint2D(fX + 60.0f, fY + 30.0f));
                pMask->mProjectileOutline.AddLast(KWGeoPoint2D(fX, fY + 40.0f));
                pMask->mProjectileOutline.AddLast(KWGeoPoint2D(fX + 60.0f, fY + 40.0f));
                pMask->mbActive = !Chance(0.1f);
                grid.AddMask(pMask, uwLayer, true);
                mMasks[uwLayer].push_back(pMask);
            }
        }
        // Rectangular prisms: their footprint box is their polygon.
        for (int i = 0; i < 60; ++i)
        {
            RZSightObstacle* pObstacle = new RZSightObstacle(std::uniform_int_distribution<uint32_t>(0, 7)(mRng));
            const float fX = Coordinate(), fY = Row();
            const float fW = std::uniform_real_distribution<float>(2.0f, 100.0f)(mRng);
            const float fH = std::uniform_real_distribution<float>(2.0f, 100.0f)(mRng);
            for (const KWGeoPoint2D& v :
                 {KWGeoPoint2D(fX, fY), KWGeoPoint2D(fX + fW, fY), KWGeoPoint2D(fX + fW, fY + fH), KWGeoPoint2D(fX, fY + fH)})
            {
                pObstacle->mPolygon.AddLast(v);
                pObstacle->mBox.Expand(v);
            }
            pObstacle->mbActive = !Chance(0.1f);
            grid.AddObstacle(pObstacle, 0, true);
            mObstacles.push_back(pObstacle);
        }
    }

    KWGeoBoundingBox2D Box()
    {
        const float fX = Coordinate(), fY = Row();
        // Small boxes measure 15 to 45 units a side, and about one in five measures 100 to 300,
        // enough to cover several cells.
        const float fSize = Chance(0.2f) ? 200.0f : 30.0f;
        return KWGeoBoundingBox2D(fX, fY, Near(fX + fSize, fSize * 0.5f), Near(fY + fSize, fSize * 0.5f));
    }
    KWGeoSegment2D Segment()
    {
        const float fX = Coordinate(), fY = Row();
        const float fReach = Chance(0.2f) ? 400.0f : 60.0f;
        return KWGeoSegment2D(KWGeoPoint2D(fX, fY), KWGeoPoint2D(Near(fX, fReach), Near(fY, fReach)));
    }
};

// The clamped cell of a coordinate, as registration forms it.
inline uint32_t OracleCell(float f, uint32_t ulCount)
{
    // The shift divides by the cell size of 64 and rounds down: 130 gives 2, while -70 gives -2
    // and is clamped to 0. With 12 cells, 900 gives 14 and is clamped to 11. ulCount must be at
    // least 1, or ulCount - 1 would wrap around.
    const int32_t sl = static_cast<int32_t>(f) >> 6;
    return sl < 0 ? 0 : (static_cast<uint32_t>(sl) >= ulCount ? ulCount - 1 : static_cast<uint32_t>(sl));
}

// Order and duplicates are lost, so comparing two sets does not reveal an object listed twice.
template <typename T>
std::set<T*> AsSet(const KWList<T*>& list)
{
    std::set<T*> out;
    for (int32_t sl = 0; sl < list.Size(); ++sl)
        out.insert(list.Get(sl));
    return out;
}
}  // namespace level_test
