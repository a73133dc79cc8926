// What the world engine does with a level file, for the tests: walks its
// chunks in file order and hands each to the grid's reader, runs the patch
// chunk's loop (a u16 count, then each patch read and registered with
// AddPatch) and the motion chunk's frame around the grid's part and the path
// finder's graph. The scenery element of a patch is the test's own: its
// record is a u16 sector index and a u32 mask of the animations 0..31 its
// sprite has (level_writer.py writes it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KWFile.h"
#include "RZFastFindGrid.h"
#include "RZLevelElementFX.h"
#include "RZLevelPathFinder.h"
#include "RZPatch.h"
#include "RZSectorMotion.h"
#include "Toolbox.h"

namespace tw_test
{
class FakeElementFX : public RZLevelElementFX
{
public:
    void InitializeFromProtoStream(KWFile& file) override
    {
        uint16_t uwSector = 0xFFFF;
        file.SerializeValue(uwSector);
        file.SerializeValue(mulAnimations);
        mpSector = RZFastFindGrid::mpFastFindGrid->LookUpSector(uwSector, 0, "Test scenery element");
    }
    bool Serialize(KWFile& file) override { return file.SerializeValue(mulSaved); }
    void InitializeBackgroundRestoration() override { mCalls.push_back("prepare"); }
    void RestoreBackground() override { mCalls.push_back("restore"); }
    void BlitToMap() override { mCalls.push_back("blit " + std::to_string(mulRow)); }
    void SetVisible(bool bVisible) override { mbVisible = bVisible; }
    void SetOwnerPatch(RZPatch* pPatch) override { mpOwner = pPatch; }
    RZSector* GetSector() const override { return mpSector; }
    bool HasAnimation(RZanimation animation) const override { return animation < 32 && (mulAnimations >> animation) & 1; }
    void ForceAnimation(RZanimation animation, bool bLastFrame) override
    {
        mulRow = animation;
        mulFrame = bLastFrame ? 9 : 0;
    }
    void GetCurrentSprite(uint32_t& ulRow, uint32_t& ulFrame) const override
    {
        ulRow = mulRow;
        ulFrame = mulFrame;
    }
    void SetCurrentSprite(uint32_t ulRow, uint32_t ulFrame) override
    {
        mulRow = ulRow;
        mulFrame = ulFrame;
    }

    uint32_t mulAnimations = 0;
    RZSector* mpSector = nullptr;
    RZPatch* mpOwner = nullptr;
    bool mbVisible = true;
    uint32_t mulRow = 600, mulFrame = 0;
    uint32_t mulSaved = 0x5EED;
    std::vector<std::string> mCalls;
};

// Installs itself as the elements' factory and keeps what it made (the world's part).
class FakeElementFXFactory : public RZLevelElementFXFactory
{
public:
    FakeElementFXFactory() { mpFactory = this; }
    ~FakeElementFXFactory() override { mpFactory = nullptr; }
    RZLevelElementFX* CreateElementFX(uint32_t) override
    {
        mElements.push_back(std::make_unique<FakeElementFX>());
        return mElements.back().get();
    }
    std::vector<std::unique_ptr<FakeElementFX>> mElements;
};

inline uint32_t LevelChunkID(const char* psz)
{
    return (uint32_t(uint8_t(psz[0])) << 24) | (uint32_t(uint8_t(psz[1])) << 16) | (uint32_t(uint8_t(psz[2])) << 8) |
           uint32_t(uint8_t(psz[3]));
}

// Empties the path finder's arrays the motion chunk filled.
inline void ClearMoveLayers()
{
    for (KWArray<RZmotionLayer*>* pLayers :
         {RZLevelPathFinder::mlpListMoveLayers, RZLevelPathFinder::mlpListAlternativeMoveLayers})
    {
        for (int32_t sl = 0; sl < pLayers->Size(); ++sl)
        {
            RZmotionLayer* pLayer = (*pLayers)[sl];
            for (int32_t slArea = 0; slArea < pLayer->Size(); ++slArea)
                delete (*pLayer)[slArea];
            delete pLayer;
        }
        pLayers->Clear();
    }
}

// The world engine's patch chunk loop.
inline void LoadPatchChunk(KWFile& file, RZFastFindGrid& grid)
{
    Toolbox::ChunkStart(file, LevelChunkID("PAT "), 12);
    uint16_t uwCount = 0;
    file.SerializeValue(uwCount);
    RZFastFindGrid::CheckCount(file, uwCount, 1, "Patch chunk");
    for (uint32_t ul = 0; ul < uwCount; ++ul)
    {
        // Held until the grid owns it: a fatal report inside the record frees it.
        auto pPatch = std::make_unique<RZPatch>();
        pPatch->InitializeFromProtoStream(file, &grid, true);
        const uint16_t uwLayer = pPatch->muwLayer;
        RZPatch* pAdded = pPatch.release();
        try
        {
            grid.AddPatch(pAdded, uwLayer, true);
        }
        catch (...)
        {
            // Refused before the grid took it: still ours.
            const KWArray<RZPatch*>& table = grid.GetPatchTable();
            if (table.Size() == 0 || table.Get(table.Size() - 1) != pAdded)
                delete pAdded;
            throw;
        }
    }
    Toolbox::ChunkEnd(file);
}

// Every chunk of the file in order; unknown chunks are skipped. False when
// the file cannot be opened.
inline bool LoadLevelFile(const std::string& strPath, RZFastFindGrid& grid)
{
    KWFile file;
    if (file.Open(strPath, KWFile::kModeRead) != 0)
        return false;
    while (file.GetPosition() < file.GetSize())
    {
        const uint32_t ulID = Toolbox::GetNextChunk(file);
        if (ulID == LevelChunkID("MOVE"))
        {
            Toolbox::ChunkStart(file, ulID, 1);
            grid.InitializeMotionObstaclesFromProtoStream(file, nullptr);
            RZLevelPathFinder::Get().InitializeGraphFromProtoStream(file);
            Toolbox::ChunkEnd(file);
        }
        else if (ulID == LevelChunkID("MASK"))
            grid.InitializeMaskFromProtoStream(file);
        else if (ulID == LevelChunkID("SGHT"))
            grid.InitializeSightObstaclesFromProtoStream(file);
        else if (ulID == LevelChunkID("BOND"))
            grid.InitializeElevationLinesFromProtoStream(file);
        else if (ulID == LevelChunkID("MAT "))
            grid.InitializeMaterialSectorsFromProtoStream(file);
        else if (ulID == LevelChunkID("LIFT"))
            grid.InitializeLiftsFromProtoStream(file);
        else if (ulID == LevelChunkID("BUIL"))
            grid.InitializeBuildingsFromProtoStream(file);
        else if (ulID == LevelChunkID("CORN"))
            grid.InitializeCornicesFromProtoStream(file);
        else if (ulID == LevelChunkID("GRYZ"))
            grid.InitializeGreyZoneFromProtoStream(file);
        else if (ulID == LevelChunkID("JZ  "))
            grid.InitializeJumpStuffFromProtoStream(file);
        else if (ulID == LevelChunkID("LZ2 "))
            grid.InitializeLightSectorsFromProtoStream(file);
        else if (ulID == LevelChunkID("PAT "))
            LoadPatchChunk(file, grid);
        else if (ulID == LevelChunkID("AI  "))
            grid.InitializeTacticalInfosFromMissionStream(file);
        else if (ulID == LevelChunkID("RDOR"))
            grid.InitializeRealDoorsFromMissionStream(file);
        else if (ulID == LevelChunkID("SCRP"))
            grid.InitializeScriptStuffFromMissionStream(file);
        else if (Toolbox::SkipChunk(file) != 0)
            return false;
    }
    return true;
}
}  // namespace tw_test
