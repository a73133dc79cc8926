// Shared pieces of the non-player character tests: an NPC of either kind, a
// brain that records what it is told, the AI that makes it, and a world that
// answers the NPC's ports (freeze flag, sight range, the engine's value,
// noises, nearest selected character).
#pragma once

#include <memory>
#include <vector>

#include "HumanTestSupport.h"
#include "RZElementActorNPC.h"
#include "RZElementsSound.h"

namespace npc_test
{
// An NPC whose constructor argument settles its kind: a soldier answers camp 1, anything else camp
// 0. Comments asked of its friends are only counted.
class NPC : public RZElementActorNPC
{
public:
    explicit NPC(uint32_t ulType = RZElementType::kSoldier) : RZElementActorNPC(ulType) {}
    uint32_t GetCamp() const override { return IsSoldier() ? 1 : 0; }
    // Bit 4 stands for a soldier and bit 8 for the other kind, so a mask of 12 matches both and a
    // mask of 4 a soldier alone.
    bool MatchesFlags(uint16_t uwMask) override { return (uwMask & (IsSoldier() ? 4 : 8)) != 0; }
    void FriendsGiveComments(bool) override { ++mulComments; }

    // The new state is marked as the NPC's own, so the test must not delete the one it gets back.
    // Call it once per NPC, as the pointer is simply overwritten.
    RZStateHuman& GiveState(const RZProfileHuman* pProfile = nullptr)
    {
        mpStateHuman = new RZStateHuman(pProfile);
        mbOwnsState = true;
        return *mpStateHuman;
    }
    void PlaceAt(const KWGeoPoint2D& point, uint16_t uwLayer = 0)
    {
        GetSprite()->SetLocation(RZLocation(point, uwLayer, nullptr));
        GetSprite()->ComputePositionAll();
    }
    // Copies the codes of the waiting stimuli in queue order and leaves the queue as it is.
    std::vector<uint32_t> Queued() const
    {
        std::vector<uint32_t> vec;
        for (const RZstimulus& s : GetBrain().mqStimuli)
            vec.push_back(s.mulCode);
        return vec;
    }
    uint32_t mulComments = 0;
};

// A brain that writes down what it is told; a stimulus of mulLockOn locks it.
class RecordingBrain : public RZElementsArtificialIntelligence
{
public:
    void Think(const RZstimulus& stimulus) override
    {
        // Recorded before the lock is set, so the locking stimulus itself appears in the list too.
        mvecThought.push_back(stimulus);
        if (stimulus.mulCode == mulLockOn)
            mubLock = 1;
    }
    // Reads the tick through the pointer at the moment of the call, so mpulTick must be set first;
    // TestAI does that for the brains it makes.
    void The16thFrame(uint32_t ulPhase) override { mvecFrames.push_back({*mpulTick, ulPhase}); }
    void ExecuteNextMacroCommand(bool) override { ++mulMacroCommands; }
    void Say(uint32_t ulRemark, uint16_t uwFlags, int32_t slVariant) override
    {
        mvecSaid.push_back({ulRemark, uwFlags, slVariant});
        // Set before the owner is told that the sound has finished, because that call happens
        // inside Say and may look at the current remark.
        mulCurrentRemark = ulRemark;
        if (mbFinishAtOnce && mpOwner != nullptr)
            mpOwner->SoundIsFinished(static_cast<uint16_t>(ulRemark));
    }
    void SetAlertStatus(uint32_t ulStatus, uint32_t) override { mvecAlerts.push_back(ulStatus); }
    void InformAIOnFinishedRemark() override { ++mulFinishedRemarks; }
    void RegisterLogLine(uint32_t ulKind) override { mvecLogLines.push_back(ulKind); }

    struct Frame
    {
        uint32_t mulTick;
        uint32_t mulPhase;
    };
    struct Said
    {
        uint32_t mulRemark;
        uint16_t muwFlags;
        int32_t mslVariant;
    };
    const uint32_t* mpulTick = nullptr;
    uint32_t mulLockOn = 0xFFFFFFFF;
    bool mbFinishAtOnce = false;
    std::vector<RZstimulus> mvecThought;
    std::vector<Frame> mvecFrames;
    std::vector<Said> mvecSaid;
    std::vector<uint32_t> mvecAlerts;
    std::vector<uint32_t> mvecLogLines;
    uint32_t mulMacroCommands = 0;
    uint32_t mulFinishedRemarks = 0;
};

// Makes a recording brain for each request while it is installed as mpAI. It passes on a pointer
// to the tick rather than its value, so that frames are stamped with the time they happen.
class TestAI : public RZElementsArtificialIntelligence
{
public:
    explicit TestAI(const uint32_t* pulTick) : mpulTick(pulTick) { mpAI = this; }
    ~TestAI() override { mpAI = nullptr; }
    RZElementsArtificialIntelligence* MakeBrain(uint32_t) override
    {
        auto* p = new RecordingBrain;
        p->mpulTick = mpulTick;
        return p;
    }
    const uint32_t* mpulTick;
};

// The world's answers are plain members that a test sets before acting, while noises and
// line-of-fire searches are collected for checking afterwards.
class NPCEngine : public human_test::HumanEngine
{
public:
    struct Made
    {
        RZnoiseType mulType;
        RZElement* mpSource;
        uint16_t muwMask;
        RZLocation mLocation;
        float mfHeight;
    };
    bool IsFrozen() const override { return mbFrozen; }
    const KWList<RZLevelElement*>& GetActors() const override { return mlistActors; }
    uint32_t GetNPCValue() const override { return 7; }
    uint16_t GetSightRange() const override { return 450; }
    RZElementActorPC* FindNearestSelectedPC(const KWGeoPoint3D&, bool) override { return mpNearest; }
    bool AreSelectedPCsHoldingGuns() const override { return mbGuns; }
    void Noise(RZnoiseType type, RZLocation& location, float fHeight, RZElement* pSource, uint16_t uwMask) override
    {
        // The fields follow the order of Made, not that of the parameters. The location is copied,
        // so a later change to the caller's object does not alter the record.
        mvecNoises.push_back({type, pSource, uwMask, location, fHeight});
    }
    // Every line-of-fire search is written down; mpVictim answers it.
    RZElement* FindVictim(const KWGeoPoint3D& from, const KWGeoPoint3D& to, uint16_t uwMask) override
    {
        mvecVictimSearches.push_back({from, to, uwMask});
        return mpVictim;
    }
    struct VictimSearch
    {
        KWGeoPoint3D mFrom;
        KWGeoPoint3D mTo;
        uint16_t muwMask;
    };
    std::vector<VictimSearch> mvecVictimSearches;
    RZElement* mpVictim = nullptr;
    bool mbFrozen = false;
    KWList<RZLevelElement*> mlistActors;
    bool mbGuns = false;
    RZElementActorPC* mpNearest = nullptr;
    std::vector<Made> mvecNoises;
};

// The sound port, installed while it lives; it notes whose exclamation was stopped and plays
// nothing.
class Sound : public RZElementsSound
{
public:
    Sound() { mpSound = this; }
    ~Sound() override { mpSound = nullptr; }
    void StopExclamation(RZElementActor* pActor) override { mvecStopped.push_back(pActor); }
    std::vector<RZElementActor*> mvecStopped;
};

// A level, the ports and the manager, made before any NPC; register numbers from 0.
class NPCWorld
{
public:
    NPCWorld() { guwNPCRegisterNumber = 0; }
    // Runs before any member is destroyed, so the manager, the level and the ports still exist
    // while the sequences are freed.
    ~NPCWorld() { actor_test::FreeSequences(mManager); }
    // The cast holds only for an NPC whose brain came from mAI, so create NPCs after this world.
    RecordingBrain& BrainOf(NPC& npc) { return static_cast<RecordingBrain&>(npc.GetBrain()); }
    template <class E>
    E* Own(E* pElement)
    {
        return actor_test::HandOver(mManager, pElement);
    }

    position_test::SmallLevel mLevel{4, 4};
    NPCEngine mWorld;
    element_test::FakePathFinder mPathFinder;
    RZSequenceManager mManager;
    human_test::Profiles mProfiles;
    human_test::Campaign mCampaign;
    human_test::PlayerProfiles mPlayerProfiles;
    Sound mSound;
    // Declared after mWorld because it keeps the address of that world's tick; it is destroyed
    // first, before the tick goes away.
    TestAI mAI{&mWorld.mulTick};
};
}  // namespace npc_test
