// Bullets per tick: 200 in flight (the fragments of ten grenades and 40
// shots) through the perception benchmark's level, beside the same impact
// rays and victim scans made directly; and one grenade's explosion on its
// own (victims, sixteen fragments, debris, noise).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "KWGeoVector2D.h"
#include "PerceptionBenchLevel.h"
#include "RZElementBullet.h"
#include "RZElementsEngine.h"
#include "RZGlobalOptions.h"
#include "RZLevelEngine.h"
#include "RZProfile.h"
#include "RZSequence.h"
#include "RZSequenceManager.h"
#include "RZSightObstacle.h"
#include "RZSpriteEngine.h"
#include "RZTitbits.h"
#include "Toolbox.h"
#include "TwBytes.h"
#include "TwInertElement.h"

namespace
{
using Body = tw_test::InertElement<RZElement>;

constexpr uint32_t kulGrenades = 10;
constexpr uint32_t kulShots = 40;
// Ten grenades of 16 fragments and 40 shots: 160 + 40 = 200.
constexpr uint32_t kulBullets = kulGrenades * 16 + kulShots;
constexpr uint32_t kulBodies = 60;
// Ticks flown in each iteration; the per-tick counters divide by it.
constexpr uint32_t kulTicks = 5;
// How close a body must be to a bullet's path to be hit; FindVictim compares its square.
constexpr float kfHit = 8.0f;

// The world's element array, its victims (a brute-force scan over bodies,
// as the world engine's list is walked) and a noise sink.
class World : public RZElementsEngine, public RZSpriteEngine, public RZLevelEngine
{
public:
    // The three engine pointers are static, so only one World can be registered at a time. The
    // destructor clears them again.
    World()
    {
        RZElementsEngine::mpEngine = this;
        RZSpriteEngine::mpEngine = this;
        RZLevelEngine::mpEngine = this;
    }
    ~World() override
    {
        RZElementsEngine::mpEngine = nullptr;
        RZSpriteEngine::mpEngine = nullptr;
        RZLevelEngine::mpEngine = nullptr;
    }
    uint16_t GetShadowColor() const override { return 0; }
    // Takes over each added element; Scene::Clear deletes them. The flags and the index play no
    // part here.
    void AddElement(RZElement* pElement, bool, bool, int32_t) override { mvecAdded.push_back(pElement); }
    void FindVictims(std::list<RZElement*>& victims, const KWGeoPoint3D& point, float fRadius) override
    {
        for (RZElement* p : mvecBodies)
        {
            const KWGeoVector3D v = p->GetSprite()->GetPosition3D() - point;
            // Squares are compared, which spares a root: a radius of 80 admits bodies up to 6,400
            // in squared distance, the edge included.
            if (v * v <= fRadius * fRadius)
                victims.push_back(p);
        }
    }
    RZElement* FindVictim(const KWGeoPoint3D& from, const KWGeoPoint3D& to, uint16_t) override
    {
        // Finds the point of the segment nearest to each body and tests the distance from there.
        // From (0,0,0) to (100,0,0) with a body at (50,5,0), t is 5,000 / 10,000 = 0.5 and the
        // squared distance 25, below 64, so it is a hit. The first such body in list order is
        // returned, which need not be the nearest to the start.
        const KWGeoVector3D d = to - from;
        const float fLength2 = d * d;
        for (RZElement* p : mvecBodies)
        {
            const KWGeoVector3D w = p->GetSprite()->GetPosition3D() - from;
            // A path of no length would divide by zero; t stays 0 and the test becomes the
            // distance from the start point.
            float t = fLength2 > 0.0f ? (w * d) / fLength2 : 0.0f;
            // Clamping keeps bodies behind the start or past the end from being measured against
            // the extended line.
            t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
            const KWGeoVector3D e = w - t * d;
            if (e * e < kfHit * kfHit)
                return p;
        }
        return nullptr;
    }
    void Noise(RZnoiseType, RZLocation&, float, RZElement*, uint16_t) override { ++mulNoises; }
    std::vector<RZElement*> mvecBodies;
    std::vector<RZElement*> mvecAdded;
    uint32_t mulNoises = 0;
};

// A sprite script of one profile: a flying row and an impact row of three
// frames per direction (the bullet's, and the blast debris').
void WriteScript(const std::string& strFolder, const char* pszFile, const char* pszProfile)
{
    using tw_test::Put16;
    using tw_test::Put32;
    std::string s;
    Put32(s, 5);
    Put16(s, 1);
    std::string strName = pszProfile;
    // The name takes up exactly 32 bytes, padded with zeros; a longer one would be cut.
    strName.resize(32, '\0');
    s += strName;
    Put16(s, 32);
    Put16(s, 4);
    Put16(s, 3);
    Put32(s, 0);
    Put32(s, 0);
    // Two codes with 16 directions each make 32 rows. Each row states its frame count before its
    // frames, so the inner loop must write exactly ulFrames of them.
    for (uint32_t ulCode : {531u, 530u})
        for (int i = 0; i < 16; ++i)
        {
            const uint32_t ulFrames = ulCode == 531 ? 1 : 3;
            Put16(s, ulFrames);
            Put16(s, 0);
            Put32(s, 0);
            Put32(s, 0);
            Put16(s, ulCode);
            for (uint32_t f = 0; f < ulFrames; ++f)
            {
                Put32(s, 0);
                Put16(s, 1);
                Put16(s, 0);
                Put16(s, 0);
                Put16(s, 0);
                Put16(s, 0);
            }
        }
    // The file is created under the name that CreateCrypticName makes of the path, not under the
    // plain path.
    FILE* pFile = std::fopen(Toolbox::CreateCrypticName(strFolder + "/" + pszFile + ".qds").c_str(), "wb");
    std::fwrite(s.data(), 1, s.size(), pFile);
    std::fclose(pFile);
}

struct Scene
{
    // The level, the world and the managers are members, so they stand before the constructor body
    // creates its first element.
    PerceptionBenchLevel mLevel;
    World mWorld;
    RZSequenceManager mManager;
    RZTitbits mTitbits;
    RZProfileObject mGun;
    RZProfileObject mGrenade;
    std::vector<std::unique_ptr<Body>> mvecBodies;
    Body mShooter{RZElementType::kObject, false};
    // Start points and steps of the 200 bullets, drawn once.
    std::vector<KWGeoPoint3D> mvecStarts;
    std::vector<KWGeoVector3D> mvecSteps;
    // One generator with a fixed seed feeds the whole layout. Adding or removing a draw shifts
    // every later position and step, and timings are then no longer comparable with earlier runs.
    std::mt19937 mRng{41};

    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(mRng); }

    Scene()
    {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char szFolder[] = "/tmp/tw_bench_bullets_XXXXXX";
        const std::string strFolder = ::mkdtemp(szFolder);
        WriteScript(strFolder, "Bullet", "Bullet");
        WriteScript(strFolder, "Eclats d'objets", "splinter grenade");
        WriteScript(strFolder, "Grenade", "grenade");
        // The scripts are written and the folder set here, before Launch creates its first bullet.
        gGlobalOptions.mstrCharactersFolder = strFolder;
        mGun.meType = RZObjectType::kGun;
        // Shots advance 150 per tick, so after four ticks they are at about this range and the
        // fifth takes them past it. An unhindered shot therefore flies through all the ticks of an
        // iteration.
        mGun.mfRange = 600.0f;
        mGun.mslDamage = 10;
        mGun.mslShotValue15 = 30;
        mGrenade.meType = RZObjectType::kThrowable;
        mGrenade.meSubtype = RZObjectSubtype::kGrenade;
        mGrenade.mfRange = 80.0f;
        mGrenade.mslDamageStrength = 10;
        mGrenade.mslStunStrength = 40;
        const float fSize = PerceptionBenchLevel::kfSize;
        for (uint32_t ul = 0; ul < kulBodies; ++ul)
        {
            mvecBodies.push_back(std::make_unique<Body>(RZElementType::kObject, false));
            mvecBodies.back()->GetSprite()->SetPosition3D(
                KWGeoVector3D(Uniform(0, fSize), Uniform(0, fSize), 20.0f));
            mvecBodies.back()->GetSprite()->ComputePositionAll();
            // The scene owns the bodies; the world only scans them. They survive Clear, so every
            // iteration meets the same ones.
            mWorld.mvecBodies.push_back(mvecBodies.back().get());
        }
        for (uint32_t g = 0; g < kulGrenades; ++g)
        {
            const KWGeoPoint3D centre(Uniform(200, fSize - 200), Uniform(200, fSize - 200), 5.0f);
            // One fragment per sector, all from the grenade's centre. These fill indices 0 to 159,
            // and the profile choice in Launch and in the direct benchmark relies on fragments
            // coming before shots.
            for (uint8_t i = 0; i < 16; ++i)
            {
                KWGeoVector2D d;
                d.SetSector0to15(i, 0.81915206f);
                mvecStarts.push_back(centre);
                mvecSteps.push_back(Uniform(20, 70) * KWGeoVector3D(d.x, d.y, Uniform(0, 0.5f)));
            }
        }
        for (uint32_t s = 0; s < kulShots; ++s)
        {
            // Shots fly level at height 15 while the bodies stand at 20. Of the hit distance of 8
            // that leaves about 6.2 sideways, the root of 64 - 25.
            mvecStarts.emplace_back(Uniform(100, fSize - 100), Uniform(100, fSize - 100), 15.0f);
            const float fAngle = Uniform(0, 6.2831853f);
            mvecSteps.emplace_back(150.0f * std::cos(fAngle), 150.0f * std::sin(fAngle), 0.0f);
        }
    }
    ~Scene() { Clear(); }
    void Clear()
    {
        // Deletes what was handed to World::AddElement and then empties the vector, so a second
        // call finds nothing to delete twice. Sequences and titbits are emptied too, so that one
        // iteration's leftovers do not slow the next.
        for (RZElement* p : mWorld.mvecAdded)
            delete p;
        mWorld.mvecAdded.clear();
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
        mTitbits.Clear();
    }
    // The 200 bullets at their starts, in flight.
    std::vector<RZElementBullet*> Launch()
    {
        // New bullets every time, since a flight uses them up; starts and steps are the stored
        // ones, so each launch is identical.
        std::vector<RZElementBullet*> vec;
        for (size_t ul = 0; ul < mvecStarts.size(); ++ul)
        {
            auto* pBullet = new RZElementBullet(RZElementType::kProjectile, true);
            pBullet->Create(static_cast<RZElementObject*>(nullptr), true);
            // Indices below 160 are grenade fragments, the rest shots.
            pBullet->mpWeaponProfile = ul < kulGrenades * 16 ? &mGrenade : &mGun;
            RZSprite& sprite = *pBullet->GetSprite();
            sprite.SetPosition3D(mvecStarts[ul]);
            sprite.ComputePositionAll();
            pBullet->mPointStart = mvecStarts[ul];
            sprite.mulDirectionValid = 2;
            // The same step that the direct benchmark adds to its point each tick.
            sprite.mv3Direction3D = mvecSteps[ul];
            vec.push_back(pBullet);
        }
        return vec;
    }
};

Scene& GetScene()
{
    // Allocated once and never deleted, so the engine pointers stay set until the process ends.
    static Scene* pScene = new Scene;
    return *pScene;
}

void BM_BulletsTick(benchmark::State& state)
{
    Scene& scene = GetScene();
    uint64_t ullBullets = 0;
    for (auto _ : state)
    {
        // Creating and clearing the bullets is kept out of the timing; only the Hourglass calls
        // and the loop around them count.
        state.PauseTiming();
        std::vector<RZElementBullet*> bullets = scene.Launch();
        state.ResumeTiming();
        for (uint32_t t = 0; t < kulTicks; ++t)
            for (RZElementBullet*& p : bullets)
            {
                // The loop takes the pointers by reference, so a bullet that ended in one tick is
                // null here in the next.
                if (p == nullptr)
                    continue;
                ++ullBullets;
                if (!p->Hourglass())
                    p = nullptr;  // the world frees it with the mission
            }
        state.PauseTiming();
        scene.Clear();
        state.ResumeTiming();
    }
    // An inverted rate gives time divided by ticks: 1,000 iterations of 5 ticks in 0.5 s come to
    // 0.0001 s, that is 100 us a tick.
    state.counters["us_per_tick"] =
        benchmark::Counter(static_cast<double>(kulTicks) * state.iterations(), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
    // Mean number of Hourglass calls per iteration, at most 200 * 5 = 1,000; it shows how many
    // bullets ended early.
    state.counters["bullet_steps"] = static_cast<double>(ullBullets) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BulletsTick)->Unit(benchmark::kMicrosecond);

// The same rays and scans made directly along the same paths, no bullets.
void BM_DirectRaysAndScans(benchmark::State& state)
{
    Scene& scene = GetScene();
    RZFastFindGrid& grid = scene.mLevel.mGrid;
    for (auto _ : state)
    {
        // Each iteration works on a fresh copy of the starts, because the points move. The copy is
        // timed, though small beside the rays and scans.
        std::vector<KWGeoPoint3D> points = scene.mvecStarts;
        std::vector<bool> alive(points.size(), true);
        for (uint32_t t = 0; t < kulTicks; ++t)
            for (size_t ul = 0; ul < points.size(); ++ul)
            {
                if (!alive[ul])
                    continue;
                const KWGeoPoint3D p = points[ul];
                KWGeoPoint3D q = p + scene.mvecSteps[ul];
                KWGeoPoint3D impact;
                RZSightObstacle* pObstacle = nullptr;
                const bool bFree = grid.IsReachableImpact(p, q, impact, pObstacle, 1);
                // The path is cut at the obstacle, so the victim scan does not reach behind it.
                if (!bFree)
                    q = impact;
                RZElement* pVictim = scene.mWorld.FindVictim(p, q, 63);
                benchmark::DoNotOptimize(pVictim);
                // Measured from the original start, not from the last point, so it is the whole
                // distance flown.
                const KWGeoVector3D travelled = q - scene.mvecStarts[ul];
                const float fRange = ul < kulGrenades * 16 ? scene.mGrenade.mfRange : scene.mGun.mfRange;
                // A path ends at a victim, at an obstacle or beyond its range. Later ticks then
                // skip it, as the bullet benchmark skips its null pointers.
                if (pVictim != nullptr || !bFree || travelled * travelled > fRange * fRange)
                    alive[ul] = false;
                points[ul] = q;
            }
        benchmark::ClobberMemory();
    }
    state.counters["us_per_tick"] =
        benchmark::Counter(static_cast<double>(kulTicks) * state.iterations(), benchmark::Counter::kIsRate |
                                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_DirectRaysAndScans)->Unit(benchmark::kMicrosecond);

// One grenade's explosion: victims, sixteen fragments, debris and the noise.
void BM_Explosion(benchmark::State& state)
{
    Scene& scene = GetScene();
    // The centre is the position of the first body, so at least that one lies within any blast
    // radius, at distance 0.
    const KWGeoPoint3D centre = scene.mvecBodies[0]->GetSprite()->GetPosition3D();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each explosion needs a new grenade; building it is not timed.
        auto* pGrenade = new RZElementObject(RZElementType::kObject, true);
        pGrenade->mpProfile = &scene.mGrenade;
        pGrenade->GetSprite()->SetPosition3D(centre);
        pGrenade->GetSprite()->ComputePositionAll();
        // Set so that the single timed Hourglass call below is the one that explodes.
        pGrenade->mulFuse = 1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(pGrenade->Hourglass());
        state.PauseTiming();
        // The grenade is deleted by the benchmark itself; Clear then frees what the explosion gave
        // to AddElement.
        delete pGrenade;
        scene.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Explosion)->Unit(benchmark::kMicrosecond);
}  // namespace
