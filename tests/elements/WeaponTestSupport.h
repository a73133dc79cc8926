// Shared pieces of the weapon tests: a world that records noises and answers
// victim searches, profiles found by id, the debris manager, and the damage
// elements launched.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

#include "HumanTestSupport.h"
#include "RZGlobalOptions.h"
#include "RZSpriteScriptor.h"
#include "Toolbox.h"
#include "RZElementBullet.h"
#include "RZSequenceElementGeneric.h"
#include "RZTitbits.h"

namespace weapon_test
{
class WeaponEngine : public human_test::HumanEngine
{
public:
    struct Heard
    {
        RZnoiseType mulType;
        float mfHeight;
        RZElement* mpSource;
        uint16_t muwMask;
    };
    void Noise(RZnoiseType type, RZLocation&, float fHeight, RZElement* pSource, uint16_t uwMask) override
    {
        mvecNoises.push_back({type, fHeight, pSource, uwMask});
    }
    bool IsUnlimitedAmmunition() const override { return mbUnlimited; }
    // Every candidate whose ground-and-height distance is within the radius.
    void FindVictims(std::list<RZElement*>& victims, const KWGeoPoint3D& point, float fRadius) override
    {
        for (RZElement* p : mvecCandidates)
        {
            const KWGeoVector3D v = p->GetSprite()->GetPosition3D() - point;
            if (std::sqrt(v * v) <= fRadius)
                victims.push_back(p);
        }
    }
    void AddElement(RZElement* pElement, bool bScript, bool bArray, int32_t slIndex) override
    {
        HumanEngine::AddElement(pElement, bScript, bArray, slIndex);
        if (auto* pBullet = dynamic_cast<RZElementBullet*>(pElement))
            mvecBullets.push_back(pBullet);
    }
    RZElement* FindVictim(const KWGeoPoint3D&, const KWGeoPoint3D& to, uint16_t uwMask) override
    {
        mvecMasks.push_back(uwMask);
        mvecSegmentEnds.push_back(to);
        return mpVictim;
    }

    bool IsSlowMotion() const override { return mbSlowMotion; }
    void DisplaySkills(RZElementObject* pObject) override { mvecSkillsShown.push_back(pObject); }
    RZElementActorPC* FindNearestSelectedPCWhoCanCarry(const KWGeoPoint3D&, RZElementObject*, bool) override
    {
        return mpNearestCarrier;
    }

    std::vector<Heard> mvecNoises;
    bool mbUnlimited = false;
    bool mbSlowMotion = false;
    std::vector<RZElementObject*> mvecSkillsShown;
    RZElementActorPC* mpNearestCarrier = nullptr;
    std::vector<RZElement*> mvecCandidates;
    RZElement* mpVictim = nullptr;
    std::vector<uint16_t> mvecMasks;
    std::vector<RZElementBullet*> mvecBullets;
    std::vector<KWGeoPoint3D> mvecSegmentEnds;
};

class WeaponProfiles : public human_test::Profiles
{
public:
    const RZProfileObject* GetObjectProfileForID(uint32_t ulID) const override
    {
        for (const auto& p : mvecObjects)
            if (p->mulID == ulID)
                return p.get();
        return nullptr;
    }
};

// The sprite scripts of bullets, objects and their debris: every script holds
// the profiles the code asks for, each with a flying row of one frame (531)
// and an impact or landing row of three (530) in all sixteen directions.
// Written once per run by the sprite fixture writer; death tests run again
// in a child, which finds the folder through the environment.
inline const std::string& ObjectScriptFolder()
{
    static const std::string strFolder = [] {
        if (const char* psz = std::getenv("TW_WEAPON_SCRIPTS"))
            return std::string(psz);
        char szTemplate[] = "/tmp/tw_weapons_XXXXXX";
        const std::string strWritten = ::mkdtemp(szTemplate);
        // The paths go inside the script: a name holds an apostrophe.
        std::string strPaths;
        for (const char* pszFile : {"Bullet", "Bonus", "BONUS ThrowingGrenade", "MAFIA Short Weapon",
                                    "MAFIA Tall Weapon", "MAFIA Elegant Weapon", "MAFIA Brecca Weapon",
                                    "MAFIA Geant Weapon", "COP Geant Weapon", "COP Tolm Weapon", "Eclats d'objets",
                                    "Grenade"})
            strPaths += "\"" + Toolbox::CreateCrypticName(strWritten + "/" + pszFile + ".qds") + "\", ";
        const std::string strScript =
            "import runpy, sys\n"
            "sprites = runpy.run_path('" + std::string(tw_test::SupportDir()) + "/sprite_fixtures.py')\n"
            "def rows(code, frames):\n"
            "    return [{'done': 0, 'anchor': [0, 0], 'code': code, 'frames': [[0, 1, 0, 0, 0, 0]] * frames}"
            " for _ in range(16)]\n"
            "profiles = [{'name': n, 'largest': [4, 3], 'anchor': [0, 0], 'rows': rows(531, 1) + rows(530, 3)}"
            " for n in ('Bullet', 'Gun', 'Grenade', 'Weapons', 'splinter grenade', 'grenade')]\n"
            "for path in [" + strPaths + "]:\n"
            "    sprites['write_qds'](path, {'stamp': 5, 'profiles': profiles})\n";
        if (tw_test::RunPython(strScript) != 0)
            throw std::runtime_error("the sprite script writer failed");
        ::setenv("TW_WEAPON_SCRIPTS", strWritten.c_str(), 1);
        // Only the writing process removes it: a forked death test exits through the same handlers.
        static const pid_t writer = ::getpid();
        std::atexit([] {
            if (::getpid() == writer)
                std::filesystem::remove_all(std::getenv("TW_WEAPON_SCRIPTS"));
        });
        return strWritten;
    }();
    return strFolder;
}

// The human world's ports with the weapon world in their place.
class WeaponWorld
{
public:
    WeaponWorld() { gGlobalOptions.mstrCharactersFolder = ObjectScriptFolder(); }
    ~WeaponWorld()
    {
        delete RZSpriteScriptor::mpInstance;
        gGlobalOptions.mstrCharactersFolder = "Data/Characters";
        // The bullets added to the world are freed with it.
        for (RZElementBullet* p : mWorld.mvecBullets)
            delete p;
        mManager.mlistToBeLaunched.Clear();
        mManager.mlistSequences.Destroy();
        mTitbits.Clear();
    }
    // The damage elements the manager was handed, in order.
    std::vector<RZSequenceElementDamage*> Damages() { return human_test::DamagesHandedTo(mManager); }
    // The titbits of a kind made so far.
    std::vector<RZTitbitElement*> Titbits(typeTitbit kind) const
    {
        std::vector<RZTitbitElement*> vec;
        for (RZTitbitElement* p : mTitbits.GetTitbits())
            if (p->GetKind() == kind)
                vec.push_back(p);
        return vec;
    }
    position_test::SmallLevel mLevel{4, 4};
    WeaponEngine mWorld;
    element_test::FakePathFinder mPathFinder;
    RZSequenceManager mManager;
    WeaponProfiles mProfiles;
    human_test::Campaign mCampaign;
    human_test::PlayerProfiles mPlayerProfiles;
    human_test::PCReceiver mReceiver;
    RZTitbits mTitbits;
};
}  // namespace weapon_test
