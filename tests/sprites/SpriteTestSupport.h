// Shared set-up of the sprite tests: a draw manager over the dummy video
// driver, a fake world engine for the shadow colour, and the independent
// writer and reference decoder of sprite-bank files.
#pragma once

#include <gtest/gtest.h>

#include "KWDrawManager.h"
#include "RZFrameHolder.h"
#include "RZSpriteEngine.h"

#include "TwTestSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sprite_test
{
// The shadow colours the reference decoder is run with, one per screen format.
constexpr uint16_t kShadow16 = 0x2965;
constexpr uint16_t kShadow15 = 0x14A5;

class FakeEngine : public RZSpriteEngine
{
public:
    explicit FakeEngine(uint16_t uwShadow) : muwShadow(uwShadow) {}
    uint16_t GetShadowColor() const override { return muwShadow; }
    uint16_t muwShadow;
};

// Runs a command of sprite_fixtures.py; true on success.
inline bool Fixture(const std::vector<std::string>& args)
{
    return tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                              "runpy.run_path('" + std::string(tw_test::SupportDir()) +
                                  "/sprite_fixtures.py', run_name='__main__')\n",
                              args) == 0;
}

inline bool FixtureJson(const std::string& strCommand, const std::string& strOut, const std::string& strJson)
{
    tw_test::WriteFile(strOut + ".json", strJson);
    return Fixture({strCommand, strOut, strOut + ".json"});
}

inline uint16_t Initial(uint32_t i)
{
    return static_cast<uint16_t>((i * 40503u + 12345u) & 0xFFFFu);
}

// The 8 x 4 pixels of a small test surface, row by row.
inline std::vector<uint16_t> SurfacePixels(KWDrawManager* pDraw, uint32_t ulSurface)
{
    KWDrawViewport viewport;
    EXPECT_TRUE(pDraw->GetSurfaceViewport(ulSurface, viewport, 0));
    std::vector<uint16_t> v;
    for (uint16_t y = 0; y < 4; ++y)
        for (uint16_t x = 0; x < 8; ++x)
            v.push_back(viewport.GetPixel(x, y));
    pDraw->ReleaseSurfaceViewport(viewport);
    return v;
}

// A viewport over a plain buffer, so pitch and size can be anything.
struct Buffer
{
    Buffer(uint16_t uwWidth, uint16_t uwHeight, uint32_t ulPitch, uint16_t uwDepth, uint16_t uwKey)
        : mvectorWords((static_cast<size_t>(ulPitch) * uwHeight + 1u) / 2u)
    {
        for (size_t i = 0; i < mvectorWords.size(); ++i)
            mvectorWords[i] = Initial(static_cast<uint32_t>(i));
        mViewport.muwWidth = uwWidth;
        mViewport.muwHeight = uwHeight;
        mViewport.mulPitch = ulPitch;
        mViewport.muwBitDepth = uwDepth;
        mViewport.muwColorKey = uwKey;
        mViewport.mpuwPixels = mvectorWords.data();
        mViewport.mbLocked = true;
    }
    uint16_t At(uint32_t x, uint32_t y) const { return mvectorWords[y * (mViewport.mulPitch / 2u) + x]; }
    std::vector<uint16_t> mvectorWords;
    KWDrawViewport mViewport;
};

// A draw manager at one depth, a holder over the bank in the working folder
// and a fake engine; the holder is made after the depth is set.
class BankTest : public ::testing::Test
{
protected:
    void OpenDraw(int16_t swDepth)
    {
        mpDraw = std::make_unique<KWDrawManager>(false);
        ASSERT_TRUE(mpDraw->OpenScreen(64, 48, 0));
        if (swDepth == 15)
        {
            ASSERT_TRUE(mpDraw->ForceBitDepth(15));
        }
        KWDrawManager::mpDrawManager = mpDraw.get();
    }
    // The holder over the bank in the working folder, re-keyed for a mission.
    bool OpenBank(int16_t swDepth, bool bTovel = true)
    {
        mEngine.muwShadow = swDepth == 15 ? kShadow15 : kShadow16;
        RZSpriteEngine::mpEngine = &mEngine;
        mpHolder = std::make_unique<RZFrameHolder>();
        ::testing::internal::CaptureStderr();
        const bool b = mpHolder->InitializeSpriteBank();
        mstrErr = ::testing::internal::GetCapturedStderr();
        if (bTovel)
            mpHolder->ApplyTovelLaw();
        return b;
    }
    void SetUp() override { OpenDraw(16); }
    void TearDown() override
    {
        mpHolder.reset();
        RZSpriteEngine::mpEngine = nullptr;
        KWDrawManager::mpDrawManager = nullptr;
        mpDraw.reset();
    }

    tw_test::ScratchDir mScratch;
    std::unique_ptr<KWDrawManager> mpDraw;
    std::unique_ptr<RZFrameHolder> mpHolder;
    FakeEngine mEngine{kShadow16};
    std::string mstrErr;
};
}  // namespace sprite_test
