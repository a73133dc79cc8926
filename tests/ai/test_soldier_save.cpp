// The soldier brain's save section against the independent writer's layout
// (soldier_fixtures.py): the golden section field by field and written back
// byte for byte, a search saved midway and restored, every cut of the
// section refused, and the bad values refused with a report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RZAIPoints.h"
#include "SoldierTestSupport.h"
#include "TwTestSupport.h"

namespace
{
using AI = RZArtificialIntelligence;
using soldier_test::Soldier;

class SoldierSave : public soldier_test::SoldierSuite
{
protected:
    static void SetUpTestSuite()
    {
        SoldierSuite::SetUpTestSuite();
        const std::string strCommand = std::string("python3 '") + tw_test::SupportDir() + "/soldier_fixtures.py' '" +
                                       mpScratch->Path() + "'";
        ASSERT_EQ(std::system(strCommand.c_str()), 0);
    }

    // The writer's world: elements 0 and 1 soldiers, 2 and 3 player
    // characters, 4 a civilian, 5 an object; creation ids 100 + index; three
    // mission seek points and two cover points.
    SoldierSave()
        : mA(MakeSoldier({100.0f, 200.0f})), mB(MakeSoldier({150.0f, 200.0f})), mP1(MakePC({300.0f, 300.0f})),
          mP2(MakePC({320.0f, 300.0f})), mC(MakeCivilian({400.0f, 400.0f})),
          mObject(MakeObject(RZObjectType::kClub, RZObjectSubtype::kBat, nullptr, {50.0f, 50.0f}))
    {
        mWorld.mlistElements.Clear();
        RZElement* apElements[] = {&mA, &mB, &mP1, &mP2, &mC, &mObject};
        for (uint32_t ul = 0; ul < 6; ++ul)
        {
            apElements[ul]->mulCreationID = 100 + ul;
            mWorld.mlistElements.InsertLast(apElements[ul]);
        }
        for (int i = 0; i < 3; ++i)
        {
            auto* p = new RZSeekPoint;
            static_cast<RZLocation&>(*p) = RZLocation({500.0f + 10.0f * static_cast<float>(i), 500.0f}, 0, mPatrol.Sector(0));
            p->mulIndex = static_cast<uint32_t>(i);
            AI::marraySeekPoints.InsertLast(p);
        }
        for (int i = 0; i < 2; ++i)
            AI::marrayCoverPoints.InsertLast(new RZCoverPoint);
    }
    ~SoldierSave() override
    {
        AI::marraySeekPoints.Destroy();
        AI::marrayCoverPoints.Destroy();
    }

    RZArtificialMalignity& Brain() { return M(mA); }
    RZSeekPoint* Seek(int32_t sl) { return AI::marraySeekPoints.Get(sl); }
    std::string File(const std::string& strName) { return tw_test::ReadFile(mpScratch->Path() + "/" + strName); }
    std::string Save(bool bWhole = false)
    {
        return element_test::Written("soldier_out.bin", [&](KWFile& f) {
            EXPECT_TRUE(bWhole ? Brain().SerializeThisAI(f) : Brain().SerializeExactlyThisAI(f));
        });
    }
    // Loads the bytes; the reports go to the string.
    bool Load(const std::string& strBytes, std::string* pstrLog = nullptr, bool bWhole = false)
    {
        tw_test::WriteFile("soldier_in.bin", strBytes);
        KWFile file;
        EXPECT_EQ(file.Open("soldier_in.bin", KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        const bool bLoaded = bWhole ? Brain().SerializeThisAI(file) : Brain().SerializeExactlyThisAI(file);
        const std::string strLog = ::testing::internal::GetCapturedStderr();
        if (pstrLog != nullptr)
            *pstrLog = strLog;
        return bLoaded;
    }
    // Every point the search holds is a mission point or one of the brain's own.
    ::testing::AssertionResult SearchIsSound()
    {
        RZArtificialMalignity& b = Brain();
        auto known = [&](const RZSeekPoint* p) {
            if (p == b.mpDirectedSeekPoint || p == b.mpCentreSeekPoint)
                return p != nullptr;
            for (int32_t sl = 0; sl < AI::marraySeekPoints.Size(); ++sl)
                if (AI::marraySeekPoints.Get(sl) == p)
                    return true;
            return false;
        };
        for (const RZSeekPoint* p : b.mlistSeekRoute)
            if (!known(p))
                return ::testing::AssertionFailure() << "a route point the brain does not know";
        if (b.mpCurrentSeekPoint != nullptr && !known(b.mpCurrentSeekPoint))
            return ::testing::AssertionFailure() << "a current point the brain does not know";
        for (uint32_t ul : b.mlistWatchDirections)
            if (ul > 15)
                return ::testing::AssertionFailure() << "direction " << ul;
        return ::testing::AssertionSuccess();
    }

    Soldier& mA;
    Soldier& mB;
    soldier_test::PC& mP1;
    soldier_test::PC& mP2;
    soldier_test::Civilian& mC;
    human_test::Object& mObject;
};

TEST_F(SoldierSave, TheGoldenSectionLoadsFieldByFieldAndIsWrittenBackAsIs)
{
    RZArtificialMalignity& b = Brain();
    b.mCurrentRemark = 29;
    const std::string strGolden = File("soldier.sav");
    ASSERT_TRUE(Load(strGolden));

    EXPECT_EQ(b.muwPanicMark, 0x0102u);
    EXPECT_EQ(b.mpLostEnemy, &mP1);
    EXPECT_EQ(b.mbEnemyLost, 1u);
    EXPECT_EQ(b.muwCurrentTaskPriority, 5u);
    EXPECT_EQ(b.muwNewTaskPriority, 10u);
    ASSERT_EQ(b.mlistBodiesToExamine.Size(), 2);
    EXPECT_EQ(b.mlistBodiesToExamine.Get(0), &mC);
    EXPECT_EQ(b.mlistBodiesToExamine.Get(1), &mB);
    EXPECT_EQ(b.mulStartLifePoints, 0x2Cu);
    EXPECT_EQ(b.mulStartLifePoints2, 0x2Bu);
    ASSERT_EQ(b.mlistThem.Size(), 2);
    EXPECT_EQ(b.mlistThem.Get(1), &mP2);
    EXPECT_EQ(b.muwStartValue, 50u);
    EXPECT_EQ(b.mAttitude, 2u);
    EXPECT_EQ(mA.GetAttitude(), 2u);

    ASSERT_NE(b.mpDirectedSeekPoint, nullptr);
    ASSERT_NE(b.mpCentreSeekPoint, nullptr);
    EXPECT_EQ(b.mlistSeekRoute,
              (std::vector<RZSeekPoint*>{b.mpDirectedSeekPoint, Seek(2), Seek(0), b.mpCentreSeekPoint}));
    EXPECT_EQ(b.mpCurrentSeekPoint, Seek(2));
    EXPECT_EQ(b.mlistWatchDirections, (std::vector<uint32_t>{3, 9, 15}));
    const RZSeekPoint& directed = *b.mpDirectedSeekPoint;
    EXPECT_EQ(directed.mulIndex, 1111u);
    EXPECT_EQ(b.mpCentreSeekPoint->mulIndex, 2222u);
    EXPECT_EQ(directed.x, 100.0f);
    EXPECT_EQ(directed.y, 200.0f);
    EXPECT_EQ(directed.mpSector, mPatrol.Sector(0));
    EXPECT_EQ(directed.mulInterestTime, 7u);
    ASSERT_EQ(directed.mDirections.Size(), 1);
    EXPECT_EQ(directed.mDirections.Get(0), 4);
    EXPECT_EQ(directed.mucInterest, 60u);
    EXPECT_TRUE(directed.mbSeeking);
    EXPECT_EQ(b.mpCentreSeekPoint->mDirections.Size(), 3);
    EXPECT_EQ(b.mSeekCentre.x, 100.0f);
    EXPECT_EQ(b.mSeekCentre.mpSector, mPatrol.Sector(0));

    EXPECT_EQ(b.muwSeekFlags, 0x0203u);
    EXPECT_EQ(b.mubReservedByte2, 1u);
    EXPECT_EQ(b.mbSaidHeIsDead, 1u);
    ASSERT_EQ(b.mlistExaminedBodies.Size(), 1);
    EXPECT_EQ(b.mlistExaminedBodies.Get(0), &mC);
    EXPECT_EQ(b.mbAlertPathTaken, 1u);
    EXPECT_EQ(b.mbAlerted, 1u);
    EXPECT_TRUE(b.mbFightMode);
    EXPECT_TRUE(mA.GetBrain().mbBattle);
    EXPECT_EQ(b.marrOpinionsAboutPCs[0].mslOpinion, 1);
    EXPECT_EQ(b.marrOpinionsAboutPCs[0].mpPC, &mP1);
    EXPECT_EQ(b.marrOpinionsAboutPCs[1].mslOpinion, 2);
    EXPECT_EQ(b.marrOpinionsAboutPCs[1].mpPC, &mP2);
    EXPECT_EQ(b.marrOpinionsAboutPCs[2].mpPC, nullptr);
    EXPECT_EQ(b.mOpinionOfOthers, 1);
    EXPECT_EQ(b.mpCoverPoint, AI::marrayCoverPoints.Get(1));
    EXPECT_EQ(b.mbHasGrenade, 1u);
    EXPECT_EQ(b.mPreBattleDecision, 11u);

    EXPECT_EQ(Save(), strGolden);
}

TEST_F(SoldierSave, AFreshBrainWritesTheEmptyLayout)
{
    Brain().mCurrentRemark = 29;
    EXPECT_EQ(Save(), File("soldier_empty.sav"));
    ASSERT_TRUE(Load(File("soldier_empty.sav")));
    EXPECT_TRUE(Brain().mlistSeekRoute.empty());
    EXPECT_EQ(Brain().mpCurrentSeekPoint, nullptr);
    EXPECT_EQ(Brain().mpDirectedSeekPoint, nullptr);
    EXPECT_EQ(Brain().mpCoverPoint, nullptr);
}

TEST_F(SoldierSave, ASearchSavedMidwayComesBackWithItsRoutePointAndDirections)
{
    RZArtificialMalignity& b = Brain();
    auto privatePoint = [&](uint32_t ulId, std::vector<int32_t> directions) {
        auto* p = new RZSeekPoint;
        static_cast<RZLocation&>(*p) = RZLocation({120.0f, 210.0f}, 0, mPatrol.Sector(0));
        p->mulIndex = ulId;
        p->mucInterest = 80;
        p->mulInterestTime = 33;
        for (int32_t sl : directions)
            p->mDirections.InsertLast(sl);
        return p;
    };
    b.mpDirectedSeekPoint = privatePoint(1111, {6});
    b.mpCentreSeekPoint = privatePoint(2222, {1, 2, 3});
    // An emptied entry is dropped on the way.
    b.mlistSeekRoute = {b.mpDirectedSeekPoint, Seek(1), nullptr, Seek(0), b.mpCentreSeekPoint};
    b.mpCurrentSeekPoint = b.mpDirectedSeekPoint;
    b.mlistWatchDirections = {6, 14};
    b.mSeekCentre = RZLocation({120.0f, 210.0f}, 0, mPatrol.Sector(0));
    b.muwSeekFlags = 0x0102;
    b.mCurrentSubstate = SUBSTATE_SEEKING_SEEKPOINT_WATCHING;
    b.mCurrentState = AISTATE_SEEKING;
    const std::string strSaved = Save(true);

    // Another search overwrites all of it before the load.
    RZSeekPoint* pOldDirected = b.mpDirectedSeekPoint;
    b.mlistSeekRoute = {Seek(2)};
    b.mpCurrentSeekPoint = nullptr;
    b.mlistWatchDirections.clear();
    b.muwSeekFlags = 0;
    ASSERT_TRUE(Load(strSaved, nullptr, true));

    ASSERT_NE(b.mpDirectedSeekPoint, nullptr);
    EXPECT_NE(b.mpDirectedSeekPoint, pOldDirected);
    EXPECT_EQ(b.mlistSeekRoute,
              (std::vector<RZSeekPoint*>{b.mpDirectedSeekPoint, Seek(1), Seek(0), b.mpCentreSeekPoint}));
    EXPECT_EQ(b.mpCurrentSeekPoint, b.mpDirectedSeekPoint);
    EXPECT_EQ(b.mlistWatchDirections, (std::vector<uint32_t>{6, 14}));
    EXPECT_EQ(b.mpCentreSeekPoint->mDirections.Size(), 3);
    EXPECT_EQ(b.mpCentreSeekPoint->mulInterestTime, 33u);
    EXPECT_EQ(b.mpDirectedSeekPoint->x, 120.0f);
    EXPECT_EQ(b.muwSeekFlags, 0x0102u);
    EXPECT_EQ(b.mCurrentSubstate, SUBSTATE_SEEKING_SEEKPOINT_WATCHING);
    EXPECT_EQ(Save(true), strSaved);
}

TEST_F(SoldierSave, EveryCutOfTheSectionIsRefusedAndLeavesASoundSearch)
{
    const std::string strGolden = File("soldier.sav");
    for (size_t ul = 0; ul < strGolden.size(); ++ul)
    {
        EXPECT_FALSE(Load(strGolden.substr(0, ul))) << ul;
        ASSERT_TRUE(SearchIsSound()) << ul;
    }
    EXPECT_TRUE(Load(strGolden));
}

TEST_F(SoldierSave, BadValuesAreReportedAndRefused)
{
    struct Case
    {
        const char* mpszFile;
        const char* mpszReport;
    };
    const Case cases[] = {
        {"bad_direction", "a watch direction above 15"},
        {"bad_direction_again", "a watch direction above 15"},
        {"bad_presence", "a seek point presence byte above 1"},
        {"bad_cover", "a cover point index beyond the mission's"},
        {"bad_twice_directed", "a private seek point listed twice in the route"},
        {"bad_twice_centre", "a private seek point listed twice in the route"},
        {"bad_attitude", "an attitude beyond a byte"},
        {"bad_route_count", "a count beyond the bytes left"},
        {"bad_direction_count", "a count beyond the bytes left"},
        {"bad_lost_enemy", "a lost enemy that is not a human"},
        {"bad_opinion_pc", "an opinion slot that names no player character"},
        {"bad_opinion_id", "unknown creation id 999"},
    };
    for (const Case& c : cases)
    {
        std::string strLog;
        EXPECT_FALSE(Load(File(std::string(c.mpszFile) + ".sav"), &strLog)) << c.mpszFile;
        EXPECT_NE(strLog.find(std::string("Serialize failed reason is ") + c.mpszReport), std::string::npos)
            << c.mpszFile << ": " << strLog;
        EXPECT_TRUE(SearchIsSound()) << c.mpszFile;
    }
    // The soldier's own refusals name its source.
    std::string strLog;
    EXPECT_FALSE(Load(File("bad_cover.sav"), &strLog));
    EXPECT_NE(strLog.find("RZartificialmalignity"), std::string::npos) << strLog;
}

TEST_F(SoldierSave, OddRoutesDirectionsAndRemarksReadAsTheGameExpects)
{
    RZArtificialMalignity& b = Brain();
    ASSERT_TRUE(Load(File("odd_ids.sav")));
    EXPECT_EQ(b.mlistSeekRoute, (std::vector<RZSeekPoint*>{b.mpDirectedSeekPoint, Seek(1)}));
    EXPECT_EQ(b.mpCurrentSeekPoint, nullptr);

    ASSERT_TRUE(Load(File("odd_missing_private.sav")));
    EXPECT_EQ(b.mpDirectedSeekPoint, nullptr);
    EXPECT_EQ(b.mpCentreSeekPoint, nullptr);
    EXPECT_EQ(b.mlistSeekRoute, (std::vector<RZSeekPoint*>{Seek(0)}));
    EXPECT_EQ(b.mpCurrentSeekPoint, nullptr);

    b.mCurrentRemark = 29;
    ASSERT_TRUE(Load(File("odd_directions_remark.sav")));
    EXPECT_EQ(b.mlistWatchDirections, std::vector<uint32_t>{9});
    EXPECT_EQ(b.mCurrentRemark, 29u);
}
}  // namespace
