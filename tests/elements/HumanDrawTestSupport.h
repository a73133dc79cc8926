// Shared pieces of the tests that draw humans or click on their pictures: a
// bank of 16 x 16 frames from the sprite writer, the human world with one
// room, humans shown on the bank's first frame, and the pixels of a
// surface read back.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HumanTestSupport.h"
#include "sprites/SpriteTestSupport.h"

#include "KWDrawViewport.h"

namespace human_draw_test
{
inline std::string Repeat(const std::string& str, int iCount)
{
    std::string strOut;
    for (int i = 0; i < iCount; ++i)
        strOut += (i ? ", " : "") + str;
    return strOut;
}

// The lines of a 16 x 16 direct frame of the sprite writer, line y all of colourOf(y).
template <typename Colour>
std::string FrameLines(Colour colourOf)
{
    std::string strLines;
    for (int y = 0; y < 16; ++y)
        strLines += std::string(y ? ", " : "") + "[0, 15, [" + Repeat(std::to_string(colourOf(y)), 16) + "]]";
    return strLines;
}

// The box of the pixels of one colour on a surface, and their count.
struct Patch
{
    int miLeft = 1 << 20, miTop = 1 << 20, miRight = -1, miBottom = -1, miCount = 0;
};
inline Patch PatchOf(KWDrawManager& draw, uint32_t ulSurface, uint16_t uwColour)
{
    Patch patch;
    KWDrawViewport viewport;
    EXPECT_TRUE(draw.GetSurfaceViewport(ulSurface, viewport, 0));
    for (int y = 0; y < viewport.muwHeight; ++y)
        for (int x = 0; x < viewport.muwWidth; ++x)
            if (viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) == uwColour)
            {
                patch.miLeft = std::min(patch.miLeft, x);
                patch.miTop = std::min(patch.miTop, y);
                patch.miRight = std::max(patch.miRight, x);
                patch.miBottom = std::max(patch.miBottom, y);
                ++patch.miCount;
            }
    draw.ReleaseSurfaceViewport(viewport);
    return patch;
}
inline int CountColour(KWDrawManager& draw, uint32_t ulSurface, uint16_t uwColour)
{
    int iCount = 0;
    KWDrawViewport viewport;
    EXPECT_TRUE(draw.GetSurfaceViewport(ulSurface, viewport, 0));
    for (int y = 0; y < viewport.muwHeight; ++y)
        for (int x = 0; x < viewport.muwWidth; ++x)
            iCount += viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y)) == uwColour ? 1 : 0;
    draw.ReleaseSurfaceViewport(viewport);
    return iCount;
}
inline uint16_t PixelAt(KWDrawManager& draw, uint32_t ulSurface, int x, int y)
{
    KWDrawViewport viewport;
    EXPECT_TRUE(draw.GetSurfaceViewport(ulSurface, viewport, 0));
    const uint16_t uw = viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    draw.ReleaseSurfaceViewport(viewport);
    return uw;
}

// A character that keeps what a recording click hands it.
class RecordingPC : public human_test::PC
{
public:
    void SetQuickActionSequence(RZSequence* pMain, RZSequence* pPostSeek, uint32_t ulSlot,
                                uint32_t ulParameter) override
    {
        mvecRecorded.push_back({pMain, pPostSeek, ulSlot, ulParameter});
    }
    struct Recorded
    {
        RZSequence* mpMain;
        RZSequence* mpPostSeek;
        uint32_t mulSlot;
        uint32_t mulParameter;
    };
    std::vector<Recorded> mvecRecorded;
};

// The ports of a human world with the gun switch and the talk setting the
// test's engine and player profiles give, made before any human; the
// sequences go before the rest.
template <class Engine, class PlayerProfiles>
struct World
{
    explicit World(uint32_t ulCells) : mLevel(ulCells, ulCells) {}
    ~World()
    {
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
    }
    position_test::SmallLevel mLevel;
    Engine mWorld;
    element_test::FakePathFinder mPathFinder;
    RZSequenceManager mManager;
    human_test::Profiles mProfiles;
    human_test::Campaign mCampaign;
    PlayerProfiles mPlayerProfiles;
    human_test::PCReceiver mReceiver;
};

// The bank of the test's frames at 16 bits and its world of one square room.
template <class WorldType>
class HumanDrawTest : public sprite_test::BankTest
{
protected:
    // The bank's palettes and frames as the sprite writer's JSON lists give them.
    void Open(const std::string& strPalettes, const std::string& strFrames, uint32_t ulCells, float fRoom)
    {
        BankTest::SetUp();
        ASSERT_TRUE(sprite_test::FixtureJson(
            "bank", ".", R"({"stamp": 1, "palettes": [)" + strPalettes + R"(], "frames": [)" + strFrames + "]}"));
        ASSERT_TRUE(OpenBank(16));
        mpWorld = std::make_unique<WorldType>(ulCells);
        mpRoom = mpWorld->mLevel.AddRoom(position_test::Rectangle(0.0f, 0.0f, fRoom, fRoom));
        mpWorld->mLevel.Finish();
    }
    // On the bank's first frame, decoded into a surface of its own, at a
    // map point of the room.
    void Show(RZElementActorHuman& human, const KWGeoPoint2D& at)
    {
        RZSprite* pSprite = human.GetSprite();
        KWArray<KWGeoVector2D> offsets;
        pSprite->SetNumberOfFixedRows(1);
        pSprite->InitializeScriptRowFromLoadedFrame(0, 0, 1, 0, 0, offsets);
        pSprite->SetLocation(RZLocation(at, 0, mpRoom));
        pSprite->ComputePositionAll();
        human.maulSurfaces[0] = mpDraw->CreateSurface(16, 16, 0, false);
        RZspriteRenderingInfo info;
        info.mulSurface = human.maulSurfaces[0];
        EXPECT_TRUE(pSprite->CreateTargetSprite(info));
    }

    std::unique_ptr<WorldType> mpWorld;
    RZSectorMotionArea* mpRoom = nullptr;
};
}  // namespace human_draw_test
