/*
 * Answers the engine's interface calls and carries script-held handles through save files. Both
 * overloads for element pointers hand over to the parent engine whose element type they take.
 * Handles themselves are not written: SerializeActor saves a creation ID and SerializeLocation the
 * fields of a point, and on load each turns these back into a handle, with 0 for none. Actors are
 * looked up in the display list, so that list must be filled before their handles are loaded.
 */
#include "RZElement.h"
#include "RZEngine.h"
#include "RZFastFindGrid.h"
#include "RZPoint.h"
#include "RZWorldPorts.h"
#include "VMCore.h"

// The qualified call matters: without it the overload would choose itself and recurse without end.
bool RZEngine::SerializeElementPointer(KWFile& file, RZLevelElement*& pElement)
{
    return RZLevelEngine::SerializeElementPointer(file, pElement);
}

// The sprite bank re-keys its shadow pixels to this colour.
uint16_t RZEngine::GetShadowColor() const { return muwColor; }

bool RZEngine::IsFrozen() const { return mbFreeze; }

const KWList<RZSpriteElement*>& RZEngine::GetElements() const
{
    // The list is a cache of marrayElements, rebuilt in array order on demand. Code that changes
    // the array must set the stale flag, or callers go on seeing the old elements.
    if (mbSpriteElementsStale)
    {
        mlistSpriteElements.Clear();
        for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
            mlistSpriteElements.InsertLast(marrayElements.Get(sl));
        mbSpriteElementsStale = false;
    }
    return mlistSpriteElements;
}

bool RZEngine::SerializeElementPointer(KWFile& file, RZSpriteElement*& pElement)
{
    return RZSpriteEngine::SerializeElementPointer(file, pElement);
}

void RZEngine::AddBadPathToDisplay(KWArrayAutoDelete<RZWaypoint*>& path, uint16_t uwIndex)
{
    mvecBadPaths.emplace_back(&path, uwIndex);
}

void RZEngine::AddBadBoxToDisplay(KWGeoBoundingBox2D& box) { mvecBadBoxes.push_back(box); }

// The sign is tested first because converting a negative float to unsigned is undefined. Fractions
// are cut off, so 1023.9 gives 1023.
uint32_t RZEngine::GetLevelWidth() const { return mLevelSize.x > 0.0f ? static_cast<uint32_t>(mLevelSize.x) : 0; }

uint32_t RZEngine::GetLevelHeight() const { return mLevelSize.y > 0.0f ? static_cast<uint32_t>(mLevelSize.y) : 0; }

// ---- Script variables of native type ------------------------------------------------------

void RZEngine::SerializeActor(KWFile& file, uint32_t& ulHandle)
{
    // This value means no actor, both when the handle finds none on saving and when the ID is read
    // back.
    uint32_t ulId = 0xFFFFFFFFu;
    if (file.IsWriting())
    {
        auto* pLevel = VMCore::mHandleRegistry.Resolve<RZLevelElement>(ulHandle, RZElement::kulHandleKind);
        const RZElement* pElement = dynamic_cast<const RZElement*>(pLevel);
        // Loading searches the display list, so an element outside it is saved as none.
        if (mpEngine != nullptr && mpEngine->IsInDisplayList(pElement))
            ulId = pElement->mulCreationID;
        file.SerializeValue(ulId);
        return;
    }
    ulHandle = 0;
    if (!file.SerializeValue(ulId) || ulId == 0xFFFFFFFFu || mpEngine == nullptr)
        return;
    const KWList<IDisplayable*>& display = mpEngine->mlistDisplay;
    for (int32_t sl = 0; sl < display.Size(); ++sl)
        if (const auto* pElement = dynamic_cast<const RZElement*>(display.Get(sl));
            pElement != nullptr && pElement->mulCreationID == ulId)
        {
            ulHandle = VMCore::mHandleRegistry.GetHandle(static_cast<const RZLevelElement*>(pElement));
            return;
        }
}

void RZEngine::SerializeLocation(KWFile& file, uint32_t& ulHandle)
{
    if (file.IsWriting())
    {
        // Only a point has a place to save; lines and zones load as none.
        RZObjectScript* pObject = RZWorldScript::Get().GetLocation(ulHandle);
        // The presence byte decides the record's length: after 0 nothing follows, after 1 come a
        // zero byte, x, y, layer, active flag and sector. The reading half below must keep this
        // order.
        uint8_t ubPresent = pObject != nullptr && pObject->mulKind == RZObjectScript::kPoint ? 1 : 0;
        if (!file.SerializeValue(ubPresent) || ubPresent == 0)
            return;
        auto* pPoint = static_cast<RZPointScript*>(pObject);
        uint8_t ubZero = 0;
        float fX = pPoint->x;
        float fY = pPoint->y;
        uint16_t uwLayer = pPoint->muwLayer;
        uint8_t ubActive = pPoint->mbActive ? 1 : 0;
        RZSector* pSector = pPoint->mpSector;
        if (file.SerializeValue(ubZero) && file.SerializeValue(fX) && file.SerializeValue(fY) &&
            file.SerializeValue(uwLayer) && file.SerializeValue(ubActive))
            RZFastFindGrid::SerializeSectorPointer(file, &pSector);
        return;
    }
    ulHandle = 0;
    uint8_t ubPresent = 0;
    if (!file.SerializeValue(ubPresent) || ubPresent == 0)
        return;
    uint8_t ubZero = 0;
    float fX = 0.0f;
    float fY = 0.0f;
    uint16_t uwLayer = 0;
    uint8_t ubActive = 0;
    RZSector* pSector = nullptr;
    // The point is created only once every field has been read, so a failed read leaves handle 0
    // and nothing to free.
    if (!file.SerializeValue(ubZero) || !file.SerializeValue(fX) || !file.SerializeValue(fY) ||
        !file.SerializeValue(uwLayer) || !file.SerializeValue(ubActive) ||
        !RZFastFindGrid::SerializeSectorPointer(file, &pSector))
        return;
    auto* pPoint = new RZPointScript();
    pPoint->x = fX;
    pPoint->y = fY;
    pPoint->muwLayer = uwLayer;
    pPoint->mpSector = pSector;
    pPoint->mbActive = ubActive != 0;
    // A result of 0 means the point was not stored, so it still belongs to this method and is
    // deleted here.
    ulHandle = RZWorldScript::Get().StoreLocation(pPoint);
    if (ulHandle == 0)
        delete pPoint;
}
