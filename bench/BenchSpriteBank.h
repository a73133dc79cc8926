// A sprite bank of one-outline direct frames for the drawing benchmarks:
// each line of a frame is one run whose width the caller's outline gives,
// filled with seeded random pixels of which one in iKeyEvery is keyed.
// The outline is the caller's, by frame and line, so that it can change
// from frame to frame as an animation's does.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <memory>

#include "KWDrawManager.h"
#include "RZFrameHolder.h"
#include "RZSprite.h"
#include "TwBytes.h"

// A direct frame's index record: its size and where its lines lie in the bank.
inline void PutFrameRecord(std::string& strRecords, int iW, int iH, uint32_t ulOffset, const std::string& strBank)
{
    tw_test::Put16(strRecords, static_cast<uint32_t>(iW));
    tw_test::Put16(strRecords, static_cast<uint32_t>(iH));
    tw_test::Put32(strRecords, ulOffset);
    tw_test::Put32(strRecords, static_cast<uint32_t>(strBank.size()) - ulOffset);
    tw_test::Put16(strRecords, 0xFFFF);
}

// Writes one bank's index and frames into a new folder made from the
// template, and makes it the working folder. False when the folder cannot be made.
inline bool SaveBank(const std::string& strBank, const std::string& strRecords, uint32_t ulFrames,
                     char* pszFolderTemplate)
{
    std::string strIndex;
    tw_test::Put32(strIndex, 1);
    tw_test::Put16(strIndex, 0);
    tw_test::Put32(strIndex, ulFrames);
    strIndex += strRecords;
    if (::mkdtemp(pszFolderTemplate) == nullptr || ::chdir(pszFolderTemplate) != 0 ||
        std::system("mkdir -p Data") != 0)
        return false;
    std::ofstream("Data/Vintrane.dic", std::ios::binary) << strIndex;
    std::ofstream("Data/Vintrane.bks", std::ios::binary) << strBank;
    return true;
}

namespace bench_bank
{
// Writes Data/Vintrane.dic and Data/Vintrane.bks into a new folder made
// from the template and makes it the working folder; pictures receives
// every frame as decoded (keyed where nothing is drawn). False when the
// folder cannot be made.
template <typename HalfWidth>
bool WriteOutlineBank(int iFrames, int iW, int iH, uint32_t ulSeed, int iKeyEvery, uint16_t uwKey,
                      HalfWidth halfWidth, char* pszFolderTemplate, std::vector<std::vector<uint16_t>>& pictures)
{
    using tw_test::Put16;
    std::mt19937 rnd(ulSeed);
    pictures.assign(iFrames, std::vector<uint16_t>(iW * iH, uwKey));
    std::string strBank, strRecords;
    for (int i = 0; i < iFrames; ++i)
    {
        const uint32_t ulOffset = static_cast<uint32_t>(strBank.size());
        for (int y = 0; y < iH; ++y)
        {
            const int hw = halfWidth(i, y);
            if (hw == 0)
            {
                Put16(strBank, 0xFFFF);
                Put16(strBank, 0xFFFF);
                continue;
            }
            const int first = iW / 2 - hw, last = iW / 2 + hw - 1;
            Put16(strBank, static_cast<uint16_t>(first));
            Put16(strBank, static_cast<uint16_t>(last));
            for (int x = first; x <= last; ++x)
            {
                uint16_t p = static_cast<uint16_t>(rnd());
                // Never the bank's shadow marker or pure green: those pixels mean something else.
                if (rnd() % iKeyEvery == 0 || p == 31 || p == 0x07E0)
                    p = uwKey;
                pictures[i][y * iW + x] = p;
                Put16(strBank, p);
            }
        }
        PutFrameRecord(strRecords, iW, iH, ulOffset, strBank);
    }
    return SaveBank(strBank, strRecords, static_cast<uint32_t>(iFrames), pszFolderTemplate);
}

// Writes the pictures (key where transparent) as direct frames of one
// bank into a new folder made from the template, and makes it the working
// folder. False when the folder cannot be made.
inline bool WritePictureBank(const std::vector<std::vector<uint16_t>>& pictures, int iW, int iH, uint16_t uwKey,
                             char* pszFolderTemplate)
{
    using tw_test::Put16;
    std::string strBank, strRecords;
    for (const std::vector<uint16_t>& picture : pictures)
    {
        const uint32_t ulOffset = static_cast<uint32_t>(strBank.size());
        for (int y = 0; y < iH; ++y)
        {
            int first = -1, last = -1;
            for (int x = 0; x < iW; ++x)
                if (picture[y * iW + x] != uwKey)
                {
                    first = first < 0 ? x : first;
                    last = x;
                }
            Put16(strBank, first < 0 ? 0xFFFF : static_cast<uint16_t>(first));
            Put16(strBank, first < 0 ? 0xFFFF : static_cast<uint16_t>(last));
            for (int x = first; first >= 0 && x <= last; ++x)
                Put16(strBank, picture[y * iW + x]);
        }
        PutFrameRecord(strRecords, iW, iH, ulOffset, strBank);
    }
    return SaveBank(strBank, strRecords, static_cast<uint32_t>(pictures.size()), pszFolderTemplate);
}

// A benchmark's scene, built on first use and shared by its cases; a scene
// that could not be built says why.
template <typename Scene>
Scene& BuiltOnce(bool (*build)(Scene&))
{
    static Scene s;
    static bool bBuilt = false;
    if (!bBuilt)
    {
        bBuilt = true;
        s.mbReady = build(s);
        if (!s.mbReady && s.mstrError.empty())
            s.mstrError = "the scene could not be built";
    }
    return s;
}

// False, with the scene's reason given to the benchmark, when it is not ready.
template <typename Scene>
bool Ready(const Scene& s, benchmark::State& state)
{
    if (!s.mbReady)
        state.SkipWithError(s.mstrError.c_str());
    return s.mbReady;
}

// A drawing scene's screen of the dummy driver, in the scene's mpDraw and
// installed as the drawing manager. False when it cannot be opened.
template <typename Scene>
bool OpenScreen(Scene& s, uint16_t uwWidth, uint16_t uwHeight)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    s.mpDraw = std::make_unique<KWDrawManager>(false);
    if (!s.mpDraw->OpenScreen(uwWidth, uwHeight, 0))
    {
        s.mstrError = "no screen";
        return false;
    }
    KWDrawManager::mpDrawManager = s.mpDraw.get();
    return true;
}

// The screen and the bank written in the folder, which is removed once read
// (kept when null), in the scene's mpDraw and mpHolder. False when either
// cannot be had.
template <typename Scene>
bool OpenScreenAndBank(Scene& s, const char* pszFolder, uint16_t uwWidth = 1024, uint16_t uwHeight = 768)
{
    if (!OpenScreen(s, uwWidth, uwHeight))
        return false;
    s.mpHolder = std::make_unique<RZFrameHolder>();
    const bool bBank = s.mpHolder->InitializeSpriteBank();
    if (pszFolder != nullptr)
        std::system(("rm -rf '" + std::string(pszFolder) + "'").c_str());
    return bBank;
}

// A sprite of fixed rows, row r playing the bank's frames from
// first + r x frames per row on, placed at a map point.
inline void ShowRows(RZSprite& sprite, uint32_t ulRows, uint32_t ulFirstFrame, uint32_t ulFramesPerRow,
                     uint16_t uwWait, const KWGeoPoint2D& at)
{
    KWArray<KWGeoVector2D> offsets;
    sprite.SetNumberOfFixedRows(ulRows);
    for (uint32_t ul = 0; ul < ulRows; ++ul)
        sprite.InitializeScriptRowFromLoadedFrame(ul, ulFirstFrame + ul * ulFramesPerRow, ulFramesPerRow, uwWait,
                                                  0, offsets);
    sprite.SetPositionMap(at);
    sprite.ComputePositionAll();
}

// The reference: SDL blitting the same pictures, decoded beforehand, one per
// place.
template <typename Scene, typename Place>
void RunPredecodedBlits(benchmark::State& state, Scene& s, int iCount, Place place)
{
    if (!Ready(s, state))
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < iCount; ++i)
        {
            const auto p = place(i);
            s.mReference.BlitAt(static_cast<size_t>(i), static_cast<int>(p.x), static_cast<int>(p.y));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * iCount);
}
}  // namespace bench_bank
