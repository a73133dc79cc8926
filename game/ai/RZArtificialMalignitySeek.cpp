// The soldier's reactions to what it perceives, its searches through the seek
// points, bodies, calls for help and its periodic work.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// The wider path needs the target attribute and __builtin_cpu_supports, so it is built only for
// x86-64 with a compiler that defines __GNUC__. Elsewhere the SSE2 or plain loops do the whole
// work.
#define TW_ROUTE_AVX2 1
#include <immintrin.h>
#endif

#include "RZAIPoints.h"
#include "RZDetectable.h"
#include "RZAIPorts.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorSoldier.h"
#include "RZElementFX.h"
#include "RZElementTarget.h"
#include "RZElementsEngine.h"
#include "RZGate.h"
#include "RZLevelEngine.h"
#include "RZNoise.h"
#include "RZSectorMotion.h"
#include "RZSequenceElement.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
constexpr float kfSectorRatio = 0.81915206f;
constexpr RZremark kRemarkWhoGoesThere = 0;
constexpr RZremark kRemarkUhOh = 6;
constexpr RZremark kRemarkWhatsHeDoing = 11;
constexpr RZremark kRemarkWakeUp = 12;
constexpr RZremark kRemarkWhereAreThey = 15;
constexpr uint16_t kuwRemarkFlagsSeeking = 0x800;
constexpr RZcommand kulCommandIdle = 25;
constexpr RZcommand kulCommandWakeUp = 72;
constexpr RZanimation kulCorniceLeft = 453;
constexpr RZanimation kulCorniceRight = 454;
constexpr uint16_t kuwTaskSeeking = 5;
// Scores are squared lengths, so this limit stands for 1000 units on the centre's own layer and
// floor.
constexpr float kfScoreSorted = 1000000.0f;

int32_t Draw() { return RZAIRandom::Draw(); }

// Never longer than the vector itself, so a value at or over a limit rules the vector out without
// squaring.
float MaxComponent(const KWGeoVector2D& v) { return std::max(std::fabs(v.x), std::fabs(v.y)); }

// An element with no sector, or one whose sector is not a motion area, counts as not on a cornice:
// the cast gives null for both.
bool StandsOnCornice(const RZElement& element)
{
    const auto* pArea = dynamic_cast<const RZSectorMotionArea*>(element.GetSprite()->GetSector());
    return pArea != nullptr && pArea->mbCornice;
}

// Lying, or a brain that holds the body unconscious.
bool IsOutOfOrder(const RZElementActorHuman& human)
{
    const uint32_t ulSubstate = human.GetAISubstate();
    return human.GetPosture() == 6 || ulSubstate == SUBSTATE_SLEEPING_UNCONSCIOUS ||
           ulSubstate == SUBSTATE_SLEEPING_UNCONSCIOUS_FROM_START || human.IsUnconscious();
}

#if defined(TW_ROUTE_AVX2)
// Eight places at a time where the processor has the wider registers; the
// steps are the same IEEE sub, mul, add and sqrt, so the route is the same
// bit for bit on every machine.
bool HasAvx2()
{
    // The processor is asked once, and later calls read the stored answer.
    static const bool bAvx2 = __builtin_cpu_supports("avx2") != 0;
    return bAvx2;
}

// Answers how many slots it filled, a multiple of eight, and leaves the rest to the caller: with
// 21 slots it fills 16. The loads and stores are the unaligned kind because the vectors' storage
// need not start on a 32 byte boundary.
__attribute__((target("avx2"))) size_t LengthsAvx2(const float* pX, const float* pY, float fX, float fY,
                                                   float* pLength, size_t ulSlots)
{
    const __m256 x = _mm256_set1_ps(fX), y = _mm256_set1_ps(fY);
    size_t ul = 0;
    for (; ul + 8 <= ulSlots; ul += 8)
    {
        const __m256 dx = _mm256_sub_ps(x, _mm256_loadu_ps(pX + ul));
        const __m256 dy = _mm256_sub_ps(y, _mm256_loadu_ps(pY + ul));
        _mm256_storeu_ps(pLength + ul, _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy))));
    }
    return ul;
}

// Places 1 on, eight at a time; each lane keeps its own first lowest, and
// the lanes are merged into the best by cost, then by place. Answers the
// first place left.
__attribute__((target("avx2"))) size_t ScanAvx2(const float* pLength, const float* pEdge, const int32_t* pLayer,
                                                int32_t slLayer, size_t ulSlots, float& fBest, size_t& ulBest)
{
    const __m256i layer = _mm256_set1_epi32(slLayer);
    const __m256 penalty = _mm256_set1_ps(200.0f);
    __m256 best = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    // Place 0 is the centre, where nothing may be inserted, so 0 can mark a lane that has found
    // nothing yet.
    __m256i bestAt = _mm256_setzero_si256();
    __m256i at = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    const __m256i eight = _mm256_set1_epi32(8);
    size_t ul = 1;
    // A block reads slots ul - 1 to ul + 7, so the bound keeps the last read inside the arrays.
    // With 20 slots, places 1 to 16 are done and 17 is answered.
    for (; ul + 8 <= ulSlots; ul += 8)
    {
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pLayer + ul - 1));
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pLayer + ul));
        __m256 cost = _mm256_sub_ps(_mm256_add_ps(_mm256_loadu_ps(pLength + ul - 1), _mm256_loadu_ps(pLength + ul)),
                                    _mm256_loadu_ps(pEdge + ul));
        // The comparison gives all ones where the layers match, and andnot then clears the
        // penalty. A lane on another layer keeps its 200, once for the slot before and once for
        // the slot itself.
        cost = _mm256_add_ps(cost, _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(before, layer)), penalty));
        cost = _mm256_add_ps(cost, _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(here, layer)), penalty));
        // Strictly lower, so a later place of equal cost does not displace the lane's earlier one.
        const __m256 lower = _mm256_cmp_ps(cost, best, _CMP_LT_OQ);
        best = _mm256_blendv_ps(best, cost, lower);
        bestAt = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(bestAt), _mm256_castsi256_ps(at), lower));
        at = _mm256_add_epi32(at, eight);
    }
    alignas(32) float afBest[8];
    alignas(32) int32_t aslAt[8];
    _mm256_store_ps(afBest, best);
    _mm256_store_si256(reinterpret_cast<__m256i*>(aslAt), bestAt);
    for (int i = 0; i < 8; ++i)
    {
        const auto ulAt = static_cast<size_t>(aslAt[i]);
        // Lanes hold interleaved places, so the first lane is not necessarily the earliest place.
        // Comparing the places on equal cost restores the answer a plain loop from left to right
        // would give.
        if (ulAt != 0 && (afBest[i] < fBest || (afBest[i] == fBest && ulAt < ulBest)))
        {
            fBest = afBest[i];
            ulBest = ulAt;
        }
    }
    return ul;
}
#endif

// The route being planned, in flat arrays: slot 0 is the seek centre, slot
// i + 1 the route's i-th point, and mvecEdge[i] the length from slot i - 1
// to slot i (mvecEdge[0] unused). The planner is shared by every soldier of
// the thread and keeps its capacity, so planning allocates nothing once warm.
class RoutePlanner
{
public:
    // Must come before the other calls of a plan, as it drops the previous one. Slot 0 has no
    // point of its own, hence the null, and assign keeps the storage already held.
    void Start(const RZLocation& centre)
    {
        mvecX.assign(1, centre.x);
        mvecY.assign(1, centre.y);
        mvecLayer.assign(1, centre.muwLayer);
        mvecEdge.assign(1, 0.0f);
        mvecPoints.assign(1, nullptr);
    }
    int32_t Size() const { return static_cast<int32_t>(mvecPoints.size()) - 1; }
    void Append(RZSeekPoint* pPoint)
    {
        // Keeps the order given, with no search for a better place. The last argument is unused
        // for a point put at the end.
        const size_t ulLast = mvecPoints.size() - 1;
        Put(ulLast + 1, pPoint, LengthTo(*pPoint, ulLast), 0.0f);
    }
    // Cheapest insertion: appending costs the length from the last point
    // plus 100 per layer climbed (signed); before the i-th point costs the
    // detour plus 200 for each neighbour on another layer. The strictly
    // cheapest place wins, the first of equals, appending on ties.
    void Insert(RZSeekPoint* pPoint)
    {
        const size_t ulSlots = mvecPoints.size();
        // With only the centre present there is no stretch between two slots to insert into.
        if (ulSlots == 1)
        {
            Append(pPoint);
            return;
        }
        const int32_t slLayer = pPoint->muwLayer;
        // Lengths and Scan work on this array up to ulSlots, so it must be sized before either is
        // called.
        mvecLength.resize(ulSlots);
        Lengths(pPoint->x, pPoint->y, ulSlots);
        const float* pLength = mvecLength.data();
        // The layer term is signed, so a step down makes appending cheaper: length 30 from layer 2
        // to layer 1 costs 30 - 100 = -70.
        const float fAppend = pLength[ulSlots - 1] + 100.0f * static_cast<float>(slLayer - mvecLayer[ulSlots - 1]);
        float fBest = std::numeric_limits<float>::infinity();
        size_t ulBest = 0;
        Scan(slLayer, ulSlots, fBest, ulBest);
        // With the centre at (0, 0), one point at (100, 0) and a new one at (50, 0), all on one
        // layer, appending costs 50 and place 1 costs 50 + 50 - 100 = 0, so the new point goes
        // between them. The two lengths already computed become the new edges.
        if (ulBest != 0 && fBest < fAppend)
            Put(ulBest, pPoint, pLength[ulBest - 1], pLength[ulBest]);
        else
            Put(ulSlots, pPoint, pLength[ulSlots - 1], 0.0f);
    }
    // Slot 0 is skipped, so the route holds points only and the centre's null never reaches it.
    void Store(std::vector<RZSeekPoint*>& route) const { route.assign(mvecPoints.begin() + 1, mvecPoints.end()); }

private:
    static float Length(float fX, float fY) { return std::sqrt(fX * fX + fY * fY); }
    float LengthTo(const RZSeekPoint& p, size_t ul) const { return Length(p.x - mvecX[ul], p.y - mvecY[ul]); }

    // The new point at slot ul; its edge from the slot before, and the new
    // edge of the point it pushes along.
    void Put(size_t ul, RZSeekPoint* pPoint, float fEdge, float fNextEdge)
    {
        // Asked before the insertions, which change the size. The five arrays must grow at the
        // same slot, since the rest of the planner reads them by a common index.
        const bool bLast = ul == mvecPoints.size();
        const auto at = static_cast<std::ptrdiff_t>(ul);
        mvecX.insert(mvecX.begin() + at, pPoint->x);
        mvecY.insert(mvecY.begin() + at, pPoint->y);
        mvecLayer.insert(mvecLayer.begin() + at, pPoint->muwLayer);
        mvecEdge.insert(mvecEdge.begin() + at, fEdge);
        mvecPoints.insert(mvecPoints.begin() + at, pPoint);
        // The point pushed along now follows the new one, so its old edge no longer describes the
        // stretch before it.
        if (!bLast)
            mvecEdge[ul + 1] = fNextEdge;
    }

    // The new point's length to every slot, once: each place's detour reads
    // the two lengths of its neighbours. The vector steps round as the plain
    // ones do (IEEE sub, mul, add, sqrt).
    void Lengths(float fX, float fY, size_t ulSlots)
    {
        const float* pX = mvecX.data();
        const float* pY = mvecY.data();
        float* pLength = mvecLength.data();
        // The loops share this index and each carries on where the one before stopped. With 23
        // slots the wide loop does 16, the SSE2 loop 4 and the plain loop 3.
        size_t ul = 0;
#if defined(TW_ROUTE_AVX2)
        if (HasAvx2())
            ul = LengthsAvx2(pX, pY, fX, fY, pLength, ulSlots);
#endif
#if defined(__SSE2__)
        const __m128 x = _mm_set1_ps(fX), y = _mm_set1_ps(fY);
        for (; ul + 4 <= ulSlots; ul += 4)
        {
            const __m128 dx = _mm_sub_ps(x, _mm_loadu_ps(pX + ul));
            const __m128 dy = _mm_sub_ps(y, _mm_loadu_ps(pY + ul));
            _mm_storeu_ps(pLength + ul, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))));
        }
#endif
        for (; ul < ulSlots; ++ul)
            pLength[ul] = Length(fX - pX[ul], fY - pY[ul]);
    }

    // Every place's cost; the strictly lowest is kept, the first of equals.
    void Scan(int32_t slLayer, size_t ulSlots, float& fBest, size_t& ulBest) const
    {
        const float* pLength = mvecLength.data();
        const float* pEdge = mvecEdge.data();
        const int32_t* pLayer = mvecLayer.data();
        // The additions are grouped and ordered as in the vector loops. Floating point sums depend
        // on their order, so changing it in one place could make the machines choose different
        // routes.
        const auto Cost = [&](size_t ul) {
            float fCost = (pLength[ul - 1] + pLength[ul]) - pEdge[ul];
            fCost += pLayer[ul - 1] != slLayer ? 200.0f : 0.0f;
            fCost += pLayer[ul] != slLayer ? 200.0f : 0.0f;
            return fCost;
        };
        size_t ul = 1;
#if defined(TW_ROUTE_AVX2)
        // Nine slots are the least that give eight places, as slot 0 is not a place. With 15
        // slots, places 1 to 8 are done here, 9 to 12 by the SSE2 loop, and 13 and 14 by the plain
        // one.
        if (HasAvx2() && ulSlots >= 9)
            ul = ScanAvx2(pLength, pEdge, pLayer, slLayer, ulSlots, fBest, ulBest);
#endif
#if defined(__SSE2__)
        if (ul + 4 <= ulSlots)
        {
            // Each lane keeps its own first lowest; the lanes are merged
            // by cost, then by place.
            const __m128i layer = _mm_set1_epi32(slLayer);
            const __m128 penalty = _mm_set1_ps(200.0f);
            // The lanes start afresh rather than from the wide loop's result. The merge below
            // compares them with fBest, and on equal cost the earlier place found there stays.
            __m128 best = _mm_set1_ps(std::numeric_limits<float>::infinity());
            __m128i bestAt = _mm_setzero_si128();
            // The wide loop may have gone first, so the lanes' places begin at ul and not always
            // at 1.
            const auto slAt = static_cast<int32_t>(ul);
            __m128i at = _mm_setr_epi32(slAt, slAt + 1, slAt + 2, slAt + 3);
            const __m128i four = _mm_set1_epi32(4);
            for (; ul + 4 <= ulSlots; ul += 4)
            {
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pLayer + ul - 1));
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pLayer + ul));
                __m128 cost = _mm_sub_ps(_mm_add_ps(_mm_loadu_ps(pLength + ul - 1), _mm_loadu_ps(pLength + ul)),
                                         _mm_loadu_ps(pEdge + ul));
                cost = _mm_add_ps(cost, _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(before, layer)), penalty));
                cost = _mm_add_ps(cost, _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(here, layer)), penalty));
                const __m128 lower = _mm_cmplt_ps(cost, best);
                // SSE2 has no blend instruction, so the choice is made with masks: the new cost
                // where it is lower, the old best elsewhere. The places below are chosen with the
                // same mask.
                best = _mm_or_ps(_mm_and_ps(lower, cost), _mm_andnot_ps(lower, best));
                const __m128i lowerAt = _mm_castps_si128(lower);
                bestAt = _mm_or_si128(_mm_and_si128(lowerAt, at), _mm_andnot_si128(lowerAt, bestAt));
                at = _mm_add_epi32(at, four);
            }
            alignas(16) float afBest[4];
            alignas(16) int32_t aslAt[4];
            _mm_store_ps(afBest, best);
            _mm_store_si128(reinterpret_cast<__m128i*>(aslAt), bestAt);
            for (int i = 0; i < 4; ++i)
            {
                const auto ulAt = static_cast<size_t>(aslAt[i]);
                if (ulAt != 0 && (afBest[i] < fBest || (afBest[i] == fBest && ulAt < ulBest)))
                {
                    fBest = afBest[i];
                    ulBest = ulAt;
                }
            }
        }
#endif
        // Takes the places the blocks left over, or all of them without SSE2. The strict
        // comparison again favours the earlier place.
        for (; ul < ulSlots; ++ul)
            if (const float fCost = Cost(ul); fCost < fBest)
            {
                fBest = fCost;
                ulBest = ul;
            }
    }

    // The X, Y, layer, edge and point arrays always have one entry per slot. mvecLength is scratch
    // for a single Insert and means nothing between calls.
    std::vector<float> mvecX, mvecY, mvecEdge, mvecLength;
    std::vector<int32_t> mvecLayer;
    std::vector<RZSeekPoint*> mvecPoints;
};

// The reference leads to one object per thread, so a plan lasts only until the next Start on that
// thread. Store the route before calling anything that may plan another.
RoutePlanner& Planner()
{
    static thread_local RoutePlanner planner;
    return planner;
}

// The index serves both to find the point again and to break ties between equal scores.
struct Scored
{
    float mfScore;
    int32_t mslIndex;
};

// Scratch of the search planning, kept between searches.
struct SeekScratch
{
    std::vector<Scored> mvecSorted;
    std::vector<RZSeekPoint*> mvecPicked;
};

// The vectors still hold the previous search's values, so a user must clear them before filling.
// What they keep is their capacity.
SeekScratch& Scratch()
{
    static thread_local SeekScratch scratch;
    return scratch;
}

// The caller owns the new point. Only its location part is copied from the centre; the cast keeps
// the rest as constructed, so directions must be added afterwards.
RZSeekPoint* NewPrivatePoint(const RZLocation& centre, uint32_t ulId)
{
    auto* pPoint = new RZSeekPoint;
    static_cast<RZLocation&>(*pPoint) = centre;
    pPoint->mulIndex = ulId;
    return pPoint;
}
}  // namespace

// ---- Reaction time and the standard procedures --------------------------------------------

uint32_t RZArtificialMalignity::ComputeReactionTime()
{
    const RZStateHuman* pState = mpOwner->mpStateHuman;
    const int32_t slBase = pState != nullptr ? pState->maslSkills[4] : 0;
    uint32_t ulTime = 20;
    // One draw decides whether the skill counts and another sets the time. A base of 10 or less
    // cannot pass 19 and gives 20, while a base of 30 gives 30 to 39. Difficulty 0 turns 20 into
    // 60, and difficulty 2 turns it into 10.
    if (slBase + Draw() % 10 > 19)
        ulTime = static_cast<uint32_t>(slBase + Draw() % 10);
    switch (RZElementsPlayerProfileManager::GetInstance().GetDifficulty())
    {
    case 0:
        return ulTime * 3;
    case 2:
        return ulTime / 2;
    default:
        return ulTime;
    }
}

void RZArtificialMalignity::EventViewStandardProcedure(RZElementActorHuman* pHuman)
{
    // The question is asked last, so a dead or unconscious human never gets as far as taking over
    // the current task.
    if (pHuman == nullptr || pHuman->IsDead() || pHuman->IsUnconscious() ||
        !AnswerQuestion(QUESTION_ACCEPT_NEW_TASK, false))
        return;
    muwCurrentTaskPriority = muwNewTaskPriority;
    uint32_t ulTime = ComputeReactionTime();
    const bool bWeapon = pHuman->GetVisibleWeaponType(mpOwner) == RZObjectType::kGun ||
                         pHuman->GetVisibleWeaponType(mpOwner) == RZObjectType::kClub;
    switch (mAttitude)
    {
    case ATTITUDE_GUARD:
    case ATTITUDE_ZEALOUS:
    case ATTITUDE_RUN_FOR_HELP:
    case ATTITUDE_COWARD:
        StopAll();
        Say(kRemarkWhoGoesThere, 0, -1);
        break;
    // A passive soldier lets an unarmed human go unless something has already set mbAlerted.
    case ATTITUDE_PASSIVE:
        if (!mbAlerted && !bWeapon)
            return;
        StopAll();
        break;
    // As for the passive one, but an opinion about this human is also enough to make him act.
    case ATTITUDE_VENGEFUL:
        if (!mbAlerted && !bWeapon && GetOpinionAboutHuman(pHuman) == OPINION_NONE)
            return;
        StopAll();
        Say(kRemarkWhoGoesThere, 0, -1);
        break;
    default:
        return;
    }
    // Set before Face and the state change because The16thFrame turns the soldier towards this
    // human for as long as the reaction substate lasts.
    mpSurrenderedTo = pHuman;
    Face(pHuman, false);
    SetState(AISTATE_ATTACKING, SUBSTATE_ATTACKING_REACTIONTIME);
    MakePreBattleDecisions();
    // The range test depends on the order of the attitude constants. A human nearer than 70 halves
    // the time: 20 becomes 10, and an odd value rounds down.
    if (mAttitude >= ATTITUDE_GUARD && mAttitude <= ATTITUDE_COWARD && Distance(pHuman) < 70.0f)
        ulTime /= 2;
    LaunchTimer(ulTime);
}

void RZArtificialMalignity::EventHearStandardProcedure(RZnoise& noise)
{
    if (!AnswerQuestion(QUESTION_ACCEPT_NEW_TASK, false))
        return;
    muwCurrentTaskPriority = muwNewTaskPriority;
    mpObject = nullptr;
    switch (noise.mulType)
    {
    // These two types are the ones even a passive soldier follows. He turns to the noise at its
    // own height and starts seeking, whereas the other handled types leave him wondering.
    case 0:
    case 4:
        StopAll();
        mAlertLocation = noise.mLocation;
        Face(noise.mLocation, noise.mfHeight, false);
        SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_HEARDNOISE_REACTIONTIME);
        LaunchTimer(50);
        break;
    case 2:
    {
        if (mAttitude == ATTITUDE_PASSIVE)
            return;
        StopAll();
        mAlertLocation = noise.mLocation;
        SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_HEARD_STEPS_REACTIONTIME);
        const RZStateHuman* pState = mpOwner->mpStateHuman;
        const int32_t slBase = pState != nullptr ? pState->maslSkills[4] : 0;
        // Half the skill is used only from 40 up, so the wait never falls below 20: 39 gives 20,
        // 40 gives 20 and 60 gives 30.
        LaunchTimer(slBase > 39 ? static_cast<uint32_t>(slBase / 2) : 20);
        break;
    }
    case 3:
    case 5:
        if (mAttitude == ATTITUDE_PASSIVE)
            return;
        StopAll();
        Face(noise.mLocation, -1.0f, false);
        SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_WATCHING);
        LaunchTimer(50);
        break;
    default:
        break;
    }
}

void RZArtificialMalignity::EventSeesBodyStandardProcedure(RZElementActorHuman* pBody)
{
    if (pBody == nullptr || !AnswerQuestion(QUESTION_ACCEPT_NEW_TASK, false))
        return;
    muwCurrentTaskPriority = muwNewTaskPriority;
    mpObject = nullptr;
    // Relies on the body substates being consecutive constants. While one body is being dealt
    // with, another is queued for ExamineOtherBodies and the work in hand goes on; the body
    // already being examined is not queued again.
    if (mCurrentSubstate >= SUBSTATE_SEEKING_BODY_REACTIONTIME && mCurrentSubstate <= SUBSTATE_SEEKING_BODY_AWAKENING_SLEEPER)
    {
        if (pBody != mpSubclassElementB)
            mlistBodiesToExamine.InsertLast(pBody);
        return;
    }
    Say(kRemarkWhatsHeDoing, 0, -1);
    const RZLocation where = Position(pBody, false);
    // Sent before the soldier's own state changes. It reaches listeners nearer than 100 to this
    // soldier, not to the body.
    HeyFolksLookThere(where, 100);
    mbSaidHeIsDead = 0;
    StopAll();
    mAlertLocation = where;
    // ExamineBody takes the body from this member, so it must be set before the reaction runs out.
    mpSubclassElementB = pBody;
    mpOwner->Focus(pBody);
    SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_BODY_REACTIONTIME);
    Face(mAlertLocation, -1.0f, false);
    React(80);
}

void RZArtificialMalignity::EventSeesFriendInTroubleStandardProcedure(RZcombatInfo info)
{
    if (AnswerQuestion(QUESTION_IGNORE_FRIEND_IN_TROUBLE, false) || !AnswerQuestion(QUESTION_ACCEPT_NEW_TASK, false))
        return;
    // Only a friend already past his own reaction time raises mbAlerted. That flag later lets
    // passive and vengeful soldiers act on an unarmed human in EventViewStandardProcedure.
    if (auto* pFriend = dynamic_cast<RZElementActorHuman*>(info.mpHumanInTrouble))
        if (pFriend->GetAIState() == AISTATE_ATTACKING && pFriend->GetAISubstate() != SUBSTATE_ATTACKING_REACTIONTIME)
            mbAlerted = 1;
    mpOwner->SetAllEnemiesNotSeen();
    muwCurrentTaskPriority = muwNewTaskPriority;
    StopAll();
    Face(info.mLocation, -1.0f, false);
    mAlertLocation = info.mLocation;
    SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_FRIENDINTROUBLE_REACTIONTIME);
    LaunchTimer(10);
}

void RZArtificialMalignity::EventSeesBrokenAquariumStandardProcedure(RZElementTarget* pTarget)
{
    StopAll();
    // Without a target the earlier alert location stays and is the one faced below.
    if (pTarget != nullptr)
        pTarget->GetSprite()->GetLocation(mAlertLocation);
    SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_BROKEN_AQUARIUM_REACTIONTIME);
    Face(mAlertLocation, -1.0f, false);
    LaunchTimer(40);
}

bool RZArtificialMalignity::CallAlertStandardProcedure(RZhint& hint)
{
    // The answer tells the caller whether this soldier comes. Only the zealous one does: the one
    // who runs for help merely turns to look, the coward flees, and other attitudes do nothing.
    switch (mAttitude)
    {
    case ATTITUDE_RUN_FOR_HELP:
        StopAll();
        if (hint.mpCaller != nullptr)
            Face(hint.mpCaller, false);
        SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_WATCHING);
        LaunchTimer(50);
        return false;
    case ATTITUDE_COWARD:
        Flee();
        return false;
    case ATTITUDE_ZEALOUS:
        StopAll();
        mAlertLocation = hint.mLocation;
        if (hint.mpCaller != nullptr)
            Face(hint.mpCaller, false);
        // The caller's flags are kept now, since the search itself does not start in this method.
        muwSeekFlags = hint.muwValue;
        SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_ALERT_REACTIONTIME);
        LaunchTimer(20);
        return true;
    default:
        return false;
    }
}

void RZArtificialMalignity::CallLookThereStandardProcedure(RZElementActorNPC*, RZLocation& location)
{
    StopAll();
    SetState(AISTATE_WONDERING, SUBSTATE_WONDERING_WATCHING);
    mAlertLocation = location;
    mpOwner->Focus(location);
    Face(location, -1.0f, false);
    LaunchTimer(100);
}

// ---- Searching -------------------------------------------------------------------------------

void RZArtificialMalignity::SeekArea(RZLocation centre, float fRadius, uint16_t uwFlags, int32_t slDirection)
{
    // 1.
    StopAll();
    mpOwner->Unfocus();
    muwCurrentTaskPriority = kuwTaskSeeking;
    // A waiting body goes before a search. RunToExamineBody has then already given the soldier his
    // new state, so going on here would overwrite it.
    if (ExamineOtherBodies())
        return;
    // 2. The point being visited is left for the others before the old
    // route and the private points go.
    if (mpCurrentSeekPoint != nullptr)
        mpCurrentSeekPoint->mbSeeking = false;
    // Together with clearing the route below, this leaves no reference to the private points,
    // which steps 4 and 5 delete.
    mpCurrentSeekPoint = nullptr;
    muwSeekFlags = uwFlags;
    // Kept because AddToSeekPointList plans again from this centre later.
    mSeekCentre = centre;
    mlistSeekRoute.clear();
    // 3.
    RoutePlanner& planner = Planner();
    planner.Start(centre);
    RZSeekPoint* pPreferred = nullptr;
    // A radius of zero or less picks no mission points. The route then comes from the private
    // points alone.
    if (fRadius > 0.0f)
    {
        SeekScratch& scratch = Scratch();
        std::vector<Scored>& sorted = scratch.mvecSorted;
        sorted.clear();
        const KWArrayAutoDelete<RZSeekPoint*>& points = marraySeekPoints;
        const RZElementsEngine& engine = RZElementsEngine::Get();
        const uint32_t ulCentreFloor = engine.GetFloor(centre.y);
        const float fRadius2 = fRadius * fRadius;
        const bool bDirected = slDirection != kslNoDirection;
        // Starts at 1 so that something is wanted even when no point lies within the radius.
        int32_t slCount = 1;
        RZSeekPoint* pAhead = nullptr;
        RZSeekPoint* pSide = nullptr;
        float fAhead = std::numeric_limits<float>::infinity();
        float fSide = std::numeric_limits<float>::infinity();
        const int32_t slPoints = points.Size();
        for (int32_t sl = 0; sl < slPoints; ++sl)
        {
            RZSeekPoint* p = points.Get(sl);
            if (p == nullptr)
                continue;
            // a.
            const float fDX = p->x - centre.x;
            const float fDY = p->y - centre.y;
            float fScore = fDX * fDX + fDY * fDY;
            // The penalties are added to a squared length. Another floor costs 10000, so with
            // radius 300 and limit 90000, a point 290 away scores 84100 on the centre's floor and
            // counts, but 94100 on another and does not.
            if (p->muwLayer != centre.muwLayer)
                fScore += 100.0f * static_cast<float>(std::abs(static_cast<int32_t>(p->muwLayer) - centre.muwLayer));
            if (engine.GetFloor(p->y) != ulCentreFloor)
                fScore += 10000.0f;
            if (fScore < fRadius2)
                ++slCount;
            // b.
            if (bDirected && p->muwLayer == centre.muwLayer)
            {
                // The mask wraps the difference round the sixteen sectors: for direction 15 and a
                // point in sector 0, (0 - 15) & 15 is 1. Differences 15, 0 and 1 are ahead, 2 and
                // 14 to the side.
                const int32_t slR = (KWGeoVector2D(fDX, fDY).GetSector0to15(kfSectorRatio) - slDirection) & 15;
                if ((slR == 15 || slR <= 1) && fScore < fAhead)
                {
                    fAhead = fScore;
                    pAhead = p;
                }
                else if ((slR == 2 || slR == 14) && fScore < fSide)
                {
                    fSide = fScore;
                    pSide = p;
                }
            }
            // This limit does not depend on the radius, so points beyond the radius can still be
            // picked when nearer ones fail their roll.
            if (fScore < kfScoreSorted)
                sorted.push_back({fScore, sl});
        }
        // A point to the side is used only when there is none ahead, however much nearer it is.
        pPreferred = pAhead != nullptr ? pAhead : pSide;
        // c. Equal scores keep the array's order.
        std::sort(sorted.begin(), sorted.end(), [](const Scored& a, const Scored& b) {
            return a.mfScore < b.mfScore || (a.mfScore == b.mfScore && a.mslIndex < b.mslIndex);
        });
        // d.
        if (!sorted.empty() && points.Get(sorted.front().mslIndex)->CalculateInterest() < 90)
            muwSeekFlags = static_cast<uint16_t>(muwSeekFlags & ~0x8u);
        // e.
        float fFactor = 1.0f;
        const KWGeoPoint2D own = mpOwner->GetSprite()->GetPositionMap();
        const KWList<RZElementActorHuman*>& npcs = engine.GetNPCs();
        for (int32_t sl = 0; sl < npcs.Size(); ++sl)
        {
            RZElementActorHuman* pHuman = npcs.Get(sl);
            if (pHuman == nullptr || pHuman == mpOwner || !pHuman->IsSoldier())
                continue;
            const KWGeoVector2D d = pHuman->GetSprite()->GetPositionMap() - own;
            // 250000 is 500 squared, measured on the map from the soldier and not from the search
            // centre.
            if (d.x * d.x + d.y * d.y >= 250000.0f)
                continue;
            auto* pNPC = dynamic_cast<RZElementActorNPC*>(pHuman);
            auto* pBrain = pNPC != nullptr ? dynamic_cast<RZArtificialIntelligence*>(&pNPC->GetBrain()) : nullptr;
            // The factor compounds: three alerted soldiers nearby give 1.728, so a count of 5
            // becomes 8.64 and, once the fraction is cut, 8.
            if (pBrain != nullptr && pBrain->mAlertStatus != ALERT_GREEN)
                fFactor *= 1.2f;
        }
        // More than every sorted point is as many as all of them.
        const float fWanted = static_cast<float>(slCount) * fFactor;
        // Taking the smaller value also keeps the conversion to int in range when many alerted
        // soldiers make the factor huge.
        const float fAll = static_cast<float>(sorted.size()) + 1.0f;
        const float fN = static_cast<float>(static_cast<int32_t>(std::min(fWanted, fAll)));
        // f.
        std::vector<RZSeekPoint*>& picked = scratch.mvecPicked;
        picked.clear();
        float fSum = 0.0f;
        // What is added up is interest, not points: a target of 3 is met by three points of
        // interest 100 or by six of 50. The list is walked nearest first and ends early if it runs
        // out.
        for (size_t ul = 0; fSum < fN && ul < sorted.size(); ++ul)
        {
            RZSeekPoint* p = points.Get(sorted[ul].mslIndex);
            const uint8_t ubInterest = p->CalculateInterest();
            // The interest is a chance in a hundred: a point at 0 is never taken, and one at 100
            // always is.
            if (Draw() % 100 >= ubInterest)
                continue;
            // Each new pick goes before a random earlier one, so the first pick stays last. The
            // mixed order matters because the planner inserts points one by one, and the route
            // depends on which came first.
            const size_t ulAt = picked.empty() ? 0 : static_cast<size_t>(Draw()) % picked.size();
            picked.insert(picked.begin() + static_cast<std::ptrdiff_t>(ulAt), p);
            fSum += static_cast<float>(ubInterest) / 100.0f;
        }
        // g.
        for (RZSeekPoint* p : picked)
            planner.Insert(p);
    }
    planner.Store(mlistSeekRoute);
    // The point in the wanted direction leads the route even if its roll failed or it was never
    // picked. When present it is moved and the rest keep their order: A, B, C with C preferred
    // becomes C, A, B.
    if (pPreferred != nullptr)
    {
        auto it = std::find(mlistSeekRoute.begin(), mlistSeekRoute.end(), pPreferred);
        if (it != mlistSeekRoute.end())
            std::rotate(mlistSeekRoute.begin(), it, it + 1);
        else
            mlistSeekRoute.insert(mlistSeekRoute.begin(), pPreferred);
    }
    // 4.
    if ((muwSeekFlags & 0x2) != 0)
    {
        // The old point can be deleted because the route was cleared and the current point reset
        // above. The brain owns the new one through this member, and the route merely refers to
        // it.
        delete mpDirectedSeekPoint;
        mpDirectedSeekPoint = NewPrivatePoint(centre, kulDirectedSeekPointId);
        if (slDirection == kslNoDirection)
            mpDirectedSeekPoint->AddRandomDirections(static_cast<uint32_t>(Draw()));
        else
            mpDirectedSeekPoint->mDirections.InsertLast(slDirection);
        // Goes in after the preferred point was placed, so it is visited before it.
        mlistSeekRoute.insert(mlistSeekRoute.begin(), mpDirectedSeekPoint);
    }
    // 5.
    if ((muwSeekFlags & 0x1) != 0 || mlistSeekRoute.empty())
    {
        delete mpCentreSeekPoint;
        mpCentreSeekPoint = NewPrivatePoint(centre, kulCentreSeekPointId);
        mpCentreSeekPoint->AddRandomDirections(static_cast<uint32_t>(Draw()));
        mlistSeekRoute.push_back(mpCentreSeekPoint);
    }
    // 6.
    SeekNextPoint();
}

void RZArtificialMalignity::AddToSeekPointList(RZSeekPoint* pSeekPoint)
{
    // A null point leaves the route as it is.
    if (pSeekPoint == nullptr)
        return;
    RoutePlanner& planner = Planner();
    planner.Start(mSeekCentre);
    // The stored route carries no edge lengths, so appending its points in order rebuilds them
    // without changing the order. Null entries are lost on the way.
    for (RZSeekPoint* p : mlistSeekRoute)
        if (p != nullptr)
            planner.Append(p);
    planner.Insert(pSeekPoint);
    planner.Store(mlistSeekRoute);
}

// Each point left is taken out of the route, so the loop ends with the route.
void RZArtificialMalignity::SeekNextPoint()
{
    // 1. Only this searcher marked its current point.
    if (mpCurrentSeekPoint != nullptr)
        mpCurrentSeekPoint->mbSeeking = false;
    mpCurrentSeekPoint = nullptr;
    muwCurrentTaskPriority = kuwTaskSeeking;
    RZSeekPoint* pPoint = nullptr;
    while (pPoint == nullptr)
    {
        // 2.
        if (mlistSeekRoute.empty())
        {
            // Reached when the route is used up, or when the points left in it were all taken by
            // others or failed their roll.
            ReturnToDuty(0);
            return;
        }
        // 3.
        RZSeekPoint* pFirst = mlistSeekRoute.front();
        // Removed before it is tested, so a point passed over is not tried again in this search.
        mlistSeekRoute.erase(mlistSeekRoute.begin());
        // Tested in this order, a null is never followed and no number is drawn for a point
        // another searcher holds. Interest works as a chance in a hundred, as in SeekArea.
        if (pFirst == nullptr || pFirst->mbSeeking || Draw() % 100 >= pFirst->CalculateInterest())
            continue;
        pPoint = pFirst;
    }
    // 4.
    mpCurrentSeekPoint = pPoint;
    Say(kRemarkWhereAreThey, kuwRemarkFlagsSeeking, -1);
    pPoint->SubtractInterest(50);
    // Other searchers pass over the point while this is set. The mark is cleared when this soldier
    // moves on in SeekNextPoint or starts a new SeekArea.
    pPoint->mbSeeking = true;
    SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_SEEKPOINT);
    const uint16_t uwMove = (muwSeekFlags & 0x4) != 0 ? 0 : kuwGotoRun;
    const RZLocation target = *pPoint;
    if ((muwSeekFlags & 0x200) != 0)
    {
        // The flag works once: the first point of the search is approached only to 80, and the
        // later ones are walked up to.
        muwSeekFlags = static_cast<uint16_t>(muwSeekFlags & ~0x200u);
        GoNear(target, 80.0f, uwMove);
    }
    else
        GoTo(target, uwMove, 1.0f);
}

void RZArtificialMalignity::WatchSeekPointDirections()
{
    mlistWatchDirections.clear();
    if (mpCurrentSeekPoint != nullptr)
    {
        const int32_t slFacing = static_cast<int32_t>(mpOwner->GetSprite()->mulHeading);
        const KWArrayUnique<int32_t>& directions = mpCurrentSeekPoint->mDirections;
        for (int32_t sl = 0; sl < directions.Size(); ++sl)
        {
            const int32_t slDirection = directions.Get(sl);
            const int32_t slBehind = (slDirection - slFacing) & 15;
            // Directions nearly behind the soldier are skipped. Facing 2, direction 10 gives (10 -
            // 2) & 15 = 8 and is left out, while direction 8 gives 6 and stays.
            if (slBehind >= 7 && slBehind <= 9)
                continue;
            // Random places vary the order from visit to visit. As in SeekArea, an entry always
            // goes before an existing one, so the first direction kept is looked at last.
            const size_t ulAt =
                mlistWatchDirections.empty() ? 0 : static_cast<size_t>(Draw()) % mlistWatchDirections.size();
            mlistWatchDirections.insert(mlistWatchDirections.begin() + static_cast<std::ptrdiff_t>(ulAt),
                                        static_cast<uint32_t>(slDirection));
        }
    }
    // A point with no directions, or with none but those behind, ends its visit at once. This also
    // covers having no current point.
    if (mlistWatchDirections.empty())
    {
        SeekNextPoint();
        return;
    }
    const uint32_t ulDirection = mlistWatchDirections.front();
    // The direction is taken off before the soldier turns, so WatchNextDirection finds only those
    // still to do.
    mlistWatchDirections.erase(mlistWatchDirections.begin());
    SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_SEEKPOINT_WATCHING);
    FaceTo(static_cast<int32_t>(ulDirection), false);
    LaunchTimer(20);
}

void RZArtificialMalignity::WatchNextDirection()
{
    // Continues what WatchSeekPointDirections began. It does not set the state, so the watching
    // substate must already be in force.
    if (mlistWatchDirections.empty())
    {
        SeekNextPoint();
        return;
    }
    const uint32_t ulDirection = mlistWatchDirections.front();
    mlistWatchDirections.erase(mlistWatchDirections.begin());
    mubInProgressFlag = 0;
    FaceTo(static_cast<int32_t>(ulDirection), false);
    LaunchTimer(20);
}

// ---- Bodies ----------------------------------------------------------------------------------

void RZArtificialMalignity::RunToExamineBody(RZElementActorHuman* pBody)
{
    mpSubclassElementB = pBody;
    // This is the place at the moment of setting off. ExamineBody measures the distance again
    // because the body may be elsewhere by then.
    mAlertLocation = Position(pBody, false);
    SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_BODY);
    mpOwner->Focus(pBody);
    // Stopping at 30 leaves room inside the 60 that ExamineBody accepts as being there.
    GoNear(mAlertLocation, 30.0f, kuwGotoRun);
    LaunchTimer(10);
}

void RZArtificialMalignity::ExamineBody()
{
    auto* pBody = dynamic_cast<RZElementActorHuman*>(mpSubclassElementB);
    // Covers both an empty member and an element that is not a human.
    if (pBody == nullptr)
    {
        ReturnToDuty(0);
        return;
    }
    const KWGeoVector3D& body = pBody->GetSprite()->GetPosition3D();
    const KWGeoVector3D& own = mpOwner->GetSprite()->GetPosition3D();
    // The largest difference along one axis, not the straight line: offsets of 50, 50 and 20 count
    // as 50 and are in reach, though the true distance is about 73.
    const float fD = std::max({std::fabs(body.x - own.x), std::fabs(body.y - own.y), std::fabs(body.z - own.z)});
    if (fD <= 60.0f && !pBody->IsDead())
    {
        // The body may have got up while the soldier was on his way, and then there is nothing to
        // wake.
        if (!IsOutOfOrder(*pBody))
        {
            ReturnToDuty(0);
            return;
        }
        Say(kRemarkWakeUp, 0, -1);
        SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_BODY_AWAKENING_SLEEPER);
        StopAll();
        auto* pWake = new RZSequenceElementInteraction(1, kulCommandWakeUp, mpOwner, pBody);
        // The element is handed to the sequence manager. With no manager nobody would take it, so
        // it is deleted here.
        if (mpOwner->mpSequenceManager != nullptr)
            mpOwner->mpSequenceManager->LaunchSequenceElement(nullptr, 0, pWake);
        else
            delete pWake;
        LaunchTimer(200);
        return;
    }
    if (fD <= 60.0f)
    {
        SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_BODY_LOOKING_DEAD_BODY);
        // Only a dead body is recorded here; a living one is woken and leaves this list alone.
        mlistExaminedBodies.InsertLast(pBody);
        LaunchTimer(50);
        return;
    }
    // From here on the body was not where he went. Another waiting body is tried before he
    // searches around himself for this one.
    if (ExamineOtherBodies())
        return;
    // Registered with the soldier again because he did not reach it. A body that is neither
    // unconscious nor dead needs no such entry.
    if (pBody->IsUnconscious() || pBody->IsDead())
        mpOwner->AddDetectable(pBody, RZDetectableKind::kFallenComrade);
    SeekArea(Position(mpOwner, false), 300.0f, static_cast<uint16_t>(muwSeekFlags | 0x2), kslNoDirection);
}

bool RZArtificialMalignity::ExamineOtherBodies()
{
    // Drops those at the front who are neither dead nor out of order any longer. It stops at the
    // first who still needs a visit, so later entries are checked when their turn comes.
    while (mlistBodiesToExamine.Size() > 0 && !IsOutOfOrder(*mlistBodiesToExamine.Get(0)) &&
           !mlistBodiesToExamine.Get(0)->IsDead())
        mlistBodiesToExamine.DeleteFirst();
    if (mlistBodiesToExamine.Size() == 0)
        return false;
    RZElementActorHuman* pBody = mlistBodiesToExamine.Get(0);
    // Taken off the list before setting off, so the same entry is not started a second time.
    mlistBodiesToExamine.DeleteFirst();
    RunToExamineBody(pBody);
    return true;
}

void RZArtificialMalignity::DeadBodyAlert(RZLocation, uint16_t)
{
    // Both arguments are unused: the search is centred on the soldier himself. The 0x1 within 0x21
    // adds the centre point at the end of the route.
    SeekArea(Position(mpOwner, false), 300.0f, 0x21, kslNoDirection);
}

// ---- Help ------------------------------------------------------------------------------------

bool RZArtificialMalignity::RunToLookForHelp(RZLocation)
{
    // A flee point at exactly (0, 0) counts as none. The byte set below lets this succeed once
    // until something clears it, and false leaves the choice of another reaction to the caller.
    if (mubSubclassPostByte != 0 || (mFleePoint.x == 0.0f && mFleePoint.y == 0.0f))
        return false;
    Say(kRemarkUhOh, 0, -1);
    mubSubclassPostByte = 1;
    SetState(AISTATE_FLEEING, SUBSTATE_FLEEING_RUN_FOR_HELP);
    GoTo(RZLocation(mFleePoint, muwFleeLayer, mpFleeSector), kuwGotoRun, 1.0f);
    return true;
}

void RZArtificialMalignity::HeyFolksLookThere(RZLocation location, uint16_t uwRadius)
{
    RZStimulus stimulus;
    stimulus.mType = CALL_LOOKTHERE;
    stimulus.mulPayloadKind = RZPayloadKind::kHint;
    stimulus.mInfo.mHint.mLocation = location;
    stimulus.mInfo.mHint.mpCaller = mpOwner;
    const KWGeoVector3D& own = mpOwner->GetSprite()->GetPosition3D();
    const float fRadius = static_cast<float>(uwRadius);
    const KWArray<RZElementActorSoldier*>& soldiers = RZAIEngine::Get().GetSoldiers();
    for (int32_t sl = 0; sl < soldiers.Size(); ++sl)
    {
        RZElementActorSoldier* pSoldier = soldiers.Get(sl);
        if (pSoldier == nullptr || pSoldier == mpOwner)
            continue;
        auto* pBrain = dynamic_cast<RZArtificialIntelligence*>(&pSoldier->GetBrain());
        if (pBrain == nullptr)
            continue;
        const uint32_t ulState = pBrain->mCurrentState;
        // A soldier who is fighting, fleeing or in the middle of a search is not interrupted; one
        // who is only watching is.
        const bool bListens = ulState == AISTATE_DEFAULT || ulState == AISTATE_WONDERING ||
                              (ulState == AISTATE_SEEKING && pBrain->mCurrentSubstate == SUBSTATE_SEEKING_JUST_WATCHING);
        if (!bListens)
            continue;
        const KWGeoVector3D& other = pSoldier->GetSprite()->GetPosition3D();
        const float fDX = other.x - own.x, fDY = other.y - own.y, fDZ = other.z - own.z;
        // Height counts in the distance, and a soldier exactly on the radius is not called.
        if (std::sqrt(fDX * fDX + fDY * fDY + fDZ * fDZ) >= fRadius)
            continue;
        // Each listener gets a fresh copy, so nothing one brain does to the stimulus reaches the
        // next.
        RZStimulus call = stimulus;
        pBrain->Think(call);
    }
}

void RZArtificialMalignity::RunToAttackEnemiesFromAllSides()
{
    auto* pArea = dynamic_cast<RZSectorMotionArea*>(mAlertLocation.mpSector);
    const int32_t slGates = pArea != nullptr ? pArea->marrayGates.Size() : 0;
    // Without gates, or when already inside the area, there is nothing to surround and an ordinary
    // search starts. Leaving here also protects Wrap from dividing by zero.
    if (pArea == nullptr || slGates == 0 || mpOwner->GetSprite()->GetSector() == pArea)
    {
        SeekArea(mAlertLocation, 600.0f, 0x2, kslNoDirection);
        return;
    }
    // The second remainder keeps the index valid for a negative counter: with 4 gates, -1 gives 3.
    const auto Wrap = [slGates](int32_t sl) { return ((sl % slGates) + slGates) % slGates; };
    int32_t slChosen = 0;
    // The very first call takes gate 0 and leaves the counter at 1, one past the gate used. Later
    // calls depend on that meaning.
    if (mslDistributeMenToDoorCounter == 0)
        mslDistributeMenToDoorCounter = 1;
    else
    {
        const int32_t slPrevious = Wrap(mslDistributeMenToDoorCounter - 1);
        const RZGate& previous = *pArea->marrayGates[slPrevious].mpGate;
        slChosen = slPrevious;
        for (int32_t sl = 0; sl < slGates; ++sl)
        {
            const int32_t slAt = Wrap(mslDistributeMenToDoorCounter);
            ++mslDistributeMenToDoorCounter;
            const RZGate& gate = *pArea->marrayGates[slAt].mpGate;
            // Two gates joining the same pair of sectors count as one way in. If gates 0 and 1
            // join one pair and gate 2 another, gate 0 is followed by gate 2, with 1 passed over.
            // If no gate differs, the previous one is used again.
            if (gate.mLocationFirst.mpSector != previous.mLocationFirst.mpSector ||
                gate.mLocationSecond.mpSector != previous.mLocationSecond.mpSector)
            {
                slChosen = slAt;
                break;
            }
        }
    }
    const RZSectorMotionArea::Gate& entry = pArea->marrayGates[slChosen];
    // The goal is the end of the gate opposite to the one the entry marks, and the area itself is
    // then given to the movement call as the one to avoid.
    RZLocation target = entry.mbSecondEnd ? entry.mpGate->mLocationFirst : entry.mpGate->mLocationSecond;
    SetState(AISTATE_SEEKING, SUBSTATE_SEEKING_SURROUNDING_ENEMY);
    GoToButAvoidMotion(target, pArea, kuwGotoRun, 1.0f);
}

// ---- Cornices --------------------------------------------------------------------------------

bool RZArtificialMalignity::IsSomeoneInFrontOfMeOnCornice()
{
    const RZSprite& sprite = *mpOwner->GetSprite();
    uint32_t ulSector = sprite.mulHeading;
    // On a cornice the direction of movement is a quarter turn from the heading: 4 of 16 sectors
    // one way, or 12, which is 4 the other way. The mask below wraps it, so heading 14 plus 4
    // becomes 2.
    if (sprite.mulCurrentAnimation == kulCorniceLeft)
        ulSector += 4;
    else if (sprite.mulCurrentAnimation == kulCorniceRight)
        ulSector += 12;
    KWGeoVector2D u;
    u.SetSector0to15(static_cast<uint8_t>(ulSector & 15), kfSectorRatio);
    const KWGeoPoint2D own = sprite.GetPositionMap();
    const KWList<RZLevelElement*>& actors = RZLevelEngine::Get().GetActors();
    for (int32_t sl = 0; sl < actors.Size(); ++sl)
    {
        auto* pHuman = dynamic_cast<RZElementActorHuman*>(actors.Get(sl));
        if (pHuman == nullptr || pHuman == mpOwner || !pHuman->IsVisible())
            continue;
        // Someone off the cornice still counts if he is an NPC on his way to intercept there or is
        // crossing a window, as both can end up in the way.
        if (!StandsOnCornice(*pHuman) &&
            !(pHuman->IsNPC() && pHuman->GetAISubstate() == SUBSTATE_SEEKING_INTERCEPTING_ON_CORNICE) &&
            !pHuman->IsCrossingWindow())
            continue;
        const KWGeoVector2D d = pHuman->GetSprite()->GetPositionMap() - own;
        // A cheap first test; the exact circle of the same radius follows.
        if (MaxComponent(d) >= 50.0f)
            continue;
        const float fD2 = d.x * d.x + d.y * d.y;
        if (fD2 >= 2500.0f)
            continue;
        // Nearer than 20 the direction does not matter. From 20 up to 50 only someone ahead
        // counts, which the positive dot product shows.
        if (fD2 < 400.0f || d * u > 0.0f)
            return true;
    }
    return false;
}

// ---- Periodic work ---------------------------------------------------------------------------

void RZArtificialMalignity::The16thFrame(uint32_t ulFrame)
{
    // 1.
    if (mCurrentSubstate == SUBSTATE_ATTACKING_REACTIONTIME && mpSurrenderedTo != nullptr)
        Face(mpSurrenderedTo, true);
    // 2.
    const RZanimation ulAnimation = mpOwner->GetSprite()->mulCurrentAnimation;
    // The two cheap checks come first, so the scan over the level's actors runs only for a soldier
    // who is moving along a cornice.
    if ((ulAnimation == kulCorniceLeft || ulAnimation == kulCorniceRight) && StandsOnCornice(*mpOwner) &&
        IsSomeoneInFrontOfMeOnCornice())
        Think(EVENT_CORNICE_PROXIMITY_ALERT);
    // 3.
    CheckIdleOnTheWay(ulFrame);
}
