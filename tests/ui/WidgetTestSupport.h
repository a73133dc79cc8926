// Widget tests: picture collections as the resource manager would hand them
// out (surfaces made by the test), and input records built by hand.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FontTestSupport.h"
#include "KWUIRenderer.h"
#include "KWUIInput.h"

namespace ui_test
{
class FakeWidgetResources : public KWWidgetResources
{
public:
    FakeWidgetResources() { mpInstance = this; }
    ~FakeWidgetResources() override
    {
        if (mpInstance == this)
            mpInstance = nullptr;
    }
    bool GetSurfaceForResource(int32_t slId, uint32_t ulIndex, uint32_t& ulSurface) override
    {
        ulSurface = 0;
        auto it = mCollections.find(slId);
        if (it == mCollections.end() || ulIndex >= it->second.size())
            return false;
        ulSurface = it->second[ulIndex];
        return true;
    }
    bool GetDimension(int32_t slId, KWGeoVector2D& size) override
    {
        auto it = mCollections.find(slId);
        if (it == mCollections.end())
            return false;
        size = KWGeoVector2D(0, 0);
        for (uint32_t ulSurface : it->second)
            if (ulSurface != 0)
            {
                size.x = std::max<float>(size.x, KWDrawManager::mpDrawManager->GetWidth(ulSurface));
                size.y = std::max<float>(size.y, KWDrawManager::mpDrawManager->GetHeight(ulSurface));
            }
        return true;
    }
    void DismissResource(int32_t slId) override { mvDismissed.push_back(slId); }
    bool AddReference(int32_t) override { return true; }

    std::map<int32_t, std::vector<uint32_t>> mCollections;
    std::vector<int32_t> mvDismissed;
};

// A draw fixture with a picture store: collection 100 holds pictures of
// 8 x 6 in colours 0x1000 + index (index 0 the disabled look), each with
// its top-left pixel keyed (transparent).
class WidgetFixture : public DrawFixture
{
protected:
    static constexpr int32_t kPictures = 100;

    void SetUp() override
    {
        DrawFixture::SetUp();
        std::vector<uint32_t> surfaces;
        for (uint16_t i = 0; i < 6; ++i)
            surfaces.push_back(Picture(8, 6, static_cast<uint16_t>(0x1000 + i)));
        mResources.mCollections[kPictures] = surfaces;
    }
    uint32_t Picture(uint16_t w, uint16_t h, uint16_t uwColor)
    {
        const uint32_t ulID = Surface(w, h, uwColor);
        Put(ulID, 0, 0, mpDraw->GetColorKeyingForSurface(ulID));
        return ulID;
    }
    uint32_t PictureOf(uint32_t ulIndex) { return mResources.mCollections[kPictures][ulIndex]; }

    static KWUIInput Input(float x, float y, uint16_t uwClicks = 0, KWUIKeyboard* pKeyboard = nullptr)
    {
        KWUIInput input(KWGeoPoint2D(x, y));
        input.muwClicks = uwClicks;
        input.mpKeyboard = pKeyboard;
        return input;
    }

    FakeWidgetResources mResources;
};

// A keyboard in a chosen state for one key: pressed (1), released once (2)
// or released as a double press (3), driven through its own refreshes.
class KeyboardInState
{
public:
    explicit KeyboardInState(uint16_t uwKey, uint32_t ulState) : mKeyboard(500)
    {
        KWInputKeyboardState keys;
        mKeyboard.Refresh(keys, 1000);  // learns the keys
        if (ulState == 0)
            return;
        keys[uwKey] = 1;
        mKeyboard.Refresh(keys, 1010);
        if (ulState == 1)
            return;
        keys[uwKey] = 0;
        mKeyboard.Refresh(keys, 1020);
        if (ulState == 2)
            return;
        keys[uwKey] = 1;
        mKeyboard.Refresh(keys, 1030);
        keys[uwKey] = 0;
        mKeyboard.Refresh(keys, 1040);
    }
    KWUIKeyboard* operator->() { return &mKeyboard; }
    KWUIKeyboard* Get() { return &mKeyboard; }

private:
    KWUIKeyboard mKeyboard;
};
}  // namespace ui_test
