// The character and object profiles: plain records of the CSV tables'
// values, read by the elements (and by the menus for the values the elements
// leave alone). The profile manager that imports the tables comes with the
// game shell; the elements reach it through RZElementsProfileManager.
#pragma once

#include <cstdint>
#include <string>

#include "RZLevelProfileManager.h"

class KWFile;

// The five skills of a character.
using RZtypeSkillHuman = uint32_t;
namespace RZSkill
{
inline constexpr RZtypeSkillHuman kShooting = 0;
inline constexpr RZtypeSkillHuman kThrowing = 1;
inline constexpr RZtypeSkillHuman kCloseCombat = 2;
inline constexpr RZtypeSkillHuman kMedicine = 3;
inline constexpr RZtypeSkillHuman kCharisma = 4;
inline constexpr uint32_t kCount = 5;
inline constexpr RZtypeSkillHuman kNone = 5;
}  // namespace RZSkill

using RZtypeObject = uint32_t;
namespace RZObjectType
{
inline constexpr RZtypeObject kNix = 0;
inline constexpr RZtypeObject kTest = 1;
inline constexpr RZtypeObject kGun = 2;
inline constexpr RZtypeObject kAmmo = 3;
inline constexpr RZtypeObject kClub = 4;
inline constexpr RZtypeObject kStuff = 5;
inline constexpr RZtypeObject kThrowable = 6;
inline constexpr RZtypeObject kKey = 7;
inline constexpr RZtypeObject kKeycode = 8;
inline constexpr RZtypeObject kEvidence = 9;
inline constexpr RZtypeObject kUpgrade = 10;
}  // namespace RZObjectType

using RZsubtypeObject = uint32_t;
namespace RZObjectSubtype
{
inline constexpr RZsubtypeObject kNix = 0;
inline constexpr RZsubtypeObject kRevolver = 2;
inline constexpr RZsubtypeObject kShotgun = 3;
inline constexpr RZsubtypeObject kMachinegun = 4;
inline constexpr RZsubtypeObject kRifle = 5;
inline constexpr RZsubtypeObject kThrowKnife = 6;
inline constexpr RZsubtypeObject kGrenade = 7;
inline constexpr RZsubtypeObject kKnuckle = 8;
inline constexpr RZsubtypeObject kDocument = 14;
inline constexpr RZsubtypeObject kBribe = 22;
inline constexpr RZsubtypeObject kBat = 9;
inline constexpr RZsubtypeObject kKnife = 10;
inline constexpr RZsubtypeObject kBlackjack = 11;
inline constexpr RZsubtypeObject kChloroform = 19;
inline constexpr RZsubtypeObject kPlaster = 23;
inline constexpr RZsubtypeObject kGlass = 24;
}  // namespace RZObjectSubtype

// A profile id from up to four characters, the first in the low byte, as
// the profile tables pack their id cells.
constexpr uint32_t RZPackID(const char (&acText)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(acText[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(acText[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(acText[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(acText[3])) << 24;
}

struct RZProfileElement
{
    virtual ~RZProfileElement() = default;

    uint32_t mulID = 0;
    std::string mstrName;
    std::string mstrSpriteProfile;
    std::string mstrPalette;
    std::string mstrSpriteScript;  // also the human's type keyword for the held-object sprites
};

// The values of soldiers.csv columns 13 to 26, in column order.
namespace RZHumanValue
{
inline constexpr uint32_t kMachinegun = 0;
inline constexpr uint32_t kGrenade = 1;
inline constexpr uint32_t kObservation = 2;  // view range: + 50 map pixels per point
inline constexpr uint32_t kDiscretion = 3;   // seen 0.1 later per point
inline constexpr uint32_t kKnuckle = 4;
inline constexpr uint32_t kBat = 5;
inline constexpr uint32_t kKnife = 6;
inline constexpr uint32_t kThrowKnife = 7;
inline constexpr uint32_t kChloroform = 8;
inline constexpr uint32_t kRevolver = 9;
inline constexpr uint32_t kShotgun = 10;
inline constexpr uint32_t kRifle = 11;
inline constexpr uint32_t kGlass = 12;
inline constexpr uint32_t kPlaster = 13;
inline constexpr uint32_t kCount = 14;
}  // namespace RZHumanValue

// Human types of the profiles.
namespace RZHumanType
{
inline constexpr uint32_t kGangster = 1;
inline constexpr uint32_t kCop = 2;
inline constexpr uint32_t kFed = 3;
inline constexpr uint32_t kDravik = 4;
inline constexpr uint32_t kOther = 5;
}  // namespace RZHumanType

struct RZProfileHuman : RZProfileElement
{
    uint32_t mulSecondID = 0;
    uint32_t mulSpeechID = 0;
    uint32_t mulMaxLifePoints = 100;
    int32_t maslValues[RZHumanValue::kCount] = {};
    int32_t mslNoticePriority = 0;
    int32_t mslRequiredPopularity = 0;
    int32_t mslVIP = 0;
    int32_t maslSkills[RZSkill::kCount] = {};
    std::wstring mwstrDisplayName;
    uint32_t mulHumanType = RZHumanType::kOther;
};

struct RZProfileFighter : RZProfileHuman
{
    int32_t mslDescriptionTextID = -1;
    uint32_t mulFriendID = 0;
};

struct RZProfileCivilian : RZProfileHuman
{
};

// One row of Objects.csv; a door's key is one, so it answers the level's
// question with its subtype.
struct RZProfileObject : RZProfileElement, RZLevelProfileObject
{
    uint32_t GetType() const override { return meSubtype; }

    RZtypeObject meType = RZObjectType::kNix;
    RZsubtypeObject meSubtype = RZObjectSubtype::kNix;
    int32_t mslInventorySize = 0;
    float mfRange = 0.0f;  // a grenade's blast radius
    int32_t mslMaxStack = 0;
    uint32_t mulQuantity = 1;
    bool mbFlag11 = false;
    int32_t mslShotValue12 = 0;
    float mfShotValue13 = 0.0f;
    int32_t mslDamage = 0;
    int32_t mslShotValue15 = 0;
    int32_t maslValues16[3] = {};
    uint32_t mulLandingSound = 0;
    int32_t mslNoise = 0;
    int32_t mslDamageStrength = 0;  // column 21
    int32_t mslStunStrength = 0;    // column 22
    RZtypeSkillHuman meSkill = RZSkill::kNone;
    int32_t maaslHitInput[3][5] = {};
    int32_t maslValues44[3] = {};
    bool mbGangSide = false;
    bool mbPoliceSide = false;
    int32_t mslHurtValue = 0;
    int32_t mslValue50 = 0;
    int32_t maslPair51[2] = {};
    bool mbPair51 = false;
    int32_t mslValue52 = 0;
    // Taken by an upgrade object into the campaign's upgrade count, and the
    // weight that slows a dropped object's fall.
    int32_t mslUpgradeAmount = 0;
    int32_t mslWeight = 0;
    int32_t maaslHitTable[8][5] = {};
    // Values of shots and throws whose columns the importer does not read yet.
    float mfSpreadAngle = 0.0f;  // degrees
    int32_t mslPellets = 1;
    bool mbShotgun = false;
    int32_t mslPointBlankFactor = 0;
    int32_t mslMinThrow = 0;
    int32_t mslMaxThrow = 0;
    int32_t mslExperience = 0;
    // Shot damage: columns 14 and 15.
    int32_t GetMinDamage() const { return mslDamage; }
    int32_t GetMaxDamage() const { return mslShotValue15; }
    // Rounds a reload fills the weapon to; the blow's stun and force values;
    // shots that always spread.
    uint32_t mulCapacity = 0;
    int32_t mslBlowStun = 0;
    int32_t mslBlowForce = 0;
    bool mbForcedDispersion = false;
};

// The 8 x 5 hit table from the three rows of percentages (skill 0, middle,
// skill 5): the rows between are blends, those above grow from skill 5's
// and stop at 100.
void ComputeFirearmHitProbabilities(RZProfileObject& profile);

// Port: what the elements ask of the profile manager (RZProfileManager):
// lookups by id and profile references in saves. With none installed no id
// is known and every reference is written as none (-1).
class RZElementsProfileManager
{
public:
    virtual ~RZElementsProfileManager() = default;
    virtual const RZProfileFighter* GetFighterProfileForID(uint32_t) const { return nullptr; }
    virtual const RZProfileCivilian* GetCivilianProfileForID(uint32_t) const { return nullptr; }
    virtual const RZProfileObject* GetObjectProfileForID(uint32_t) const { return nullptr; }
    // An object profile as its u32 table index, -1 for none.
    virtual bool SerializeProfilePointer(KWFile& file, const RZProfileObject*& pProfile) const;
    // A human profile as a u32 table kind (1 fighters, 2 civilians, -1 none)
    // and a u32 index.
    virtual bool SerializeProfilePointer(KWFile& file, const RZProfileHuman*& pProfile) const;

    static RZElementsProfileManager& GetInstance() { return mpManager != nullptr ? *mpManager : mNone; }
    static RZElementsProfileManager* mpManager;

private:
    static RZElementsProfileManager mNone;
};
