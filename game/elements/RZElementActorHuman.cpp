/*
 * Runs a person's tick, answers questions about its condition, computes points on its body and
 * reads or writes its save section. The tick wears off the hurt flash and unconsciousness, lets
 * the base class play the current order, and only then refreshes the noise and the perception. The
 * questions and body points are worked out on demand from posture, sprite and character state, so
 * nothing has to be kept in step. Saving and loading share one routine, so the order of its calls
 * is the file format. Loading needs a character state already attached and stops at the first bad
 * value, leaving what was read before it in place.
 */
#include "RZElementActorHuman.h"

#include "KWError.h"
#include "KWFile.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZLevelEngine.h"
#include "RZLevelTypes.h"
#include "RZSaveField.h"
#include "RZSector.h"
#include "RZSectorMotion.h"
#include "RZSpriteEngine.h"
#include "RZStateHuman.h"
#include "Toolbox.h"

namespace
{
using rz_save::Flag;
using rz_save::Refuse;
using rz_save::Value;

// The unconsciousness counter runs down by one point every this many ticks.
constexpr uint32_t kulUnconsciousnessPeriod = 30;
// The substate of an NPC put to sleep from the start, whose knock-out lasts.
constexpr uint32_t kulSubstateSleepingFromStart = 3;

// The comparison is by plain number, which lets IsCrossingWindow pass animation codes through it
// as well.
bool InPostures(RZposture posture, std::initializer_list<RZposture> postures)
{
    for (RZposture p : postures)
        if (p == posture)
            return true;
    return false;
}

// This relies on the numbering: every posture from kLying to kCarriedHandcuffed counts, so a value
// added between them would count too.
bool IsLyingOrCarried(RZposture posture) { return posture >= RZPosture::kLying && posture <= RZPosture::kCarriedHandcuffed; }

// Every u32 the noise record holds in place of a pointer or that carries no
// meaning is written 0.
bool Placeholder(KWFile& file, uint32_t ulBytes)
{
    // Writing puts out zeros and reading drops the bytes into this buffer, so ulBytes must not
    // exceed 4.
    uint8_t aub[4] = {0, 0, 0, 0};
    return rz_save::Field(file, aub, static_cast<int32_t>(ulBytes));
}

// The produced noise in its 36-byte record. Reading keeps this human as the
// source and leaves the sector to the next refresh.
bool SerializeNoise(KWFile& file, RZnoise& noise)
{
    // The fields add up to 4+4+4+2+2+4+4+2+2+4+4 = 36 bytes. The layer goes through a local copy
    // and is stored only when the whole record has been read.
    uint16_t uwLayer = noise.mLocation.muwLayer;
    if (!Placeholder(file, 4) || !Value(file, noise.mLocation.x) || !Value(file, noise.mLocation.y) ||
        !Value(file, uwLayer) || !Placeholder(file, 2) || !Placeholder(file, 4) || !Value(file, noise.mulType) ||
        !Value(file, noise.muwRadius) || !Placeholder(file, 2) || !Value(file, noise.mfHeight) ||
        !Placeholder(file, 4))
        return false;
    noise.mLocation.muwLayer = uwLayer;
    return true;
}

bool SerializeDetectable(KWFile& file, RZDetectable& entry)
{
    if (!Toolbox::ValidateStream(file, "RZDetectable"))
        return false;
    // With the index at the end an entry holds 4+1+1+2+2 = 10 bytes after its tag, the size that
    // the count check in Serialize relies on.
    if (!Value(file, entry.mulType) || !Flag(file, entry.mbSeen) || !Flag(file, entry.mbWeaponReported) ||
        !Value(file, entry.muwCounter))
        return false;
    // Whether the entry was heard is not in the file, so a loaded entry starts as not heard.
    if (file.IsReading())
        entry.mbHeard = false;
    return RZSerializeElementIndex(file, entry.mpElement);
}

// The bytes left to read, for the counts of a section.
uint32_t BytesLeft(const KWFile& file) { return file.GetSize() - file.GetPosition(); }
}  // namespace

// ---- Construction ----------------------------------------------------------------

RZElementActorHuman::RZElementActorHuman(uint32_t ulType, bool bDisplayed) : RZElementActor(ulType, bDisplayed)
{
    CheckType(IsActor(), "RZElementActorHuman", "IsActor()");
    CheckType(!IsFXBase(), "RZElementActorHuman", "! IsFXBase()");
    CheckType(!IsFXMasked(), "RZElementActorHuman", "! IsFXMasked()");
    CheckType(!IsFXTarget(), "RZElementActorHuman", "! IsFXTarget()");
    CheckType(!IsBonus(), "RZElementActorHuman", "! IsBonus()");
    CheckType(!IsProjectile(), "RZElementActorHuman", "! IsProjectile()");
    CheckType(!IsOtherObject(), "RZElementActorHuman", "! IsOtherObject()");
    mProducedNoise.mulType = RZNoiseKind::kHuman;
    mProducedNoise.mpSource = this;
    mRepulsivePoint.SetForce(kfStandingRadius, kfStandingStrength);
}

RZElementActorHuman::~RZElementActorHuman()
{
    if (mbOwnsState)
        delete mpStateHuman;
}

// ---- Tick ------------------------------------------------------------------------------

bool RZElementActorHuman::Hourglass()
{
    if (muwHurtFlash != 0)
        --muwHurtFlash;
    // An NPC in the sleeping substate is skipped, so its counter does not run down here.
    if (mpStateHuman != nullptr && mpStateHuman->mulUnconsciousness != 0 &&
        !(IsNPC() && GetAISubstate() == kulSubstateSleepingFromStart))
    {
        // The creation id enters the phase so that knocked-out humans do not
        // all wake on one tick; the sum wraps in 32 bits.
        const uint32_t ulPhase = RZLevelEngine::Get().GetTickCounter() + mulCreationID;
        // At tick 100 a human with creation id 20 has phase 120, a multiple of 30, and loses a
        // point; one with id 21 lost its point a tick earlier. Ten points therefore last about 300
        // ticks.
        if (ulPhase % kulUnconsciousnessPeriod == 0)
            AddUnconsciousness(-1, nullptr);
    }
    // A value of 0 is lifted to 1 as soon as the human is neither lying nor carried; otherwise it
    // stays 0.
    if (mulPerceiving == 0 && !IsLyingOrCarried(GetPosture()))
        mulPerceiving = 1;
    // The base tick may move the human, so noise and detection come after it and work with this
    // tick's position. If it fails, both are skipped.
    if (!RZElementActor::Hourglass())
        return false;
    RefreshProducedNoise();
    UpdateDetection(false);
    return true;
}

// ---- State questions ----------------------------------------------------------------

bool RZElementActorHuman::IsKnockedOut() const { return IsUnconscious(); }

bool RZElementActorHuman::IsVIP()
{
    const RZProfileHuman* pProfile = GetProfile();
    // A human without a character state or profile is no VIP.
    return pProfile != nullptr && pProfile->mslVIP != 0;
}

bool RZElementActorHuman::IsTied() const
{
    // Being carried changes the posture, so the carried form has to be tested too; IsHandcuffed
    // does the same.
    const RZposture posture = GetPosture();
    return posture == RZPosture::kTiedUp || posture == RZPosture::kCarriedTiedUp;
}

bool RZElementActorHuman::IsHandcuffed() const
{
    const RZposture posture = GetPosture();
    return posture == RZPosture::kHandcuffed || posture == RZPosture::kCarriedHandcuffed;
}

bool RZElementActorHuman::IsCrossingWindow() const
{
    // A window crossing shows only in the sprite's current animation, so these codes must match
    // the animations that the crossing plays.
    return InPostures(mpSprite->mulCurrentAnimation, {450, 451, 459, 460});
}

bool RZElementActorHuman::IsOutOfOrder() const
{
    // Being carried is enough, even for a human who is conscious and free.
    return IsDead() || IsUnconscious() || IsTied() || IsHandcuffed() || mpCarrier != nullptr;
}

RZSectorMotionArea* RZElementActorHuman::GetBuilding() const
{
    RZSector* pSector = mpSprite->mpSector;
    if (pSector == nullptr || (pSector->mType & RZSectorType::kBuilding) == 0)
        return nullptr;
    return dynamic_cast<RZSectorMotionArea*>(pSector);
}

// A sprite with a gate counts as inside even when its sector is no building. True here therefore
// does not promise that GetBuilding returns an area.
bool RZElementActorHuman::IsInsideBuilding() const { return mpSprite->mpGate != nullptr || GetBuilding() != nullptr; }

RZSpriteElement* RZElementActorHuman::GetCarrier() const { return mpCarrier; }

RZLevelElement* RZElementActorHuman::GetCarried() const { return mpCarried; }

const void* RZElementActorHuman::GetInventoryObject(const RZLevelProfileObject* pProfile) const
{
    // The cast also selects the overload for RZProfileObject; passing pProfile unchanged would
    // call this function again without end.
    return GetInventoryObject(dynamic_cast<const RZProfileObject*>(pProfile));
}

// ---- Body points ---------------------------------------------------------------------

namespace
{
bool HasCornices(const RZSector* pSector)
{
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(pSector);
    return pArea != nullptr && pArea->mbCornice;
}

void MoveForward(KWGeoPoint3D& point, const KWGeoVector2D& direction, float fDistance)
{
    // Only the map position shifts and the height stays. A negative distance moves the point
    // backwards.
    point.x += direction.x * fDistance;
    point.y += direction.y * fDistance;
}
}  // namespace

void RZElementActorHuman::ComputeDetectionPoint(KWGeoPoint3D& point) const
{
    // A posture in none of the lists leaves the point at foot height. Posture 6 counts as 25 high
    // here but as 10 in ComputeEyesPoint: at height 100 the results are 125 and 110.
    point = mpSprite->GetPosition3D();
    const RZposture posture = GetPosture();
    if (InPostures(posture, {1, 4, 13, 14, 15}))
        point.z += 45.0f;
    else if (InPostures(posture, {2, 16, 3, 7, 6}))
        point.z += 25.0f;
    else if (InPostures(posture, {5, 8, 9, 10, 11, 12}))
        point.z += 10.0f;
}

void RZElementActorHuman::ComputeEyesPoint(KWGeoPoint3D& point, RZposture posture) const
{
    // kCurrent asks for the posture held now. Any other value gives the eyes as they would be in
    // that posture, without the human taking it.
    if (posture == RZPosture::kCurrent)
        posture = GetPosture();
    point = mpSprite->GetPosition3D();
    const KWGeoVector2D forward = GetDirectionVector();
    if (InPostures(posture, {1, 4, 13, 14, 15}))
    {
        point.z += 45.0f;
        // In an area with cornices, upright eyes lie 30 units ahead of the body; elsewhere they
        // stay straight above the position.
        if (HasCornices(mpSprite->mpSector))
            MoveForward(point, forward, 30.0f);
    }
    else if (InPostures(posture, {2, 16}))
    {
        point.z += 35.0f;
        if (IsPC())
            MoveForward(point, forward, 30.0f);
    }
    else if (InPostures(posture, {3, 7}))
        point.z += 25.0f;
    else if (InPostures(posture, {5, 6, 8, 9, 10, 11, 12}))
    {
        // A lying body has its head behind its position: the eyes go 25 back while
        // ComputeFeetPoint goes 25 forward, so the two are 50 units apart along the facing
        // direction.
        point.z += 10.0f;
        MoveForward(point, forward, -25.0f);
    }
}

void RZElementActorHuman::ComputeBeltPoint(KWGeoPoint3D& point) const
{
    point = mpSprite->GetPosition3D();
    const RZposture posture = GetPosture();
    // Standing falls into the last branch, as does any posture not listed, and gets 25.
    if (InPostures(posture, {2, 16, 3, 7}))
        point.z += 10.0f;
    else if (InPostures(posture, {5, 6, 8, 9, 10, 11, 12}))
        point.z += 5.0f;
    else
        point.z += 25.0f;
}

void RZElementActorHuman::ComputeFeetPoint(KWGeoPoint3D& point) const
{
    point = mpSprite->GetPosition3D();
    point.z += 5.0f;
    if (InPostures(GetPosture(), {5, 6, 8, 9, 10, 11, 12}))
        MoveForward(point, GetDirectionVector(), 25.0f);
}

namespace
{
float HandHeight(RZposture posture, bool bSecondForm)
{
    // The two ComputeHandPoint overloads differ only for postures 3 and 7: the one that is given
    // an animation passes true and gets 40, the other gets 10.
    if (InPostures(posture, {2, 16}))
        return 10.0f;
    if (InPostures(posture, {3, 7}))
        return bSecondForm ? 40.0f : 10.0f;
    if (InPostures(posture, {5, 6, 8, 9, 10, 11, 12}))
        return 5.0f;
    if (posture == RZPosture::kStandingAfterShot)
        return 55.0f;
    return 40.0f;
}
}  // namespace

void RZElementActorHuman::ComputeHandPoint(KWGeoPoint3D& point, float fHeight) const
{
    // The hand comes from the anchor point of the sprite row now shown. The sprite's height is
    // added to y, while the hand's own height enters only z: anchor y 5, sprite y 200, height 30
    // and hand height 40 give y 235 and z 70.
    const KWGeoVector3D& position = mpSprite->GetPosition3D();
    const KWGeoPoint2D anchor = mpSprite->GetPoint(mpSprite->mulCurrentRow);
    const KWGeoPoint2D& screen = mpSprite->GetPositionSprite();
    point.x = anchor.x + screen.x;
    point.y = anchor.y + screen.y + position.z;
    point.z = position.z + (fHeight >= 0.0f ? fHeight : HandHeight(GetPosture(), false));
}

void RZElementActorHuman::ComputeHandPoint(KWGeoPoint3D& point, int32_t slDirection, RZanimation animation,
                                           RZposture posture) const
{
    const KWGeoVector3D& position = mpSprite->GetPosition3D();
    // The anchor is looked up for the given animation and direction, so the hand can be found for
    // a frame that is not being shown.
    const KWGeoPoint2D anchor = mpSprite->GetPoint(animation, slDirection);
    const KWGeoPoint2D& screen = mpSprite->GetPositionSprite();
    point.x = anchor.x + screen.x;
    point.y = anchor.y + screen.y + position.z;
    point.z = position.z + HandHeight(posture, true);
}

// ---- Element index references ------------------------------------------------------

bool RZSerializeElementIndex(KWFile& file, RZElement*& pElement)
{
    // The index is a position in this array. A reference survives saving only if the array has the
    // same order when the file is loaded.
    const KWList<RZSpriteElement*>& elements = RZSpriteEngine::Elements();
    uint16_t uwIndex = RZElementActorHuman::kuwNoElementIndex;
    if (file.IsWriting() && pElement != nullptr)
    {
        // The search stops short of 54321, so a real index cannot be mistaken for the "none"
        // marker. An element at that position or beyond is written as none.
        int32_t sl = 0;
        const int32_t slCount = elements.Size();
        for (; sl < slCount && sl < RZElementActorHuman::kuwNoElementIndex; ++sl)
            if (elements.Get(sl) == static_cast<RZSpriteElement*>(pElement))
                break;
        if (sl < slCount && sl < RZElementActorHuman::kuwNoElementIndex)
            uwIndex = static_cast<uint16_t>(sl);
    }
    if (!Value(file, uwIndex))
        return false;
    if (file.IsWriting())
        return true;
    // Cleared first, so a refused index leaves null rather than the old pointer.
    pElement = nullptr;
    if (uwIndex == RZElementActorHuman::kuwNoElementIndex)
        return true;
    if (uwIndex >= elements.GetSize())
        return Refuse("an element index beyond the world's elements");
    // The array holds sprite elements, and some may not be an RZElement. Such a slot, like an
    // empty one, is refused.
    pElement = dynamic_cast<RZElement*>(elements.Get(uwIndex));
    if (pElement == nullptr)
        return Refuse("an element index naming no element");
    return true;
}

// ---- Save section ----------------------------------------------------------------------

bool RZElementActorHuman::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZElementActorHuman"))
        return false;
    if (!RZElementActor::Serialize(file))
        return false;
    // The reserved bytes are written as 0, and their values are dropped on reading.
    uint8_t ubReserved = 0;
    if (!Flag(file, mbDetectableForEverybody) || !Value(file, ubReserved) || !Flag(file, mbInvisible))
        return false;
    ubReserved = 0;
    if (!Value(file, ubReserved))
        return false;

    // The pointer travels as a plain RZElement, so after reading it has to be narrowed again. A
    // null carrier is accepted, one of the wrong kind is refused, and writing leaves the member
    // alone. The held object below works the same way.
    RZElement* pCarrier = mpCarrier;
    if (!RZSerializeElementPointer(file, pCarrier))
        return false;
    if (file.IsReading())
    {
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(pCarrier);
        if (pCarrier != nullptr && pHuman == nullptr)
            return Refuse("a carrier that is not a human");
        mpCarrier = pHuman;
    }
    RZElement* pHeld = mpHeldObject;
    if (!RZSerializeElementPointer(file, pHeld))
        return false;
    if (file.IsReading())
    {
        auto* pObject = dynamic_cast<RZElementObject*>(pHeld);
        if (pHeld != nullptr && pObject == nullptr)
            return Refuse("a held object that is not an object");
        mpHeldObject = pObject;
    }

    if (!mRepulsivePoint.Serialize(file) || !Flag(file, mbIntersectsCorpse))
        return false;
    if (!SerializeNoise(file, mProducedNoise))
        return false;
    if (file.IsReading())
        mProducedNoise.mpSource = this;

    // The state is filled in place and not created here, so it must be attached before loading.
    if (mpStateHuman == nullptr)
        return Refuse("a human without a character state");
    if (!mpStateHuman->Serialize(file))
        return false;

    // Queued shots: none are kept; the sequence-element ids of an old save
    // are read and dropped, since nothing uses them.
    uint32_t ulShots = 0;
    if (!Value(file, ulShots))
        return false;
    if (file.IsReading())
    {
        // Each id takes 4 bytes, so 40 bytes left allow at most 10. Dividing the bytes left,
        // rather than multiplying the count, keeps a huge count from overflowing the check.
        if (ulShots > BytesLeft(file) / 4)
            return Refuse("more queued shots than bytes left");
        for (uint32_t ul = 0; ul < ulShots; ++ul)
        {
            uint32_t ulId = 0;
            if (!Value(file, ulId))
                return false;
        }
    }

    // The lists follow one another by index, each with its own count, so changing kLists or the
    // order of the kinds changes the file format.
    for (uint32_t ulList = 0; ulList < RZDetectableKind::kLists; ++ulList)
    {
        RZDetectableList& list = mlDetectables[ulList];
        uint32_t ulCount = list.GetSize();
        if (!Value(file, ulCount))
            return false;
        if (file.IsWriting())
        {
            for (int32_t sl = 0; sl < list.Size(); ++sl)
                if (!SerializeDetectable(file, list[sl]))
                    return false;
            continue;
        }
        // An entry is a 16-byte tag and 10 bytes.
        if (ulCount > BytesLeft(file) / 26)
            return Refuse("more detectables than bytes left");
        // The old entries go only after the count has been accepted. With 52 bytes left, for
        // example, a count of 3 is refused and the list stays as it was.
        list.Clear();
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            RZDetectable entry;
            if (!SerializeDetectable(file, entry))
                return false;
            list.InsertLast(entry);
        }
    }

    if (!Value(file, mulPerceiving) || !Value(file, mfViewRange))
        return false;

    if (file.IsWriting())
    {
        uint32_t ulCount = static_cast<uint32_t>(mpStateHuman->mvecInventory.size());
        if (!Value(file, ulCount))
            return false;
        for (RZElementObject* pObject : mpStateHuman->mvecInventory)
        {
            RZElement* pElement = pObject;
            if (!RZSerializeElementPointer(file, pElement))
                return false;
        }
    }
    else
    {
        // Emptying goes through the virtual removal, so overrides take part in it, and the loop
        // ends only if each call shrinks the vector. The cast is needed because a bare 0 would fit
        // the pointer overload equally well.
        while (!mpStateHuman->mvecInventory.empty())
            RemoveInventoryObject(static_cast<uint32_t>(0), true);
        uint32_t ulCount = 0;
        if (!Value(file, ulCount))
            return false;
        if (ulCount > BytesLeft(file) / 4)
            return Refuse("more inventory objects than bytes left");
        for (uint32_t ul = 0; ul < ulCount; ++ul)
        {
            RZElement* pElement = nullptr;
            if (!RZSerializeElementPointer(file, pElement))
                return false;
            auto* pObject = dynamic_cast<RZElementObject*>(pElement);
            // A null reference fails here as well: unlike the carrier or the held object, an
            // inventory entry may not be empty.
            if (pObject == nullptr)
                return Refuse("an inventory entry that is not an object");
            // Objects are added one by one in file order through the virtual operation, not pushed
            // straight into the vector.
            AddInventoryObject(pObject, true);
        }
    }

    if (!Value(file, muwHurtFlash))
        return false;
    // This comes last, when the position and the rest have been restored. It also runs after
    // writing.
    InitializeIllumination();
    return true;
}
