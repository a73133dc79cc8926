// The AI's vocabularies and the stimulus record: names byte for byte, the
// script codes, the equality of stimuli and the brain's distances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrainTestSupport.h"

using brain_test::BrainWorld;
using brain_test::TestBrain;

namespace
{
using AI = RZArtificialIntelligence;

// Spot checks come first, then a sweep over 0 to 255 that catches a name added or lost at a value
// the table does not list. The raw numbers are cast so that gaps and 0xFFFFFFFF can be tried too.
TEST(BrainVocabulary, SubstatesHaveTheirNamesAndEveryOtherValueReadsUnknown)
{
    const struct
    {
        uint32_t mulValue;
        const char* pszName;
    } aCases[] = {
        {1, "SUBSTATE-SLEEPING-FOREVER"},
        {4, "SUBSTATE-SLEEPING-AWAKENING"},
        {8, "SUBSTATE-DEFAULT-GOTOPOST"},
        {12, "SUBSTATE-DEFAULT-ONPOST"},
        {21, "SUBSTATE-DEFAULT-ESCORTED"},
        {24, "SUBSTATE-WONDERING-HEARD-STEPS-REACTIONTIME"},
        {36, "SUBSTATE-WONDERING-HESITATING-CORNICE"},
        {39, "SUBSTATE-SEEKING-HEARDNOISE-REACTIONTIME"},
        {56, "SUBSTATE-SEEKING-SURROUNDING-ENEMY"},
        {59, "SUBSTATE-ATTACKING-REACTIONTIME-TURNING"},
        {76, "SUBSTATE-ATTACKING-WAITING-BECAUSE-FRIEND-IN-LINE-OF-FIRE"},
        {93, "SUBSTATE-ATTACKING-DUMMY-BEHAVIOUR"},
        {96, "SUBSTATE-MENACING-ARRESTING-ENEMY"},
        {97, "SUBSTATE-MENACING-ARRESTED-ENEMY"},
        {100, "SUBSTATE-FLEEING-LOOKING-HORRIFIED-BEFORE-FLEEING"},
        {108, "SUBSTATE-FLEEING-RUN-TO-GET-NEW-WEAPONS"},
        {111, "SUBSTATE-SURRENDERING-HANDS-UP"},
        // Handcuffed has no name; nor have 0, the gaps and what lies beyond.
        {0, "SUBSTATE-???"},
        {5, "SUBSTATE-???"},
        {6, "SUBSTATE-???"},
        {22, "SUBSTATE-???"},
        {94, "SUBSTATE-???"},
        {110, "SUBSTATE-???"},
        {112, "SUBSTATE-???"},
        {0xFFFFFFFF, "SUBSTATE-???"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(AI::SubstateToString(static_cast<RZsubstate>(c.mulValue)), c.pszName) << c.mulValue;

    // The sweep counts what is not the placeholder, so a new substate name must raise the 96
    // below. With position 0, rfind can match only at the first character: it returns 0 for a name
    // with the prefix and npos for one without.
    uint32_t ulNamed = 0;
    for (uint32_t ul = 0; ul < 256; ++ul)
        if (AI::SubstateToString(static_cast<RZsubstate>(ul)) != "SUBSTATE-???")
        {
            ++ulNamed;
            // Each name is the enumerator's, with dashes.
            EXPECT_EQ(AI::SubstateToString(static_cast<RZsubstate>(ul)).rfind("SUBSTATE-", 0), 0u);
        }
    EXPECT_EQ(ulNamed, 96u);
    EXPECT_EQ(AI::SubstateToString(SUBSTATE_DEFAULT_ENROUTE), "SUBSTATE-DEFAULT-ENROUTE");
}

// A type's number and its script code are separate numberings. They agree from 0 to 7, but type 8
// has no name and still has code 56, and type 9 has code 8. The code -2 does not by itself mean an
// unknown type, since EVENT-STOP gives it too.
TEST(BrainVocabulary, StimulusTypesHaveTheirNamesAndScriptCodes)
{
    const struct
    {
        uint32_t mulType;
        const char* pszName;
        int32_t slCode;
    } aCases[] = {
        {0, "EVENT-VIEW", 0},
        {1, "EVENT-OUTOFVIEW", 1},
        {2, "EVENT-HEAR", 2},
        {3, "EVENT-REACHPOINT", 3},
        {4, "EVENT-COULDNT-REACHPOINT", 4},
        {5, "EVENT-DONE", 5},
        {6, "EVENT-IMPOSSIBLE", 6},
        {7, "EVENT-TIMER", 7},
        {8, "EVENT-???", 56},
        {9, "EVENT-SEESBODY", 8},
        {10, "EVENT-SEESOBJECT", 9},
        {11, "EVENT-SEESFRIENDINTROUBLE", 11},
        {12, "EVENT-FITAGAIN", 12},
        {13, "EVENT-GOTHIT", 13},
        {14, "EVENT-LOSE-CONSCIOUSNESS", 14},
        {15, "EVENT-AFTER-SCRIPT-GO-ON", 19},
        {16, "EVENT-RETURN-TO-DUTY", 20},
        {17, "EVENT-PANIC", 21},
        {18, "CALL-ALERT", 33},
        {19, "CALL-LOOKTHERE", 41},
        {20, "EVENT-STOP", -2},
        {21, "EVENT-ENEMY-RISES-WEAPON", 53},
        {22, "EVENT-ESCORT-START", 54},
        {23, "EVENT-ESCORT-END", 55},
        {24, "CALL-GRENADE", 57},
        {25, "EVENT-CORNICE-PROXIMITY-ALERT", 58},
        {26, "EVENT-VIEW-CIVILIAN-TO-KILL", 59},
        {27, "EVENT-HANDCUFFED", 60},
        {28, "EVENT-SEES-BROKEN-AQUARIUM", 61},
        {29, "EVENT-???", -2},
        {30, "EVENT-???", -2},
        {0xFFFFFFFF, "EVENT-???", -2},
    };
    for (const auto& c : aCases)
    {
        const auto type = static_cast<RZstimulusType>(c.mulType);
        EXPECT_EQ(AI::StimulusToString(type), c.pszName) << c.mulType;
        EXPECT_EQ(AI::StimulusScriptCode(type), c.slCode) << c.mulType;
    }
}

// The array index is the state and the entry its code. Three codes rotate rather than two changing
// places: state 4 gives 6, 5 gives 4 and 6 gives 5. The mapping is therefore not its own inverse,
// and reading a code back needs a table of its own.
TEST(BrainVocabulary, StateCodesSwapAttackingMenacingAndFleeing)
{
    const int32_t aslCodes[] = {0, 1, 2, 3, 6, 4, 5, 7};
    for (uint32_t ul = 0; ul < 8; ++ul)
        EXPECT_EQ(AI::AIStateCode(static_cast<RZaIState>(ul)), aslCodes[ul]) << ul;
}

// Indices 5 and 25, 7 and 21, 18 and 24, and 20 and 27 share a text, so a text does not identify
// its remark. The comparison is byte for byte, so the accented letter in the first text ties this
// file's encoding to that of the source defining the remarks.
TEST(BrainVocabulary, RemarksOfBothSetsAndTheBlankForNone)
{
    const char* apszTexts[] = {"Qui va là?",
                               "Die!",
                               "Go to hell...",
                               "Eat this!",
                               "Grenade!",
                               "Alert!",
                               "Uh-oh...",
                               "Don't shoot! I've got a family!",
                               "Don't move!",
                               "I warned you!",
                               "Come back!",
                               "What's he doing?",
                               "Wake up!",
                               "But... He's dead!",
                               "Never mind.",
                               "Where are these bastards?",
                               "What's this?",
                               "It's broken!",
                               "Ough!",
                               "Aaaaagh...",
                               "Blablabla",
                               "Don't shoot! I've got a family!",
                               "Aaaaaaaaaaaaaaaaa!",
                               "To be or not to be...",
                               "Ough!",
                               "Alert!",
                               "Aaaagh...",
                               "Blablabla"};
    for (uint32_t ul = 0; ul < 28; ++ul)
        EXPECT_EQ(AI::RemarkToString(ul), apszTexts[ul]) << ul;
    // 28 is the first index past the table, and the largest 32-bit value checks the far end. The
    // spaces around the dots are part of the text.
    EXPECT_EQ(AI::RemarkToString(28), " ........... ");
    EXPECT_EQ(AI::RemarkToString(29), " ........... ");
    EXPECT_EQ(AI::RemarkToString(0xFFFFFFFF), " ........... ");
}

TEST(BrainVocabulary, OnlyOneDecisionHasAName)
{
    EXPECT_EQ(AI::DecisionToString(DECISION_CASSOS), "DECISION-CASSOS");
    for (const uint32_t ul : {0u, 14u, 16u, 100u})
        EXPECT_EQ(AI::DecisionToString(static_cast<RZdecision>(ul)), "DECISION-???") << ul;
}

TEST(BrainVocabulary, ValueBetweenTruncatesTowardZero)
{
    EXPECT_EQ(AI::ValueBetween(0, 10, 55), 5);
    EXPECT_EQ(AI::ValueBetween(10, 0, 55), 4);
    EXPECT_EQ(AI::ValueBetween(0, -10, 55), -5);
    EXPECT_EQ(AI::ValueBetween(-3, 7, 100), 7);
}

// A call takes one draw and returns 70 plus the draw modulo 70, which gives 70 to 139. Draw 69 is
// the top of the range, 70 wraps back to the bottom, and 12345 leaves 25 and so gives 95.
TEST(BrainVocabulary, BoredTimeDrawsFromTheAIsSource)
{
    brain_test::ScriptedRandom random({0, 69, 70, 12345});
    EXPECT_EQ(AI::GetBoredTime(), 70u);
    EXPECT_EQ(AI::GetBoredTime(), 139u);
    EXPECT_EQ(AI::GetBoredTime(), 70u);
    EXPECT_EQ(AI::GetBoredTime(), 12345u % 70 + 70);
}

// ---- Stimulus equality --------------------------------------------------------------------

RZStimulus Of(RZstimulusType type, uint32_t ulKind)
{
    RZStimulus s;
    s.mType = type;
    s.mulPayloadKind = ulKind;
    return s;
}

// In a row, the first change touches a field that equality must ignore and the second a field it
// must compare. A noise thus stays equal when its radius or layer changes, but not when its type
// or point does.
TEST(StimulusEquality, EachKindComparesItsOwnPayload)
{
    // Made-up addresses with no object behind them. They serve as distinct values, so the
    // comparison has to work on the pointers alone and must not look into what they point to.
    auto* pA = reinterpret_cast<RZElementActorHuman*>(0x1000);
    auto* pB = reinterpret_cast<RZElementActorHuman*>(0x2000);
    auto* pObject = reinterpret_cast<RZElementObject*>(0x3000);
    auto* pTarget = reinterpret_cast<RZElementTarget*>(0x4000);
    const auto with = [](RZStimulus s, const std::function<void(RZstimulusInfo&)>& change) {
        change(s.mInfo);
        return s;
    };
    struct Case
    {
        const char* pszWhat;
        uint32_t mulKind;
        std::function<void(RZstimulusInfo&)> mSame;     // changes nothing the test looks at
        std::function<void(RZstimulusInfo&)> mDiffer;   // changes what it looks at
    };
    // The human and value rows also show that these payload members have storage of their own: if
    // muwValue shared memory with mpHuman, writing one would alter the other and break the
    // expected equality. A nullptr entry skips that check. Kind 10 is not listed because it equals
    // nothing, as the next test shows.
    const Case aCases[] = {
        {"none", 0, [](RZstimulusInfo& i) { i.muwValue = 9; }, nullptr},
        {"noise", 1, [](RZstimulusInfo& i) { i.mNoise.muwRadius = 99; },
         [](RZstimulusInfo& i) { i.mNoise.mulType = 5; }},
        {"noise point", 1, [](RZstimulusInfo& i) { i.mNoise.mLocation.muwLayer = 3; },
         [](RZstimulusInfo& i) { i.mNoise.mLocation.y = 1.0f; }},
        {"location", 2, [](RZstimulusInfo& i) { i.mLocation.muwLayer = 2; },
         [](RZstimulusInfo& i) { i.mLocation.x = 4.0f; }},
        {"human", 3, [](RZstimulusInfo& i) { i.muwValue = 1; }, [pB](RZstimulusInfo& i) { i.mpHuman = pB; }},
        {"hint point", 4, [](RZstimulusInfo& i) { i.mHint.mpCaller = nullptr; },
         [](RZstimulusInfo& i) { i.mHint.mLocation.x = 2.0f; }},
        {"hint value", 4, nullptr, [](RZstimulusInfo& i) { i.mHint.muwValue = 3; }},
        {"object", 5, nullptr, [](RZstimulusInfo& i) { i.mpObject = nullptr; }},
        {"two refs", 6, nullptr, [pB](RZstimulusInfo& i) { i.mapElements[1] = pB; }},
        {"combat point", 7, nullptr, [](RZstimulusInfo& i) { i.mCombatInfo.mLocation.y = 8.0f; }},
        {"combat human", 7, nullptr, [pB](RZstimulusInfo& i) { i.mCombatInfo.mpHumanInTrouble = pB; }},
        {"door combat", 8, [](RZstimulusInfo& i) { i.mDoorCombatInfo.mulFirst = 4; },
         [](RZstimulusInfo& i) { i.mDoorCombatInfo.mLocation.x = 1.5f; }},
        {"value", 9, [](RZstimulusInfo& i) { i.mpHuman = nullptr; }, [](RZstimulusInfo& i) { i.muwValue = 2; }},
        {"target", 11, nullptr, [](RZstimulusInfo& i) { i.mpTarget = nullptr; }},
    };
    for (const Case& c : aCases)
    {
        // The object and target pointers start non-null, so that the rows which clear them make a
        // real difference.
        RZStimulus base = Of(EVENT_HEAR, c.mulKind);
        base.mInfo.mpHuman = pA;
        base.mInfo.mpObject = pObject;
        base.mInfo.mpTarget = pTarget;
        base.mInfo.mapElements[0] = pA;
        base.mInfo.mCombatInfo.mpHumanInTrouble = pA;
        base.mInfo.mHint.mpCaller = pA;
        EXPECT_TRUE(base == RZStimulus(base)) << c.pszWhat;
        if (c.mSame)
        {
            EXPECT_TRUE(base == with(base, c.mSame)) << c.pszWhat;
        }
        if (c.mDiffer)
        {
            EXPECT_FALSE(base == with(base, c.mDiffer)) << c.pszWhat;
        }
        RZStimulus other = base;
        other.mType = EVENT_VIEW;
        EXPECT_FALSE(base == other) << c.pszWhat << ": another type";
    }
}

// A stimulus of these kinds is unequal even to itself, so a search by equality cannot find one
// that is stored.
TEST(StimulusEquality, KindTenKindsBeyondElevenAndNotANumberNeverMatch)
{
    const RZStimulus ten = Of(EVENT_VIEW, RZPayloadKind::kUndefined);
    EXPECT_FALSE(ten == ten);
    EXPECT_FALSE(ten == RZStimulus(ten));
    for (const uint32_t ulKind : {12u, 100u, 0xFFFFFFFFu})
    {
        const RZStimulus s = Of(EVENT_VIEW, ulKind);
        EXPECT_FALSE(s == s) << ulKind;
    }
    EXPECT_FALSE(Of(EVENT_VIEW, 0) == Of(EVENT_VIEW, 9));

    // Coordinates are compared as floating-point values, not as bytes. A byte comparison would
    // give the opposite answer in both cases: it would call the NaN equal to itself and tell 0.0
    // from -0.0.
    RZStimulus nan = Of(EVENT_HEAR, RZPayloadKind::kNoise);
    nan.mInfo.mNoise.mLocation.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(nan == nan);
    RZStimulus zero = Of(EVENT_HEAR, RZPayloadKind::kNoise);
    RZStimulus negative = zero;
    negative.mInfo.mNoise.mLocation.x = -0.0f;
    EXPECT_TRUE(zero == negative);
}

// ---- Distances ----------------------------------------------------------------------------

class BrainDistance : public ::testing::Test, public BrainWorld
{
protected:
    // The BrainWorld base is constructed before these members and destroyed after them, so the
    // humans live inside an existing world.
    npc_test::NPC mNPC;
    npc_test::NPC mOther{RZElementType::kCivilian};
};

// The vertical part is multiplied by 1.2207745, so 10 down becomes 12.207745 while 10 across stays
// 10. The stretch comes before the norm: the offset (3, 4) becomes (3, 4.883098), which gives a
// maximum of 4.883098 and a square of about 32.845.
TEST_F(BrainDistance, VerticalDistancesAreStretchedByTheForeshortening)
{
    TestBrain& brain = Brain(mNPC);
    mNPC.PlaceAt(KWGeoPoint2D(100.0f, 100.0f));
    mOther.PlaceAt(KWGeoPoint2D(100.0f, 110.0f));
    EXPECT_FLOAT_EQ(brain.Distance(&mOther), 12.207745f);
    EXPECT_FLOAT_EQ(brain.MaxNormDistance(&mOther), 12.207745f);
    EXPECT_FLOAT_EQ(brain.SquareDistance(&mOther), 12.207745f * 12.207745f);
    mOther.PlaceAt(KWGeoPoint2D(110.0f, 100.0f));
    EXPECT_FLOAT_EQ(brain.Distance(&mOther), 10.0f);
    mOther.PlaceAt(KWGeoPoint2D(103.0f, 104.0f));
    EXPECT_FLOAT_EQ(brain.MaxNormDistance(&mOther), 4.0f * 1.2207745f);
    EXPECT_FLOAT_EQ(brain.SquareDistance(&mOther), 9.0f + (4.0f * 1.2207745f) * (4.0f * 1.2207745f));
}

TEST_F(BrainDistance, FriendsShareTheOwnersCamp)
{
    npc_test::NPC fellow;
    EXPECT_TRUE(Brain(mNPC).IsFriend(&fellow));
    EXPECT_FALSE(Brain(mNPC).IsFriend(&mOther));
    EXPECT_FALSE(Brain(mNPC).IsFriend(nullptr));
}
}  // namespace
