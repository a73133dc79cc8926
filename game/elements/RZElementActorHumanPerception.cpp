// What a human perceives: the five detectable lists, the sight build-up of
// each entry per tick and the reports of what came into and out of view,
// the hearing of hostile humans and of noise events, the brains' direct
// sight tests and the noise the human makes itself.
#include <algorithm>
#include <bit>
#include <cmath>

#include <emmintrin.h>

#include "KWError.h"
#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZElementsArtificialIntelligence.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZPerception.h"
#include "RZSectorMotion.h"
#include "RZSightObstacle.h"
#include "RZStateHuman.h"

namespace
{
// The pending marks of an entry between the scan of a list and its reports.
constexpr uint8_t kubDetected = 0x1;
constexpr uint8_t kubLost = 0x2;
constexpr uint8_t kubHeard = 0x4;
constexpr uint8_t kubNotHeard = 0x8;

// Every element of the object family is an RZElementObject: its constructor checks it.
bool IsObjectFamily(const RZElement* p) { return (p->mulType & 3) == 3; }

RZElementActorHuman* AsHuman(RZElement* p)
{
    return p != nullptr && p->IsActor() ? dynamic_cast<RZElementActorHuman*>(p) : nullptr;
}

// The entry's element as a human; the answer of the cast is kept in the
// entry and holds while the entry's element is the same.
RZElementActorHuman* HumanOf(RZDetectable& entry)
{
    RZElementActorHuman* p = entry.mpHuman;
    if (p != nullptr && static_cast<RZElement*>(p) == entry.mpElement)
        return p;
    p = AsHuman(entry.mpElement);
    entry.mpHuman = p;
    return p;
}

bool IsInHand(const RZElement* p)
{
    return IsObjectFamily(p) && static_cast<const RZElementObject*>(p)->mpHolder != nullptr;
}

bool OnCornice(const RZSector* pSector)
{
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(pSector);
    return pArea != nullptr && pArea->mbCornice;
}

// What does not change from one entry to the next while a human scans its
// lists: its eye, facing, range, near radius, ledge, the grid, and whether
// the police truce blinds it to camp 1.
struct Seer
{
    RZPerception::RZsightTest mTest;
    float mfViewRange = 0.0f;
    const RZFastFindGrid* mpGrid = nullptr;
    bool mbTruceBlind = false;

    explicit Seer(RZElementActorHuman& human)
    {
        human.ComputeEyesPoint(mTest.mEye, RZPosture::kCurrent);
        mTest.mFacing = human.GetDirectionVector();
        mTest.mfNearSquared = human.IsNPC() ? RZPerception::kfNearSquaredNPC : RZPerception::kfNearSquaredOther;
        mTest.mbOnCornice = OnCornice(human.GetSprite()->mpSector);
        mfViewRange = human.mfViewRange;
        mpGrid = human.mpFastFindGrid;
        mbTruceBlind = (human.mulType & 31) == RZElementType::kSoldier && RZElementsEngine::Get().IsPoliceTruce() &&
                       human.IsCop();
    }

    // Without a level nothing stands in the way.
    bool IsLineFree(const KWGeoPoint3D& target) const
    {
        return mpGrid == nullptr || mpGrid->IsReachable(mTest.mEye, target, RZSightObstacleType::kSight);
    }

    // The first test of the visibility at range factor 1, on the map point
    // alone: true when the point lies outside the range's square.
    bool IsOutsideRange(const KWGeoVector3D& at) const
    {
        const float fDx = at.x - mTest.mEye.x, fDy = (at.y - mTest.mEye.y) * RZPerception::kfIsoStretch;
        return std::max(std::fabs(fDx), std::fabs(fDy)) > mfViewRange;
    }

    float Visibility(const KWGeoPoint3D& target, float fFactor, bool bAllAround) const
    {
        RZPerception::RZsightTest test = mTest;
        test.mfRange = fFactor * mfViewRange;
        test.mbAllAround = bAllAround;
        return RZPerception::GeometricalVisibility(test, target, [&] { return IsLineFree(target); });
    }
};

KWGeoPoint3D PointAbove(const RZElement* p, float fHeight)
{
    const KWGeoVector3D& position = p->GetSprite()->GetPosition3D();
    return KWGeoPoint3D(position.x, position.y, position.z + fHeight);
}

float SubjectiveVisibility(RZElementActorHuman& self, const Seer& seer, RZDetectable& entry)
{
    RZElement* pElement = entry.mpElement;
    if (self.mulPerceiving != 1 || pElement == nullptr || !pElement->mbActive)
        return 0.0f;
    switch (entry.mulType)
    {
        case RZDetectableKind::kHostileHuman:
        {
            RZElementActorHuman* pTarget = HumanOf(entry);
            if (pTarget == nullptr || pTarget->mbInvisible)
                return 0.0f;
            // Under the truce a police soldier does not see a gangster of camp 1.
            if (seer.mbTruceBlind && pTarget->IsPC() && pTarget->GetCamp() == 1)
                return 0.0f;
            const bool bAllAround =
                (pTarget->mulType & 31) == RZElementType::kCivilian && pTarget->GetEscorter() == &self;
            KWGeoPoint3D point;
            pTarget->ComputeDetectionPoint(point);
            const float fV = seer.Visibility(point, pTarget->GetDiscretionRangeFactor(entry.mbSeen), bAllAround);
            return fV < 1.0f ? fV : 1.0f;
        }
        case RZDetectableKind::kFallenComrade:
        {
            KWGeoPoint3D point;
            pElement->ComputeDetectionPoint(point);
            const float fV = seer.Visibility(point, 1.0f, false);
            return fV < 1.0f ? fV : 1.0f;
        }
        case RZDetectableKind::kObject:
        {
            if (IsInHand(pElement))
                return 0.0f;
            const bool bAllAround = self.IsPC() && entry.mbSeen;
            return seer.Visibility(PointAbove(pElement, 10.0f), 1.0f, bAllAround) != 0.0f ? 1.0f : 0.0f;
        }
        case RZDetectableKind::kTarget:
        {
            if (!self.IsPC() && pElement->GetSprite()->mulCurrentAnimation == 0)
                return 0.0f;
            const bool bAllAround = self.IsPC() && entry.mbSeen;
            return seer.Visibility(PointAbove(pElement, 10.0f), 1.0f, bAllAround) != 0.0f ? 1.0f : 0.0f;
        }
        default:
            return 0.0f;
    }
}

// The search box of an update: the ground position +- (R2, R2 cos 35).
struct SearchBox
{
    float mfLeft, mfRight, mfTop, mfBottom;

    SearchBox(const KWGeoPoint2D& ground, float fReachX)
    {
        const float fReachY = fReachX * RZPerception::kfIsoRatio;
        mfLeft = ground.x - fReachX;
        mfRight = ground.x + fReachX;
        mfTop = ground.y - fReachY;
        mfBottom = ground.y + fReachY;
    }

    bool IsOutside(const KWGeoVector3D& at) const
    {
        return (at.x < mfLeft) | (at.x > mfRight) | (at.y < mfTop) | (at.y > mfBottom);
    }
};

bool IsFixedRange(const RZDetectable& entry)
{
    return (entry.mulType == RZDetectableKind::kObject) | (entry.mulType == RZDetectableKind::kTarget);
}

// Whether the scan must look at one entry: a null one, to report it, and an
// active one unless its counter is 0 and it lies out of the box, or, for
// objects and targets, out of range, where a visibility of 0 would leave it
// untouched.
bool IsToLookAt(const RZDetectable& entry, const Seer& seer, const SearchBox& box)
{
    const RZElement* pElement = entry.mpElement;
    if (pElement == nullptr)
        return true;
    if (!pElement->mbActive)
        return false;
    const KWGeoVector3D& there = pElement->GetSprite()->GetPosition3D();
    const bool bOut = (IsFixedRange(entry) & seer.IsOutsideRange(there)) | box.IsOutside(there);
    return !((entry.muwCounter == 0) & bOut);
}

// IsToLookAt for four entries at once, from their places, types and
// counters, with the same operations as the single tests, so that no answer
// moves: one bit each.
struct FourTests
{
    __m128 mEyeX, mEyeY, mStretch, mRange, mNoSign, mLeft, mRight, mTop, mBottom;

    FourTests(const Seer& seer, const SearchBox& box)
        : mEyeX(_mm_set1_ps(seer.mTest.mEye.x)), mEyeY(_mm_set1_ps(seer.mTest.mEye.y)),
          mStretch(_mm_set1_ps(RZPerception::kfIsoStretch)), mRange(_mm_set1_ps(seer.mfViewRange)),
          mNoSign(_mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))), mLeft(_mm_set1_ps(box.mfLeft)),
          mRight(_mm_set1_ps(box.mfRight)), mTop(_mm_set1_ps(box.mfTop)), mBottom(_mm_set1_ps(box.mfBottom))
    {
    }

    uint32_t Look(__m128 x, __m128 y, __m128i types, __m128i counters) const
    {
        const __m128 dx = _mm_and_ps(_mm_sub_ps(x, mEyeX), mNoSign);
        const __m128 dy = _mm_and_ps(_mm_mul_ps(_mm_sub_ps(y, mEyeY), mStretch), mNoSign);
        // As std::max(|dx|, |dy|): |dy| only when |dx| < |dy|.
        const __m128 outOfRange = _mm_cmpgt_ps(_mm_max_ps(dy, dx), mRange);
        const __m128 outOfBox = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(x, mLeft), _mm_cmpgt_ps(x, mRight)),
                                          _mm_or_ps(_mm_cmplt_ps(y, mTop), _mm_cmpgt_ps(y, mBottom)));
        const __m128i fixed = _mm_or_si128(_mm_cmpeq_epi32(types, _mm_set1_epi32(RZDetectableKind::kObject)),
                                           _mm_cmpeq_epi32(types, _mm_set1_epi32(RZDetectableKind::kTarget)));
        const __m128i zero = _mm_cmpeq_epi32(counters, _mm_setzero_si128());
        const __m128 out = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(fixed), outOfRange), outOfBox);
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_andnot_ps(_mm_and_ps(_mm_castsi128_ps(zero), out),
                                                                   _mm_castsi128_ps(_mm_set1_epi32(-1)))));
    }
};

// Which of the (at most 64) entries from slFirst on the scan must look at,
// one bit each. It only reads, and does not branch on where the elements
// stand, so the positions of many entries load side by side; four entries
// of active elements are tested at once.
uint64_t ToLookAt(const RZDetectableList& list, int32_t slFirst, const Seer& seer, const SearchBox& box)
{
    const RZDetectable* pFirst = list.begin() + slFirst;
    const int32_t slCount = std::min(list.Size() - slFirst, 64);
    const FourTests four(seer, box);
    uint64_t ullLook = 0;
    int32_t sl = 0;
    for (; sl + 4 <= slCount; sl += 4)
    {
        const RZDetectable* e = pFirst + sl;
        const RZElement *p0 = e[0].mpElement, *p1 = e[1].mpElement, *p2 = e[2].mpElement, *p3 = e[3].mpElement;
        uint32_t ulLook;
        if (p0 != nullptr && p1 != nullptr && p2 != nullptr && p3 != nullptr &&
            (p0->mbActive & p1->mbActive & p2->mbActive & p3->mbActive))
        {
            const KWGeoVector3D& a0 = p0->GetSprite()->GetPosition3D();
            const KWGeoVector3D& a1 = p1->GetSprite()->GetPosition3D();
            const KWGeoVector3D& a2 = p2->GetSprite()->GetPosition3D();
            const KWGeoVector3D& a3 = p3->GetSprite()->GetPosition3D();
            ulLook = four.Look(_mm_setr_ps(a0.x, a1.x, a2.x, a3.x), _mm_setr_ps(a0.y, a1.y, a2.y, a3.y),
                               _mm_setr_epi32(static_cast<int32_t>(e[0].mulType), static_cast<int32_t>(e[1].mulType),
                                              static_cast<int32_t>(e[2].mulType), static_cast<int32_t>(e[3].mulType)),
                               _mm_setr_epi32(e[0].muwCounter, e[1].muwCounter, e[2].muwCounter, e[3].muwCounter));
        }
        else
            ulLook = static_cast<uint32_t>(IsToLookAt(e[0], seer, box)) |
                     static_cast<uint32_t>(IsToLookAt(e[1], seer, box)) << 1 |
                     static_cast<uint32_t>(IsToLookAt(e[2], seer, box)) << 2 |
                     static_cast<uint32_t>(IsToLookAt(e[3], seer, box)) << 3;
        ullLook |= static_cast<uint64_t>(ulLook) << sl;
    }
    for (; sl < slCount; ++sl)
        ullLook |= static_cast<uint64_t>(IsToLookAt(pFirst[sl], seer, box)) << sl;
    return ullLook;
}

// What a handler changed in its copy of an entry, written to the entry.
void MergeChanges(RZDetectable& stored, const RZDetectable& before, const RZDetectable& after)
{
    if (after.mpElement != before.mpElement)
        stored.mpElement = after.mpElement;
    if (after.mulType != before.mulType)
        stored.mulType = after.mulType;
    if (after.mbSeen != before.mbSeen)
        stored.mbSeen = after.mbSeen;
    if (after.mbHeard != before.mbHeard)
        stored.mbHeard = after.mbHeard;
    if (after.mbWeaponReported != before.mbWeaponReported)
        stored.mbWeaponReported = after.mbWeaponReported;
    if (after.muwCounter != before.muwCounter)
        stored.muwCounter = after.muwCounter;
    if (after.mubPending != before.mubPending)
        stored.mubPending = after.mubPending;
}

// Hands every entry of the list that carries the mark to the handler, in
// list order, the mark cleared first. A handler may delete entries, its own
// or others, or add new ones: the list is searched again from the front
// after each call, so an entry deleted before its turn is never handed on,
// one added (unmarked) waits for the next tick, and none is handed twice.
// Such changes move the entries in their block, so the handler works on a
// copy; what it changed there reaches the entry, wherever it has moved,
// unless the entry is gone.
template <typename Handler>
void HandMarked(RZDetectableList& list, uint8_t ubMark, Handler handle)
{
    int32_t sl = 0;
    while (sl < list.Size())
    {
        RZDetectable& entry = list[sl];
        if ((entry.mubPending & ubMark) == 0)
        {
            ++sl;
            continue;
        }
        entry.mubPending = static_cast<uint8_t>(entry.mubPending & ~ubMark);
        const RZDetectable before = entry;
        RZDetectable handed = entry;
        handle(handed);
        const int32_t slNow = list.FindKey(before.mulKey, sl);
        if (slNow >= 0)
            MergeChanges(list[slNow], before, handed);
        sl = 0;
    }
}
}  // namespace

void RZElementActorHuman::AddDetectable(RZElement* pElement, RZdetectableType type)
{
    if (type >= RZDetectableKind::kLists)
        return;
    if (type == RZDetectableKind::kFallenComrade && pElement != nullptr && FindDetectable(pElement, type))
    {
        const RZElementActorHuman* pHuman = AsHuman(pElement);
        if (pHuman != nullptr && pHuman->mbDetectableForEverybody)
            return;
    }
    RZDetectable entry;
    entry.mpElement = pElement;
    entry.mulType = type;
    mlDetectables[type].InsertLast(entry);
}

bool RZElementActorHuman::FindDetectable(RZElement* pElement, RZdetectableType type)
{
    if (type >= RZDetectableKind::kLists)
        return false;
    const RZDetectableList& list = mlDetectables[type];
    for (int32_t sl = 0; sl < list.Size(); ++sl)
        if (list.Get(sl).mpElement == pElement)
            return true;
    return false;
}

bool RZElementActorHuman::DeleteDetectable(RZElement* pElement, RZdetectableType type)
{
    if (type >= RZDetectableKind::kLists)
        return false;
    RZDetectableList& list = mlDetectables[type];
    for (int32_t sl = 0; sl < list.Size(); ++sl)
        if (list[sl].mpElement == pElement)
        {
            list.Delete(sl);
            return true;
        }
    return false;
}

void RZElementActorHuman::SetAllEnemiesNotSeen()
{
    RZDetectableList& list = mlDetectables[RZDetectableKind::kHostileHuman];
    for (int32_t sl = 0; sl < list.Size(); ++sl)
    {
        list[sl].mbSeen = false;
        list[sl].muwCounter = 0;
    }
}

RZElement* RZElementActorHuman::GetEnemy(uint32_t ulIndex)
{
    RZDetectableList& list = mlDetectables[RZDetectableKind::kHostileHuman];
    return ulIndex < list.GetSize() ? list[static_cast<int32_t>(ulIndex)].mpElement : nullptr;
}

bool RZElementActorHuman::IsEnemySeen(uint32_t ulIndex)
{
    RZDetectableList& list = mlDetectables[RZDetectableKind::kHostileHuman];
    return ulIndex < list.GetSize() && list[static_cast<int32_t>(ulIndex)].mbSeen;
}

void RZElementActorHuman::UpdateDetection(bool bForce)
{
    if (mulPerceiving != 1 && !bForce)
        return;
    if (!mbActive && GetBuilding() == nullptr)
        return;
    const Seer seer(*this);
    const SearchBox box(GetPositionGround(), 2.0f * mfViewRange);
    const bool bPC = IsPC();

    for (uint32_t ulKind = 0; ulKind < RZDetectableKind::kLists; ++ulKind)
    {
        if (ulKind == RZDetectableKind::kHostileHuman && IsNPC() && RZElementsArtificialIntelligence::mbGoldenEyeMode)
            continue;
        RZDetectableList& list = mlDetectables[ulKind];
        bool bDetected = false, bLost = false;
        // The entries are taken 64 at a time: first which of them the scan
        // must look at, then those in order. A step that may have changed
        // the list or the world (a deletion, a player character's report to
        // what it sees) has the rest of the batch sorted again.
        for (int32_t slBase = 0; slBase < list.Size();)
        {
            uint64_t ullLook = ToLookAt(list, slBase, seer, box);
            int32_t slNext = std::min(list.Size(), slBase + 64);
            while (ullLook != 0)
            {
                const int32_t sl = slBase + std::countr_zero(ullLook);
                ullLook &= ullLook - 1;
                RZDetectable& entry = list[sl];
                RZElement* pElement = entry.mpElement;
                if (pElement == nullptr)
                {
                    KWError(false, __FILE__, __LINE__, "Detectable element is NULL!");
                    list.Delete(sl);
                    slNext = sl;
                    break;
                }
                if (IsInHand(pElement))
                    continue;
                // Objects and targets are seen at range factor 1 from a
                // point straight above them: outside the range's square the
                // visibility's own first test gives 0.
                const float fV =
                    IsFixedRange(entry) && seer.IsOutsideRange(pElement->GetSprite()->GetPosition3D())
                        ? 0.0f
                        : SubjectiveVisibility(*this, seer, entry);
                if (fV > 0.0f)
                {
                    if (entry.muwCounter < RZDetectable::kuwSeen)
                    {
                        entry.muwCounter = RZPerception::GrowCounter(entry.muwCounter, fV);
                        if (entry.muwCounter == RZDetectable::kuwSeen)
                        {
                            entry.mbSeen = true;
                            entry.mubPending |= kubDetected;
                            bDetected = true;
                        }
                    }
                    // A player character reads a soldier's attitude and marks
                    // an object as found on every tick it sees them.
                    if (bPC)
                    {
                        if (pElement->IsSoldier())
                        {
                            if (RZElementActorHuman* pSoldier = HumanOf(entry))
                                pSoldier->DetectAttitude(this);
                        }
                        else if (IsObjectFamily(pElement))
                            static_cast<RZElementObject*>(pElement)->Detect(this);
                        slNext = sl + 1;
                        break;
                    }
                }
                else
                {
                    if (entry.muwCounter == RZDetectable::kuwSeen)
                    {
                        entry.mbSeen = false;
                        entry.mubPending |= kubLost;
                        bLost = true;
                    }
                    entry.muwCounter = 0;
                }
            }
            slBase = slNext;
        }
        if (bDetected)
            HandMarked(list, kubDetected, [this](RZDetectable& entry) { HandleDetectedDetectable(&entry); });
        if (bLost)
            HandMarked(list, kubLost, [this](RZDetectable& entry) { HandleLostDetectable(&entry); });
    }

    CheckIfVisibleEnemyTookWeaponIntoHand();

    // CanHear for every hostile human, the listener's own part taken once;
    // an invisible one goes unheard, as it is held here as hostile.
    RZDetectableList& enemies = mlDetectables[RZDetectableKind::kHostileHuman];
    const float fDeafness = ComputeDeafness();
    const bool bDeaf = IsDead() || IsUnconscious();
    const RZElementsEngine& engine = RZElementsEngine::Get();
    const uint32_t ulFloor = bDeaf ? 0 : engine.GetFloor(mpSprite->GetPositionMap().y);
    const KWGeoPoint3D own(mpSprite->GetPosition3D());
    bool bHeard = false, bNotHeard = false;
    for (int32_t sl = 0; sl < enemies.Size(); ++sl)
    {
        RZDetectable& entry = enemies[sl];
        RZElementActorHuman* pOther = bDeaf ? nullptr : HumanOf(entry);
        const bool bNow =
            pOther != nullptr && !pOther->mbInvisible &&
            RZPerception::HearsHuman(own, pOther->GetSprite()->GetPosition3D(),
                                     static_cast<float>(pOther->mProducedNoise.muwRadius) - fDeafness) &&
            engine.GetFloor(pOther->mProducedNoise.mLocation.y) == ulFloor;
        if (bNow && !entry.mbHeard)
        {
            entry.mbHeard = true;
            entry.mubPending |= kubHeard;
            bHeard = true;
        }
        else if (!bNow && entry.mbHeard)
        {
            entry.mbHeard = false;
            entry.mubPending |= kubNotHeard;
            bNotHeard = true;
        }
    }
    // The element of an entry stays in the world while the tick runs, even
    // when a handler takes the entry out of the list.
    if (bHeard)
        HandMarked(enemies, kubHeard, [this](RZDetectable& entry) {
            if (RZElementActorHuman* pOther = AsHuman(entry.mpElement))
                HandleHearedEnemy(pOther);
        });
    if (bNotHeard)
        HandMarked(enemies, kubNotHeard, [this](RZDetectable& entry) {
            if (RZElementActorHuman* pOther = AsHuman(entry.mpElement))
                HandleNotHearedEnemy(pOther);
        });
}

float RZElementActorHuman::ComputeSubjectiveVisibility(RZDetectable* pEntry)
{
    if (pEntry == nullptr || mulPerceiving != 1)
        return 0.0f;
    return SubjectiveVisibility(*this, Seer(*this), *pEntry);
}

float RZElementActorHuman::ComputeGeometricalVisibility(KWGeoPoint3D& target, float fFactor, bool bAllAround)
{
    return Seer(*this).Visibility(target, fFactor, bAllAround);
}

float RZElementActorHuman::GetDiscretionRangeFactor(bool bAlreadySeen)
{
    if (bAlreadySeen)
        return 1.5f;
    float f = mfIllumination;
    // The cheap tests first; the virtual IsDead last, as it rarely decides.
    const RZProfileHuman* pProfile = GetProfile();
    if (pProfile != nullptr && (mulType & 31) != RZElementType::kCivilian && !IsUnconscious() && !IsDead())
        f += -0.1f * static_cast<float>(pProfile->maslValues[RZHumanValue::kDiscretion]);
    return RZPerception::DiscretionFactor(f);
}

void RZElementActorHuman::InitViewRange()
{
    mfViewRange = IsPC() ? 450.0f : 300.0f;
    const RZProfileHuman* pProfile = GetProfile();
    if (!IsCivilian() && pProfile != nullptr)
        mfViewRange += 50.0f * static_cast<float>(pProfile->maslValues[RZHumanValue::kObservation]);
}

float RZElementActorHuman::ComputeDeafness() { return 0.0f; }

bool RZElementActorHuman::CanHear(RZElementActorHuman* pOther, float fDeafness)
{
    if (pOther == nullptr || IsDead() || IsUnconscious())
        return false;
    // An invisible human is not heard by those who hold it as a hostile.
    if (pOther->mbInvisible && FindDetectable(pOther, RZDetectableKind::kHostileHuman))
        return false;
    const RZElementsEngine& engine = RZElementsEngine::Get();
    if (engine.GetFloor(pOther->mProducedNoise.mLocation.y) != engine.GetFloor(mpSprite->GetPositionMap().y))
        return false;
    const float fRadius = static_cast<float>(pOther->mProducedNoise.muwRadius) - fDeafness;
    return RZPerception::HearsHuman(mpSprite->GetPosition3D(), pOther->GetSprite()->GetPosition3D(), fRadius);
}

bool RZElementActorHuman::CanHear(RZnoise* pNoise)
{
    if (pNoise == nullptr)
        return false;
    const RZElementsEngine& engine = RZElementsEngine::Get();
    const KWGeoPoint2D& at = pNoise->mLocation;
    if (engine.GetFloor(at.y) != engine.GetFloor(mpSprite->GetPositionMap().y) ||
        pNoise->mulType == RZNoiseKind::kUnheard)
        return false;
    const KWGeoPoint3D n(at.x, at.y + pNoise->mfHeight, pNoise->mfHeight);
    return RZPerception::HearsNoise(mpSprite->GetPosition3D(), n, static_cast<float>(pNoise->muwRadius),
                                    ComputeDeafness());
}

void RZElementActorHuman::RefreshProducedNoise()
{
    mpSprite->GetLocation(mProducedNoise.mLocation);
    mProducedNoise.mfHeight = mpSprite->GetPosition3D().z;
    mProducedNoise.mpSource = this;
    mProducedNoise.muwRadius =
        mbActive ? RZPerception::ProducedNoiseRadius(mulActionState, GetPosture(), mpSprite->GetMaterial(), IsNPC())
                 : 0;
}

bool RZElementActorHuman::IsDetectingHuman(RZElementActorHuman* pHuman, bool bFrontOnly)
{
    if (mulPerceiving != 1 || pHuman == nullptr || !pHuman->mbActive)
        return false;
    if (pHuman->mbInvisible && FindDetectable(pHuman, RZDetectableKind::kHostileHuman))
        return false;
    KWGeoPoint3D point;
    pHuman->ComputeDetectionPoint(point);
    const Seer seer(*this);
    return RZPerception::DirectDetection(seer.mTest.mEye, seer.mTest.mFacing, seer.mTest.mfNearSquared, bFrontOnly,
                                         point, [&] { return seer.IsLineFree(point); });
}

bool RZElementActorHuman::IsDetecting180Degrees(RZElementActorHuman* pHuman)
{
    return IsDetectingHuman(pHuman, true);
}

bool RZElementActorHuman::IsDetecting360Degrees(RZElementActorHuman* pHuman)
{
    return IsDetectingHuman(pHuman, false);
}

bool RZElementActorHuman::IsDetecting360Degrees(RZElementObject* pObject)
{
    if (mulPerceiving != 1 || pObject == nullptr || !pObject->mbActive)
        return false;
    const KWGeoPoint3D point = PointAbove(pObject, 10.0f);
    const Seer seer(*this);
    return RZPerception::DirectDetection(seer.mTest.mEye, seer.mTest.mFacing, seer.mTest.mfNearSquared, false, point,
                                         [&] { return seer.IsLineFree(point); });
}
