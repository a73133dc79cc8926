// A human's commands into orders: the tables of codes by planned posture,
// action state and held subtype, the nested stand-up, crouch and kneel steps
// around an action, doors, the heart-attack correction, shots that do not
// knock over, and elements that lack what their command needs.
#include "HumanTestSupport.h"

#include <gtest/gtest.h>

#include "RZGate.h"
#include "RZGlobalOptions.h"
#include "RZPatch.h"
#include "RZSectorBuilding.h"
#include "RZSequence.h"
#include "RZSequenceElementMovement.h"
#include "RZSpriteScriptor.h"
#include "RZTitbits.h"
#include "Toolbox.h"
#include "sprites/SpriteTestSupport.h"

#include <sys/stat.h>

using human_test::Club;
using human_test::Gun;
using human_test::Held;
using human_test::Human;
using human_test::HumanWorld;
using human_test::Object;
using human_test::PC;
using human_test::Stuff;
using human_test::Thing;
using human_test::kBare;

namespace
{
using Codes = std::vector<RZanimation>;
// The state an element is in after Translate: new when it is accepted, done when nothing has to be
// played, refused when it cannot be carried out. New does not promise orders, since some rows
// below are accepted with none.
constexpr RZsequenceState kNew = RZSequenceState::kNew;
constexpr RZsequenceState kDone = RZSequenceState::kDone;
constexpr RZsequenceState kRefused = RZSequenceState::kRefused;


// Gives the tests sequence elements, owned by the world through Own(), and objects, owned by
// mvecObjects. A test translates an element and then reads its orders and state. Members are
// public because RunTable, a free function, uses them too.
class Translation : public ::testing::Test, public HumanWorld
{
public:
    // The planned posture and action state are what the element expects at its turn and need not
    // match the human's present ones. The defaults are standing (1) and weapon down (0).
    RZSequenceElementGeneric* Generic(RZElement* pOwner, RZcommand command, RZposture planned = 1,
                                      RZactionState state = 0)
    {
        return Own(new RZSequenceElementGeneric(1, command, pOwner), planned, state);
    }
    RZSequenceElementInteraction* With(RZElement* pOwner, RZcommand command, RZElement* pPartner,
                                       RZposture planned = 1)
    {
        return Own(new RZSequenceElementInteraction(1, command, pOwner, pPartner), planned);
    }
    // An object of the case's kind, held without the hand's messages.
    Object* Hold(RZElementActorHuman& human, const Held& held, uint32_t ulQuantity = 6)
    {
        // Bare hands give a null pointer and leave the hand as it is. The default of six rounds
        // keeps guns loaded, so a test of an empty gun has to pass 0.
        if (!held.IsSome())
            return nullptr;
        // The vector holds pointers, so an object returned earlier stays where it is when the
        // vector grows.
        auto& pObject = mvecObjects.emplace_back(
            std::make_unique<Object>(&mProfiles.Object(held.mType, held.mSubtype), ulQuantity));
        // Only the pointer is set. Callers clear it again before their human is destroyed.
        human.mpHeldObject = pObject.get();
        return pObject.get();
    }
    // An object in nobody's hand, for commands that name their object through a property or a
    // partner.
    Object* Loose(const Held& held)
    {
        return mvecObjects.emplace_back(std::make_unique<Object>(&mProfiles.Object(held.mType, held.mSubtype)))
            .get();
    }
    // The codes come in playing order and include orders appended by earlier Translate calls on
    // the same element, which the nested tests rely on.
    static Codes CodesOf(RZSequenceElement* pElement)
    {
        Codes codes;
        for (int32_t sl = 0; sl < pElement->morders.Size(); ++sl)
            codes.push_back(pElement->morders[sl]->mulAnimation);
        return codes;
    }
    // A room whose area holds cornices, for the ledge cases.
    RZSectorMotionArea* Ledge()
    {
        RZSectorMotionArea* pRoom = mLevel.AddRoom({{0, 0}, {200, 0}, {200, 200}, {0, 200}});
        pRoom->mbCornice = true;
        return pRoom;
    }

    // Objects live until the end of the test, longer than the humans made inside the loops.
    std::vector<std::unique_ptr<Object>> mvecObjects;
};

// ---- The tables of codes ----------------------------------------------------------------

struct TableCase
{
    // One row of a table: the command, planned posture, planned action state and held object go
    // in, and the order codes and element state must come out.
    RZcommand mCommand;
    RZposture mPlanned;
    RZactionState mState;
    Held mHeld;
    Codes mCodes;
    RZsequenceState mResult;
};

// Translates each row for a fresh human, so no row can see the hand or state left by another.
// Commands that need a partner or a named object cannot use it, because it builds plain generic
// elements.
void RunTable(Translation& test, const std::vector<TableCase>& cases, uint32_t ulKind = RZElementType::kSoldier)
{
    for (const TableCase& c : cases)
    {
        Human human(ulKind, false);
        human.GiveState();
        test.Hold(human, c.mHeld);
        // The sprite is put into the planned posture as well, so a table gives the same answer
        // whether the translation reads the plan or the present posture.
        human.GetSprite()->SetPosture(c.mPlanned);
        RZSequenceElementGeneric* pElement = test.Generic(&human, c.mCommand, c.mPlanned, c.mState);
        // The 0 asks for the element's own command. Any other value translates that command as a
        // step inside the element, as the nested tests do.
        human.Translate(pElement, 0);
        EXPECT_EQ(Translation::CodesOf(pElement), c.mCodes)
            << "command " << c.mCommand << " P " << c.mPlanned << " A " << c.mState << " type " << c.mHeld.mType
            << " S " << c.mHeld.mSubtype;
        EXPECT_EQ(pElement->mulState, c.mResult) << "command " << c.mCommand << " P " << c.mPlanned;
        // The object outlives this human, but the human must not be destroyed while still pointing
        // at it.
        human.mpHeldObject = nullptr;
    }
}

TEST_F(Translation, AWaitPlaysTheIdleOfItsPostureAndWeapon)
{
    const Codes none;
    // The codes of the four guns lie 60 apart, so Gun(2) to Gun(5) aiming while standing give 86,
    // 146, 206 and 266. A combination without an idle adds no order and the element stays new.
    // Posture 14 plays two orders, the crouch and then the crouched idle, such as 57 and 59.
    RunTable(*this, {
        // Unarmed, by posture; the actor's own idles for standing and crouching.
        {25, 1, 0, kBare, {0}, kNew},
        {25, 1, 6, kBare, {432}, kNew},
        {25, 2, 0, kBare, {7}, kNew},
        {25, 16, 0, kBare, {7}, kNew},
        {25, 0, 0, kBare, none, kNew},
        {25, 14, 0, kBare, none, kNew},
        {25, 3, 0, kBare, {422}, kNew},
        {25, 4, 0, kBare, {378}, kNew},
        {25, 6, 0, kBare, {377}, kNew},
        {25, 7, 0, kBare, {435}, kNew},
        {25, 9, 0, kBare, {381}, kNew},
        {25, 10, 0, kBare, {381}, kNew},
        {25, 11, 0, kBare, {385}, kNew},
        {25, 12, 0, kBare, {438}, kNew},
        {25, 13, 0, kBare, {395}, kNew},
        {25, 15, 0, kBare, {425}, kNew},
        // An object that is no weapon leaves the human unarmed.
        {25, 1, 0, Stuff(22), {0}, kNew},
        {25, 15, 0, Stuff(22), {425}, kNew},
        // Standing aimed, by held subtype.
        {25, 1, 4, Gun(2), {86}, kNew},
        {25, 1, 4, Gun(3), {146}, kNew},
        {25, 1, 4, Gun(4), {206}, kNew},
        {25, 1, 4, Gun(5), {266}, kNew},
        {25, 1, 4, Thing(6), {362}, kNew},
        {25, 1, 4, Thing(7), {447}, kNew},
        {25, 1, 4, Club(8), none, kNew},
        {25, 1, 4, Club(9), none, kNew},
        // Standing, weapon down (or hands up).
        {25, 1, 0, Gun(2), {56}, kNew},
        {25, 1, 0, Gun(3), {116}, kNew},
        {25, 1, 6, Gun(4), {176}, kNew},
        {25, 1, 0, Gun(5), {236}, kNew},
        {25, 1, 0, Thing(6), {362}, kNew},
        {25, 1, 0, Thing(7), {0}, kNew},
        {25, 1, 0, Club(8), {342}, kNew},
        {25, 1, 0, Club(9), {302}, kNew},
        {25, 1, 0, Club(11), {302}, kNew},
        {25, 1, 0, Club(10), {322}, kNew},
        {25, 1, 0, Club(12), none, kNew},
        {25, 1, 2, Gun(2), none, kNew},
        // Crouching.
        {25, 2, 0, Gun(2), {59}, kNew},
        {25, 2, 0, Gun(3), {119}, kNew},
        {25, 2, 0, Gun(4), {179}, kNew},
        {25, 2, 0, Gun(5), {239}, kNew},
        {25, 2, 0, Thing(7), none, kNew},
        {25, 2, 4, Gun(2), {90}, kNew},
        {25, 2, 4, Gun(3), {150}, kNew},
        {25, 2, 4, Gun(4), {210}, kNew},
        {25, 2, 4, Gun(5), {270}, kNew},
        {25, 2, 4, Thing(7), {628}, kNew},
        {25, 2, 4, Club(8), none, kNew},
        {25, 2, 3, Gun(2), none, kNew},
        // Lying, armed, whatever the weapon; other postures nothing.
        {25, 5, 0, Gun(3), {373}, kNew},
        {25, 5, 0, Club(10), {373}, kNew},
        {25, 3, 0, Gun(2), none, kNew},
        {25, 13, 0, Gun(2), none, kNew},
        // Standing up after a shot crouches again first.
        {25, 14, 0, Gun(2), {57, 59}, kNew},
        {25, 14, 4, Gun(5), {237, 270}, kNew},
        {25, 14, 4, Thing(7), {5, 628}, kNew},
        // The other waits share the table.
        {26, 1, 4, Gun(2), {86}, kNew},
        {27, 3, 0, kBare, {422}, kNew},
        {29, 2, 0, Gun(4), {179}, kNew},
    });
}

TEST_F(Translation, PostureAndWeaponCommandsFollowTheirBlocks)
{
    const Codes none;
    // Where a command has no code for the weapon and posture, 600 stands in its place, as for
    // shooting with a knife or holstering in posture 3. With empty hands the commands differ:
    // holstering (50) and shooting (53) are refused, lowering (52) is done at once. Posture 14
    // counts as standing, so Gun(3) is holstered with 115, which is 55 + 60.
    RunTable(*this, {
        // Crouch, kneel, stand up: only a held gun changes the code.
        {46, 1, 0, kBare, {5}, kNew},
        {46, 1, 0, Gun(2), {57}, kNew},
        {46, 1, 0, Gun(3), {117}, kNew},
        {46, 1, 0, Gun(4), {177}, kNew},
        {46, 1, 0, Gun(5), {237}, kNew},
        {46, 1, 0, Club(9), {5}, kNew},
        {46, 1, 0, Gun(9), {5}, kNew},
        {47, 1, 0, kBare, {636}, kNew},
        {47, 1, 0, Gun(2), {637}, kNew},
        {47, 1, 0, Gun(3), {640}, kNew},
        {47, 1, 0, Gun(4), {639}, kNew},
        {47, 1, 0, Gun(5), {638}, kNew},
        {47, 1, 0, Thing(7), {636}, kNew},
        {48, 2, 0, kBare, {6}, kNew},
        {48, 2, 0, Gun(2), {58}, kNew},
        {48, 2, 0, Gun(3), {118}, kNew},
        {48, 2, 0, Gun(4), {178}, kNew},
        {48, 2, 0, Gun(5), {238}, kNew},
        {48, 2, 0, Club(8), {6}, kNew},
        {48, 2, 0, Gun(9), {600}, kNew},
        // Holster what is held.
        {50, 1, 0, kBare, none, kRefused},
        {50, 1, 0, Stuff(22), {619}, kNew},
        {50, 1, 0, Thing(7), {619}, kNew},
        {50, 2, 0, Gun(2), {80}, kNew},
        {50, 2, 0, Gun(3), {140}, kNew},
        {50, 2, 0, Gun(4), {200}, kNew},
        {50, 2, 0, Gun(5), {260}, kNew},
        {50, 2, 0, Club(8), {600}, kNew},
        {50, 1, 0, Gun(2), {55}, kNew},
        {50, 14, 0, Gun(3), {115}, kNew},
        {50, 1, 0, Gun(4), {175}, kNew},
        {50, 1, 0, Gun(5), {235}, kNew},
        {50, 1, 0, Club(8), {341}, kNew},
        {50, 1, 0, Club(11), {301}, kNew},
        {50, 1, 0, Club(10), {321}, kNew},
        {50, 3, 0, Gun(2), {600}, kNew},
        // Lower the weapon held.
        {52, 1, 4, kBare, none, kDone},
        {52, 2, 4, Gun(2), {89}, kNew},
        {52, 2, 4, Gun(3), {149}, kNew},
        {52, 2, 4, Gun(4), {209}, kNew},
        {52, 2, 4, Gun(5), {269}, kNew},
        {52, 2, 4, Thing(6), {600}, kNew},
        {52, 1, 4, Gun(2), {85}, kNew},
        {52, 1, 4, Gun(3), {145}, kNew},
        {52, 14, 4, Gun(4), {205}, kNew},
        {52, 1, 4, Gun(5), {265}, kNew},
        {52, 1, 4, Thing(6), {361}, kNew},
        {52, 1, 4, Thing(7), {446}, kNew},
        {52, 1, 4, Club(8), {600}, kNew},
        {52, 5, 4, Gun(2), {600}, kNew},
        // Shoot: a loaded weapon by the planned posture.
        {53, 1, 4, kBare, none, kRefused},
        {53, 1, 4, Gun(2), {87}, kNew},
        {53, 1, 4, Gun(3), {147}, kNew},
        {53, 14, 4, Gun(4), {207}, kNew},
        {53, 1, 4, Gun(5), {267}, kNew},
        {53, 2, 4, Gun(4), {211}, kNew},
        {53, 1, 4, Thing(6), {600}, kNew},
        {53, 3, 4, Gun(2), {600}, kNew},
        // Put down next to something, kneeling when standing.
        {58, 1, 0, kBare, {636, 617, 6}, kNew},
        {58, 2, 0, kBare, {617}, kNew},
        // Single orders.
        {63, 1, 0, kBare, none, kDone},
        {68, 1, 0, kBare, {456, 458}, kNew},
        {73, 1, 0, kBare, {430}, kNew},
        {75, 1, 0, kBare, {423}, kNew},
        {94, 5, 0, kBare, {378}, kNew},
        {104, 13, 0, kBare, {394}, kNew},
    });
}

TEST_F(Translation, CatchingPlaysTheCatchOfTheHeldWeapon)
{
    // These rows need a partner, the object flying in, so they cannot go through RunTable. Guns
    // again lie 60 apart: crouched with Gun(4) gives 97 + 120 = 217. A club in the hand has no
    // catch and gets 600.
    const TableCase aCases[] = {
        {56, 1, 0, kBare, {408}, kNew},   {56, 2, 0, kBare, {410}, kNew},   {56, 1, 0, Gun(2), {96}, kNew},
        {56, 2, 0, Gun(2), {97}, kNew},   {56, 1, 0, Gun(3), {156}, kNew},  {56, 2, 0, Gun(4), {217}, kNew},
        {56, 1, 0, Gun(5), {276}, kNew},  {56, 2, 0, Gun(5), {277}, kNew},  {56, 1, 0, Club(8), {600}, kNew},
    };
    Object* pFlying = Loose(Thing(7));
    for (const TableCase& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        Hold(human, c.mHeld);
        RZSequenceElementInteraction* pElement = With(&human, 56, pFlying, c.mPlanned);
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << c.mHeld.mSubtype << " P " << c.mPlanned;
        human.mpHeldObject = nullptr;
    }
}

// The hand is empty here, so the code can only come from the object named in property 2. Posture
// 14 shares the standing codes (54 plus 60 per gun), crouching has its own (79 plus 60 per gun).
TEST_F(Translation, DrawingTakesTheNamedObjectByItsOwnBlock)
{
    struct Case
    {
        Held mObject;
        RZposture mPlanned;
        RZanimation mCode;
    };
    // A thing or a throwable takes 618 whether standing or crouched. Clubs have standing codes
    // only, so Club(8) crouched falls to 600, as does the unknown subtype 12.
    const Case aCases[] = {
        {Stuff(22), 1, 618}, {Thing(7), 2, 618}, {Gun(2), 2, 79},  {Gun(3), 2, 139}, {Gun(4), 2, 199},
        {Gun(5), 2, 259},    {Club(8), 2, 600},  {Gun(2), 1, 54},  {Gun(3), 14, 114}, {Gun(4), 1, 174},
        {Gun(5), 1, 234},    {Club(8), 1, 340},  {Club(9), 1, 300}, {Club(11), 14, 300}, {Club(10), 1, 320},
        {Club(12), 1, 600},  {Gun(2), 3, 600},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        RZSequenceElementGeneric* pElement = Generic(&human, 49, c.mPlanned);
        pElement->SetProperty(2, static_cast<RZElement*>(Loose(c.mObject)));
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), Codes{c.mCode}) << c.mObject.mSubtype << " P " << c.mPlanned;
    }
}

TEST_F(Translation, OwnCommandsOnTheHeldObjectAreDoneButNestedOnesStillPlay)
{
    Human human(RZElementType::kSoldier, false);
    human.GiveState();
    Object* pGun = Hold(human, Gun(2));
    RZSequenceElementGeneric* pOwn = Generic(&human, 49);
    pOwn->SetProperty(2, static_cast<RZElement*>(pGun));
    // The gun to draw is already in the hand, so the element's own command is done with no orders.
    human.Translate(pOwn, 0);
    EXPECT_EQ(pOwn->mulState, kDone);
    EXPECT_TRUE(CodesOf(pOwn).empty());

    RZSequenceElementGeneric* pNested = Generic(&human, 51);
    pNested->SetProperty(2, static_cast<RZElement*>(pGun));
    // Translated as steps of another element, the same commands do not look for a reason to finish
    // early. Drawing the gun already held adds 54, then come 55 for the holster and 85 for
    // lowering, and the element must stay new so that the orders get played.
    human.Translate(pNested, 49);
    human.Translate(pNested, 50);
    human.Translate(pNested, 52);
    EXPECT_EQ(CodesOf(pNested), (Codes{54, 55, 85}));
    EXPECT_EQ(pNested->mulState, kNew);

    // Nested with nothing in hand: holster and lower add nothing, raise refuses.
    human.mpHeldObject = nullptr;
    RZSequenceElementGeneric* pEmpty = Generic(&human, 25);
    // An early verdict from a nested step would end the whole element. As own commands, these two
    // would leave it refused and done in turn.
    human.Translate(pEmpty, 50);
    human.Translate(pEmpty, 52);
    EXPECT_EQ(pEmpty->mulState, kNew);
    EXPECT_TRUE(CodesOf(pEmpty).empty());
    // Raising differs from the other two: with no object to raise, the action around it cannot go
    // on either, and the element is refused.
    human.Translate(pEmpty, 51);
    EXPECT_EQ(pEmpty->mulState, kRefused);
}

TEST_F(Translation, APlayerCharacterDrawsOnlyWhatItsCampMayUse)
{
    struct Case
    {
        uint32_t mulCamp;
        bool mbGangSide, mbPoliceSide;
        RZsequenceState mResult;
    };
    // Camp 0 needs a weapon of the gang side and camp 1 one of the police side. In camp 2 the gang
    // flag does not help.
    for (const Case& c : {Case{0, true, false, kNew}, Case{0, false, true, kRefused}, Case{1, false, true, kNew},
                          Case{2, true, false, kRefused}})
    {
        PC pc;
        pc.GiveState();
        pc.mulCamp = c.mulCamp;
        RZProfileObject& profile = mProfiles.Object(RZObjectType::kGun, 2);
        profile.mbGangSide = c.mbGangSide;
        profile.mbPoliceSide = c.mbPoliceSide;
        Object gun(&profile);
        RZSequenceElementGeneric* pElement = Generic(&pc, 49);
        pElement->SetProperty(2, static_cast<RZElement*>(&gun));
        pc.Translate(pElement, 0);
        EXPECT_EQ(pElement->mulState, c.mResult) << c.mulCamp << c.mbGangSide;
    }
    // Soldiers and civilians have no such rule.
    Human soldier(RZElementType::kSoldier, false);
    soldier.GiveState();
    Object gun(&mProfiles.Object(RZObjectType::kGun, 2));
    RZSequenceElementGeneric* pElement = Generic(&soldier, 49);
    pElement->SetProperty(2, static_cast<RZElement*>(&gun));
    soldier.Translate(pElement, 0);
    EXPECT_EQ(CodesOf(pElement), Codes{54});
}

// Crouched, a grenade is raised and lowered within Translate itself. Hand and action state change
// at once, the element is done, and no order is made.
TEST_F(Translation, RaisingAndLoweringAGrenadeCrouchedNeedNoRow)
{
    Human human(RZElementType::kSoldier, false);
    human.GiveState(&mProfiles.Fighter());
    Object* pGrenade = Loose(Thing(7));
    // This grenade really goes into the hand during translation, unlike the objects the other
    // tests only point at, so its held sprites must exist beforehand.
    pGrenade->MakeHeldSprites();
    RZSequenceElementGeneric* pRaise = Generic(&human, 51, 2);
    pRaise->SetProperty(2, static_cast<RZElement*>(pGrenade));
    human.Translate(pRaise, 0);
    EXPECT_EQ(pRaise->mulState, kDone);
    EXPECT_TRUE(CodesOf(pRaise).empty());
    EXPECT_EQ(human.mulActionState, 4u);
    EXPECT_EQ(human.mpHeldObject, pGrenade);

    RZSequenceElementGeneric* pLower = Generic(&human, 52, 2, 4);
    // Lowering puts the action state back to 0 and empties the hand, the reverse of the raise
    // above.
    human.Translate(pLower, 0);
    EXPECT_EQ(pLower->mulState, kDone);
    EXPECT_EQ(human.mulActionState, 0u);
    EXPECT_EQ(human.mpHeldObject, nullptr);

    // Raised already: nothing to do; standing it has its rows.
    struct Case
    {
        Held mObject;
        RZposture mPlanned;
        RZactionState mState;
        Codes mCodes;
    };
    // An element planned with action state 4 is already raised and gets no order. Otherwise guns
    // take 84 plus 60 per subtype standing and 88 plus 60 crouched. The knife has a standing code
    // only and falls to 600 when crouched.
    const Case aCases[] = {
        {Gun(2), 1, 4, {}},     {Gun(2), 1, 0, {84}},    {Gun(3), 14, 0, {144}}, {Gun(4), 1, 0, {204}},
        {Gun(5), 1, 0, {264}},  {Thing(6), 1, 0, {360}}, {Thing(7), 1, 0, {445}}, {Club(8), 1, 0, {600}},
        {Gun(2), 2, 0, {88}},   {Gun(3), 2, 0, {148}},   {Gun(4), 2, 0, {208}},   {Gun(5), 2, 0, {268}},
        {Thing(6), 2, 0, {600}}, {Gun(2), 3, 0, {600}},
    };
    for (const Case& c : aCases)
    {
        Human other(RZElementType::kSoldier, false);
        other.GiveState();
        RZSequenceElementGeneric* pElement = Generic(&other, 51, c.mPlanned, c.mState);
        pElement->SetProperty(2, static_cast<RZElement*>(Loose(c.mObject)));
        other.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << c.mObject.mSubtype << " P " << c.mPlanned;
        // When there are orders to play, translating leaves the hand alone; the raised object is
        // taken later.
        EXPECT_EQ(other.mpHeldObject, nullptr);
    }
}

TEST_F(Translation, AShotNeedsLoadedRoundsAndNotesWhetherTheShooterStoodUp)
{
    Human human(RZElementType::kSoldier, false);
    human.GiveState();
    // A gun with no rounds refuses the shot before any order is made.
    Hold(human, Gun(2), 0);
    RZSequenceElementGeneric* pEmpty = Generic(&human, 53, 1, 4);
    human.Translate(pEmpty, 0);
    EXPECT_EQ(pEmpty->mulState, kRefused);

    Hold(human, Gun(3), 2);
    RZSequenceElementGeneric* pShot = Generic(&human, 53, 1, 4);
    pShot->SetProperty(6, true);  // a stale value is replaced
    human.Translate(pShot, 0);
    EXPECT_EQ(CodesOf(pShot), Codes{147});
    // Property 6 tells whether the shooter had to stand up for the shot. This shot was planned
    // standing, so the translation writes false over the old value.
    EXPECT_FALSE(pShot->GetPropertyAsBoolean(6));
    EXPECT_EQ(pShot->mulPlannedPosture, 1u);
    human.mpHeldObject = nullptr;
}

TEST_F(Translation, ReloadingDrawsTheWeaponFirstWhenAnotherIsHeld)
{
    struct Case
    {
        Held mHeld;
        RZposture mPlanned;
        Codes mCodes;
    };
    // The steps are holster, draw, reload. With Gun(3) in the hand and Gun(2) to load they give
    // 115, 54 and 81; bare hands skip the first. Posture 3 has neither a draw nor a reload, so 600
    // appears twice.
    const Case aCases[] = {
        {kBare, 1, {54, 81}},         {kBare, 2, {79, 82}},      {Gun(3), 1, {115, 54, 81}},
        {Gun(3), 14, {115, 54, 81}},  {Stuff(22), 2, {619, 79, 82}}, {kBare, 3, {600, 600}},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        Hold(human, c.mHeld);
        RZSequenceElementGeneric* pElement = Generic(&human, 54, c.mPlanned);
        pElement->SetProperty(2, static_cast<RZElement*>(Loose(Gun(2))));
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << c.mHeld.mSubtype << " P " << c.mPlanned;
        human.mpHeldObject = nullptr;
    }
    // The weapon in hand is reloaded on the spot, by its block.
    for (RZsubtypeObject s : {2u, 3u, 4u, 5u})
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        RZSequenceElementGeneric* pElement = Generic(&human, 54, 2);
        // The element names the very object in the hand, so no holster or draw comes first and the
        // reload is the only order.
        pElement->SetProperty(2, static_cast<RZElement*>(Hold(human, Gun(s))));
        human.Translate(pElement, 0);
        // Crouched reload codes start at 82 and step by 60: 82, 142, 202 and 262 for the subtypes
        // 2 to 5.
        EXPECT_EQ(CodesOf(pElement), Codes{82 + 60 * (s - 2)}) << s;
        human.mpHeldObject = nullptr;
    }
}

// ---- Nested sequences ------------------------------------------------------------------------

TEST_F(Translation, PickingUpWithAWeaponInHandHolstersKneelsAndDrawsAgain)
{
    struct Case
    {
        Held mHeld;
        RZposture mPlanned;
        Codes mCodes;
    };
    // The kneel and stand-up codes follow the gun still in hand when translated.
    const Case aCases[] = {
        {kBare, 1, {636, 616, 6}},
        {Gun(2), 1, {55, 637, 616, 58, 54}},
        {Gun(2), 2, {80, 616, 79}},
        {Club(8), 14, {341, 636, 616, 6, 340}},
        {Stuff(22), 1, {619, 636, 616, 6, 618}},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        Object* pHeld = Hold(human, c.mHeld);
        Object* pThing = Loose(Stuff(14));
        RZSequenceElementGeneric* pElement = Generic(&human, 57, c.mPlanned);
        pElement->SetProperty(1, static_cast<RZElement*>(pThing));
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << c.mHeld.mSubtype << " P " << c.mPlanned;
        // The translation notes in property 2 what was in the hand, so that the last step knows
        // what to draw. With bare hands it stays null.
        EXPECT_EQ(pElement->GetPropertyAsPointerToElement(2), pHeld);
        human.mpHeldObject = nullptr;
    }
    // An object already in someone's inventory cannot be picked up.
    Human owner(RZElementType::kSoldier, false), human(RZElementType::kSoldier, false);
    owner.GiveState();
    human.GiveState();
    Object* pOwned = Loose(Gun(2));
    owner.AddInventoryObject(pOwned, true);
    RZSequenceElementGeneric* pElement = Generic(&human, 57);
    pElement->SetProperty(1, static_cast<RZElement*>(pOwned));
    human.Translate(pElement, 0);
    EXPECT_EQ(pElement->mulState, kRefused);
    // The object outlives its owner, so it leaves the inventory before the owner is destroyed.
    owner.RemoveInventoryObject(pOwned, true);
}

TEST_F(Translation, ThrowingReleasesTheHandAndAKnifeAtACharacterStandsUpFirst)
{
    Human npc(RZElementType::kSoldier, false);
    PC pc;
    struct Case
    {
        Held mObject;
        bool mbHeld;
        RZElement* mpTarget;
        RZposture mPlanned;
        Codes mCodes;
    };
    // A knife at a non-player character is thrown standing: from a crouch it becomes stand 6,
    // throw 363, crouch 5. The same knife at a player character, and a grenade at anyone or at no
    // one, use the ordinary throw, 407 standing and 409 crouched.
    const Case aCases[] = {
        {Thing(6), true, &npc, 2, {6, 363, 5}},
        {Thing(6), false, &npc, 1, {363}},
        {Thing(6), true, &pc, 1, {407}},
        {Thing(7), true, &npc, 2, {409}},
        {Thing(7), false, nullptr, 14, {407}},
        {Gun(2), true, &pc, 3, {600}},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        Object* pObject = c.mbHeld ? Hold(human, c.mObject) : Loose(c.mObject);
        // When the thrown object is not the held one, a gun fills the hand. The throw must leave
        // that gun there and empty the hand only of the object it throws.
        Object* pOther = c.mbHeld ? nullptr : Hold(human, Gun(2));
        RZSequenceElementGeneric* pElement = Generic(&human, 55, c.mPlanned);
        pElement->SetProperty(1, static_cast<RZElement*>(pObject));
        // A null target means property 0 is not set at all, the case of a throw at no element.
        if (c.mpTarget != nullptr)
            pElement->SetProperty(0, c.mpTarget);
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << c.mObject.mSubtype << " P " << c.mPlanned;
        EXPECT_EQ(human.mpHeldObject, pOther);
        human.mpHeldObject = nullptr;
    }
}

// ---- Doors -------------------------------------------------------------------------------------

class Doors : public Translation
{
protected:
    // The door's state is kept in its patch: mulCurrent 0 is closed and 1 is open, and mpUser is
    // whoever is opening it.
    Doors()
    {
        mDoor.mpPatch = &mPatch;
        mPatch.mulCurrent = 0;
    }
    RZSequenceElementGeneric* DoorElement(RZElement* pOwner, RZcommand command, RZposture planned = 1)
    {
        RZSequenceElementGeneric* pElement = Generic(pOwner, command, planned);
        // Property 32 is where the door commands look for their door.
        pElement->SetProperty(32, static_cast<RZDoor*>(&mDoor));
        return pElement;
    }
    RZPatch mPatch;
    RZDoor mDoor;
};

TEST_F(Doors, OpeningAndClosingPlayTheDoorRowOfTheHeldWeapon)
{
    struct Case
    {
        RZcommand mCommand;
        bool mbClosed;
        RZposture mPlanned;
        Held mHeld;
        Codes mCodes;
        RZsequenceState mResult;
    };
    // Doors are worked standing, so a crouched human stands up before and crouches after, with its
    // gun's codes: 118, 608, 117 for Gun(3). Note that Gun(4) has 610 and Gun(5) 609, out of step
    // with the subtypes. Command 45 opens a closed door and closes an open one, while 43 and 44
    // are done at once if the door is already so.
    const Case aCases[] = {
        {43, true, 1, kBare, {606}, kNew},
        {43, true, 1, Gun(2), {607}, kNew},
        {43, true, 1, Gun(3), {608}, kNew},
        {43, true, 1, Gun(4), {610}, kNew},
        {43, true, 1, Gun(5), {609}, kNew},
        {43, true, 1, Thing(7), {606}, kNew},
        {43, true, 2, kBare, {6, 606, 5}, kNew},
        {43, true, 2, Gun(3), {118, 608, 117}, kNew},
        // A club is taken in hand again after the door.
        {43, true, 1, Club(9), {606, 300}, kNew},
        {43, true, 1, Club(11), {606, 300}, kNew},
        {43, true, 1, Club(8), {606, 340}, kNew},
        {43, true, 2, Club(10), {6, 606, 5, 320}, kNew},
        {43, true, 1, Club(12), {606, 600}, kNew},
        {43, false, 1, kBare, {}, kDone},
        {44, false, 1, kBare, {611}, kNew},
        {44, false, 1, Gun(2), {612}, kNew},
        {44, false, 1, Gun(3), {613}, kNew},
        {44, false, 1, Gun(4), {615}, kNew},
        {44, false, 1, Gun(5), {614}, kNew},
        {44, false, 1, Club(9), {611}, kNew},
        {44, false, 2, Gun(2), {58, 612, 57}, kNew},
        {44, true, 1, kBare, {}, kDone},
        {45, true, 1, kBare, {606}, kNew},
        {45, false, 1, Gun(5), {614}, kNew},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        Object* pHeld = Hold(human, c.mHeld);
        mPatch.mulCurrent = c.mbClosed ? 0 : 1;
        // A user left from the row before would turn this row's command into a wait.
        mPatch.mpUser = nullptr;
        RZSequenceElementGeneric* pElement = DoorElement(&human, c.mCommand, c.mPlanned);
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << c.mCommand << " S " << c.mHeld.mSubtype << " P " << c.mPlanned;
        EXPECT_EQ(pElement->mulState, c.mResult) << c.mCommand;
        // Only an open order records the opener, and names the club to retake.
        const bool bOpens = c.mCodes.size() > 0 && (c.mCommand == 43 || (c.mCommand == 45 && c.mbClosed));
        EXPECT_EQ(mPatch.mpUser, bOpens ? static_cast<RZLevelElement*>(&human) : nullptr) << c.mCommand;
        if (c.mHeld.mType == RZObjectType::kClub && bOpens)
        {
            // The club drawn again after opening is found through property 2. Closing does not put
            // it away, so Club(9) gets 611 and nothing after it.
            EXPECT_EQ(pElement->GetPropertyAsPointerToElement(2), pHeld);
        }
        human.mpHeldObject = nullptr;
        mPatch.mpUser = nullptr;
    }
}

TEST_F(Doors, TheDoorBarsKindsAndALockNeedsTheKey)
{
    struct Case
    {
        uint32_t ulKind;
        uint32_t ulRights;
        RZsequenceState mResult;
    };
    // The rights are bars, not permits: a set bit keeps that kind out. A player character gets
    // through a door that bars civilians and soldiers both.
    const Case aCases[] = {
        {RZElementType::kPC, RZDoor::kBarsPlayers, kRefused},
        {RZElementType::kPC, RZDoor::kBarsCivilians | RZDoor::kBarsSoldiers, kNew},
        {RZElementType::kCivilian, RZDoor::kBarsCivilians, kRefused},
        {RZElementType::kCivilian, RZDoor::kBarsPlayers, kNew},
        {RZElementType::kSoldier, RZDoor::kBarsSoldiers, kRefused},
        {RZElementType::kSoldier, RZDoor::kBarsCivilians, kNew},
    };
    for (const Case& c : aCases)
    {
        // The player character is a class of its own, so the common base pointer lets one loop
        // cover both.
        std::unique_ptr<RZElementActorHuman> pHuman;
        if (c.ulKind == RZElementType::kPC)
            pHuman = std::make_unique<PC>();
        else
            pHuman = std::make_unique<Human>(c.ulKind, false);
        mDoor.mulRights = c.ulRights;
        RZSequenceElementGeneric* pElement = DoorElement(pHuman.get(), 43);
        pHuman->Translate(pElement, 0);
        EXPECT_EQ(pElement->mulState, c.mResult) << c.ulKind << " " << c.ulRights;
        mPatch.mpUser = nullptr;
    }
    // Lifted so that the refusals below can come only from the lock.
    mDoor.mulRights = 0;

    // Locked: refused without a key profile or without the key; with it the door opens.
    const RZProfileObject& key = mProfiles.Object(RZObjectType::kKey, 0);
    Human human(RZElementType::kSoldier, false);
    human.GiveState();
    mDoor.mbLocked = true;
    RZSequenceElementGeneric* pNoProfile = DoorElement(&human, 43);
    human.Translate(pNoProfile, 0);
    // A locked door with no key profile cannot be opened by anyone, whatever they carry.
    EXPECT_EQ(pNoProfile->mulState, kRefused);
    mDoor.SetKey(&key);
    RZSequenceElementGeneric* pNoKey = DoorElement(&human, 43);
    human.Translate(pNoKey, 0);
    EXPECT_EQ(pNoKey->mulState, kRefused);
    // The key counts by its profile, which has to be the one the door was given, and it has to be
    // in the inventory; it need not be held.
    Object keyObject(&key);
    human.AddInventoryObject(&keyObject, true);
    RZSequenceElementGeneric* pKey = DoorElement(&human, 43);
    human.Translate(pKey, 0);
    EXPECT_EQ(CodesOf(pKey), Codes{606});
    EXPECT_EQ(mPatch.mpUser, &human);
    // The key is a local declared after the human and so destroyed before it, hence it leaves the
    // inventory first.
    human.RemoveInventoryObject(&keyObject, true);
    // Closing a locked door needs no key.
    mPatch.mpUser = nullptr;
    mPatch.mulCurrent = 1;
    RZSequenceElementGeneric* pClose = DoorElement(&human, 44);
    human.Translate(pClose, 0);
    EXPECT_EQ(CodesOf(pClose), Codes{611});
}

TEST_F(Doors, ADoorSomeoneIsOpeningTurnsTheCommandIntoAWait)
{
    Human opener(RZElementType::kCivilian, false);
    for (RZcommand command : {43u, 44u})
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        // The door is closed for command 43 and open for 44, so without the opener both commands
        // would have something to play.
        mPatch.mulCurrent = command == 43 ? 0 : 1;
        mPatch.mpUser = &opener;
        RZSequenceElementGeneric* pElement = DoorElement(&human, command);
        human.Translate(pElement, 0);
        // The element itself is rewritten to command 29 and gets the standing idle 0. It is
        // neither refused nor done, and the opener stays noted as the door's user.
        EXPECT_EQ(pElement->mulCommand, 29u);
        EXPECT_EQ(CodesOf(pElement), Codes{0});
        EXPECT_EQ(pElement->mulState, kNew);
        EXPECT_EQ(mPatch.mpUser, &opener);
    }
}

// ---- Waits ---------------------------------------------------------------------------------------

TEST_F(Translation, TimedWaitsSetTheCounterAndTheElevatorWaitCallsTheCabin)
{
    Human human(RZElementType::kSoldier, false);
    human.GiveState();
    RZSequenceElementGeneric* pWait = Generic(&human, 27);
    // Property 9 holds the length of the wait, which goes into the human's own counter while the
    // idle plays.
    pWait->SetProperty(9, 40u);
    human.Translate(pWait, 0);
    EXPECT_EQ(human.mulWaitTicks, 40u);
    EXPECT_EQ(CodesOf(pWait), Codes{0});

    RZSectorElevator lift;
    RZGate here, there;
    // The cabin starts at the other gate, so the wait has to call it: its current gate becomes
    // this one and the countdown starts at 30.
    lift.mpCurrentGate = &there;
    lift.mulCountdown = 0;
    RZLocation exit;
    // The elevator is found through the sector of the movement's destination, and the gate to call
    // it to through the element's mpGate.
    exit.mpSector = &lift;
    auto* pCall = Own(new RZSequenceElementMovement(1, 28, &human, exit, -1, 0));
    pCall->mpGate = &here;
    human.Translate(pCall, 0);
    EXPECT_EQ(lift.mpCurrentGate, &here);
    EXPECT_EQ(lift.mulCountdown, 30u);
    EXPECT_EQ(CodesOf(pCall), Codes{0});
    EXPECT_EQ(pCall->mulState, kNew);

    // The cabin stands at the gate: nothing to wait for.
    lift.mulCountdown = 0;
    auto* pReady = Own(new RZSequenceElementMovement(1, 28, &human, exit, -1, 0));
    pReady->mpGate = &here;
    human.Translate(pReady, 0);
    // With the cabin at this gate and the countdown at 0, the element is done with no idle, and
    // the sequence can go on to the ride.
    EXPECT_EQ(pReady->mulState, kDone);
    EXPECT_TRUE(CodesOf(pReady).empty());
}

TEST_F(Translation, ABodyPlannedOnItsFeetFallsWithOneReport)
{
    struct Case
    {
        bool mbDead;
        RZposture mPlanned;
        Codes mCodes;
        RZposture mCorrected;
        bool mbReport;
    };
    // An unconscious body belongs in posture 5 and a dead one in 8. A plan that does not fit is
    // corrected, with the fall 372 before the lying code. A dead human planned for 5 is therefore
    // corrected to 8 with 372 and 374, while unconscious bodies planned for 5, 6 or 11 keep their
    // plan.
    const Case aCases[] = {
        {false, 1, {372, 373}, 5, true},  {false, 2, {372, 373}, 5, true}, {false, 8, {372, 373}, 5, true},
        {true, 5, {372, 374}, 8, true},   {true, 1, {372, 374}, 8, true},  {false, 5, {373}, 5, false},
        {false, 6, {377}, 6, false},      {false, 11, {385}, 11, false},   {true, 8, {374}, 8, false},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        RZStateHuman& state = human.GiveState();
        state.mulUnconsciousness = 10;  // a counter, whatever the flag says
        state.mbUnconscious = false;
        // No life points left makes the human dead, which then decides over the unconsciousness
        // set above.
        if (c.mbDead)
            state.mslLifePoints = 0;
        RZSequenceElementGeneric* pElement = Generic(&human, 25, c.mPlanned);
        RZElementActor::AppendOrder(pElement, 55);  // a transition made before
        ::testing::internal::CaptureStderr();
        human.Translate(pElement, 0);
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        std::vector<RZanimation> expected = c.mCodes;
        // The correction throws away transitions already in the element, since they led to the
        // wrong posture. Only without a correction does the earlier order 55 stay in front.
        if (!c.mbReport)
            expected.insert(expected.begin(), 55);
        EXPECT_EQ(CodesOf(pElement), expected) << c.mbDead << " P " << c.mPlanned;
        EXPECT_EQ(pElement->mulPlannedPosture, c.mCorrected);
        // The text shows posture 1 even in the row planned for 5, so it does not report the plan.
        const std::string strText = "ACHTUNG ! Actor having heart-attack (posture : 1, action state : 0";
        EXPECT_EQ(strReport.find(strText) != std::string::npos, c.mbReport) << strReport;
        // The first and last place found being equal means the report appears at most once; when
        // it is absent both are npos and equal too.
        EXPECT_EQ(strReport.find(strText), strReport.rfind(strText));
    }
}

TEST_F(Translation, OnALedgeTheHumanStandsStillOrLies)
{
    // The ledge rule comes before the weapon tables: with Gun(2) in hand, 452 is played standing
    // and 374 in the other two postures, where the tables would give 56, 59 and 373.
    RZSectorMotionArea* pLedge = Ledge();
    for (RZposture planned : {1u, 2u, 5u})
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        Hold(human, Gun(2));
        // The human has to be placed in the area, because the cornice flag is read from where it
        // is.
        human.PlaceAt({50, 50}, 0, pLedge);
        RZSequenceElementGeneric* pElement = Generic(&human, 25, planned);
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), Codes{planned == 1 ? 452u : 374u}) << planned;
        human.mpHeldObject = nullptr;
    }
}

TEST_F(Translation, TurningIsAnimatedOnlyOnTheFeet)
{
    struct Case
    {
        RZcommand mCommand;
        RZposture mPlanned;
        KWGeoPoint2D mPoint;
        uint32_t ulDirection;
        Codes mCodes;
        uint32_t ulGoal;
    };
    // The goal starts at 3; a point to the right (east) is sector 4 from (100, 100).
    const uint32_t ulEast = KWGeoVector2D(50.0f, 0.0f).GetSector0to15(0.819152f);
    // Standing, or in posture 14, the turn is an order (26) and the goal heading waits for it. In
    // other postures 39 and 41 set the goal at once and are done, while 40 changes nothing. A
    // direction is cut to sixteen sectors: 0x1B is 27, which gives 11.
    const Case aCases[] = {
        {39, 1, {0, 0}, 9, {26}, 3},        {41, 14, {0, 0}, 9, {26}, 3},     {40, 1, {0, 0}, 9, {26}, 3},
        {39, 2, {0, 0}, 9, {}, 9},          {41, 5, {0, 0}, 0x1B, {}, 11},    {39, 2, {150, 100}, 9, {}, ulEast},
        {40, 2, {150, 100}, 9, {}, 3},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        human.PlaceAt({100, 100});
        human.GetSprite()->mulGoalHeading = 3;
        RZSequenceElementGeneric* pElement = Generic(&human, c.mCommand, c.mPlanned);
        // The direction is set even in the rows with a point, which shows that for command 39 the
        // point wins over it.
        pElement->SetProperty(7, c.ulDirection);
        // An x of 0 marks a row without a point; property 13 is then left unset.
        if (c.mPoint.x != 0.0f)
            pElement->SetProperty(13, c.mPoint);
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << c.mCommand << " P " << c.mPlanned;
        EXPECT_EQ(pElement->mulState, c.mCodes.empty() ? kDone : kNew);
        EXPECT_EQ(human.GetSprite()->mulGoalHeading, c.ulGoal) << c.mCommand << " P " << c.mPlanned;
    }
}

// ---- Partners --------------------------------------------------------------------------------

TEST_F(Translation, WorkOnAPartnerDependsOnTheToolAndThePartnersPose)
{
    struct Case
    {
        RZcommand mCommand;
        Held mHeld;
        RZposture mActor;
        RZposture mPartner;
        RZactionState mPartnerState;
        Codes mCodes;
        RZsequenceState mResult;
    };
    const Codes none;
    // Commands 60, 61, 62 and 102 each ask for one certain thing in the hand, here 21, 19, 20 and
    // 23, and 80 asks for a partner in action state 6. A partner lying down makes a standing human
    // kneel first and stand up after, as in 636, 390, 6. Some poses, such as 8 or 16 for command
    // 102, give no order without a refusal.
    const Case aCases[] = {
        {59, kBare, 1, 1, 0, none, kRefused},
        {59, Gun(2), 1, 1, 0, {83}, kNew},
        {59, Gun(3), 1, 1, 0, {143}, kNew},
        {59, Gun(4), 1, 1, 0, {203}, kNew},
        {59, Gun(5), 1, 1, 0, {263}, kNew},
        {59, Club(8), 1, 1, 0, {353}, kNew},
        {59, Club(9), 1, 1, 0, {313}, kNew},
        {59, Club(11), 1, 1, 0, {313}, kNew},
        {59, Club(10), 1, 1, 0, {333}, kNew},
        {59, Thing(6), 1, 1, 0, none, kNew},
        {60, Stuff(21), 1, 5, 0, {636, 390, 6}, kNew},
        {60, Stuff(21), 2, 5, 0, {390}, kNew},
        {60, Stuff(20), 1, 5, 0, none, kRefused},
        {60, kBare, 1, 5, 0, none, kRefused},
        {61, Stuff(19), 1, 1, 0, {392}, kNew},
        {61, Stuff(21), 1, 1, 0, none, kRefused},
        {62, Stuff(20), 1, 1, 6, {625}, kNew},
        {62, Stuff(20), 1, 5, 0, {636, 641, 6}, kNew},
        {62, Stuff(20), 2, 5, 0, {641}, kNew},
        {62, Stuff(19), 1, 1, 6, none, kRefused},
        {80, kBare, 1, 1, 6, {642}, kNew},
        {80, kBare, 1, 1, 0, none, kRefused},
        {102, Stuff(23), 1, 1, 0, {626}, kNew},
        {102, Stuff(23), 1, 13, 0, {626}, kNew},
        {102, Stuff(23), 1, 15, 0, {626}, kNew},
        {102, Stuff(23), 1, 5, 0, {636, 627, 6}, kNew},
        {102, Stuff(23), 2, 7, 0, {627}, kNew},
        {102, Stuff(23), 1, 3, 0, {636, 627, 6}, kNew},
        {102, Stuff(23), 1, 8, 0, none, kNew},
        {102, Stuff(23), 1, 16, 0, none, kNew},
        {103, kBare, 13, 5, 0, {393}, kNew},
        {64, kBare, 1, 1, 0, {621}, kNew},
        {65, kBare, 1, 1, 0, {622}, kNew},
        {66, kBare, 1, 1, 0, {623}, kNew},
        {67, kBare, 1, 1, 0, {624}, kNew},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false), partner(RZElementType::kCivilian, false);
        human.GiveState();
        partner.GiveState();
        Hold(human, c.mHeld);
        // The element below keeps its default plan of standing, so the rows with actor posture 2
        // show that the kneel depends on the human's present posture and not on the plan.
        human.GetSprite()->SetPosture(c.mActor);
        partner.GetSprite()->SetPosture(c.mPartner);
        partner.mulActionState = c.mPartnerState;
        RZSequenceElementInteraction* pElement = With(&human, c.mCommand, &partner);
        human.Translate(pElement, 0);
        EXPECT_EQ(CodesOf(pElement), c.mCodes) << c.mCommand << " S " << c.mHeld.mSubtype << " partner "
                                               << c.mPartner;
        EXPECT_EQ(pElement->mulState, c.mResult) << c.mCommand;
        human.mpHeldObject = nullptr;
    }
}

TEST_F(Translation, AQuickLookFacesThePartnerAndACarriedBodyIsTakenOnce)
{
    Human human(RZElementType::kSoldier, false), partner(RZElementType::kCivilian, false);
    human.GiveState();
    partner.GiveState();
    human.PlaceAt({100, 100});
    partner.PlaceAt({100, 160});
    human.GetSprite()->mulGoalHeading = 3;
    RZSequenceElementInteraction* pLook = With(&human, 72, &partner);
    human.Translate(pLook, 0);
    // The look is done crouched, so a standing human crouches first and stands up again after. The
    // partner belongs to the middle order, the one that plays the look.
    ASSERT_EQ(CodesOf(pLook), (Codes{5, 620, 6}));
    EXPECT_EQ(pLook->morders[1]->mpElement, &partner);
    // The human is turned towards the partner during translation. From (100, 100) to (100, 160)
    // the vector is (0, 60).
    EXPECT_EQ(human.GetSprite()->mulGoalHeading, KWGeoVector2D(0.0f, 60.0f).GetSector0to15(0.819152f));
    human.GetSprite()->SetPosture(2);
    RZSequenceElementInteraction* pLow = With(&human, 72, &partner);
    human.Translate(pLow, 0);
    EXPECT_EQ(CodesOf(pLow), Codes{620});

    Human carrier(RZElementType::kSoldier, false);
    partner.mpStateHuman->mslLifePoints = 0;
    // The partner is dead and could be carried, but it already has a carrier, which is what the
    // refusal rests on.
    partner.mpCarrier = &carrier;
    RZSequenceElementInteraction* pCarry = With(&human, 103, &partner);
    human.Translate(pCarry, 0);
    EXPECT_EQ(pCarry->mulState, kRefused);
    // The carrier is destroyed before the partner, so the partner must let go of it first.
    partner.mpCarrier = nullptr;
}

// ---- Damage ------------------------------------------------------------------------------------

TEST_F(Translation, AShotAtAMovingHumanHurtsWithoutAFall)
{
    struct Case
    {
        RZactionState mState;
        int32_t slLife;
        bool mbLedge;
        Codes mCodes;
        RZsequenceState mResult;
    };
    // Done means no reaction; new means it went on as damage (69).
    const Case aCases[] = {
        {2, 100, false, {}, kDone}, {3, 100, false, {}, kDone},  {4, 31, false, {}, kDone},
        {6, 100, false, {}, kDone}, {7, 100, false, {}, kDone},  {2, 100, true, {455}, kNew},
        {0, 100, false, {}, kNew},  {1, 100, false, {}, kNew},   {4, 30, false, {}, kNew},
    };
    RZSectorMotionArea* pLedge = Ledge();
    Human attacker(RZElementType::kPC, false);
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState().mslLifePoints = c.slLife;
        human.mulActionState = c.mState;
        human.PlaceAt({50, 50}, 0, c.mbLedge ? pLedge : nullptr);
        auto* pShot = Own(new RZSequenceElementDamage(1, 71, &human, &attacker, nullptr, 30, 0, 1.0f));
        human.Translate(pShot, 0);
        // Going on as damage, the reaction's orders are the damage translation's.
        if (c.mResult == kDone || !c.mCodes.empty())
        {
            // Only rows with a fixed outcome are compared exactly. For a new element with an empty
            // list the orders are not checked, just that the shot was not finished early.
            EXPECT_EQ(CodesOf(pShot), c.mCodes) << c.mState << " life " << c.slLife;
            EXPECT_EQ(pShot->mulState, c.mResult) << c.mState << " life " << c.slLife;
        }
        else
        {
            EXPECT_NE(pShot->mulState, kDone) << c.mState << " life " << c.slLife;
        }
        // The loss is the same with or without a reaction, and life stops at 0.
        EXPECT_EQ(human.mpStateHuman->mslLifePoints, std::max(c.slLife - 30, 0));
    }
}

TEST_F(Translation, DamageHurtsOnlyAnActiveHumanUnlessItIsABlow)
{
    Human human(RZElementType::kSoldier, false);
    human.GiveState();
    human.mbActive = false;
    // Plain damage (69) to an inactive human is done without touching its life, while a blow (70)
    // still takes its 10 points. Once active again, the human loses another 10 to plain damage,
    // from 90 to 80.
    auto* pInactive = Own(new RZSequenceElementDamage(1, 69, &human, nullptr, nullptr, 10, 0, 1.0f));
    human.Translate(pInactive, 0);
    EXPECT_EQ(pInactive->mulState, kDone);
    EXPECT_EQ(human.mpStateHuman->mslLifePoints, 100);
    auto* pBlow = Own(new RZSequenceElementDamage(1, 70, &human, nullptr, nullptr, 10, 0, 1.0f));
    human.Translate(pBlow, 0);
    EXPECT_EQ(human.mpStateHuman->mslLifePoints, 90);
    human.mbActive = true;
    auto* pActive = Own(new RZSequenceElementDamage(1, 69, &human, nullptr, nullptr, 10, 0, 1.0f));
    human.Translate(pActive, 0);
    EXPECT_EQ(human.mpStateHuman->mslLifePoints, 80);

}

// ---- Elements that lack what the command needs ----------------------------------------------

TEST_F(Translation, AnElementWithoutItsObjectDoorOrPartnerIsRefusedWithOneReport)
{
    Human npc(RZElementType::kSoldier, false);
    npc.GiveState();
    Object* pThing = Loose(Stuff(14));
    // The ways an element can fail to carry what its command needs: the wrong element class, a
    // field or partner not set, or one that is set but of the wrong kind.
    enum Shape
    {
        kPlain,
        kGenericEmpty,
        kFieldHuman,      // the object field names a human
        kPartnerObject,   // the partner is an object where a character is needed
        kNoPartner,
        kPartnerHuman,    // a character where an object is needed
    };
    struct Case
    {
        RZcommand mCommand;
        Shape mShape;
        // The property that wrongly names a human. It is read for kFieldHuman only and is 0 in the
        // other rows.
        RZfield mField;
    };
    const Case aCases[] = {
        {43, kPlain, 0},          {44, kGenericEmpty, 0},  {45, kGenericEmpty, 0}, {49, kGenericEmpty, 0},
        {49, kFieldHuman, 2},     {51, kGenericEmpty, 0},  {54, kFieldHuman, 2},   {55, kFieldHuman, 1},
        {55, kPlain, 0},          {57, kGenericEmpty, 0},  {57, kFieldHuman, 1},   {53, kPlain, 0},
        {56, kNoPartner, 0},      {56, kPartnerHuman, 0},  {59, kNoPartner, 0},    {60, kPartnerObject, 0},
        {61, kNoPartner, 0},      {62, kPartnerObject, 0}, {64, kNoPartner, 0},    {65, kPartnerObject, 0},
        {66, kNoPartner, 0},      {67, kPlain, 0},         {72, kPartnerObject, 0}, {80, kNoPartner, 0},
        {102, kPartnerObject, 0}, {103, kNoPartner, 0},    {69, kPlain, 0},        {70, kGenericEmpty, 0},
        {71, kNoPartner, 0},
    };
    for (const Case& c : aCases)
    {
        Human human(RZElementType::kSoldier, false);
        human.GiveState();
        // Hand, heading and action state get known values, so that a change made before the
        // refusal shows up below.
        Object* pHeld = Hold(human, Stuff(21));
        human.GetSprite()->mulGoalHeading = 3;
        human.mulActionState = 2;
        RZSequenceElement* pElement = nullptr;
        switch (c.mShape)
        {
        case kPlain:
            // The base class has neither properties nor a partner, so the translation has to find
            // out the element's real type before reading either.
            pElement = Own(new RZSequenceElement(1, c.mCommand, &human));
            break;
        case kGenericEmpty:
            pElement = Generic(&human, c.mCommand);
            break;
        case kFieldHuman:
            pElement = Generic(&human, c.mCommand);
            static_cast<RZSequenceElementGeneric*>(pElement)->SetProperty(c.mField, static_cast<RZElement*>(&npc));
            break;
        case kPartnerObject:
            pElement = With(&human, c.mCommand, pThing);
            break;
        case kNoPartner:
            pElement = With(&human, c.mCommand, nullptr);
            break;
        case kPartnerHuman:
            pElement = With(&human, c.mCommand, &npc);
            break;
        }
        ::testing::internal::CaptureStderr();
        human.Translate(pElement, 0);
        const std::string strReport = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(pElement->mulState, kRefused) << c.mCommand << " shape " << c.mShape;
        // The first find proves there is a report, and the second, starting one character further
        // on, that there is no other.
        const size_t ulFirst = strReport.find("refused");
        EXPECT_NE(ulFirst, std::string::npos) << c.mCommand;
        EXPECT_EQ(strReport.find("refused", ulFirst + 1), std::string::npos) << c.mCommand << strReport;
        // Nothing changed.
        EXPECT_EQ(human.mpHeldObject, pHeld) << c.mCommand;
        EXPECT_EQ(human.mulActionState, 2u);
        EXPECT_EQ(human.GetSprite()->mulGoalHeading, 3u);
        EXPECT_EQ(human.mpStateHuman->mslLifePoints, 100);
        // No command may be rewritten on the way, as a door command is when it becomes a wait.
        EXPECT_EQ(pElement->mulCommand, c.mCommand);
        human.mpHeldObject = nullptr;
    }
}

TEST_F(Translation, OtherCommandsGoToTheActor)
{
    Human human(RZElementType::kSoldier, false);
    human.GiveState();
    for (RZcommand command : {20u, 24u, 30u})
    {
        RZSequenceElementGeneric* pElement = Generic(&human, command);
        // Only command 30 uses property 26: it plays the code given there, here 17. Commands 20
        // and 24 have fixed codes and ignore it.
        pElement->SetProperty(26, 17u);
        human.Translate(pElement, 0);
        const Codes expected = command == 20 ? Codes{629} : command == 24 ? Codes{601} : Codes{17};
        EXPECT_EQ(CodesOf(pElement), expected) << command;
    }
    // These commands get no order and no verdict: the element stays new and empty.
    for (RZcommand command : {105u, 118u, 160u, 100u})
    {
        RZSequenceElementGeneric* pElement = Generic(&human, command);
        human.Translate(pElement, 0);
        EXPECT_TRUE(CodesOf(pElement).empty()) << command;
        EXPECT_EQ(pElement->mulState, kNew);
    }
}
}  // namespace

// ---- Blood -------------------------------------------------------------------------------------

namespace
{
// The particles' bank and scripts from the sprite writer, for the blood of a shot.
class ShotBlood : public sprite_test::BankTest
{
protected:
    void SetUp() override
    {
        // The base sets up first. The particle scripts must be written and the bank opened before
        // the titbits are made at the end.
        BankTest::SetUp();
        mpWorld = std::make_unique<HumanWorld>();
        gGlobalOptions.mstrCharactersFolder = "Chars";
        ::mkdir("Chars", 0755);
        std::string strPaths = "{";
        // Builds a JSON object that maps each particle name to its script path. The string starts
        // as a single brace, so a length above 1 means an entry is already there and a comma is
        // due.
        for (const char* psz : {"Eclats d'objets", "Sang Rouge", "Grenade", "Bullet"})
            strPaths += std::string(strPaths.size() > 1 ? ", " : "") + "\"" + psz + "\": \"" +
                        Toolbox::CreateCrypticName(std::string("Chars/") + psz + ".qds") + "\"";
        ASSERT_TRUE(sprite_test::FixtureJson("particles", ".", strPaths + "}"));
        ASSERT_TRUE(OpenBank(16)) << mstrErr;
        mpTitbits = std::make_unique<RZTitbits>();
        // The blood option is global and is put back in TearDown, so other tests do not inherit
        // what the cases here set.
        mbBlood = gGlobalOptions.mbBlood;
    }
    void TearDown() override
    {
        gGlobalOptions.mbBlood = mbBlood;
        // The titbits go before the world, and both before the base takes down its own setup.
        mpTitbits.reset();
        mpWorld.reset();
        delete RZSpriteScriptor::mpInstance;
        BankTest::TearDown();
    }
    std::unique_ptr<HumanWorld> mpWorld;
    std::unique_ptr<RZTitbits> mpTitbits;
    bool mbBlood = false;
};

TEST_F(ShotBlood, BloodFacesAwayFromTheShooterOnlyWithTheOption)
{
    Human human(RZElementType::kSoldier, false), shooter(RZElementType::kPC, false);
    human.GiveState();
    human.PlaceAt({100, 100});
    // A heading of 3 makes the case without a shooter predictable: turned by half of the sixteen
    // sectors it gives 3 + 8 = 11.
    human.GetSprite()->mulHeading = 3;
    shooter.PlaceAt({40, 100});
    struct Case
    {
        bool mbOption;
        RZElement* mpAttacker;
        size_t ulTitbits;
        uint32_t ulDirection;
    };
    // No shooter: behind the way the human faces.
    const uint32_t ulAway = KWGeoVector2D(60.0f, 0.0f).GetSector0to15(0.819152f);
    // The shooter at x = 40 fires at a human at x = 100, so the blood flies along (60, 0), away
    // from the shooter. With the option off nothing may appear, even though the attacker is known.
    for (const Case& c : {Case{false, &shooter, 0, 0}, Case{true, &shooter, 2, ulAway}, Case{true, nullptr, 2, 11}})
    {
        gGlobalOptions.mbBlood = c.mbOption;
        const size_t ulBefore = mpTitbits->GetTitbits().size();
        auto* pSequence = new RZSequence;
        // One point of damage per shot leaves the human alive through all three cases.
        auto* pShot = new RZSequenceElementDamage(1, 71, &human, c.mpAttacker, nullptr, 1, 0, 1.0f);
        // Unlike in the tests above, the shot is put in a real sequence held by the world's
        // manager before it is translated.
        pShot->AppendToSequence(pSequence);
        mpWorld->mManager.mlistSequences.InsertLast(pSequence);
        human.Translate(pShot, 0);
        ASSERT_EQ(mpTitbits->GetTitbits().size(), ulBefore + c.ulTitbits) << c.mbOption;
        for (size_t ul = ulBefore; ul < mpTitbits->GetTitbits().size(); ++ul)
        {
            // A shot makes two particles in a fixed order, kind 14 and then kind 15, both with the
            // same heading.
            EXPECT_EQ(mpTitbits->GetTitbits()[ul]->GetKind(), ul == ulBefore ? 14u : 15u);
            EXPECT_EQ(mpTitbits->GetTitbits()[ul]->GetSprite()->mulHeading, c.ulDirection);
        }
    }
}
}  // namespace
