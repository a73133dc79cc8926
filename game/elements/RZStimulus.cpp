// The stimulus record of a save. References without a stated format are
// brain-format indices; the NPC and a noise's source are world-format.
#include "RZStimulus.h"

#include <cmath>

#include "KWFile.h"
#include "RZElementActorHuman.h"
#include "RZElementActorNPC.h"
#include "RZElementObject.h"
#include "RZElementTarget.h"
#include "RZFastFindGrid.h"
#include "RZSaveField.h"
#include "RZSpriteEngine.h"
#include "Toolbox.h"

using rz_save::Refuse;
using rz_save::Value;

// When writing, the element is looked up first, and the result goes through a local pointer so
// that the caller's own reference is left untouched. Reading, or writing null, goes straight
// through. The cast is not checked at run time, so a non-null element passed for writing must be
// an RZSpriteElement.
bool RZSerializeWorldReference(KWFile& file, RZElement*& pElement)
{
    if (file.IsWriting() && pElement != nullptr)
    {
        RZElement* pPresent = nullptr;
        if (RZSpriteEngine::Elements().Find(static_cast<RZSpriteElement*>(pElement), true) != -1)
            pPresent = pElement;
        return RZSerializeElementPointer(file, pPresent);
    }
    return RZSerializeElementPointer(file, pElement);
}

namespace
{
// A brain-format reference that must be null or a T; kept as a Stored.
template <typename T, typename Stored>
bool Reference(KWFile& file, Stored*& pStored, const char* pszWhat)
{
    // Stored may be a wider type than T: the human in trouble is held as a plain RZElement but
    // must still be an actor. On reading, a null reference is accepted, while an element of the
    // wrong type is refused before the caller's pointer changes.
    RZElement* pElement = pStored;
    if (!RZSerializeElementIndex(file, pElement))
        return false;
    if (file.IsReading())
    {
        T* p = dynamic_cast<T*>(pElement);
        if (pElement != nullptr && p == nullptr)
            return Refuse(pszWhat);
        pStored = p;
    }
    return true;
}

bool Point(KWFile& file, KWGeoPoint2D& point)
{
    return Value(file, point.x) && Value(file, point.y);
}

// x, y, sector, layer: the order of every kind but the noise's.
bool SectorThenLayer(KWFile& file, RZLocation& location)
{
    return Point(file, location) && RZFastFindGrid::SerializeSectorPointer(file, &location.mpSector) &&
           Value(file, location.muwLayer);
}

// The layer precedes the sector here, the reverse of SectorThenLayer, so that helper cannot be
// used without breaking the record.
bool Noise(KWFile& file, RZnoise& noise)
{
    if (!Point(file, noise.mLocation) || !Value(file, noise.mLocation.muwLayer) ||
        !RZFastFindGrid::SerializeSectorPointer(file, &noise.mLocation.mpSector) || !Value(file, noise.mulType) ||
        !Value(file, noise.muwRadius))
        return false;
    // The record has no float for the height: whole units, clamped to 16 bits.
    uint16_t uwHeight = 0;
    if (file.IsWriting())
    {
        const float f = std::trunc(noise.mfHeight);
        // The negated test also sends a value that is not a number to 0, and both bounds come
        // before the cast, which is undefined outside 16 bits. So 12.9 is saved as 12, -3 as 0 and
        // 70000 as 65535.
        uwHeight = !(f > 0.0f) ? 0 : f >= 65535.0f ? 65535 : static_cast<uint16_t>(f);
    }
    if (!Value(file, uwHeight))
        return false;
    if (file.IsReading())
        noise.mfHeight = static_cast<float>(uwHeight);
    return RZSerializeWorldReference(file, noise.mpSource);
}
}  // namespace

bool RZStimulus::Serialize(KWFile& file)
{
    const bool bReading = file.IsReading();
    // Kinds without fields of their own cannot be saved.
    if (!bReading && (mulPayloadKind == RZPayloadKind::kUndefined || mulPayloadKind > RZPayloadKind::kTarget))
        return false;
    if (!Toolbox::ValidateStream(file, "RZStimulus") || !Value(file, mubFlag))
        return false;
    // Type and kind pass through plain integers, so values read from a file are checked before
    // they reach the members. The kind must be settled here because the switch below uses it to
    // decide which fields follow.
    uint32_t ulType = mType;
    uint32_t ulKind = mulPayloadKind;
    if (!Value(file, ulType) || !Value(file, ulKind))
        return false;
    if (bReading)
    {
        if (ulType > EVENT_STATE_ORDERED)
            return Refuse("a stimulus type above 29");
        if (ulKind == RZPayloadKind::kUndefined || ulKind > RZPayloadKind::kTarget)
            return Refuse("a stimulus payload that cannot be saved");
        mType = static_cast<RZstimulusType>(ulType);
        mulPayloadKind = ulKind;
    }
    // The serialiser takes a reference to a base pointer, which the NPC member cannot bind to;
    // hence this local and the checked cast back after reading.
    RZElement* pNPC = mpNPC;
    if (!RZSerializeWorldReference(file, pNPC))
        return false;
    if (bReading)
    {
        auto* pTyped = dynamic_cast<RZElementActorNPC*>(pNPC);
        if (pNPC != nullptr && pTyped == nullptr)
            return Refuse("a stimulus NPC that is not an NPC");
        mpNPC = pTyped;
    }

    RZstimulusInfo& info = mInfo;
    switch (mulPayloadKind)
    {
    case RZPayloadKind::kNoise:
        return Noise(file, info.mNoise);
    case RZPayloadKind::kLocation:
        return SectorThenLayer(file, info.mLocation);
    case RZPayloadKind::kHuman:
        return Reference<RZElementActorHuman>(file, info.mpHuman, "a stimulus human that is not a human");
    case RZPayloadKind::kHint:
        // The caller may be any element, so its index is read without a type check.
        return SectorThenLayer(file, info.mHint.mLocation) && RZSerializeElementIndex(file, info.mHint.mpCaller) &&
               Value(file, info.mHint.muwValue);
    case RZPayloadKind::kObject:
        return Reference<RZElementObject>(file, info.mpObject, "a stimulus object that is not an object");
    case RZPayloadKind::kTwoElements:
        if (!RZSerializeElementIndex(file, info.mapElements[0]) || !RZSerializeElementIndex(file, info.mapElements[1]))
            return false;
        // Kind 6 stores its two elements and then all the combat fields of kind 7. Stopping here
        // would leave those fields unread and shift everything after them.
        [[fallthrough]];
    case RZPayloadKind::kCombatInfo:
        return SectorThenLayer(file, info.mCombatInfo.mLocation) &&
               Reference<RZElementActorHuman>(file, info.mCombatInfo.mpHumanInTrouble, "a human in trouble that is not a human");
    case RZPayloadKind::kDoorCombatInfo:
        // Both numbers come before the location, unlike the member order in the struct; the record
        // follows this sequence.
        return Value(file, info.mDoorCombatInfo.mulFirst) && Value(file, info.mDoorCombatInfo.mulSecond) &&
               SectorThenLayer(file, info.mDoorCombatInfo.mLocation) &&
               RZSerializeElementIndex(file, info.mDoorCombatInfo.mpElement);
    case RZPayloadKind::kValue:
        return Value(file, info.muwValue);
    case RZPayloadKind::kTarget:
        return Reference<RZElementTarget>(file, info.mpTarget, "a stimulus target that is not a target");
    // Only kind 0 gets this far, since the other kinds without a case were turned away above; its
    // record ends with the NPC.
    default:
        return true;
    }
}
