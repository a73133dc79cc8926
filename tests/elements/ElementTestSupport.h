// Shared pieces of the element tests: a world that answers the level's, the
// sprites' and the elements' ports (tick, shadow colour, player characters,
// selection, element references by creation id), concrete elements and a
// player character that record the dots of their throw preview, and the
// fixtures of the element fixture writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KWError.h"
#include "KWFile.h"
#include "RZElement.h"
#include "RZElementActorPC.h"
#include "RZElementsEngine.h"
#include "RZLevelEngine.h"
#include "RZSpriteEngine.h"
#include "RZSpriteSound.h"
#include "TwInertElement.h"
#include "TwTestSupport.h"

namespace element_test
{
class FakeElement : public tw_test::InertElement<RZElement>
{
public:
    explicit FakeElement(uint32_t ulType = RZElementType::kObject, bool bDisplayed = false)
        : InertElement(ulType, bDisplayed)
    {
    }

    struct Dot
    {
        uint32_t mulSurface;
        KWGeoBoundingBox2D mBox;
        uint16_t muwColour;
    };
    std::vector<Dot> mvecDots;

protected:
    void FillTrajectoryDot(uint32_t ulSurface, const KWGeoBoundingBox2D& box, uint16_t uwColour) override
    {
        mvecDots.push_back(Dot{ulSurface, box, uwColour});
    }
};

class FakePC : public tw_test::InertElement<RZElementActorPC>
{
public:
    explicit FakePC(uint32_t ulType = RZElementType::kPC) : InertElement(ulType) {}
};

// The world of the ports, installed for the test's life.
class FakeWorld : public RZLevelEngine, public RZSpriteEngine, public RZElementsEngine
{
public:
    FakeWorld()
    {
        RZLevelEngine::mpEngine = this;
        RZSpriteEngine::mpEngine = this;
        RZElementsEngine::mpEngine = this;
    }
    ~FakeWorld() override
    {
        RZLevelEngine::mpEngine = nullptr;
        RZSpriteEngine::mpEngine = nullptr;
        RZElementsEngine::mpEngine = nullptr;
    }

    // Both ports read one tick.
    uint32_t GetTickCounter() const override { return mulTick; }
    uint32_t GetTick() const override { return mulTick; }
    uint16_t GetShadowColor() const override { return 0x1234; }
    const KWList<RZLevelElement*>& GetPlayerCharacters() const override { return mlistPCs; }

    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        return tw_test::SerializeByCreationId(file, pElement, mvecKnown);
    }

    bool IsSelectable(RZElementActorPC* pPC) override
    {
        return std::find(mvecUnselectable.begin(), mvecUnselectable.end(), pPC) == mvecUnselectable.end();
    }
    bool IsSelected(RZElementActorPC* pPC) override
    {
        return std::find(mvecSelected.begin(), mvecSelected.end(), pPC) != mvecSelected.end();
    }
    void PerformExecuteCommand(RZSequenceElement* pElement) override { mvecExecuted.push_back(pElement); }

    uint32_t mulTick = 0;
    KWList<RZLevelElement*> mlistPCs;
    // What the references of a save resolve to (by creation id).
    std::vector<RZLevelElement*> mvecKnown;
    std::vector<RZElementActorPC*> mvecUnselectable;
    std::vector<RZElementActorPC*> mvecSelected;
    // The world's commands carried out, in order.
    std::vector<RZSequenceElement*> mvecExecuted;
};

// The fields of the writer's element (element_fixtures.py) that every kind
// shares; each test sets what its kind writes apart (origin, active, shown).
inline void FillWriterElement(RZElement& e)
{
    e.mbSeenOnce = true;
    const uint16_t auw[5] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555};
    std::copy(auw, auw + 5, e.mauwOutlineColours);
    e.mulOutlineColour = 3;
    e.muwOutlineWidth = 4;
    e.mbPositionMapDelayed = true;
    e.mDelayedPositionMap = KWGeoPoint2D(12.5f, -3.25f);
    e.mvDelayedPosition = KWGeoVector3D(1.5f, 2.5f, 3.5f);
    e.mubSavedFlag = 0x5A;
    e.muwPCsWhoSeeMe = 2;
    e.muwPCsWhoHearMe = 1;
    e.mulFadeTick = 0x01020304;
    e.mubAlpha = 0x80 | 40;
    e.mbAlwaysVisible = false;
    e.mbEverDisplayed = true;
}

// Runs the fixture writer into the working (scratch) folder.
inline void WriteFixtures()
{
    const std::string strCommand = std::string("python3 '") + tw_test::SupportDir() + "/element_fixtures.py' .";
    if (std::system(strCommand.c_str()) != 0)
        throw std::runtime_error("the element fixture writer failed");
}

// The bytes a section writes, through a real file.
template <typename Write>
std::string Written(const char* pszName, Write write, uint32_t ulVersion = 18)
{
    {
        KWFile file;
        if (file.Open(pszName, KWFile::kModeWrite) != 0)
            throw std::runtime_error("cannot write");
        file.SetVersion(ulVersion);
        write(file);
    }
    return tw_test::ReadFile(pszName);
}

// The effect sounds asked for, in order, while it lives.
class SoundLog : public RZSpriteSound
{
public:
    SoundLog() { mpSound = this; }
    ~SoundLog() override { mpSound = nullptr; }
    void PlayFx(uint32_t ulSound, const KWGeoPoint2D& point, RZmaterial material) override
    {
        mvecPlayed.push_back({ulSound, point, material});
    }
    struct Played
    {
        uint32_t ulSound;
        KWGeoPoint2D point;
        RZmaterial material;
    };
    std::vector<Played> mvecPlayed;
};
}  // namespace element_test
