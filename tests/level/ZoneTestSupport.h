// Shared pieces of the passage and zone tests: an actor with the traits the
// buildings, doors and zones ask for, fakes of the further ports, and a
// level whose walkable areas come from the fixture writer's motion chunk.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "KWFile.h"
#include "LevelGridSupport.h"
#include "LevelTestSupport.h"
#include "RZLevelMessenger.h"
#include "RZLevelProfileManager.h"
#include "RZSectorMotion.h"

namespace level_test
{
class FakeActor : public FakeElement
{
public:
    using FakeElement::FakeElement;
    bool IsVisible() const override { return mbVisible; }
    void SetVisible(bool b) override { mbVisible = b; }
    void ChangeLayerAndSector(uint16_t uwLayer, RZSectorMotionArea* pArea) override
    {
        mPosition.muwLayer = uwLayer;
        mPosition.mpSector = pArea;
    }
    bool IsDead() const override { return mbDead; }
    bool IsKnockedOut() const override { return mbKnockedOut; }
    RZLevelElement* GetCarrier() const override { return mpCarrier; }
    RZLevelElement* GetCarried() const override { return mpCarried; }
    const void* GetInventoryObject(const RZLevelProfileObject* p) const override
    {
        return p != nullptr && p == mpKey ? this : nullptr;
    }
    void AddLight(RZSectorLight* p) override { mlistLights.InsertLast(p); }
    void DeleteLight(RZSectorLight* p) override
    {
        const int32_t sl = mlistLights.Find(p, true);
        if (sl >= 0)
            mlistLights.Delete(sl);
    }
    void SetCurrentCornice(RZSectorCover* p) override { mpCornice = p; }

    bool mbVisible = true, mbDead = false, mbKnockedOut = false;
    RZLevelElement* mpCarrier = nullptr;
    RZLevelElement* mpCarried = nullptr;
    const RZLevelProfileObject* mpKey = nullptr;
    KWList<RZSectorLight*> mlistLights;
    RZSectorCover* mpCornice = nullptr;
};

class FakeKey : public RZLevelProfileObject
{
public:
    explicit FakeKey(uint32_t ul) : mulType(ul) {}
    uint32_t GetType() const override { return mulType; }
    uint32_t mulType;
};

class FakeMessenger : public RZLevelMessenger
{
public:
    FakeMessenger() { mpMessenger = this; }
    ~FakeMessenger() override { mpMessenger = nullptr; }
    void ForwardMessagePC(uint32_t ulSubtype, RZLevelElement* pPC) override
    {
        mlistSubtypes.InsertLast(ulSubtype);
        mpLast = pPC;
    }
    KWList<uint32_t> mlistSubtypes;
    RZLevelElement* mpLast = nullptr;
};

// Element references as indices into a list of the test's actors.
class ZoneEngine : public FakeEngine
{
public:
    RZLevelElement* FindConsciousPC(const KWList<RZLevelElement*>& list, const KWGeoPoint2D& p, float fRadius) const override
    {
        for (int32_t sl = 0; sl < list.Size(); ++sl)
        {
            RZLevelElement* pPC = list.Get(sl);
            if (KWGeoVector2D(pPC->GetPositionInterface()->GetPositionMap() - p).Norm(1.0f) <= fRadius)
                return pPC;
        }
        return nullptr;
    }
    uint16_t GetPinkColor(bool bKnown) const override { return bKnown ? muwKnown : muwUnknown; }
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        uint32_t ulId = pElement != nullptr ? static_cast<uint32_t>(mlistActors.Find(pElement, true)) : 0xFFFFFFFFu;
        if (!file.SerializeValue(ulId))
            return false;
        if (file.IsReading())
            pElement = ulId < mlistActors.GetSize() ? mlistActors.Get(static_cast<int32_t>(ulId)) : nullptr;
        return true;
    }
    uint16_t muwKnown = 0, muwUnknown = 0;
};

// Runs the zone fixture writer once per process into a folder of its own,
// then copies its files into the scratch folder of each test.
inline void WriteZoneFixtures(const tw_test::ScratchDir& scratch)
{
    // Removed at the end of the process that wrote it (not of a death test's child).
    static struct Folder
    {
        std::string mstrPath;
        pid_t mPid = 0;
        ~Folder()
        {
            if (!mstrPath.empty() && getpid() == mPid)
                std::filesystem::remove_all(mstrPath);
        }
    } folder;
    std::string& strFolder = folder.mstrPath;
    if (strFolder.empty())
    {
        folder.mPid = getpid();
        char szTemplate[] = "/tmp/tw_zone_fixtures_XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/zone_fixtures.py' '" + szTemplate + "'";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
        strFolder = szTemplate;
    }
    std::filesystem::copy(strFolder, scratch.Path(), std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// Sectors of the motion chunk: 0 an area of layer 0, 1 its obstacle, 2 a lift
// of layer 0, 3 an area of layer 1, 4 the outer motion area. Top layer 2.
class ZoneTest : public LevelTest
{
protected:
    void SetUp() override
    {
        WriteZoneFixtures(mScratch);
        mGrid.SizeMap(10, 10);
        KWFile file;
        ASSERT_EQ(file.Open("motion.bin", KWFile::kModeRead), 0);
        mGrid.InitializeMotionObstaclesFromProtoStream(file, nullptr);
    }
    void TearDown() override { ClearMoveLayers(); }
    RZSectorMotionArea* Area(int32_t sl)
    {
        return static_cast<RZSectorMotionArea*>(mGrid.GetSectorTable().Get(sl));
    }

    ZoneEngine mEngine;
    RZFastFindGrid mGrid;
};
}  // namespace level_test
