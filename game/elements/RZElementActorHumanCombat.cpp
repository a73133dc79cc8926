// How good a human is with a weapon: its skill, the chance to hit at a
// distance, the damage it deals and how far it throws.
#include <algorithm>
#include <cmath>

#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZProfile.h"
#include "RZStateHuman.h"

namespace
{
// The profile value of the weapon kind, or -1 for a type whose kinds are listed but not this subtype.
int32_t KindValue(RZtypeObject type, RZsubtypeObject subtype)
{
    using namespace RZObjectSubtype;
    // Subtype numbers are compared only under their own type. A type outside the four also ends in
    // -1, which ComputeSkill reads as having no kind skill to add.
    switch (type)
    {
    case RZObjectType::kGun:
        switch (subtype)
        {
        case kRevolver: return RZHumanValue::kRevolver;
        case kShotgun: return RZHumanValue::kShotgun;
        case kMachinegun: return RZHumanValue::kMachinegun;
        case kRifle: return RZHumanValue::kRifle;
        default: return -1;
        }
    case RZObjectType::kClub:
        switch (subtype)
        {
        case kKnuckle: return RZHumanValue::kKnuckle;
        case kBat:
        case kBlackjack: return RZHumanValue::kBat;
        case kKnife: return RZHumanValue::kKnife;
        default: return -1;
        }
    case RZObjectType::kStuff:
        switch (subtype)
        {
        case kGlass: return RZHumanValue::kGlass;
        case kPlaster: return RZHumanValue::kPlaster;
        case kChloroform: return RZHumanValue::kChloroform;
        default: return -1;
        }
    case RZObjectType::kThrowable:
        switch (subtype)
        {
        case kThrowKnife: return RZHumanValue::kThrowKnife;
        case kGrenade: return RZHumanValue::kGrenade;
        default: return -1;
        }
    default: return -1;
    }
}

bool IsListedType(RZtypeObject type)
{
    return type == RZObjectType::kGun || type == RZObjectType::kClub || type == RZObjectType::kStuff ||
           type == RZObjectType::kThrowable;
}
}  // namespace

// Spreads three input rows over eight skill levels, column by column. Rows 0 and 5 are copies,
// rows 1 to 4 are weighted mixes cut to whole numbers, and rows 6 and 7 scale the third input up
// to a cap of 100. Inputs 20, 50 and 80 give 20, 32, 44, 56, 68, 80, 100, 100.
// ComputeHitProbability reads this table, so it has to be filled first.
void ComputeFirearmHitProbabilities(RZProfileObject& profile)
{
    const int32_t(&input)[3][5] = profile.maaslHitInput;
    int32_t(&table)[8][5] = profile.maaslHitTable;
    for (uint32_t i = 0; i < 5; ++i)
    {
        const float fA = static_cast<float>(input[0][i]);
        const float fB = static_cast<float>(input[1][i]);
        const float fC = static_cast<float>(input[2][i]);
        table[0][i] = input[0][i];
        table[1][i] = static_cast<int32_t>(0.6f * fA + 0.4f * fB);
        table[2][i] = static_cast<int32_t>(0.2f * fA + 0.8f * fB);
        table[3][i] = static_cast<int32_t>(0.2f * fC + 0.8f * fB);
        table[4][i] = static_cast<int32_t>(0.6f * fC + 0.4f * fB);
        table[5][i] = input[2][i];
        table[6][i] = std::min(100, static_cast<int32_t>(1.3f * fC));
        table[7][i] = std::min(100, static_cast<int32_t>(1.6f * fC));
    }
}

// Adds the class skill from the human's state to the kind skill from its profile. Both outputs are
// zeroed before the early return, and a missing state or profile leaves its part at 0. Only the
// returned sum is held at 0 or above.
int32_t RZElementActorHuman::ComputeSkill(const RZElementObject* pObject, int32_t& slClassSkill,
                                          int32_t& slKindSkill) const
{
    slClassSkill = 0;
    slKindSkill = 0;
    const RZProfileObject* pProfile = pObject != nullptr ? pObject->mpProfile : nullptr;
    if (pProfile == nullptr || !IsListedType(pProfile->meType))
        return 0;
    // The profile's skill is used as an array index, so a value at or past kCount must not get
    // through.
    if (mpStateHuman != nullptr && pProfile->meSkill < RZSkill::kCount)
        slClassSkill = mpStateHuman->maslSkills[pProfile->meSkill];
    const RZProfileHuman* pHuman = GetProfile();
    const int32_t slKind = KindValue(pProfile->meType, pProfile->meSubtype);
    if (pHuman != nullptr && slKind >= 0)
        slKindSkill = pHuman->maslValues[slKind];
    return std::max(0, slClassSkill + slKindSkill);
}

int32_t RZElementActorHuman::ComputeHitProbability(const RZElementObject* pObject, float fDistance,
                                                   bool bTargetCrouched) const
{
    if (pObject == nullptr || pObject->mpProfile == nullptr)
        return 0;
    const RZProfileObject& profile = *pObject->mpProfile;
    float f = profile.mfRange > 0.0f ? fDistance / profile.mfRange : 0.0f;
    // Written as a negated test so that a NaN from the division also becomes 0.
    if (!(f > 0.0f))
        f = 0.0f;
    f = std::min(f, 1.0f);
    int32_t slClass = 0;
    int32_t slKind = 0;
    int32_t s = ComputeSkill(pObject, slClass, slKind);
    // The crouch costs one level before the clamp, so a skill of 9 drops to 8 and still uses the
    // top level 7.
    if (bTargetCrouched && s >= 1)
        --s;
    // The table has eight levels; the top level ends on its own last value.
    s = std::clamp(s, 0, 7);
    const int32_t k = f < 0.2f ? 0 : f < 0.4f ? 1 : f < 0.6f ? 2 : f < 0.8f ? 3 : 4;
    const int32_t(&table)[8][5] = profile.maaslHitTable;
    const float fLow = static_cast<float>(table[s][k]);
    const int32_t slHigh = k < 4 ? table[s][k + 1] : s < 7 ? table[s + 1][0] : table[7][4];
    // The end of the range is the next level's first value, not one below it by rounding.
    if (f >= 1.0f)
        return slHigh;
    // Interpolates inside one fifth of the range. At half range k is 2, and the value lies halfway
    // between columns 2 and 3: 40 and 30 give 35.
    const float fValue = fLow + (f - 0.2f * static_cast<float>(k)) * 5.0f * (static_cast<float>(slHigh) - fLow);
    return static_cast<int32_t>(fValue);
}

// Skill 0 gives the minimum damage and skill 5 the maximum; a higher skill goes past the maximum
// because nothing caps it. With 10 to 30, skill 3 gives 22 and skill 7 gives 38.
int32_t RZElementActorHuman::ComputeDamage(const RZElementObject* pObject) const
{
    if (pObject == nullptr || pObject->mpProfile == nullptr)
        return 0;
    int32_t slClass = 0;
    int32_t slKind = 0;
    const float s = static_cast<float>(ComputeSkill(pObject, slClass, slKind));
    const RZProfileObject& profile = *pObject->mpProfile;
    const float fLow = static_cast<float>(profile.GetMinDamage());
    return static_cast<int32_t>(fLow + s * 0.2f * (static_cast<float>(profile.GetMaxDamage()) - fLow));
}

// Uses the same scale as ComputeDamage but keeps the fraction: 100 to 300 at skill 2 gives 180.
// With bThrowingSkillOnly the object's kind plays no part in the skill.
float RZElementActorHuman::ComputeThrowRange(const RZElementObject* pObject, bool bThrowingSkillOnly) const
{
    if (pObject == nullptr || pObject->mpProfile == nullptr)
        return 0.0f;
    int32_t s = 0;
    if (bThrowingSkillOnly)
        s = mpStateHuman != nullptr ? mpStateHuman->maslSkills[RZSkill::kThrowing] : 0;
    else
    {
        int32_t slClass = 0;
        int32_t slKind = 0;
        s = ComputeSkill(pObject, slClass, slKind);
    }
    const RZProfileObject& profile = *pObject->mpProfile;
    const float fMin = static_cast<float>(profile.mslMinThrow);
    return fMin + static_cast<float>(s) * 0.2f * (static_cast<float>(profile.mslMaxThrow) - fMin);
}
