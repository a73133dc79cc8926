// Shared set-up of the graphics tests: a draw manager over the dummy video
// driver, pixel access by id, and the independent fixture writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "KWDrawManager.h"

class DrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mpManager = new KWDrawManager(false);
        ASSERT_TRUE(mpManager->OpenScreen(muwScreenWidth, muwScreenHeight, 1));
    }
    void TearDown() override { delete mpManager; }

    uint16_t* Pixel(uint32_t ulID, int32_t x, int32_t y)
    {
        SDL_Surface* pSurface = mpManager->GetSurface(ulID);
        return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pSurface->pixels) + y * pSurface->pitch) + x;
    }
    uint16_t Get(uint32_t ulID, int32_t x, int32_t y) { return *Pixel(ulID, x, y); }
    void Put(uint32_t ulID, int32_t x, int32_t y, uint16_t uw) { *Pixel(ulID, x, y) = uw; }

    // Every pixel distinct (and never a colour key), so a misplaced copy shows.
    void FillPattern(uint32_t ulID, uint16_t uwBase)
    {
        for (int32_t y = 0; y < mpManager->GetHeight(ulID); ++y)
            for (int32_t x = 0; x < mpManager->GetWidth(ulID); ++x)
                Put(ulID, x, y, static_cast<uint16_t>(uwBase + y * 256 + x + 1));
    }
    std::vector<uint16_t> Snapshot(uint32_t ulID)
    {
        std::vector<uint16_t> pixels;
        for (int32_t y = 0; y < mpManager->GetHeight(ulID); ++y)
            for (int32_t x = 0; x < mpManager->GetWidth(ulID); ++x)
                pixels.push_back(Get(ulID, x, y));
        return pixels;
    }

    KWDrawManager* mpManager = nullptr;
    uint16_t muwScreenWidth = 64;  // a subclass may choose another screen
    uint16_t muwScreenHeight = 48;
};

// Runs the independent writer of picture files in tests/support.
inline bool WriteFixture(const std::string& strArguments)
{
    const char* pszSupport = std::getenv("TW_TEST_SUPPORT");
    const char* pszSource = std::getenv("TW_SOURCE_DIR");
    const std::string strSupport =
        pszSupport ? pszSupport : (pszSource ? std::string(pszSource) + "/tests/support" : std::string("."));
    const std::string strCommand = "python3 " + strSupport + "/graphics_fixtures.py " + strArguments;
    return std::system(strCommand.c_str()) == 0;
}

// The pattern the fixture writer puts at pixel (x, y).
inline uint16_t FixturePattern(uint32_t x, uint32_t y)
{
    return static_cast<uint16_t>((x * 0x0841u + y * 0x1003u + 0x0123u) & 0xFFFFu);
}
