// Debris particles over the particle scripts of the sprite fixtures: the
// frames and surface of each kind, the creation forms with their spreads,
// the manager's clean-up, cap and tick, every kind's tick, the drawing by
// kind with its shadow, sound and text, and the saved section.
#include "SpriteAnimSupport.h"

#include "KWDrawViewport.h"
#include "KWFile.h"
#include "KWFont.h"
#include "RZGlobalOptions.h"
#include "RZGreyZone.h"
#include "RZLevelEngine.h"
#include "RZSectorMotion.h"
#include "RZSpriteFontManager.h"
#include "RZSpriteScriptor.h"
#include "RZSpriteSound.h"
#include "RZTitbits.h"
#include "Toolbox.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sys/stat.h>

using sprite_test::BankTest;

namespace
{
// The colours of splinter and blood pixels at plain light, compared with what the surface holds
// after drawing.
constexpr uint16_t kSplinter = 0x1234, kBlood = 0xA000;

// A sprite engine with its own element and display lists. The tests read mvectDisplay to see which
// titbits are registered, in the order they were added.
class World : public sprite_test::FakeWorld
{
public:
    const KWList<RZSpriteElement*>& GetElements() const override { return mlistElements; }
    void AddDisplayable(IDisplayable* p) override { mvectDisplay.push_back(p); }
    void RemoveDisplayable(IDisplayable* p) override
    {
        // The remaining entries keep their order, and a pointer that is not in the list changes
        // nothing.
        mvectDisplay.erase(std::remove(mvectDisplay.begin(), mvectDisplay.end(), p), mvectDisplay.end());
    }
    KWList<RZSpriteElement*> mlistElements;
    std::vector<IDisplayable*> mvectDisplay;
};

// Element references as indices into the world's array; unknown ones refused.
class Level : public RZLevelEngine
{
public:
    explicit Level(World& world) : mWorld(world) {}
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        // 0xFFFFFFFF stands for no element. When writing, a pointer that is not found in the
        // world's list keeps this value, so a causer that has left the world loads back as null.
        uint32_t ulId = 0xFFFFFFFFu;
        for (int32_t sl = 0; file.IsWriting() && sl < mWorld.mlistElements.Size(); ++sl)
            if (static_cast<RZLevelElement*>(mWorld.mlistElements.Get(sl)) == pElement)
                ulId = static_cast<uint32_t>(sl);
        if (!file.SerializeValue(ulId))
            return false;
        if (file.IsReading())
        {
            pElement = nullptr;
            // The value for no element passes and leaves the pointer null; another index must lie
            // inside the list. With one element, 0 is accepted while 5 is reported and refused,
            // which makes the whole load fail.
            if (ulId != 0xFFFFFFFFu && ulId >= static_cast<uint32_t>(mWorld.mlistElements.Size()))
            {
                KWError(false, __FILE__, __LINE__, "Serialize failed reason is unknown creation id %u", ulId);
                return false;
            }
            if (ulId != 0xFFFFFFFFu)
                pElement = mWorld.mlistElements.Get(static_cast<int32_t>(ulId));
        }
        return true;
    }
    World& mWorld;
};

struct Played
{
    uint32_t ulSound;
    KWGeoPoint2D point;
    RZmaterial material;
};

// Keeps the requests instead of playing them, so that a test can count the sounds and check their
// place and material.
class Sound : public RZSpriteSound
{
public:
    void PlayFx(uint32_t ulSound, const KWGeoPoint2D& point, RZmaterial material) override
    {
        mvectPlayed.push_back({ulSound, point, material});
    }
    std::vector<Played> mvectPlayed;
};

// A font that draws nothing and records each character with its pen.
class PenFont : public KWFont
{
public:
    uint32_t GetImplementationVersion() const override { return 1; }
    void GetImplementationTag(char acTag[6]) const override { std::fill(acTag, acTag + 6, 'P'); }
    uint32_t GetBaseLine() const override { return 8; }
    uint32_t GetCharacterWidth(wchar_t, int32_t& slBefore, int32_t& slAfter) const override
    {
        // No margins and a width of 6, the same step that Render gives the pen, so a text of three
        // characters is 18 wide.
        slBefore = slAfter = 0;
        return 6;
    }
    int32_t GetExtraSpacing() const override { return 0; }
    bool Render(wchar_t c, KWGeoPoint2D& pen, const KWGeoBoundingBox2D&, bool bSilent) const override
    {
        // A silent pass moves the pen without being recorded, so the list holds just the drawn
        // characters, each with the pen as it stood before the step.
        if (!bSilent)
            mstrDrawn.push_back({c, pen});
        pen.x += 6;
        return true;
    }
    mutable std::vector<std::pair<wchar_t, KWGeoPoint2D>> mstrDrawn;
};

// Hands out its fonts in turn, so the two asks get different ones.
class Fonts : public RZSpriteFontManager
{
public:
    KWFont* GetFont(const std::string& strName) const override
    {
        // The request is recorded before the choice is made: the first brings the size to 1 and
        // gets font 0, the second brings it to 2 and gets font 1.
        mvectAsked.push_back(strName);
        return &maFonts[mvectAsked.size() % 2 == 1 ? 0 : 1];
    }
    mutable PenFont maFonts[2];
    mutable std::vector<std::string> mvectAsked;
};

// An element whose light a test can set. The default of 0.5 is the plain light, at which blood
// keeps its own colour.
class Causer : public sprite_test::FakeElement
{
public:
    explicit Causer(float fOrder) : sprite_test::FakeElement(fOrder) {}
    float GetIllumination() const override { return mfLight; }
    float mfLight = 0.5f;
};

// Exact on purpose: the expected vectors come from the same computation or from a binary save, so
// no tolerance is needed.
bool Same(const KWGeoVector3D& a, const KWGeoVector3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

std::string Hex(const std::string& str)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string strHex;
    // Taken as unsigned, since a byte from 0x80 up could otherwise be negative and the shift would
    // give an index before the digits. The high half comes first: 0x32 becomes "32".
    for (unsigned char c : str)
    {
        strHex.push_back(kDigits[c >> 4]);
        strHex.push_back(kDigits[c & 15]);
    }
    return strHex;
}
}  // namespace

// Holds the engines that titbits reach through static pointers, the manager that owns the titbits,
// and a 64 x 48 surface to draw on. Titbits are made through At or by hand; the tests then tick,
// draw, save or load them and look at the manager's list, the world's display list and the pixels.
class Titbits : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        gGlobalOptions.mstrCharactersFolder = "Chars";
        ::mkdir("Chars", 0755);
        // Maps the name of each script to the path it is stored under. Once the string is longer
        // than its opening brace an entry is already there, and a comma goes before the next.
        std::string strPaths = "{";
        for (const char* psz : {"Eclats d'objets", "Sang Rouge", "Grenade", "Bullet"})
            strPaths += std::string(strPaths.size() > 1 ? ", " : "") + "\"" + psz + "\": \"" +
                        Toolbox::CreateCrypticName(std::string("Chars/") + psz + ".qds") + "\"";
        ASSERT_TRUE(sprite_test::FixtureJson("particles", ".", strPaths + "}"));
        ASSERT_TRUE(OpenBank(16));
        // The engines are registered before the first titbit is made, because a successful Create
        // puts the titbit on the world's display list.
        RZSpriteEngine::mpEngine = &mWorld;
        RZLevelEngine::mpEngine = &mLevel;
        RZSpriteSound::mpSound = &mSound;
        mpTitbits = std::make_unique<RZTitbits>();
        mulTarget = mpDraw->CreateSurface(64, 48, 0, false);
        mpDraw->Fill(mulTarget, nullptr, 0, 0);
    }
    void TearDown() override
    {
        // The manager goes first, because removing its titbits takes them off the display list of
        // a world that must still be registered. The scriptor their sprites were loaded through is
        // deleted after them.
        mpTitbits.reset();
        delete RZSpriteScriptor::mpInstance;
        RZSpriteSound::mpSound = nullptr;
        RZLevelEngine::mpEngine = nullptr;
        RZSpriteFontManager::mpInstance = nullptr;
        BankTest::TearDown();
    }
    // A titbit of the point form, with the reports it gave.
    RZTitbitElement* At(typeTitbit eKind, const KWGeoPoint3D& point, RZSpriteElement* pCauser = nullptr)
    {
        // There is no delete here because a successful Create hands the titbit to the manager. The
        // pointer is good until a tick, Clear or a load removes the titbit.
        auto* pTitbit = new RZTitbitElement();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(pTitbit->Create(eKind, point, pCauser));
        mstrErr = ::testing::internal::GetCapturedStderr();
        return pTitbit;
    }
    void Tick(uint32_t ulTicks = 1)
    {
        for (uint32_t ul = 0; ul < ulTicks; ++ul)
        {
            // The fade follows the world's tick count, so the count has to move along with the
            // manager's step. Tests that call Hourglass on a titbit directly leave the count where
            // it is.
            ++mWorld.mulTick;
            mpTitbits->Hourglass();
        }
    }
    uint16_t Pixel(uint16_t x, uint16_t y)
    {
        KWDrawViewport viewport;
        EXPECT_TRUE(mpDraw->GetSurfaceViewport(mulTarget, viewport, 0));
        const uint16_t uw = viewport.GetPixel(x, y);
        mpDraw->ReleaseSurfaceViewport(viewport);
        return uw;
    }
    uint32_t CountNonZero()
    {
        uint32_t ul = 0;
        for (uint16_t y = 0; y < 48; ++y)
            for (uint16_t x = 0; x < 64; ++x)
                ul += Pixel(x, y) != 0;
        return ul;
    }
    // Renders this one titbit with no shift, so map coordinates equal surface coordinates; others
    // still held by the manager do not show up in the pixels.
    void Draw(RZTitbitElement& titbit) { titbit.Render(mulTarget, mView, KWGeoVector2D(0, 0), 0); }
    std::string Save()
    {
        KWFile file;
        EXPECT_EQ(file.Open("t.sav", KWFile::kModeWrite), 0);
        EXPECT_TRUE(mpTitbits->Serialize(file));
        // Closed before the file is read back, so that the bytes compared are the complete
        // section.
        file.Close();
        return tw_test::ReadFile("t.sav");
    }
    // Returns the result and keeps the report in mstrErr, so that a damaged section can be checked
    // for both. Loading replaces the live titbits, so pointers taken before it must not be used
    // afterwards.
    bool Load(const std::string& strBytes)
    {
        tw_test::WriteFile("l.sav", strBytes);
        KWFile file;
        EXPECT_EQ(file.Open("l.sav", KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        const bool b = mpTitbits->Serialize(file);
        mstrErr = ::testing::internal::GetCapturedStderr();
        return b;
    }

    World mWorld;
    // Needs mWorld to be declared before it, as it is built with a reference to it.
    Level mLevel{mWorld};
    Sound mSound;
    std::unique_ptr<RZTitbits> mpTitbits;
    uint32_t mulTarget = 0;
    const KWGeoBoundingBox2D mView{0, 0, 64, 48};
};

TEST_F(Titbits, EachKindLoadsItsFramesAndASurfaceOfItsLargestFrame)
{
    struct Case
    {
        typeTitbit eKind;
        // Also the name that the sprite must report as its profile.
        const char* pszProfile;  // null: no frames and no surface
        uint16_t uwWidth, uwHeight;
        bool bUnknown;
    };
    // Unknown kinds still load the window splinter and get a surface, next to their report. The
    // last one has the top bit set, a value that is negative when read as signed.
    const Case cases[] = {
        {0, "splinter cement", 4, 4, false},     {1, "splinter ceramic", 4, 4, false},
        {2, "splinter feather", 4, 4, false},    {3, "splinter glass", 4, 4, false},
        {4, "splinter leaf", 4, 4, false},       {5, "splinter newspaper", 4, 4, false},
        {6, "splinter confetti", 4, 4, false},   {7, "splinter window", 4, 4, true},
        {8, "splinter window", 4, 4, true},      {9, "splinter window", 4, 4, false},
        {10, "splinter wood", 4, 4, false},      {11, "splinter grenade", 4, 4, false},
        {12, "grenade", 8, 6, false},            {13, "splinter window", 4, 4, true},
        {14, "blood_red", 4, 8, false},          {15, "blood_red", 4, 8, false},
        {16, "splinter window", 4, 4, true},     {17, nullptr, 0, 0, false},
        {18, "Bullet", 4, 3, false},             {19, "splinter window", 4, 4, true},
        {0x80000000u, "splinter window", 4, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eKind);
        auto* pTitbit = new RZTitbitElement();
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(pTitbit->Create(c.eKind, nullptr));
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        // The report prints the kind as a signed number, so 0x80000000 has to be looked for as
        // -2147483648.
        const std::string strReport = "Unknown titbit type " + std::to_string(static_cast<int>(c.eKind)) + " (Create)";
        EXPECT_EQ(strErr.find(strReport) != std::string::npos, c.bUnknown) << strErr;
        EXPECT_EQ(mpTitbits->GetTitbits().back(), pTitbit);
        EXPECT_EQ(mWorld.mvectDisplay.back(), pTitbit->AsDisplayable());
        ASSERT_NE(pTitbit->GetSprite(), nullptr);
        if (c.pszProfile == nullptr)
        {
            // Kind 17 is drawn as text, so it has neither rows nor a surface of its own.
            EXPECT_EQ(pTitbit->GetSurface(), RZTitbitElement::kulNoSurface);
            EXPECT_EQ(pTitbit->GetSprite()->GetCurrentRows(), nullptr);
            continue;
        }
        EXPECT_EQ(pTitbit->GetSprite()->GetProfileName(), c.pszProfile);
        ASSERT_NE(pTitbit->GetSurface(), RZTitbitElement::kulNoSurface);
        EXPECT_EQ(mpDraw->GetWidth(pTitbit->GetSurface()), c.uwWidth);
        EXPECT_EQ(mpDraw->GetHeight(pTitbit->GetSurface()), c.uwHeight);
    }
    // Without a manager nobody takes the titbit: the caller keeps it.
    mpTitbits.reset();
    EXPECT_EQ(RZTitbits::mpInstance, nullptr);
    EXPECT_TRUE(mWorld.mvectDisplay.empty());
    RZTitbitElement orphan;
    // A refused Create leaves the titbit with its maker, which is why this one can live on the
    // stack.
    EXPECT_FALSE(orphan.Create(1, nullptr));
}

TEST_F(Titbits, ThePointFormSpreadsEachFlyingKindWithItsVelocityGravityAndBounce)
{
    struct Case
    {
        typeTitbit eKind;
        // fXY is the full width of the random x and y velocity and fZ the greatest z velocity;
        // gravity and bounce are handed on to the trajectory.
        float fXY, fZ, fGravity, fBounce;
    };
    const Case cases[] = {
        {1, 10, 5, 0.5f, 0.4f},   {2, 10, 5, 0.5f, 0.1f},  {3, 10, 5, 0.5f, 0.4f}, {4, 10, 5, 0.5f, 0.1f},
        {5, 10, 5, 0.5f, 0.1f},   {7, 10, 0, 0.5f, 0.4f},  {8, 10, 5, 0.5f, 0.1f}, {9, 10, 0, 0.5f, 0.4f},
        {10, 10, 5, 0.5f, 0.4f},  {11, 100, 10, 2.0f, 0.4f}, {13, 10, 0, 0.5f, 0.4f}, {14, 10, 0, 0.5f, 0.4f},
        {18, 10, 0, 0.5f, 0.4f},  {25, 10, 0, 0.5f, 0.4f},
    };
    const KWGeoPoint3D start(30.0f, 40.0f, 12.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eKind);
        // The kind is added to the seed so that the kinds start from different draws. The same
        // seed is set again below to replay them.
        std::srand(77 + c.eKind);
        RZTitbitElement* pTitbit = At(c.eKind, start);
        // The same draws by hand: x, y, z, then the flight row.
        std::srand(77 + c.eKind);
        // A width of 10 gives 10 * r - 5, a velocity between -5 and 5 centred on zero; the 100 of
        // kind 11 gives -50 to 50.
        const float r1 = static_cast<float>(std::rand()) / 2147483648.0f;
        const float r2 = static_cast<float>(std::rand()) / 2147483648.0f;
        // Kinds without a z spread must not draw a third number: one draw too many would shift the
        // sequence and change the flight row picked next.
        const float r3 = c.fZ != 0.0f ? static_cast<float>(std::rand()) / 2147483648.0f : 0.0f;
        // For fZ = 5 the z velocity runs from 5 down to 0, so a titbit is thrown upwards or level
        // but not down.
        const KWGeoVector3D v(c.fXY * r1 - c.fXY / 2, c.fXY * r2 - c.fXY / 2, c.fZ - c.fZ * r3);
        // One of the four flight animations 510 to 513, taken from the draw that follows the
        // velocity.
        const RZanimation eFlight = 510 + static_cast<RZanimation>(std::rand() % 4);
        // The expected path comes from the same trajectory code with the replayed velocity, so the
        // test covers the values handed over, not the physics.
        RZPositionInterface reference(0);
        reference.ComputeTrajectory(start, v, c.fGravity, c.fBounce);

        const RZSprite& sprite = *pTitbit->GetSprite();
        EXPECT_EQ(pTitbit->GetAnimation(), eFlight);
        // Without this check two empty trajectories would agree and the loop would test nothing.
        ASSERT_GT(reference.GetTrajectory().Size(), 0);
        ASSERT_EQ(sprite.GetTrajectory().Size(), reference.GetTrajectory().Size());
        for (int32_t sl = 0; sl < reference.GetTrajectory().Size(); ++sl)
        {
            EXPECT_TRUE(Same(sprite.GetTrajectory().Get(sl).mPosition, reference.GetTrajectory().Get(sl).mPosition));
            EXPECT_EQ(sprite.GetTrajectory().Get(sl).mulTicks, reference.GetTrajectory().Get(sl).mulTicks);
        }
        EXPECT_TRUE(Same(sprite.mv3FlightPosition3D, start));
        // Before the first tick the order is the ground y of the start point, 40.
        EXPECT_EQ(sprite.GetDisplayOrder(), 40.0f);
    }
}

TEST_F(Titbits, InPlaceRisingFacingAndVelocityForms)
{
    const KWGeoPoint3D p(20.0f, 30.0f, 4.0f);
    // These kinds stay where they are made: a fixed animation and an empty trajectory, so no draw
    // is needed to check them.
    for (typeTitbit eKind : {0u, 6u})
    {
        RZTitbitElement* pTitbit = At(eKind, p);
        EXPECT_EQ(pTitbit->GetAnimation(), 510u);
        EXPECT_EQ(pTitbit->GetSprite()->mulCurrentAnimation, 510u);
        EXPECT_EQ(pTitbit->GetSprite()->GetTrajectory().Size(), 0);
    }
    RZTitbitElement* pGrenade = At(12, p);
    EXPECT_EQ(pGrenade->GetSprite()->mulCurrentAnimation, 535u);

    auto* pNumber = new RZTitbitElement();
    ASSERT_TRUE(pNumber->Create(17, p, -42, nullptr));
    EXPECT_EQ(pNumber->GetNumber(), -42);
    // The direction is the movement of one tick, which makes the number climb by 5 each time.
    EXPECT_TRUE(Same(pNumber->GetSprite()->mv3Direction3D, KWGeoVector3D(0, 0, 5)));
    EXPECT_EQ(pNumber->GetSprite()->mulDirectionValid, RZDirectionValid::k3D);
    EXPECT_TRUE(Same(pNumber->GetSprite()->GetPosition3D(), p));
    // The number form keeps the number of kind 17 only.
    auto* pOther = new RZTitbitElement();
    // Kind 0 accepts the form but drops the 9, so its number stays 0.
    ASSERT_TRUE(pOther->Create(0, p, 9, nullptr));
    EXPECT_EQ(pOther->GetNumber(), 0);

    struct Facing
    {
        typeTitbit eKind;
        int32_t slDirection;
        uint32_t ulHeading;
        RZanimation eAnimation;
    };
    // Directions wrap around 16 headings: 20 becomes 4 and -3 becomes 13.
    for (const Facing& f : {Facing{14, 3, 3, 500}, Facing{15, 20, 4, 501}, Facing{14, -3, 13, 500}})
    {
        auto* pBlood = new RZTitbitElement();
        ASSERT_TRUE(pBlood->Create(f.eKind, f.slDirection, nullptr));
        EXPECT_EQ(pBlood->GetSprite()->mulHeading, f.ulHeading);
        // The goal equals the heading, so there is no turn left to make.
        EXPECT_EQ(pBlood->GetSprite()->mulGoalHeading, f.ulHeading);
        EXPECT_EQ(pBlood->GetAnimation(), f.eAnimation);
        EXPECT_EQ(pBlood->GetSprite()->mulCurrentAnimation, f.eAnimation);
        // The rows of 501 follow the sixteen of 500, one per heading: 501 at heading 4 is row 16 +
        // 4 = 20, and 500 at heading 13 is row 13.
        EXPECT_EQ(pBlood->GetSprite()->mulCurrentRow, (f.eAnimation == 500 ? 0u : 16u) + f.ulHeading);
    }

    const KWGeoVector3D v(3.0f, -1.0f, 2.0f);
    auto* pCase = new RZTitbitElement();
    // A given velocity is used as it stands, without a random spread. This form flies with gravity
    // 1 and animation 531, where the point form of kind 18 has gravity 0.5 and a drawn animation.
    ASSERT_TRUE(pCase->Create(18, p, v, nullptr));
    RZPositionInterface reference(0);
    reference.ComputeTrajectory(p, v, 1.0f, 0.4f);
    EXPECT_EQ(pCase->GetAnimation(), 531u);
    ASSERT_EQ(pCase->GetSprite()->GetTrajectory().Size(), reference.GetTrajectory().Size());
    EXPECT_TRUE(Same(pCase->GetSprite()->GetTrajectory().GetLast().mPosition, reference.GetTrajectory().GetLast().mPosition));
}

TEST_F(Titbits, TheTickKeepsTheThirtyNewestFlyingTitbitsAndEveryOtherKind)
{
    const KWGeoPoint3D p(20.0f, 30.0f, 0.0f);
    // Made first and therefore the oldest, it would be the first to go if the cap counted kinds
    // that do not fly.
    RZTitbitElement* pGrenade = At(12, p);
    std::vector<RZTitbitElement*> vectSplinters;
    // Kinds 1 and 18 alternate to show that the cap counts the flying kinds together and not one
    // by one.
    for (int i = 0; i < 35; ++i)
        vectSplinters.push_back(At(i % 2 == 0 ? 1 : 18, p));
    auto* pBlood = new RZTitbitElement();
    ASSERT_TRUE(pBlood->Create(14, 0, nullptr));
    auto* pNumber = new RZTitbitElement();
    ASSERT_TRUE(pNumber->Create(17, p, 3, nullptr));
    // Kind 13 has a flight path too, but as an unknown kind it is not counted among the thirty.
    RZTitbitElement* pUnknown = At(13, p);
    ASSERT_EQ(mpTitbits->GetTitbits().size(), 39u);

    ::testing::internal::CaptureStderr();
    Tick();
    ::testing::internal::GetCapturedStderr();
    const std::vector<RZTitbitElement*>& kept = mpTitbits->GetTitbits();
    std::vector<RZTitbitElement*> expected = {pGrenade};
    // Of the 35 flying ones the five oldest go, which leaves entries 5 to 34 in their old order.
    expected.insert(expected.end(), vectSplinters.begin() + 5, vectSplinters.end());
    // The blood's row of two frames ends on its first tick.
    expected.push_back(pNumber);
    expected.push_back(pUnknown);
    EXPECT_EQ(kept, expected);
    // What the manager drops must leave the display list as well, or the world would go on drawing
    // it.
    EXPECT_EQ(mWorld.mvectDisplay.size(), expected.size());
}

TEST_F(Titbits, FadedTitbitsAndThoseOfAGrayedCauserGoAtTheNextTick)
{
    RZGreyZone zone;
    RZSectorMotionArea area;
    area.mpGreyZone = &zone;
    // A show count above zero keeps the zone in view, so the causer standing in its area is not
    // grayed yet.
    zone.mulShowCount = 1;
    Causer causer(5.0f);
    causer.mPosition.mpSector = &area;
    const KWGeoPoint3D p(20.0f, 30.0f, 0.0f);
    RZTitbitElement* pSplinter = At(9, p, &causer);
    RZTitbitElement* pBlood = At(14, p, &causer);  // not cleaned up: its row ends it
    RZTitbitElement* pFree = At(0, p);
    Tick();
    // The splinter and the one without a causer are left; the blood went because its row ended.
    ASSERT_EQ(mpTitbits->GetTitbits().size(), 2u);
    EXPECT_EQ(mpTitbits->GetTitbits()[0], pSplinter);
    (void)pBlood;
    // Now the causer is grayed, and its splinter goes with the next tick. pFree has no causer and
    // is not touched.
    zone.mulShowCount = 0;
    Tick();
    ASSERT_EQ(mpTitbits->GetTitbits().size(), 1u);
    EXPECT_EQ(mpTitbits->GetTitbits()[0], pFree);
}

TEST_F(Titbits, ASplinterFliesLandsFadesAndGoes)
{
    // A fixed seed makes the flight, and with it the number of ticks until landing, the same on
    // every run.
    std::srand(5);
    RZTitbitElement* pSplinter = At(1, KWGeoPoint3D(20.0f, 30.0f, 6.0f));
    const RZanimation eFlight = pSplinter->GetAnimation();
    // Copied now, because landing empties the trajectory.
    const KWGeoVector3D last = pSplinter->GetSprite()->GetTrajectory().GetLast().mPosition;
    uint32_t ulTicks = 0;
    // The limit of 200 turns a splinter that does not land into a failed check instead of an
    // endless loop.
    while (pSplinter->IsDisplayed() && ulTicks < 200)
    {
        Tick();
        ++ulTicks;
        // The check is made after the tick, since the tick that lands the splinter already changes
        // its animation.
        if (pSplinter->IsDisplayed())
        {
            EXPECT_EQ(pSplinter->GetSprite()->mulCurrentAnimation, eFlight);
        }
    }
    ASSERT_FALSE(pSplinter->IsDisplayed());
    // The lying animation is five above the flight one, so 510 lands as 515.
    EXPECT_EQ(pSplinter->GetSprite()->mulCurrentAnimation, eFlight + 5);
    EXPECT_EQ(pSplinter->GetSprite()->GetTrajectory().Size(), 0);
    // It lies on the trajectory's last point.
    EXPECT_TRUE(Same(pSplinter->GetSprite()->GetPosition3D(), KWGeoVector3D(last.x, last.y, last.z + 0.001f)));
    // The fade runs on the world's ticks; the titbit goes once it reaches 0.
    uint32_t ulFade = 0;
    // The titbit may be deleted during a tick, so the loop watches the manager's list and no
    // longer uses the pointer.
    while (!mpTitbits->GetTitbits().empty() && ulFade < 1000)
    {
        Tick();
        ++ulFade;
    }
    EXPECT_TRUE(mpTitbits->GetTitbits().empty());
    // More than eight ticks shows that the splinter fades over time and does not vanish at once
    // after landing.
    EXPECT_GT(ulFade, 8u);
    EXPECT_TRUE(mWorld.mvectDisplay.empty());
}

TEST_F(Titbits, UnknownKindsReportEveryTickAndStayWhileAKnownOneIsHidden)
{
    // Kind 7 is unknown to Create but not to the tick, so it lands, fades and goes like a
    // splinter.
    RZTitbitElement* pSeven = At(7, KWGeoPoint3D(20.0f, 30.0f, 2.0f));
    EXPECT_NE(mstrErr.find("Unknown titbit type 7 (Create)"), std::string::npos);
    RZTitbitElement* pThirteen = At(13, KWGeoPoint3D(20.0f, 30.0f, 2.0f));
    RZTitbitElement* pLarge = At(40, KWGeoPoint3D(20.0f, 30.0f, 2.0f));
    // Long enough for kind 7 to finish its flight and fade, so that what remains are the kinds
    // whose tick does not know them.
    for (int i = 0; i < 400; ++i)
    {
        ::testing::internal::CaptureStderr();
        Tick();
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(strErr.find("Unknown titbit type 13 (Hourglass)"), std::string::npos) << i;
        ASSERT_NE(strErr.find("Unknown titbit type 40 (Hourglass)"), std::string::npos) << i;
        ASSERT_EQ(strErr.find("Unknown titbit type 7 (Hourglass)"), std::string::npos) << i;
    }
    EXPECT_EQ(mpTitbits->GetTitbits(), (std::vector<RZTitbitElement*>{pThirteen, pLarge}));
    EXPECT_TRUE(pThirteen->IsDisplayed());
    // An empty trajectory shows that an unknown kind still moves to the end of its flight,
    // although it is neither hidden nor removed.
    EXPECT_EQ(pThirteen->GetSprite()->GetTrajectory().Size(), 0);
    (void)pSeven;
}

TEST_F(Titbits, ANumberRisesFiveATickAndGoesOnTheTickThatLiftsItTo55)
{
    Causer causer(7.0f);
    causer.mPosition.SetPosition3D(KWGeoVector3D(100.0f, 200.0f, 30.0f));
    causer.mPosition.ComputePositionAll();
    auto* pNumber = new RZTitbitElement();
    ASSERT_TRUE(pNumber->Create(17, KWGeoPoint3D(10.0f, 20.0f, 0.0f), 12, &causer));
    // Ten ticks bring it to 50. The eleventh would make it 55, and on that tick the titbit is
    // removed.
    for (int i = 1; i <= 10; ++i)
    {
        Tick();
        ASSERT_EQ(mpTitbits->GetTitbits().size(), 1u) << i;
        EXPECT_EQ(pNumber->GetSprite()->GetPosition3D().z, 5.0f * i);
        // The causer's order 7 plus 0.001 puts the number just in front of it.
        EXPECT_FLOAT_EQ(pNumber->GetDisplayOrder(), 7.001f);
    }
    Tick();
    EXPECT_TRUE(mpTitbits->GetTitbits().empty());

    // Without a causer its order is its ground y.
    auto* pAlone = new RZTitbitElement();
    ASSERT_TRUE(pAlone->Create(17, KWGeoPoint3D(10.0f, 20.0f, 0.0f), 1, nullptr));
    Tick();
    // The ground y is 20 even though the number has risen by 5, so rising does not change its
    // order.
    EXPECT_EQ(pAlone->GetDisplayOrder(), 20.0f);
}

TEST_F(Titbits, BloodFollowsItsCauserJustBeforeOrAfterIt)
{
    struct Case
    {
        typeTitbit eKind;
        int32_t slHeading;
        bool bBefore;
    };
    // Kind 14 comes before its causer for headings 0 to 3 and from 12 on, and after it for 4 to
    // 11; kind 15 is the other way round. The cases sit at the edges of these ranges.
    const Case cases[] = {{14, 0, true},  {14, 3, true},  {14, 4, false}, {14, 11, false}, {14, 12, true},
                          {15, 0, false}, {15, 3, false}, {15, 4, true},  {15, 11, true},  {15, 15, false}};
    Causer causer(10.0f);
    // Ground y 25 minus height 5 gives the map y of 20 expected below.
    causer.mPosition.SetPosition3D(KWGeoVector3D(30.0f, 25.0f, 5.0f));
    causer.mPosition.ComputePositionAll();
    causer.mPosition.muwLayer = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eKind * 100 + c.slHeading);
        auto* pBlood = new RZTitbitElement();
        ASSERT_TRUE(pBlood->Create(c.eKind, c.slHeading, &causer));
        // Called on the titbit and not through the manager, which would remove it on this false
        // and leave nothing to inspect.
        EXPECT_TRUE(pBlood->Hourglass() == false);  // two frames without waits: the row ends at once
        EXPECT_TRUE(Same(pBlood->GetSprite()->GetPosition3D(), causer.mPosition.GetPosition3D()));
        EXPECT_EQ(pBlood->GetSprite()->GetPositionMap(), KWGeoPoint2D(30.0f, 20.0f));
        EXPECT_EQ(pBlood->GetSprite()->GetLayer(), 2u);
        // The order is the causer's 10 moved by 0.001: enough to settle which of the two is drawn
        // first, and small enough to stay clear of other elements with a plainly different order.
        EXPECT_FLOAT_EQ(pBlood->GetDisplayOrder(), c.bBefore ? 9.999f : 10.001f);
    }
    // Without a causer it stays where it is, ordered by its ground y.
    auto* pAlone = new RZTitbitElement();
    ASSERT_TRUE(pAlone->Create(14, 0, nullptr));
    pAlone->Hourglass();
    // The direction form gives no position, so the ground y is still 0.
    EXPECT_EQ(pAlone->GetDisplayOrder(), 0.0f);
}

TEST_F(Titbits, InPlaceKindsEndWithTheirRowAndFrozenWorldsHoldThem)
{
    RZTitbitElement* pGrenade = At(12, KWGeoPoint3D(20.0f, 30.0f, 0.0f));
    // Three frames of wait 1: the row ends on the fifth step.
    mWorld.mbFrozen = true;
    // Ten calls are more than the row lasts. Had one of them moved it on, a step of the count
    // below would end too early.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(pGrenade->Hourglass());
    mWorld.mbFrozen = false;
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(pGrenade->Hourglass()) << i;
    EXPECT_FALSE(pGrenade->Hourglass());
}

TEST_F(Titbits, DrawingByKind)
{
    // At (20, 30, 10) the sprite's corner is map (20, 20) minus the anchor (2, 2).
    const KWGeoPoint3D p(20.0f, 30.0f, 10.0f);
    struct Case
    {
        typeTitbit eKind;
        uint16_t uwInside;  // the pixel (19, 19) drawn; 0 for a mix that is neither
        bool bShadow;
    };
    // The grenade weighs itself by its own red: full red comes out a step below.
    const Case cases[] = {{0, kSplinter, false}, {1, kSplinter, true}, {9, kSplinter, true}, {12, 0xF000, false},
                          {18, 0, false}, {13, 0, false}, {14, 0, false}};
    // The picture begins at (18, 18), so (19, 19) lies inside it and (17, 17) just outside.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.eKind);
        mpDraw->Fill(mulTarget, nullptr, 0, 0);
        RZTitbitElement* pTitbit = At(c.eKind, p);
        RZSprite& sprite = *pTitbit->GetSprite();
        // Sets the place by hand, so that the pixels do not depend on how each kind was created.
        sprite.SetPosition3D(p);
        sprite.ComputePositionAll();
        // Flying kinds pick their row at random; forcing 510 gives them a known picture. The
        // grenade, the bullet and the blood use profiles of their own and keep the animation they
        // have.
        if (c.eKind != 12 && c.eKind != 18 && c.eKind != 14)
            sprite.ForceAnimation(510, 0);
        Draw(*pTitbit);
        const uint16_t uwInside = Pixel(19, 19);
        // A listed colour must match exactly, while a 0 in the table asks only that something was
        // drawn.
        EXPECT_EQ(c.uwInside != 0 ? uwInside == c.uwInside : uwInside != 0, true) << uwInside;
        EXPECT_EQ(Pixel(17, 17), 0u);
        // The shadow lies on the ground under the splinter, 10 rows down.
        EXPECT_EQ(Pixel(19, 29) != 0, c.bShadow);
    }

    // On the row's last frame the shadow frame would be past the row's end: none.
    mpDraw->Fill(mulTarget, nullptr, 0, 0);
    RZTitbitElement* pLast = At(1, p);
    pLast->GetSprite()->ForceAnimation(510, 0);
    pLast->GetSprite()->mulCurrentFrame = 3;
    Draw(*pLast);
    // Only the shadow is left out: the splinter itself is still drawn, as the next check shows.
    EXPECT_EQ(Pixel(19, 29), 0u);
    EXPECT_NE(Pixel(19, 19), 0u);

    // Off the view nothing is drawn.
    mpDraw->Fill(mulTarget, nullptr, 0, 0);
    // A point far outside the 64 x 48 view. The whole surface is counted, so a stray pixel
    // anywhere on it would show.
    RZTitbitElement* pFar = At(0, KWGeoPoint3D(500.0f, 500.0f, 0.0f));
    Draw(*pFar);
    EXPECT_EQ(CountNonZero(), 0u);
}

TEST_F(Titbits, FadedSplintersBlendWithThePlayfield)
{
    // At height 0 the map y is 30, so the picture begins at (18, 28) and (19, 29) is inside it.
    RZTitbitElement* pSplinter = At(0, KWGeoPoint3D(20.0f, 30.0f, 0.0f));
    mpDraw->Fill(mulTarget, nullptr, 0, 0);
    Draw(*pSplinter);
    EXPECT_EQ(Pixel(19, 29), kSplinter);
    // Hidden through a save's fade state: alpha 50 halves the picture over black.
    const std::string strSaved = Save();
    // The fade state closes the section: tick 0, alpha 50, shown, not always visible, ever shown.
    ASSERT_TRUE(Load(strSaved.substr(0, strSaved.size() - 8) + std::string("\0\0\0\0\x32\x01\x00\x01", 8)));
    ASSERT_EQ(mpTitbits->GetTitbits().size(), 1u);
    // The load deleted the splinter made above, so the new titbit has to be fetched from the
    // manager.
    RZTitbitElement* pFaded = mpTitbits->GetTitbits()[0];
    ASSERT_EQ(pFaded->GetFadeAlpha(), 50u);
    mpDraw->Fill(mulTarget, nullptr, 0, 0);
    Draw(*pFaded);
    const uint16_t uw = Pixel(19, 29);
    // Neither black nor the full colour: the two checks together accept a blend without fixing its
    // rounding.
    EXPECT_NE(uw, 0u);
    EXPECT_NE(uw, kSplinter);
}

TEST_F(Titbits, AFrameSoundPlaysOnceAtTheSpriteWithItsMaterial)
{
    RZTitbitElement* pSplinter = At(1, KWGeoPoint3D(20.0f, 30.0f, 10.0f));
    // Frame 0 of this row carries sound 7. Forcing it avoids depending on the row drawn at
    // creation.
    pSplinter->GetSprite()->ForceAnimation(510, 0);
    pSplinter->GetSprite()->SetMaterial(3);
    Draw(*pSplinter);
    // The second draw shows the same frame, so its sound must not start again.
    Draw(*pSplinter);
    ASSERT_EQ(mSound.mvectPlayed.size(), 1u);
    EXPECT_EQ(mSound.mvectPlayed[0].ulSound, 7u);
    EXPECT_EQ(mSound.mvectPlayed[0].point, pSplinter->GetSprite()->GetPositionMap());
    EXPECT_EQ(mSound.mvectPlayed[0].material, 3u);
    // No sound engine: nothing plays and nothing breaks.
    RZSpriteSound::mpSound = nullptr;
    RZTitbitElement* pOther = At(1, KWGeoPoint3D(20.0f, 30.0f, 10.0f));
    pOther->GetSprite()->ForceAnimation(510, 0);
    Draw(*pOther);
    // The count stays at the one sound recorded before the sound engine was taken away.
    EXPECT_EQ(mSound.mvectPlayed.size(), 1u);
}

TEST_F(Titbits, TheNumberIsItsTextCentredOnTheRisenCauserWithTheFontOnly)
{
    // No font manager: no font, nothing drawn.
    auto* pNumber = new RZTitbitElement();
    ASSERT_TRUE(pNumber->Create(17, KWGeoPoint3D(10.0f, 20.0f, 0.0f), -42, nullptr));
    Draw(*pNumber);
    EXPECT_EQ(CountNonZero(), 0u);

    Fonts fonts;
    RZSpriteFontManager::mpInstance = &fonts;
    // The new manager is built before the old one is destroyed, so the old one must not clear the
    // instance pointer on its way out, or the Create below would be refused. The first number goes
    // with the old manager.
    mpTitbits = std::make_unique<RZTitbits>();
    // The manager asks twice for the same name, and here gets two different fonts: the first for
    // the text, the second for its shadow.
    EXPECT_EQ(fonts.mvectAsked, (std::vector<std::string>{"Titbits", "Titbits"}));
    EXPECT_NE(fonts.maFonts[0].GetRenderContext(), nullptr);
    // Both fonts must draw through the one context that the manager made.
    EXPECT_EQ(fonts.maFonts[0].GetRenderContext(), fonts.maFonts[1].GetRenderContext());

    Causer causer(1.0f);
    causer.mPosition.SetPosition3D(KWGeoVector3D(40.0f, 36.0f, 6.0f));
    causer.mPosition.ComputePositionAll();
    pNumber = new RZTitbitElement();
    ASSERT_TRUE(pNumber->Create(17, KWGeoPoint3D(10.0f, 20.0f, 0.0f), -42, &causer));
    Tick(2);  // risen by 10
    // The view starts at (10, 5) and the shift is (3, 4), four different numbers, so a mixed-up
    // axis or a missing shift would move the text.
    pNumber->Render(mulTarget, KWGeoBoundingBox2D(10, 5, 74, 53), KWGeoVector2D(3, 4), 0);
    // The point (40, 36 - 16) lies at (30, 15) + (3, 4) in the view: a line of
    // three characters six wide, centred on x = 33.
    const auto& drawn = fonts.maFonts[0].mstrDrawn;
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(std::wstring({drawn[0].first, drawn[1].first, drawn[2].first}), L"-42");
    // Half of the 18 pixels is 9, so the first pen plus 9 is the middle of the line; the tolerance
    // leaves room for rounding.
    EXPECT_NEAR(drawn[0].second.x + 9.0f, 33.0f, 1.5f);
    // The number is drawn without the offset pass, so the shadow font has not been used yet.
    EXPECT_TRUE(fonts.maFonts[1].mstrDrawn.empty());

    // The offset pass draws with the shadow font one pixel down and right first.
    mpTitbits->RenderText(L"ab", KWGeoBoundingBox2D(0, 0, 40, 20), 1, true);
    ASSERT_EQ(fonts.maFonts[1].mstrDrawn.size(), 2u);
    // The list is held by reference and grows from 3 to 5, so entry 3 is the first character of
    // the new text.
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(fonts.maFonts[1].mstrDrawn[0].second.x, drawn[3].second.x + 1.0f);
    EXPECT_EQ(fonts.maFonts[1].mstrDrawn[0].second.y, drawn[3].second.y + 1.0f);

    // The fonts stay with their manager but leave the manager's context with it.
    mpTitbits.reset();
    EXPECT_EQ(fonts.maFonts[0].GetRenderContext(), nullptr);
    EXPECT_EQ(fonts.maFonts[1].GetRenderContext(), nullptr);
}

TEST_F(Titbits, BloodIsLitLikeItsCauserAndOtherKindsByTheGrid)
{
    // The blood frames are paletted: a light other than the plain 0.5 changes their colour.
    struct Case
    {
        bool bCauser;
        float fLight;
        bool bPlain;
    };
    // The last case has a light of 0.9 but no causer to take it from, so the blood must come out
    // plain.
    for (const Case& c : {Case{true, 0.5f, true}, Case{true, 0.9f, false}, Case{false, 0.9f, true}})
    {
        SCOPED_TRACE(c.fLight);
        Causer causer(1.0f);
        causer.mfLight = c.fLight;
        causer.mPosition.SetPosition3D(KWGeoVector3D(20.0f, 30.0f, 0.0f));
        causer.mPosition.ComputePositionAll();
        auto* pBlood = new RZTitbitElement();
        ASSERT_TRUE(pBlood->Create(14, 0, c.bCauser ? &causer : nullptr));
        // The direction form leaves the blood at the origin. It is placed by hand because no tick
        // runs to take it to its causer.
        pBlood->GetSprite()->SetPosition3D(KWGeoVector3D(20.0f, 30.0f, 0.0f));
        pBlood->GetSprite()->ComputePositionAll();
        mpDraw->Fill(mulTarget, nullptr, 0, 0);
        Draw(*pBlood);
        EXPECT_EQ(Pixel(18, 29) == kBlood, c.bPlain) << Pixel(18, 29);
        EXPECT_NE(Pixel(18, 29), 0u);
        // The titbit points to the causer of this pass, so it is removed before that causer goes
        // out of scope.
        mpTitbits->Clear();
    }
}

TEST_F(Titbits, TheSavedSectionRoundTripsAndLoadingReplacesTheLiveTitbits)
{
    // "gone" is not added to the world's list, so its reference is saved as no element.
    Causer present(3.0f), gone(4.0f);
    mWorld.mlistElements.InsertLast(&present);
    std::srand(9);
    RZTitbitElement* pSplinter = At(1, KWGeoPoint3D(20.0f, 30.0f, 8.0f), &present);
    // Ticked before the blood is made, because the blood would end on its first tick and be
    // missing from the save.
    Tick(3);
    auto* pNumber = new RZTitbitElement();
    ASSERT_TRUE(pNumber->Create(17, KWGeoPoint3D(5.0f, 6.0f, 7.0f), -42, &gone));
    auto* pBlood = new RZTitbitElement();
    ASSERT_TRUE(pBlood->Create(15, 6, &present));
    // These values are copied because Clear deletes the titbits before they are compared.
    const KWGeoVector3D splinterAt = pSplinter->GetSprite()->GetPosition3D();
    const int32_t slPoints = pSplinter->GetSprite()->GetTrajectory().Size();
    const RZanimation eFlight = pSplinter->GetAnimation();
    const std::string strSaved = Save();

    // Two live titbits go before the three saved ones come back, in order.
    mpTitbits->Clear();
    At(0, KWGeoPoint3D(1, 1, 0));
    At(12, KWGeoPoint3D(1, 1, 0));
    ASSERT_TRUE(Load(strSaved)) << mstrErr;
    const std::vector<RZTitbitElement*>& loaded = mpTitbits->GetTitbits();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(mWorld.mvectDisplay.size(), 3u);
    EXPECT_EQ(loaded[0]->GetKind(), 1u);
    EXPECT_EQ(loaded[0]->GetAnimation(), eFlight);
    EXPECT_EQ(loaded[0]->GetCauser(), &present);
    EXPECT_TRUE(Same(loaded[0]->GetSprite()->GetPosition3D(), splinterAt));
    EXPECT_EQ(loaded[0]->GetSprite()->GetTrajectory().Size(), slPoints);
    // The sprite has its frames again after loading, so it can be drawn without another Create.
    EXPECT_EQ(loaded[0]->GetSprite()->GetProfileName(), "splinter ceramic");
    EXPECT_EQ(loaded[1]->GetKind(), 17u);
    EXPECT_EQ(loaded[1]->GetNumber(), -42);
    EXPECT_EQ(loaded[1]->GetCauser(), nullptr);  // its causer had left the world
    EXPECT_EQ(loaded[1]->GetSurface(), RZTitbitElement::kulNoSurface);
    EXPECT_EQ(loaded[2]->GetKind(), 15u);
    EXPECT_EQ(loaded[2]->GetCauser(), &present);
    EXPECT_EQ(loaded[2]->GetSprite()->mulHeading, 6u);
    EXPECT_TRUE(loaded[2]->IsDisplayed());
    // Written again, the section is the same bytes.
    EXPECT_EQ(Save(), strSaved);
    // The fewest bytes a titbit takes stays below what one really takes.
    mpTitbits->Clear();
    At(17, KWGeoPoint3D(0, 0, 0));
    // The first 4 bytes of the section are the count, not part of a titbit. If the least size were
    // larger than a real titbit, a good section could be refused by the count check.
    EXPECT_LE(RZTitbitElement::kullLeastSavedSize, Save().size() - 4);
}

TEST_F(Titbits, SectionsOfTheIndependentWriterAndTheirDamage)
{
    // A sprite's own section, written once, is the body of every titbit.
    RZSprite sprite(0);
    sprite.SetPosition3D(KWGeoVector3D(12.0f, 14.0f, 0.0f));
    sprite.ComputePositionAll();
    {
        // The inner scope ends the file before it is read back.
        KWFile file;
        ASSERT_EQ(file.Open("s.bin", KWFile::kModeWrite), 0);
        ASSERT_TRUE(sprite.Serialize(file));
    }
    const std::string strSprite = Hex(tw_test::ReadFile("s.bin"));
    Causer causer(2.0f);
    // With a single element in the world, causer 0 can be found and causer 5 cannot.
    mWorld.mlistElements.InsertLast(&causer);
    // Builds one titbit in the writer's JSON. Extra members go in before the closing brace, and
    // the damaged cases replace a piece of the finished text.
    auto titbit = [&](uint32_t ulKind, const std::string& strExtra) {
        return "{\"kind\": " + std::to_string(ulKind) + ", \"sprite\": \"" + strSprite +
               "\", \"causer\": 0, \"animation\": 512, \"number\": -7, \"fade\": [0, 100, 1, 0, 1]" + strExtra + "}";
    };
    struct Case
    {
        const char* pszName;
        std::string strLayout;
        bool bRead;
        // Titbits left after the load. A refused count leaves none, while damage inside the first
        // titbit leaves that one with the manager although the load fails.
        size_t ulTitbits;
        const char* pszReport;
    };
    // An unknown kind is reported but still read. The counts of 50 and 4294967295 must be refused
    // before a titbit is made, the second also showing that the size check does not overflow.
    const Case cases[] = {
        {"two", "{\"titbits\": [" + titbit(9, "") + ", " + titbit(17, "") + "]}", true, 2, nullptr},
        {"unknown kind", "{\"titbits\": [" + titbit(30, "") + "]}", true, 1, "Unknown titbit type 30 (Create)"},
        {"count past the end", "{\"count\": 50, \"titbits\": [" + titbit(9, "") + "]}", false, 0,
         "the titbit count runs past the file"},
        {"huge count", "{\"count\": 4294967295, \"titbits\": [" + titbit(9, "") + "]}", false, 0,
         "the titbit count runs past the file"},
        {"unknown causer", "{\"titbits\": [" + titbit(9, "").replace(titbit(9, "").find("\"causer\": 0"), 11,
                                                                       "\"causer\": 5") + "]}",
         false, 1, "unknown creation id 5"},
        {"kind differs", "{\"titbits\": [" + titbit(9, ", \"kind_again\": 10") + "]}", false, 1,
         "a titbit kind that differs from its entry"},
        {"alpha above 100", "{\"titbits\": [" + titbit(9, "").replace(titbit(9, "").find("[0, 100"), 7, "[0, 101") +
                                "]}",
         false, 1, "an alpha above 100"},
    };
    // Cuts the closing brace off each layout, adds the path and closes it again; the files are
    // numbered in the order of the table.
    std::string strList = "[";
    for (size_t i = 0; i < std::size(cases); ++i)
        strList += std::string(i ? ", " : "") + cases[i].strLayout.substr(0, cases[i].strLayout.size() - 1) +
                   ", \"path\": \"w" + std::to_string(i) + ".sav\"}";
    ASSERT_TRUE(sprite_test::FixtureJson("titbits", "list", strList + "]"));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(Load(tw_test::ReadFile("w" + std::to_string(i) + ".sav")), c.bRead) << mstrErr;
        EXPECT_EQ(mpTitbits->GetTitbits().size(), c.ulTitbits);
        if (c.pszReport != nullptr)
        {
            EXPECT_NE(mstrErr.find(c.pszReport), std::string::npos) << mstrErr;
        }
        if (!c.bRead)
        {
            // Each refused section must also give the general report, next to the special one of
            // its case.
            EXPECT_NE(mstrErr.find("Serialize failed reason is"), std::string::npos) << mstrErr;
        }
    }
    // The first case read back field by field.
    const std::string strGood = tw_test::ReadFile("w0.sav");
    ASSERT_TRUE(Load(strGood));
    const RZTitbitElement& first = *mpTitbits->GetTitbits()[0];
    EXPECT_EQ(first.GetKind(), 9u);
    // 512 is not what Create would pick for sure, so finding it shows that the saved animation
    // wins. The profile name, by contrast, follows from kind 9.
    EXPECT_EQ(first.GetAnimation(), 512u);
    EXPECT_EQ(first.GetNumber(), -7);
    EXPECT_EQ(first.GetCauser(), &causer);
    EXPECT_TRUE(Same(first.GetSprite()->GetPosition3D(), KWGeoVector3D(12.0f, 14.0f, 0.0f)));
    EXPECT_EQ(first.GetSprite()->GetProfileName(), "splinter window");

    // Every cut of a good section is refused with the report.
    for (size_t ulCut : {size_t{2}, size_t{6}, size_t{30}, strGood.size() / 2, strGood.size() - 30, strGood.size() - 1})
    {
        // The cuts fall in the count, in the first kind, in the sprite section and near the end,
        // down to a single missing byte.
        SCOPED_TRACE(ulCut);
        EXPECT_FALSE(Load(strGood.substr(0, ulCut)));
        EXPECT_NE(mstrErr.find("Serialize failed reason is"), std::string::npos);
    }
}

TEST_F(Titbits, MutatedSectionsNeverReadOrWriteOutside)
{
    Causer causer(2.0f);
    mWorld.mlistElements.InsertLast(&causer);
    std::srand(3);
    // One flying, one in-place and one number titbit, so that the damage reaches the tick and
    // drawing of different kinds.
    At(1, KWGeoPoint3D(20.0f, 30.0f, 8.0f), &causer);
    At(12, KWGeoPoint3D(20.0f, 30.0f, 0.0f));
    auto* pNumber = new RZTitbitElement();
    ASSERT_TRUE(pNumber->Create(17, KWGeoPoint3D(1, 2, 3), 5, &causer));
    // The titbits' own words: the count, and around each sprite section (whose
    // damage its own tests cover) the kind before and the 24 bytes after.
    std::vector<size_t> vectOwn = {0, 1, 2, 3};
    // The first titbit starts behind the 4-byte count.
    size_t ulAt = 4;
    for (RZTitbitElement* pTitbit : mpTitbits->GetTitbits())
    {
        KWFile file;
        ASSERT_EQ(file.Open("one.bin", KWFile::kModeWrite), 0);
        // A sprite section has no fixed length, so each one is written alone to learn how many
        // bytes to step over.
        ASSERT_TRUE(pTitbit->GetSprite()->Serialize(file));
        file.Close();
        for (size_t i = 0; i < 4; ++i)
            vectOwn.push_back(ulAt + i);
        ulAt += 4 + tw_test::ReadFile("one.bin").size();
        for (size_t i = 0; i < 24; ++i)
            vectOwn.push_back(ulAt + i);
        ulAt += 24;
    }
    const std::string strSaved = Save();
    // The walk must end exactly at the file's end; otherwise the offsets collected above would
    // point at other bytes than intended.
    ASSERT_EQ(ulAt, strSaved.size());
    // Its own generator with a fixed seed, so that a failing round can be repeated and std::rand
    // calls elsewhere do not change the damage.
    std::mt19937 rnd(41);
    for (int i = 0; i < 150; ++i)
    {
        std::string str = strSaved;
        // Changes one to three bytes. A quarter of them become 0xFF, which favours very large
        // counts, kinds and indices.
        for (uint32_t n = 1 + rnd() % 3; n > 0; --n)
            str[vectOwn[rnd() % vectOwn.size()]] = static_cast<char>(rnd() % 4 == 0 ? 0xFF : rnd());
        // A third of the sections are also cut short, possibly down to nothing.
        if (rnd() % 3 == 0)
            str.resize(rnd() % str.size());
        // The result is not checked, since a changed byte may still give a valid section.
        Load(str);
        // Whatever was read ticks and draws.
        ::testing::internal::CaptureStderr();
        Tick();
        for (RZTitbitElement* pTitbit : mpTitbits->GetTitbits())
            Draw(*pTitbit);
        ::testing::internal::GetCapturedStderr();
    }
}
