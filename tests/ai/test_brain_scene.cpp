// The brains together on a small mission, ticked as the world ticks them:
// the scene's route (ai_fixtures.py) on the patrol level, a soldier of
// attitude 2 with a gun, a civilian beside the route and a player character
// holding a gun. Every body plays real rows of four frames, four steps each;
// moves across the open level go straight, any path asked of the path
// finder is the straight line, and every noise reaches the NPCs that hear it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RZElementBullet.h"
#include "RZGlobalOptions.h"
#include "RZOrder.h"
#include "RZProfile.h"
#include "RZSequenceElementMovement.h"
#include "SoldierTestSupport.h"
#include "elements/WeaponTestSupport.h"

namespace
{
using soldier_test::Civilian;
using soldier_test::PC;
using soldier_test::Soldier;

class BrainScene : public soldier_test::SoldierSuite
{
protected:
    static void SetUpTestSuite()
    {
        SoldierSuite::SetUpTestSuite();
        const std::string strCommand =
            std::string("python3 '") + tw_test::SupportDir() + "/ai_fixtures.py' '" + mpScratch->Path() + "'";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
    }
    BrainScene()
    {
        patrol_test::LoadMission(mGuide, mpScratch->Path() + "/scene.qdm");
        // Shots make bullets, which load their sprite scripts.
        gGlobalOptions.mstrCharactersFolder = weapon_test::ObjectScriptFolder();
        RZSpriteScript row = sprite_test::Row({0, 1, 2, 3}, {0, 0, 0, 0}, 2);
        row.mvectorDistances.assign(4, 4);
        for (uint16_t uw = 0; uw < kSpriteAnimationCodes; ++uw)
            mRows.Add(uw, row);
        mGun.meType = RZObjectType::kGun;
        mGun.meSubtype = 2;
        mGun.mfRange = 400.0f;

        mpSoldier = &MakeSoldier({100, 300});
        // The civilian faces north, away from where the gunman comes in: a gun
        // seen would make him surrender, not flee.
        mpCivilian = &MakeCivilian({320, 240});
        // A soldier's gun goes into its hand through the sprite of its kind.
        Create(*mpSoldier, &mProfiles.Fighter("COP Tolm"));
        Create(*mpCivilian, nullptr);
        // The player character is in the mission from its start, far off.
        mpPC = &MakePC({900, 900});
        Create(*mpPC, &mProfiles.Fighter());
        mpSoldier->AddDetectable(mpPC, RZDetectableKind::kHostileHuman);
        mpCivilian->AddDetectable(mpPC, RZDetectableKind::kHostileHuman);
        Give(*mpSoldier, false);
        M(*mpSoldier).SetAttitude(static_cast<_RZattitude>(2));
        M(*mpSoldier).mslPatrolPath = 0;
        // The mission starts every brain: eyes open, the gun shown, the round begun.
        RZArtificialIntelligence::InitAI();
    }
    ~BrainScene() override
    {
        const std::vector<RZElementActorHuman*> vecHumans = {mpSoldier, mpCivilian, mpPC};
        for (RZElementActorHuman* p : vecHumans)
            if (p != nullptr)
            {
                p->mpHeldObject = nullptr;
                p->mpStateHuman->mvecInventory.clear();
            }
        // The bullets fired are the world's.
        for (RZElement* p : mWorld.mvecAdded)
            delete dynamic_cast<RZElementBullet*>(p);
        delete RZSpriteScriptor::mpInstance;
        gGlobalOptions.mstrCharactersFolder = "Data/Characters";
    }
    // What a body's creation gives it: its rows, its kind, its eyes' range and its light.
    void Create(RZElementActorHuman& human, const RZProfileHuman* pProfile)
    {
        mRows.Give(*human.GetSprite());
        if (pProfile != nullptr)
            human.mpStateHuman->mpProfile = pProfile;
        human.InitViewRange();
        human.InitializeIllumination();
    }
    void Give(RZElementActorHuman& human, bool bHold)
    {
        mvecGuns.push_back(std::make_unique<human_test::Object>(&mGun, 12));
        mvecGuns.back()->mbActive = true;
        // As a mission's guns, one in-hand sprite per kind of holder, playing the holder's rows.
        mvecGuns.back()->MakeHeldSprites();
        for (uint32_t ul = RZElementObject::kulFirstHeldSprite; ul < RZElementObject::kulSprites; ++ul)
            mRows.Give(*mvecGuns.back()->mapSprites[ul]);
        human.AddInventoryObject(mvecGuns.back().get(), false);
        if (bHold)
            human.HoldObject(mvecGuns.back().get());
    }
    // The player character comes with a gun in hand into the soldier's and the civilian's sight.
    void EntersWithAGun(const KWGeoPoint2D& point)
    {
        Place(*mpPC, point);
        mpPC->InitializeIllumination();
        Give(*mpPC, true);
    }
    // One world tick; what each brain went through is written down.
    void Tick()
    {
        ++mWorld.mulTick;
        mManager.Hourglass();
        for (auto& p : mvecSoldiers)
            p->Hourglass();
        for (auto& p : mvecCivilians)
            p->Hourglass();
        for (auto& p : mvecPCs)
            p->Hourglass();
        AnswerStraight();
        HandNoises();
        msetSoldier.insert(M(*mpSoldier).mCurrentSubstate);
        msetCivilian.insert(mpCivilian->GetBrain().mulSubstate);
        for (const duty_test::Launched& l : LaunchedElements())
            msetCommands.insert(l.mulCommand);
    }
    // Each path asked for is the straight line to its goal, built into its
    // move as the world builds a found path.
    void AnswerStraight()
    {
        for (const std::unique_ptr<RZpathRequest>& p : mPathFinder.mvecQueued)
        {
            auto* pMove = static_cast<RZSequenceElementMovement*>(p->mpSequenceElement);
            pMove->mulCommand = 35;
            const RZanimation animation = p->mpActor->DetermineMovementAnimation(pMove);
            RZOrder* pOrder = pMove->GetLastOrder();
            if (pOrder == nullptr)
                pOrder = RZElementActor::AppendOrder(pMove, animation, p->mGoal);
            pOrder->NewID();
            pOrder->mulAnimation = animation;
            pOrder->mPoint = p->mGoal;
            pOrder->mulParameterA = p->mulParameter;
            pOrder->mpElement = p->mpTarget;
            p->mpActor->PostProcessPath(pMove);
        }
        mPathFinder.mvecQueued.clear();
    }
    // Each noise made reaches the brains of the NPCs of its mask that hear it.
    void HandNoises()
    {
        for (const npc_test::NPCEngine::Made& made : mWorld.mvecNoises)
        {
            RZnoise noise;
            noise.mLocation = made.mLocation;
            noise.mulType = made.mulType;
            // The strengths by kind; no object makes its own noise here.
            noise.muwRadius = made.mulType == 0 || made.mulType == 4 ? 600
                              : made.mulType == 1                    ? 300
                              : made.mulType == 3                    ? 100
                                                                     : 0;
            noise.mfHeight = made.mfHeight;
            noise.mpSource = made.mpSource;
            for (RZElementActorNPC* p : {static_cast<RZElementActorNPC*>(mpSoldier),
                                         static_cast<RZElementActorNPC*>(mpCivilian)})
                if ((made.muwMask & 0x1E) != 0 && p->MatchesFlags(made.muwMask) && p->CanHear(&noise))
                    dynamic_cast<RZArtificialIntelligence&>(p->GetBrain()).Think(EVENT_HEAR, noise);
        }
        mWorld.mvecNoises.clear();
    }
    template <class Until>
    bool TickUntil(Until until, int iTicks)
    {
        for (int i = 0; i < iTicks; ++i)
        {
            Tick();
            if (until())
                return true;
        }
        return false;
    }

    sprite_test::Profile mRows;
    RZProfileObject mGun;
    std::vector<std::unique_ptr<human_test::Object>> mvecGuns;
    Soldier* mpSoldier = nullptr;
    Civilian* mpCivilian = nullptr;
    PC* mpPC = nullptr;
    std::set<uint32_t> msetSoldier, msetCivilian, msetCommands;
};

TEST_F(BrainScene, TheSoldierPatrolsAndTurnsAndWaitsAtTheMacroWaypoint)
{
    RZArtificialMalignity& soldier = M(*mpSoldier);
    ASSERT_TRUE(TickUntil([&] { return soldier.mCurrentSubstate == SUBSTATE_DEFAULT_INMACRO; }, 200))
        << "substate " << soldier.mCurrentSubstate;
    EXPECT_TRUE(msetSoldier.count(SUBSTATE_DEFAULT_GOTOROUTE) != 0);
    EXPECT_EQ(mpSoldier->GetSprite()->GetPositionMap(), KWGeoPoint2D(300, 300));
    // The macro turns to sector 4, then waits 40 frames on its timer.
    ASSERT_TRUE(TickUntil([&] { return soldier.mbMacroTimerArmed; }, 60));
    EXPECT_EQ(mpSoldier->GetSprite()->mulHeading, 4u);
    EXPECT_TRUE(TickUntil([&] { return soldier.mCurrentSubstate == SUBSTATE_DEFAULT_ENROUTE; }, 60));
    EXPECT_GE(mWorld.mulTick, 40u);
    EXPECT_TRUE(TickUntil([&] { return mpSoldier->GetSprite()->GetPositionMap().x > 310.0f; }, 20));
}

TEST_F(BrainScene, APlayerCharacterWithAGunInViewIsAttackedAndTheCivilianFleesTheShot)
{
    RZArtificialMalignity& soldier = M(*mpSoldier);
    ASSERT_TRUE(TickUntil([&] { return soldier.mCurrentSubstate == SUBSTATE_DEFAULT_GOTOROUTE; }, 20));
    EntersWithAGun({450, 300});
    ASSERT_TRUE(TickUntil([&] { return soldier.mCurrentSubstate == SUBSTATE_ATTACKING_REACTIONTIME; }, 100))
        << "substate " << soldier.mCurrentSubstate;
    EXPECT_EQ(soldier.mCurrentState, AISTATE_ATTACKING);
    ASSERT_EQ(mpPC->GetVisibleWeaponType(mpSoldier), 2u);
    // Gun in hand facing a gun: the pre-battle decision is to fight; then shots at the player character.
    EXPECT_EQ(soldier.mPreBattleDecision, 11u);
    EXPECT_TRUE(TickUntil([&] { return msetCommands.count(53) != 0; }, 200));
    // A policeman first orders the gunman not to move, and shoots when ignored.
    EXPECT_NE(msetSoldier.count(SUBSTATE_MENACING_ARRESTING_ENEMY), 0u);
    EXPECT_EQ(msetCivilian.count(SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING), 0u) << "horrified before a shot";
    // The civilian looks horrified, then runs.
    EXPECT_TRUE(TickUntil([&] { return msetCivilian.count(SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING) != 0; },
                          100));
    const RZElementsArtificialIntelligence& civilian = mpCivilian->GetBrain();
    EXPECT_TRUE(TickUntil(
        [&] {
            return civilian.mulState == AISTATE_FLEEING &&
                   civilian.mulSubstate != SUBSTATE_FLEEING_LOOKING_HORRIFIED_BEFORE_FLEEING;
        },
        200));
}
}  // namespace
