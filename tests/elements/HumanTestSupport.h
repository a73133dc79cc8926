// Shared pieces of the human tests: humans of every kind with the hooks the
// later kinds fill recorded, a world that answers the human's ports (non-player
// characters, switches, crimes, detectables, the element array), profiles, a
// campaign and a player profile that tests set, and a receiver of the player
// character messages.
#pragma once

#include <memory>
#include <vector>

#include "ActorTestSupport.h"
#include "RZElementActorHuman.h"
#include "RZElementFX.h"
#include "RZElementObject.h"
#include "RZElementsArtificialIntelligence.h"
#include "RZElementsCampaign.h"
#include "RZProfile.h"
#include "RZSaveField.h"
#include "RZSequence.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace human_test
{
// A human with the later kinds' hooks as fields the tests set, and a record
// of the hooks that act.
template <class Base>
class HumanOf : public Base
{
public:
    // The arguments are taken by value and handed to Base unchanged, so an empty list works too.
    // PC relies on that, because PCBase has already fixed its element type.
    template <class... Arguments>
    explicit HumanOf(Arguments... arguments) : Base(arguments...)
    {
    }
    // Drawing and record reading do nothing here, so a test can make and tick a human without a
    // surface or a record. Whatever such a record would fill keeps its constructed value unless
    // the test sets it.
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    void InitializeFromProtoStream(KWFile&) override {}
    uint32_t GetCamp() const override { return mulCamp; }
    // One shared bit is enough. With muwMatched 0x6 the mask 0x2 matches and 0x1 does not; with
    // the default 0 no mask matches.
    bool MatchesFlags(uint16_t uwMask) override { return (uwMask & muwMatched) != 0; }
    uint32_t GetAIState() const override { return mulAIState; }
    uint32_t GetAISubstate() const override { return mulSubstate; }
    bool IsAIScriptLocked() const override { return mbScriptLocked; }
    uint32_t GetLegalStatus() const override { return mulLegalStatus; }
    bool CanBeKilledInSelfDefence() override { return mbSelfDefence; }
    bool CanTakeObject(RZElementObject*) override { return mbCanTake; }
    void ThinkFitAgain() override { ++mulFitAgain; }
    void AISay(RZremark remark, uint16_t, int32_t) override { mvecAIRemarks.push_back(remark); }
    void FriendsGiveComments(bool) override { ++mulComments; }
    void HeroSpeaking(uint16_t uwLine, uint32_t, int32_t) override { mvecLines.push_back(uwLine); }
    bool Wait(RZanimation animation) override
    {
        mvecWaits.push_back(animation);
        // The call names RZElementActor, so it goes straight to the actor's own Wait and skips any
        // override between that class and this one. The animation is noted first, whatever the
        // answer is.
        return RZElementActor::Wait(animation);
    }

    // A state of its own, made from the profile.
    RZStateHuman& GiveState(const RZProfileHuman* pProfile = nullptr)
    {
        // The pointer is replaced without a look at the old one, so call this on a human that
        // holds no state of its own yet. The this-> is needed because Base is a template parameter
        // and its members are not found by plain name.
        this->mpStateHuman = new RZStateHuman(pProfile);
        this->mbOwnsState = true;
        return *this->mpStateHuman;
    }
    void PlaceAt(const KWGeoPoint2D& point, uint16_t uwLayer = 0, RZSector* pSector = nullptr)
    {
        this->GetSprite()->SetLocation(RZLocation(point, uwLayer, pSector));
        // Must follow SetLocation, since the positions are worked out from the location just set.
        this->GetSprite()->ComputePositionAll();
    }

    uint32_t mulCamp = 0;
    uint16_t muwMatched = 0;
    uint32_t mulAIState = 1;
    uint32_t mulSubstate = 0;
    bool mbScriptLocked = false;
    uint32_t mulLegalStatus = 0;
    bool mbSelfDefence = false;
    bool mbCanTake = true;
    uint32_t mulFitAgain = 0;
    uint32_t mulComments = 0;
    std::vector<RZremark> mvecAIRemarks;
    std::vector<uint16_t> mvecLines;
    std::vector<RZanimation> mvecWaits;
};

// Fixes the element type so that HumanOf can build a player character with no arguments.
class PCBase : public RZElementActorPC
{
public:
    PCBase() : RZElementActorPC(RZElementType::kPC) {}
};

using Human = HumanOf<RZElementActorHuman>;
using PC = HumanOf<PCBase>;

// The world of the human's ports.
class HumanEngine : public actor_test::ActorEngine
{
public:
    struct Crime
    {
        // Both pointers only identify the humans and own nothing. Compare them freely, but follow
        // them only while the humans live.
        RZElementActorHuman* mpOffender;
        RZElementActorHuman* mpVictim;
        uint32_t mulKind;
    };
    struct Registration
    {
        RZElement* mpElement;
        RZdetectableType mulType;
        uint16_t muwMask;
    };

    const KWList<RZSpriteElement*>& GetElements() const override { return mlistElements; }
    const KWList<RZElementActorHuman*>& GetNPCs() const override { return mlistNPCs; }
    bool IsInvulnerablePC() const override { return mbInvulnerablePC; }
    // One switch answers for whichever character is asked about, so a test cannot have one
    // selected and another not.
    bool IsSelected(RZElementActorPC*) override { return mbPCSelected; }
    bool IsInvulnerableNPC() const override { return mbInvulnerableNPC; }
    void ReportCrime(RZElementActorHuman* pOffender, RZElementActorHuman* pVictim, uint32_t ulKind) override
    {
        mvecCrimes.push_back({pOffender, pVictim, ulKind});
    }
    // Only noted: the element does not join mlistElements, so GetElements shows it only if the
    // test inserts it there. The two vectors grow together, so entry n of mvecScriptHandles
    // belongs to entry n of mvecAdded.
    void AddElement(RZElement* pElement, bool bScript, bool, int32_t) override
    {
        mvecAdded.push_back(pElement);
        mvecScriptHandles.push_back(bScript);
    }
    void AddDetectableForEverybody(RZElement* pElement, RZdetectableType type, uint16_t uwMask) override
    {
        mvecRegistered.push_back({pElement, type, uwMask});
    }
    // Removals go to a list of their own and erase nothing from mvecRegistered. Adding and then
    // deleting one element leaves one entry in each list, and both calls can be checked.
    void DeleteDetectableForEverybody(RZElement* pElement, RZdetectableType type, uint16_t uwMask) override
    {
        mvecUnregistered.push_back({pElement, type, uwMask});
    }

    KWList<RZSpriteElement*> mlistElements;
    KWList<RZElementActorHuman*> mlistNPCs;
    bool mbInvulnerablePC = false;
    bool mbPCSelected = false;
    bool mbInvulnerableNPC = false;
    std::vector<Crime> mvecCrimes;
    std::vector<RZElement*> mvecAdded;
    std::vector<bool> mvecScriptHandles;
    std::vector<Registration> mvecRegistered;
    std::vector<Registration> mvecUnregistered;
};

// Profile tables the tests fill; references are table indexes.
class Profiles : public RZElementsProfileManager
{
public:
    // The manager is one shared pointer, so keep a single instance alive at a time: a second would
    // take over, and the end of either clears the pointer for both.
    Profiles() { mpManager = this; }
    ~Profiles() override { mpManager = nullptr; }

    // A reference is saved as its place in mvecObjects, so the third object is written as 2 and
    // reads back as entry 2. The table must therefore be filled in the same order before a load.
    // Null is written as -1, and so is a pointer that is not in the table.
    bool SerializeProfilePointer(KWFile& file, const RZProfileObject*& pProfile) const override
    {
        int32_t sl = -1;
        // The search matters only for writing; on reading, the value from the file replaces what
        // it found.
        for (size_t ul = 0; ul < mvecObjects.size(); ++ul)
            if (mvecObjects[ul].get() == pProfile)
                sl = static_cast<int32_t>(ul);
        if (!rz_save::Value(file, sl))
            return false;
        if (file.IsWriting())
            return true;
        // Cleared before the index is checked, so a refused index leaves null and not the pointer
        // the caller came with.
        pProfile = nullptr;
        if (sl == -1)
            return true;
        // The sign is tested before the cast, because a negative number would turn into a huge
        // unsigned one. With three objects 0 to 2 pass, while 3 and -2 are refused.
        if (sl < 0 || static_cast<size_t>(sl) >= mvecObjects.size())
            return rz_save::Refuse("an object profile index beyond the table");
        pProfile = mvecObjects[static_cast<size_t>(sl)].get();
        return true;
    }
    // Two numbers are saved, the table (1 fighters, 2 civilians) and the place in it. The second
    // civilian gives 2 and 1, and no profile gives -1 and -1.
    bool SerializeProfilePointer(KWFile& file, const RZProfileHuman*& pProfile) const override
    {
        int32_t slKind = -1;
        int32_t slIndex = -1;
        for (size_t ul = 0; ul < mvecFighters.size(); ++ul)
            if (mvecFighters[ul].get() == pProfile)
                slKind = 1, slIndex = static_cast<int32_t>(ul);
        for (size_t ul = 0; ul < mvecCivilians.size(); ++ul)
            if (mvecCivilians[ul].get() == pProfile)
                slKind = 2, slIndex = static_cast<int32_t>(ul);
        // Both numbers are read before either is judged, so the file stands behind the whole
        // reference even when it means no profile.
        if (!rz_save::Value(file, slKind) || !rz_save::Value(file, slIndex))
            return false;
        if (file.IsWriting())
            return true;
        pProfile = nullptr;
        // Any kind but 1 and 2 loads as no profile, and the index is then not looked at.
        if (slKind != 1 && slKind != 2)
            return true;
        // The limit comes from the table the kind names, as the two can differ in length.
        const size_t ulCount = slKind == 1 ? mvecFighters.size() : mvecCivilians.size();
        if (slIndex < 0 || static_cast<size_t>(slIndex) >= ulCount)
            return rz_save::Refuse("a human profile index beyond the table");
        if (slKind == 1)
            pProfile = mvecFighters[static_cast<size_t>(slIndex)].get();
        else
            pProfile = mvecCivilians[static_cast<size_t>(slIndex)].get();
        return true;
    }

    // Each call adds a new profile, even for equal arguments. The reference stays good when the
    // vector grows, because the vector holds pointers and the profiles themselves do not move.
    RZProfileFighter& Fighter(const char* pszKind = "MAFIA Short", uint32_t ulType = RZHumanType::kGangster)
    {
        mvecFighters.push_back(std::make_unique<RZProfileFighter>());
        mvecFighters.back()->mstrSpriteScript = pszKind;
        mvecFighters.back()->mulHumanType = ulType;
        return *mvecFighters.back();
    }
    RZProfileObject& Object(RZtypeObject type, RZsubtypeObject subtype = 0, uint32_t ulID = 0)
    {
        mvecObjects.push_back(std::make_unique<RZProfileObject>());
        mvecObjects.back()->meType = type;
        mvecObjects.back()->meSubtype = subtype;
        mvecObjects.back()->mulID = ulID;
        mvecObjects.back()->mslWeight = 5;
        return *mvecObjects.back();
    }

    std::vector<std::unique_ptr<RZProfileFighter>> mvecFighters;
    std::vector<std::unique_ptr<RZProfileCivilian>> mvecCivilians;
    std::vector<std::unique_ptr<RZProfileObject>> mvecObjects;
};

class Campaign : public RZElementsCampaign
{
public:
    Campaign() { mpCampaign = this; }
    ~Campaign() override { mpCampaign = nullptr; }
    // Amounts add up per skill over the test. The skill is used directly as an index, so it must
    // be below RZSkill::kCount.
    void AddUpgradeCount(RZtypeSkillHuman skill, int32_t slAmount) override { maslUpgrades[skill] += slAmount; }
    uint32_t GetCampaignSide() const override { return mulSide; }
    int32_t maslUpgrades[RZSkill::kCount] = {};
    uint32_t mulSide = 0;
    void AddExperienceTally(int32_t slPoints) override { mslExperienceTally += slPoints; }
    // The same list is given for whichever fighter is asked about.
    std::vector<uint32_t> GetObjectsOfFighter(const RZStateFighter*) const override { return mvecObjects; }
    int32_t mslExperienceTally = 0;
    std::vector<uint32_t> mvecObjects;
};

class PlayerProfiles : public RZElementsPlayerProfileManager
{
public:
    PlayerProfiles() { mpManager = this; }
    ~PlayerProfiles() override { mpManager = nullptr; }
    uint32_t GetDifficulty() const override { return mulDifficulty; }
    uint32_t mulDifficulty = 1;
};

// The player-character messages forwarded, as (sub-type, object, character).
class PCReceiver : public RZReceiverInterface
{
public:
    // The destructor takes the subscription back, so the messenger keeps no pointer to a receiver
    // that is gone.
    PCReceiver() { RZMessenger::GetInstance()->Subscribe(this); }
    ~PCReceiver() override { RZMessenger::GetInstance()->Unsubscribe(this); }
    void ReceiveMessage(const RZMessage& message) override
    {
        // The type must be checked before the cast below, which is unchecked and right only for
        // player-character messages.
        if (message.meType != RZMessageType::kPC)
            return;
        const auto& pc = static_cast<const RZMessagePC&>(message);
        mvecMessages.push_back({message.mulSubType, pc.mpObject, pc.mpPC});
    }
    struct Message
    {
        uint32_t mulSubType;
        RZElementObject* mpObject;
        RZElementActorPC* mpPC = nullptr;
    };
    std::vector<Message> mvecMessages;
};

// An object of a profile, lying in the world.
class Object : public RZElementObject
{
public:
    explicit Object(const RZProfileObject* pProfile, uint32_t ulQuantity = 1)
        : RZElementObject(RZElementType::kObject, false)
    {
        // The pointer is kept and the profile not copied, so the profile table must outlive the
        // object.
        mpProfile = pProfile;
        mulQuantity = ulQuantity;
    }
    // The held sprites, as a world's Create makes them, so that the hand's choice shows.
    void MakeHeldSprites()
    {
        // Only empty places from kulFirstHeldSprite on are filled. Sprites already there stay, so
        // a second call changes nothing.
        for (uint32_t ul = kulFirstHeldSprite; ul < kulSprites; ++ul)
            if (mapSprites[ul] == nullptr)
                mapSprites[ul] = new RZSprite(mulType);
    }
};

// What a human holds in a case: nothing, or an object of a type and subtype.
struct Held
{
    RZtypeObject mType = RZObjectType::kNix;
    RZsubtypeObject mSubtype = 0;
    // The type alone decides; a subtype of 0 still counts as something held.
    bool IsSome() const { return mType != RZObjectType::kNix; }
};
constexpr Held kBare{};
constexpr Held Gun(RZsubtypeObject s) { return Held{RZObjectType::kGun, s}; }
constexpr Held Club(RZsubtypeObject s) { return Held{RZObjectType::kClub, s}; }
constexpr Held Thing(RZsubtypeObject s) { return Held{RZObjectType::kThrowable, s}; }
constexpr Held Stuff(RZsubtypeObject s) { return Held{RZObjectType::kStuff, s}; }

// The damage elements a manager was handed, in order.
inline std::vector<RZSequenceElementDamage*> DamagesHandedTo(RZSequenceManager& manager)
{
    // Goes through the sequences in the manager's order and through each one's elements in theirs,
    // leaving out other kinds. The pointers still belong to the sequences, so read them before
    // those are freed.
    std::vector<RZSequenceElementDamage*> vec;
    for (int32_t sl = 0; sl < manager.mlistSequences.Size(); ++sl)
    {
        RZSequence* pSequence = manager.mlistSequences[sl];
        for (int32_t sle = 0; sle < pSequence->mlistElements.Size(); ++sle)
            if (auto* p = dynamic_cast<RZSequenceElementDamage*>(pSequence->mlistElements[sle]))
                vec.push_back(p);
    }
    return vec;
}

// A level, the ports and the manager, made before any human.
class HumanWorld
{
public:
    // Runs before any member is destroyed, so the sequences go while the manager, the ports and
    // the level still exist.
    ~HumanWorld() { actor_test::FreeSequences(mManager); }

    // A sequence of one element, handed to the manager, the element planned
    // to end in this posture and action state.
    template <class E>
    E* Own(E* pElement, RZposture planned = 1, RZactionState state = 0)
    {
        actor_test::HandOver(mManager, pElement);
        // Set after the hand-over, so these values stand whatever the hand-over did to the fields.
        pElement->mulPlannedPosture = planned;
        pElement->mulPlannedActionState = state;
        return pElement;
    }

    // Members are made in this order and destroyed in reverse: the level comes first and goes
    // last, and the receiver unsubscribes before the rest is taken down. Keep the order when
    // adding one.
    position_test::SmallLevel mLevel{4, 4};
    HumanEngine mWorld;
    element_test::FakePathFinder mPathFinder;
    RZSequenceManager mManager;
    Profiles mProfiles;
    Campaign mCampaign;
    PlayerProfiles mPlayerProfiles;
    PCReceiver mReceiver;
};
}  // namespace human_test
