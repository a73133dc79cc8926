// One tick of fighting: ten soldiers with loaded guns, each seeing four
// armed player characters on the perception level, decide after a pause
// between shots. A friend of theirs is shooting and no cover point is near,
// so each soldier scores every combat location around it against every
// enemy before it acts. Six such fights stand in different parts of the
// level, among different obstacles, and each tick is the next fight's, so
// the geometry asked changes from tick to tick. The reference asks the grid
// the same fight's lines of fire (each enemy's hand to each scored place,
// raised 40) straight. Goal: the ten decisions under 4 ms (10 % of the 40 ms
// turn).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "BenchBrain.h"
#include "BenchCast.h"
#include "BenchSoldier.h"
#include "PerceptionBenchLevel.h"
#include "RZAIPorts.h"
#include "RZArtificialMalignity.h"
#include "RZElementActorPC.h"
#include "RZElementActorSoldier.h"
#include "RZElementObject.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZProfile.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
// Builds one static Scene on first use and lets two benchmarks step through its fights, one
// running BattleDecisions on the soldiers' brains, the other calling IsReachable on lines stored
// for the same fight. The constructor places the friend first, then soldiers who must detect it,
// then the player characters, and last computes the lines from those final positions. Actors hold
// raw pointers to states and guns the scene owns, so the order of setup and teardown matters.
constexpr int kSoldiers = 10;
constexpr int kPCs = 4;
using Soldier = bench_soldier::Soldier<0>;

class PC : public RZElementActorPC
{
public:
    PC() : RZElementActorPC(RZElementType::kPC) {}
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
};

// Where the fights' friends stand; the enemies stand 250 to the east.
constexpr float kafFights[][2] = {{250, 300}, {250, 1100}, {700, 700}, {650, 250}, {1000, 1150}, {1050, 450}};
// Six rows of two floats, 48 bytes over 8, give 6. A new row adds a fight and makes mvecStates
// grow with it.
constexpr size_t kulFights = sizeof(kafFights) / sizeof(kafFights[0]);

// Borrows its soldiers from Scene::mvecSoldiers, which owns them. The friend is left out, so the
// benchmark never makes it decide.
struct Fight
{
    std::vector<Soldier*> mvecSoldiers;  // the ten who decide
    // The reference's lines: every enemy's hand to every place a soldier scores.
    std::vector<std::pair<KWGeoPoint3D, KWGeoPoint3D>> mvecLines;
};

struct Scene
{
    bench_cast::Bindings mBindings;
    PerceptionBenchLevel mLevel;
    bench_brain::World mWorld{100};
    bench_soldier::Elements mElements;
    bench_soldier::Engine mEngine{1536};
    RZSequenceManager mManager;
    RZArtificialIntelligenceFactory mFactory;
    RZProfileObject mGun;
    std::vector<std::unique_ptr<Soldier>> mvecSoldiers;
    std::vector<std::unique_ptr<PC>> mvecPCs;
    std::vector<RZStateHuman> mvecStates;
    std::vector<std::unique_ptr<RZElementObject>> mvecGuns;
    std::vector<Fight> mvecFights;

    Scene()
    {
        mFactory.Install();
        mGun.meType = RZObjectType::kGun;
        mGun.meSubtype = RZObjectSubtype::kRevolver;
        mGun.mfRange = 600.0f;
        // Six fights of 10 + 1 + 4 actors need 90 states. They are made before the first Put,
        // because a later resize could move them and leave mpStateHuman dangling.
        mvecStates.resize(kulFights * (kSoldiers + 1 + kPCs));
        size_t ulState = 0;
        std::mt19937 rng(5151);
        std::uniform_real_distribution<float> around(-150.0f, 150.0f);
        // Readies an actor and hands it the next free state. The sprite needs its location before
        // ComputePositionAll, and the flight position is copied only after that, or it would hold
        // the old place.
        auto Put = [&](RZElementActorHuman& human, float fX, float fY) {
            human.mpStateHuman = &mvecStates[ulState++];
            human.mpSequenceManager = &mManager;
            human.mbActive = true;
            RZSprite& sprite = *human.GetSprite();
            sprite.mboxMove = KWGeoBoundingBox2D(KWGeoPoint2D(-5.0f, -5.0f), KWGeoPoint2D(5.0f, 5.0f));
            sprite.SetLocation(RZLocation(KWGeoPoint2D(fX, fY), 0, mLevel.mGrid.GetSectorTable().Get(0)));
            sprite.ComputePositionAll();
            sprite.mv3FlightPosition3D = sprite.mv3Position3D;
            sprite.mulHeading = rng() % 16;
            // A soldier placed again after a rejected try gets the same state, which still lists
            // the earlier gun.
            human.mpStateHuman->mvecInventory.clear();
            auto pGun = std::make_unique<RZElementObject>(RZElementType::kObject, false);
            pGun->mpProfile = &mGun;
            pGun->mulQuantity = 6;
            pGun->mbActive = true;
            human.AddInventoryObject(pGun.get(), false);
            human.mpHeldObject = pGun.get();
            // Moving the pointer leaves the gun where it is, so the raw pointers handed out above
            // stay valid. Guns of rejected tries also stay here until the scene ends.
            mvecGuns.push_back(std::move(pGun));
        };
        for (const auto& afAt : kafFights)
        {
            Fight& fight = mvecFights.emplace_back();
            const float fX = afAt[0], fY = afAt[1];
            auto friendly = std::make_unique<Soldier>();
            Put(*friendly, fX, fY);
            friendly->GetBrain().mulSubstate = SUBSTATE_ATTACKING_SHOOTING;
            friendly->GetBrain().mulState = AISTATE_ATTACKING;
            for (int i = 0; i < kSoldiers; ++i)
            {
                mvecSoldiers.push_back(std::make_unique<Soldier>());
                Soldier& soldier = *mvecSoldiers.back();
                // Every soldier must see the friend shooting, or it would not
                // look for a better place.
                const size_t ulFirst = ulState;
                // Each try draws a new spot within 150 of the friend on both axes, and a new
                // heading. Rewinding ulState gives a rejected try's state back; otherwise the
                // index could run past the 90.
                do
                {
                    ulState = ulFirst;
                    Put(soldier, fX + around(rng), fY + around(rng));
                } while (!soldier.IsDetecting360Degrees(friendly.get()));
                mElements.mlistNPCs.InsertLast(&soldier);
                mEngine.marraySoldiers.InsertLast(&soldier);
                fight.mvecSoldiers.push_back(&soldier);
            }
            mElements.mlistNPCs.InsertLast(friendly.get());
            mEngine.marraySoldiers.InsertLast(friendly.get());
            mvecSoldiers.push_back(std::move(friendly));
            std::vector<PC*> vecPCs;
            for (int i = 0; i < kPCs; ++i)
            {
                mvecPCs.push_back(std::make_unique<PC>());
                PC& pc = *mvecPCs.back();
                // For the first fight, at 250, 300, this gives x from 350 to 650 and y from 150 to
                // 450.
                Put(pc, fX + 250.0f + around(rng), fY + around(rng));
                vecPCs.push_back(&pc);
                for (Soldier* pSoldier : fight.mvecSoldiers)
                {
                    pSoldier->AddDetectable(&pc, RZDetectableKind::kHostileHuman);
                    // Marks the enemy as seen by hand. Taking the last entry for the new one
                    // relies on AddDetectable appending.
                    RZDetectableList& list = pSoldier->mlDetectables[RZDetectableKind::kHostileHuman];
                    list[list.Size() - 1].mbSeen = true;
                }
            }
            for (Soldier* pSoldier : fight.mvecSoldiers)
            {
                KWList<RZLocation> places;
                pSoldier->Brain().CreateListOfCombatLocations(places);
                // Staying put is a candidate too, so a soldier with no other place still yields
                // four lines.
                places.InsertLast(RZArtificialIntelligence::Position(pSoldier, false));
                for (int32_t sl = 0; sl < places.Size(); ++sl)
                {
                    KWGeoPoint3D point = RZArtificialIntelligence::PositionToPoint3D(places.Get(sl), false);
                    point.z += 40.0f;
                    for (PC* pPC : vecPCs)
                    {
                        KWGeoPoint3D hand;
                        pPC->ComputeHandPoint(hand, -666.0f);
                        fight.mvecLines.emplace_back(hand, point);
                    }
                }
            }
        }
    }
    // The guns are declared after the actors and so die before them; held objects are let go
    // first. This covers the friends as well, since mvecSoldiers owns them too.
    ~Scene()
    {
        Clear();
        for (auto& p : mvecSoldiers)
            p->mpHeldObject = nullptr;
        for (auto& p : mvecPCs)
            p->mpHeldObject = nullptr;
    }
    // Drops each soldier's current element before the sequences are destroyed, so none is left
    // pointing into a removed one.
    void Clear()
    {
        for (auto& p : mvecSoldiers)
            p->mpCurrentElement = nullptr;
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
    }
};

// Both benchmarks call this ahead of their timed loops, so building the scene isn't measured.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_BattleDecisionsOf10Against4(benchmark::State& state)
{
    Scene& scene = TheScene();
    int64_t llMoves = 0, llShots = 0;
    size_t ulFight = 0;
    for (auto _ : state)
    {
        for (Soldier* pSoldier : scene.mvecFights[ulFight].mvecSoldiers)
        {
            RZArtificialMalignity& brain = pSoldier->Brain();
            // The previous decision may have left another substate behind. Resetting both fields
            // makes each visit to a fight, once in six ticks, start from the shooting pause.
            brain.mCurrentState = AISTATE_ATTACKING;
            brain.mCurrentSubstate = SUBSTATE_ATTACKING_SHOOTING_PAUSE;
            brain.BattleDecisions();
            // The substate after the call tells what was decided. Each comparison adds 1 or 0, so
            // moves and shots together grow by at most 10 a tick.
            llMoves += brain.mCurrentSubstate == SUBSTATE_ATTACKING_RUNNING_TO_BETTER_POSITION;
            llShots += brain.mCurrentSubstate == SUBSTATE_ATTACKING_SHOOTING;
        }
        ulFight = (ulFight + 1) % kulFights;
        state.PauseTiming();
        scene.Clear();
        state.ResumeTiming();
    }
    state.counters["moves/tick"] = static_cast<double>(llMoves) / static_cast<double>(state.iterations());
    state.counters["shots/tick"] = static_cast<double>(llShots) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BattleDecisionsOf10Against4)->Unit(benchmark::kMicrosecond);

void BM_GridLinesOfFireFor10Against4(benchmark::State& state)
{
    Scene& scene = TheScene();
    const RZFastFindGrid& grid = scene.mLevel.mGrid;
    int64_t llFree = 0, llLines = 0;
    size_t ulFight = 0;
    for (auto _ : state)
    {
        // Only reads stored lines, so the work is the same whether or not the decision benchmark
        // ran before.
        for (const auto& [hand, point] : scene.mvecFights[ulFight].mvecLines)
            llFree += grid.IsReachable(hand, point, RZsightObstacleType{2});
        llLines += static_cast<int64_t>(scene.mvecFights[ulFight].mvecLines.size());
        ulFight = (ulFight + 1) % kulFights;
    }
    // Fights can differ in their number of lines, so the average weighs all six evenly only when
    // the iteration count is a multiple of 6; after 7 ticks the first fight counts twice.
    state.counters["lines/tick"] = static_cast<double>(llLines) / static_cast<double>(state.iterations());
    state.counters["free/tick"] = static_cast<double>(llFree) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GridLinesOfFireFor10Against4)->Unit(benchmark::kMicrosecond);
}  // namespace
