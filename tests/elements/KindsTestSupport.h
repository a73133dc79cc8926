// Shared pieces of the soldier and civilian tests: a world that also answers
// the questions of the NPC's player interaction (actors, the nearest
// selected character), a brain that records what it is told, a player
// character that records its rewards, and the record and save fixtures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ElementTestSupport.h"
#include "HumanTestSupport.h"
#include "RZElementActorCivilian.h"
#include "RZElementActorSoldier.h"
#include "RZElementsArtificialIntelligence.h"
#include "SaveTestSupport.h"
#include "TwTestSupport.h"

namespace kinds_test
{
// A brain that records the stimuli it thinks about and what it says.
class TestBrain : public RZElementsArtificialIntelligence
{
public:
    void Think(const RZstimulus& stimulus) override { mvecThought.push_back(stimulus.mulCode); }
    void Say(uint32_t ulRemark, uint16_t, int32_t) override { mvecSaid.push_back(ulRemark); }
    std::vector<uint32_t> mvecThought;
    std::vector<uint32_t> mvecSaid;
};

// The AI: every NPC made while it is installed gets a test brain.
class TestAI : public RZElementsArtificialIntelligence
{
public:
    TestAI() { mpAI = this; }
    ~TestAI() override { mpAI = nullptr; }
    RZElementsArtificialIntelligence* MakeBrain(uint32_t) override { return new TestBrain; }
};

// A player character that records the experience it is given.
class RewardedPC : public human_test::PC
{
public:
    void AddExperience(RZtypeSkillHuman skill, int32_t slAmount) override
    {
        mvecRewards.push_back({skill, slAmount});
    }
    struct Reward
    {
        RZtypeSkillHuman mSkill;
        int32_t mslAmount;
        bool operator==(const Reward& other) const { return mSkill == other.mSkill && mslAmount == other.mslAmount; }
    };
    std::vector<Reward> mvecRewards;
};

// The profile tables, looked up by id as mission records name them.
class KindsProfiles : public human_test::Profiles
{
public:
    const RZProfileFighter* GetFighterProfileForID(uint32_t ulID) const override { return Find(mvecFighters, ulID); }
    const RZProfileCivilian* GetCivilianProfileForID(uint32_t ulID) const override
    {
        return Find(mvecCivilians, ulID);
    }
    const RZProfileObject* GetObjectProfileForID(uint32_t ulID) const override { return Find(mvecObjects, ulID); }

private:
    template <class T>
    static const T* Find(const std::vector<std::unique_ptr<T>>& vec, uint32_t ulID)
    {
        for (const auto& p : vec)
            if (p->mulID == ulID)
                return p.get();
        return nullptr;
    }
};

inline RZProfileCivilian& CivilianProfile(human_test::Profiles& profiles)
{
    profiles.mvecCivilians.push_back(std::make_unique<RZProfileCivilian>());
    return *profiles.mvecCivilians.back();
}

class KindsEngine : public human_test::HumanEngine
{
public:
    const KWList<RZLevelElement*>& GetActors() const override { return mlistActors; }
    RZElementActorPC* FindNearestSelectedPC(const KWGeoPoint3D&, bool) override { return mpNearest; }
    bool AreSelectedPCsHoldingGuns() const override { return mbGuns; }
    void DisplaySkills(uint32_t ulSkill) override { mvecSkillsShown.push_back(ulSkill); }

    KWList<RZLevelElement*> mlistActors;
    RZElementActorPC* mpNearest = nullptr;
    bool mbGuns = false;
    std::vector<uint32_t> mvecSkillsShown;
};

// The level, the ports, the manager and the profiles, made before any
// character.
class KindsWorld
{
public:
    ~KindsWorld() { actor_test::FreeSequences(mManager); }

    // The last sequence handed to the manager, its first element.
    RZSequenceElement* LastLaunched() const
    {
        if (mManager.mlistSequences.Size() == 0)
            return nullptr;
        RZSequence* pSequence = mManager.mlistSequences.GetLast();
        return pSequence->mlistElements.Size() > 0 ? pSequence->mlistElements.GetFirst() : nullptr;
    }

    // The writer's records and save heads, into the scratch folder.
    static void WriteFixtures() { save_test::RunWriter("kinds_fixtures.py", "kinds"); }

    // A record of the writer read through a file, as mission loading reads
    // it; the bytes it left unread go to *pulLeft when asked for.
    template <class Kind>
    Kind& ReadRecord(Kind& kind, const char* pszName, uint32_t* pulLeft = nullptr)
    {
        KWFile file;
        if (file.Open(pszName, KWFile::kModeRead) != 0)
            throw std::runtime_error("the record cannot be opened");
        kind.InitializeFromMissionStream(file);
        if (pulLeft != nullptr)
            *pulLeft = file.GetSize() - file.GetPosition();
        return kind;
    }

    // The bytes of a character's save section.
    template <class Kind>
    static std::string Saved(Kind& kind)
    {
        return element_test::Written("saved.bin", [&kind](KWFile& file) { EXPECT_TRUE(kind.Serialize(file)); });
    }
    // A save section loaded back, its references settled as a load settles them.
    template <class Kind>
    bool Load(Kind& kind, const std::string& strBytes)
    {
        const bool bRead = save_test::ReadBack(strBytes, [&kind](KWFile& file) { return kind.Serialize(file); });
        if (bRead)
            mManager.SetAllPreSerializedPointers();
        return bRead;
    }

    position_test::SmallLevel mLevel{4, 4};
    KindsEngine mWorld;
    element_test::FakePathFinder mPathFinder;
    RZSequenceManager mManager;
    KindsProfiles mProfiles;
    human_test::Campaign mCampaign;
    human_test::PlayerProfiles mPlayerProfiles;
};

constexpr uint32_t PackID(const char (&acText)[5]) { return RZPackID(acText); }
}  // namespace kinds_test
