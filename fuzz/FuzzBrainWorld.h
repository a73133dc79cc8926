// The world of the brain save targets: the elements a target adds, with
// creation ids from 100 up, three sectors on the grid, and references
// written and read as creation ids, as the seeds are.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "RZElementActorNPC.h"
#include "RZFastFindGrid.h"
#include "RZSectorMotion.h"
#include "RZSpriteEngine.h"
#include "TwInertElement.h"

namespace tw_fuzz
{
struct BrainWorld : public tw_test::IdWorld, public RZSpriteEngine
{
    BrainWorld()
    {
        RZSpriteEngine::mpEngine = this;
        RZResetLevelCounters();
        RZFastFindGrid::mpFastFindGrid = &mGrid;
        for (int i = 0; i < 3; ++i)
            mGrid.StoreSector(new RZSectorMotionArea);
    }
    void Add(std::unique_ptr<RZElement> pElement)
    {
        pElement->mulCreationID = static_cast<uint32_t>(100 + mvecElements.size());
        mlistElements.InsertLast(pElement.get());
        mvecElements.push_back(std::move(pElement));
    }
    const KWList<RZSpriteElement*>& GetElements() const override { return mlistElements; }
    uint16_t GetShadowColor() const override { return 0; }
    using RZSpriteEngine::SerializeElementPointer;
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        if (file.IsWriting())
        {
            uint32_t ulId = pElement != nullptr ? dynamic_cast<RZElement*>(pElement)->mulCreationID : 0xFFFFFFFF;
            return file.SerializeValue(ulId);
        }
        return IdWorld::SerializeElementPointer(file, pElement);
    }
    // The brain's own body: the first element added.
    RZElementActorNPC* Owner() const { return dynamic_cast<RZElementActorNPC*>(mvecElements[0].get()); }

    RZFastFindGrid mGrid;
    KWList<RZSpriteElement*> mlistElements;
};
}  // namespace tw_fuzz
