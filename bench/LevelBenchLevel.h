// The seeded synthetic level of the level benchmarks: 60 x 60 cells, three
// layers, about 4,000 walls (a few cells dense with more than 50), walkable
// areas, 800 sight obstacles, 200 masks and 50 static repulsive points,
// with every object also kept in plain lists for the brute-force reference.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLine.h"
#include "RZMask.h"
#include "RZPoint.h"
#include "RZRepulsive.h"
#include "RZSector.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"

// Builds, in its constructor, a random level that comes out the same on each run of one build,
// because one generator with a fixed seed supplies each coordinate. The grid is sized and given
// its layers first, then filled, then finalized. Walls, areas, masks and obstacles are handed to
// the grid and the same pointers are put in the lists, so a search over a list and a query of the
// grid speak of identical objects. The repulsive points go to the grid alone.
struct LevelBenchLevel
{
    static constexpr uint32_t kCells = 60;
    static constexpr int kLayers = 3;
    // A cell is 64 units wide, so 60 x 64 = 3840; starting corners are drawn from 0 up to this.
    static constexpr float kSize = kCells * 64.0f;

    RZFastFindGrid mGrid;
    std::mt19937 mRng{2024};
    std::vector<RZLine*> mLines[kLayers];
    std::vector<RZSector*> mSectors[kLayers];
    std::vector<RZSightObstacle*> mObstacles;
    std::vector<RZMask*> mMasks[kLayers];

    // Each call advances the shared generator, so a draw added, removed or moved changes
    // everything placed after it.
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(mRng); }

    LevelBenchLevel()
    {
        mGrid.SizeMap(kCells, kCells - 4);
        // The grid part of a motion chunk with three layers and no area sets the
        // top layer and sizes the grid's temporaries.
        const std::string strPath = "/tmp/tw_bench_motion_" + std::to_string(::getpid()) + ".bin";
        {
            // The inner scope ends the writer before the reader opens the same path.
            KWFile out;
            out.Open(strPath, KWFile::kModeWrite);
            uint16_t uwValues[4] = {kLayers, 0, 0, 0};
            for (uint16_t& uw : uwValues)
                out.SerializeValue(uw);
        }
        {
            KWFile in;
            in.Open(strPath, KWFile::kModeRead);
            mGrid.InitializeMotionObstaclesFromProtoStream(in, nullptr);
        }
        std::remove(strPath.c_str());

        for (uint16_t uwLayer = 0; uwLayer < kLayers; ++uwLayer)
        {
            // With the 60 dense walls below this makes 1,360 a layer, 4,080 in all. A wall spans
            // at most 60 units each way, less than a cell, so it crosses at most one cell border
            // per axis.
            for (int i = 0; i < 1300; ++i)
            {
                const float fX = Uniform(0, kSize), fY = Uniform(0, kSize);
                AddWall(uwLayer, fX, fY, fX + Uniform(-60, 60), fY + Uniform(-60, 60), i & 1);
            }
            // A dense cell: 60 short walls inside one 64-unit square.
            const float fCx = 64.0f * (5 + 17 * uwLayer), fCy = 64.0f * (7 + 11 * uwLayer);
            for (int i = 0; i < 60; ++i)
            {
                // Starts keep 2 units from the cell's edges and ends move at most 2, so no wall
                // leaves the cell. Layer 1's cell is column 22, row 18, with its corner at (1408,
                // 1152).
                const float fX = fCx + Uniform(2, 62), fY = fCy + Uniform(2, 62);
                AddWall(uwLayer, fX, fY, fX + Uniform(-2, 2), fY + Uniform(-2, 2), 0);
            }
            for (int i = 0; i < 250; ++i)
            {
                RZSector* pArea = new RZSectorMotionArea;
                const float fX = Uniform(0, kSize), fY = Uniform(0, kSize), fW = Uniform(40, 300), fH = Uniform(40, 300);
                for (const KWGeoPoint2D& v : {KWGeoPoint2D(fX, fY), KWGeoPoint2D(fX + fW, fY), KWGeoPoint2D(fX + fW, fY + fH),
                                              KWGeoPoint2D(fX, fY + fH)})
                {
                    pArea->AddLast(v);
                    // The box is grown by hand, corner by corner, alongside the polygon.
                    pArea->mBoundingBox.Expand(v);
                }
                pArea->UpdateSpeciesOfPolygon();
                mGrid.AddSector(pArea, uwLayer, true);
                mSectors[uwLayer].push_back(pArea);
            }
            // 68 + 66 + 66 gives the 200 masks.
            for (int i = 0; i < (uwLayer == 0 ? 68 : 66); ++i)
            {
                RZMask* pMask = new RZMask;
                const float fX = Uniform(0, kSize), fY = Uniform(0, kSize);
                // Types cycle through 1 to 7; 0 is not used.
                pMask->mType = static_cast<RZmaskType>(1 + (i % 7));
                pMask->mBox.Set(KWGeoPoint2D(fX, fY), KWGeoPoint2D(fX + Uniform(20, 150), fY + Uniform(20, 150)));
                pMask->mCharacterOutline.AddLast(KWGeoPoint2D(fX, fY + 40));
                pMask->mCharacterOutline.AddLast(KWGeoPoint2D(fX + 100, fY + 60));
                mGrid.AddMask(pMask, uwLayer, true);
                mMasks[uwLayer].push_back(pMask);
            }
        }
        for (int i = 0; i < 800; ++i)
        {
            // Of every five obstacles one gets 0x4, one 0xB and three 0x3. As 0xB contains 0x3,
            // 640 of the 800 carry both of its bits and 160 carry neither.
            RZSightObstacle* pObstacle = new RZSightObstacle(i % 5 == 0 ? 0x4 : (i % 5 == 1 ? 0xB : 0x3));
            const float fX = Uniform(0, kSize), fY = Uniform(0, kSize), fW = Uniform(8, 90), fH = Uniform(8, 90);
            // The height goes into the points, the 3D box and the top plane, which must agree: an
            // upright block from 0 to fTop.
            const float fTop = Uniform(10, 120);
            for (const KWGeoPoint2D& v :
                 {KWGeoPoint2D(fX, fY), KWGeoPoint2D(fX + fW, fY), KWGeoPoint2D(fX + fW, fY + fH), KWGeoPoint2D(fX, fY + fH)})
            {
                pObstacle->mPolygon.AddLast(v);
                pObstacle->mBox.Expand(v);
                pObstacle->mlistPoints.InsertLast(RZObstaclePoint{v.x, v.y, fTop, 0.0f});
            }
            pObstacle->mBox3D.SetTopLeftFront(KWGeoVector3D(fX, fY, 0));
            pObstacle->mBox3D.SetBottomRightBack(KWGeoVector3D(fX + fW, fY + fH, fTop));
            pObstacle->SetTopPlane(KWGeoPoint3D(fX, fY, fTop), KWGeoPoint3D(fX + fW, fY, fTop), KWGeoPoint3D(fX, fY + fH, fTop));
            pObstacle->SetBottomPlane(KWGeoPoint3D(fX, fY, 0), KWGeoPoint3D(fX + fW, fY, 0), KWGeoPoint3D(fX, fY + fH, 0));
            pObstacle->mPolygon.UpdateSpeciesOfPolygon();
            // Obstacles all go to layer 0, unlike the walls, areas and masks.
            mGrid.AddObstacle(pObstacle, 0, true);
            mObstacles.push_back(pObstacle);
        }
        for (int i = 0; i < 50; ++i)
        {
            RZPointScript place;
            place.x = Uniform(0, kSize);
            place.y = Uniform(0, kSize);
            // Layers take turns: 0 and 1 get 17 points each, layer 2 gets 16.
            place.muwLayer = static_cast<uint16_t>(i % kLayers);
            mGrid.AddStaticRepulsivePoint(&place, 8.0f, 12.0f, 0x7);
        }
        mGrid.Finalize();
    }

    void AddWall(uint16_t uwLayer, float fX1, float fY1, float fX2, float fY2, int iSide)
    {
        RZRepulsiveLine* pLine = new RZRepulsiveLine;
        pLine->Set(KWGeoPoint2D(fX1, fY1), KWGeoPoint2D(fX2, fY2));
        // Added with OR so that bits the line already has stay set.
        pLine->mType |= static_cast<uint32_t>(iSide);
        pLine->SetForce(0.0f, 5.0f);
        pLine->InitializeNormal();
        mGrid.AddLine(pLine, uwLayer, true);
        mLines[uwLayer].push_back(pLine);
    }
};
