// One link of a chain of changes the world carries out together: a mouse
// cursor change, a sound started or a sound stopped. Chains are walked from
// their first link (RZEngine::PerformProcessChange).
#pragma once

#include <cstdint>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "RZLevelTypes.h"

class RZSoundSource;

class RZChange
{
public:
    static constexpr uint32_t kulEmpty = 0;
    static constexpr uint32_t kulMouse = 1;
    static constexpr uint32_t kulSound = 4;
    static constexpr uint32_t kulSoundStop = 5;

    RZChange();

    void Clear();
    // Each setter answers whether the record was empty before.
    bool SetAsMouseChange(uint16_t uwCursor, uint32_t ulParameter, const RZChange* pNext);
    // Keeps the record's kind.
    bool SetAsRectangle(const KWGeoBoundingBox2D& box, const RZChange* pNext);
    bool SetAsSound(uint16_t uwSample, const KWGeoPoint2D& point, RZmaterial material, const RZChange* pNext);
    // The two sound-source setters keep the record's next change.
    bool SetAsSound(RZSoundSource* pSource, const RZChange* pNext);
    bool SetAsSoundStop(RZSoundSource* pSource, const RZChange* pNext);
    // True when there was no next change.
    bool AddLinkedElement(const RZChange* pNext);
    const RZChange* GetNextElement() const { return mpNext; }

    const RZChange* mpNext = nullptr;
    uint32_t mulKind = kulEmpty;
    uint16_t muwCursor = 0;
    uint32_t mulParameter = 0;
    KWGeoBoundingBox2D mBox;
    bool mbOneShot = false;
    // Forgotten once a stop deleted it, so no later start hands on a freed source.
    mutable RZSoundSource* mpSoundSource = nullptr;
    uint16_t muwSample = 0;
    RZmaterial mMaterial = 0;
    KWGeoPoint2D mPoint;
};

// The simulator: no behaviour of its own, one instance made on first use.
class RZSimulator
{
public:
    virtual ~RZSimulator() = default;
    static RZSimulator* GetInstance();
    static RZSimulator* mpInstance;
};
