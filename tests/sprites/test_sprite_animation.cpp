/*
 * Runs a sprite's animation tick by tick and compares its frames, counters, rows, results and
 * saved bytes with values worked out by hand. The fixture publishes a fake world through
 * RZSpriteEngine::mpEngine, fills rows through Profile and then calls the sprite's own methods.
 * Start has to come before Trace, because Trace simply continues from the frame and counter it
 * finds. Tests of selection, substitution, synchronisation, pushed states and sound use the same
 * fixture. SpriteSave adds a scratch directory and checks the saved form by byte offset, by a
 * save-load-save round trip and with damaged files.
 */
#include "SpriteAnimSupport.h"

#include "KWFile.h"

#include <cstdlib>
#include <string>

using sprite_test::FakeElement;
using sprite_test::FakeWorld;
using sprite_test::Profile;
using sprite_test::Row;

namespace
{
// mpEngine is a static pointer into this fixture, so TearDown clears it before mWorld dies.
// mSprite is constructed before SetUp runs, so its constructor does not see mWorld. It is declared
// after mProfile and therefore destroyed first, while the profile still exists.
class SpriteAnimation : public ::testing::Test
{
protected:
    void SetUp() override { RZSpriteEngine::mpEngine = &mWorld; }
    void TearDown() override { RZSpriteEngine::mpEngine = nullptr; }

    // A sprite playing code 1 from its first tick, with a row of these waits.
    void Start(std::vector<uint16_t> waits, RZframeProgression p, uint16_t uwDone = 0)
    {
        // The bank ids just count up from 0; the traces read the frame index in the row, not the
        // bank id.
        std::vector<uint32_t> frames;
        for (size_t i = 0; i < waits.size(); ++i)
            frames.push_back(static_cast<uint32_t>(i));
        // A fresh Profile drops the rows of an earlier Start, which matters where a test calls
        // Start repeatedly on the one sprite.
        mProfile = Profile();
        mProfile.Add(1, Row(frames, waits, uwDone));
        mProfile.Give(mSprite);
        mSprite.ForceAnimation(1, 0);
        // ForceAnimation has made code 1 current, and MaybeInitializeFrame does nothing but return
        // false for a code that is already current. Clearing the code makes the next call count as
        // a change, so the progression sets its own first frame and counter.
        mSprite.mulCurrentAnimation = kNoAnimation;
        mSprite.MaybeInitializeFrame(1, p);
    }
    // The frames shown on each tick, "*" where the row reports its end.
    std::string Trace(RZframeProgression p, int iTicks)
    {
        std::string s;
        for (int i = 0; i < iTicks; ++i)
        {
            // The state is written after the increment, so the first entry is the result of one
            // tick and not the starting state. A counter that starts at 0xFFFFFFFF wraps to 0 on
            // that tick and still shows the starting frame.
            const uint32_t ulEnded = mSprite.IncrementFrame(p);
            s += (s.empty() ? "" : " ") + std::to_string(mSprite.mulCurrentFrame) + (ulEnded ? "*" : "");
        }
        return s;
    }

    FakeWorld mWorld;
    Profile mProfile;
    RZSprite mSprite{0};
};

struct ProgressionCase
{
    const char* pszName;
    std::vector<uint16_t> waits;
    RZframeProgression p;
    int iTicks;
    const char* pszTrace;
};
}  // namespace

// Each progression tick by tick: a frame of wait w shows for w + 1 ticks.
TEST_F(SpriteAnimation, ProgressionsAdvanceAsTheirRulesSay)
{
    // With waits {2, 0, 1} under progression 0 the counter runs 0, 1, 2 on frame 0, frame 1 lasts
    // one tick, and frame 2 runs 0, 1 and reports its end when the counter reaches the wait.
    // Progression 2 ignores its waits of 5. Progression 3 steps by two: four frames reach 2, which
    // is n - 2, and end there, while five visit 0, 2, 4 and miss 3, so no end comes.
    const ProgressionCase cases[] = {
        {"0: loop, end on the last tick", {2, 0, 1}, 0, 8, "0 0 0 1 2 2* 0 0"},
        {"0: a last frame of wait 0 ends at once", {1, 0}, 0, 6, "0 0 1* 0 0 1*"},
        {"5 is 0", {2, 0, 1}, 5, 7, "0 0 0 1 2 2* 0"},
        {"1: loop, never ends", {2, 0, 1}, 1, 7, "0 0 0 1 2 2 0"},
        {"2: one frame per tick", {5, 5, 5}, 2, 6, "1 2 0* 1 2 0*"},
        {"3: odd count wraps without an end", {0, 0, 0, 0, 0}, 3, 6, "0 2 4 0 2 4"},
        {"3: even count ends on n - 2", {0, 0, 0, 0}, 3, 4, "0 2* 0 2*"},
        {"6: once and hold", {0, 0, 0}, 6, 5, "0 1 2 2 2"},
        {"7: hold", {0, 0, 0}, 7, 3, "0 0 0"},
        {"9: jump to the last frame", {0, 0, 0}, 9, 2, "2 2"},
        {"10: backwards from the last frame", {0, 0, 0}, 10, 6, "2 1 0* 2 1 0*"},
        {"11: twice as fast, then hold", {0, 0, 0, 0, 0}, 11, 4, "0 2 4 4"},
    };
    for (const ProgressionCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        Start(c.waits, c.p);
        EXPECT_EQ(Trace(c.p, c.iTicks), c.pszTrace);
    }
    Start({0, 0, 0}, 8);
    // The frame is set by hand after Start, so the 0 in the trace has to come from the tick
    // itself.
    mSprite.mulCurrentFrame = 2;
    EXPECT_EQ(Trace(8, 1), "0");
}

TEST_F(SpriteAnimation, RandomStartWaitsForTheGenerator)
{
    // The same seed is used twice: once to count the draws the sprite will reject, then again so
    // that the sprite receives those same draws.
    srand(7);
    int iHeld = 0;
    // A draw above the limit holds frame 0 for one more tick; the first draw at or below it lets
    // the row go on.
    while (rand() > 8589933)
        ++iHeld;
    srand(7);
    // This relies on Start and the first tick taking no number from the generator. One extra draw
    // would shift the sequence against iHeld.
    Start({0, 0}, 4);
    EXPECT_EQ(Trace(4, 1), "0");  // the first tick shows frame 0 without asking
    std::string strExpected;
    // Three rejected draws, for example, give "0 0 0 1" over four ticks; with none the string is
    // just "1".
    for (int i = 0; i < iHeld; ++i)
        strExpected += "0 ";
    EXPECT_EQ(Trace(4, iHeld + 1), strExpected + "1");
}

using SpriteAnimationDeathTest = SpriteAnimation;

TEST_F(SpriteAnimationDeathTest, AnUnknownProgressionIsFatal)
{
    Start({0, 0}, 0);
    // EXPECT_EXIT matches this text as a regular expression against the error output of a child
    // process, so the exit does not end the test program.
    const std::string strMessage = "ALARM : Unknown frame progression in sprite " + std::to_string(mSprite.mulSpriteID);
    EXPECT_EXIT(mSprite.IncrementFrame(12), ::testing::ExitedWithCode(255), strMessage);
}

TEST_F(SpriteAnimation, ModulatedWaitsScaleAndOnlyLoopsAdvance)
{
    // A factor of 2 turns the waits of 1 into 2, so a frame shows for three ticks and the end
    // falls on the sixth.
    Start({1, 1}, 0);
    std::string s;
    for (int i = 0; i < 7; ++i)
    {
        const uint32_t ulEnded = mSprite.IncrementFrameModulated(2.0f, 0);
        s += (s.empty() ? "" : " ") + std::to_string(mSprite.mulCurrentFrame) + (ulEnded ? "*" : "");
    }
    EXPECT_EQ(s, "0 0 0 1 1 1* 0");
    // The seventh tick left frame 0 with counter 0. Under progression 1 the modulated call changes
    // neither and reports no end.
    EXPECT_EQ(mSprite.IncrementFrameModulated(2.0f, 1), 0u);
    EXPECT_EQ(mSprite.mulCurrentFrame, 0u);
    EXPECT_EQ(mSprite.mulWaitCounter, 0u);
    // A factor that gives no number counts as no wait.
    Start({3, 3}, 0);
    // The first tick only wraps the counter to 0. With a wait of 3 the second would still show
    // frame 0, so reaching frame 1 proves that the wait counted as 0.
    mSprite.IncrementFrameModulated(-1.0f, 0);
    mSprite.IncrementFrameModulated(-1.0f, 0);
    EXPECT_EQ(mSprite.mulCurrentFrame, 1u);
}

TEST_F(SpriteAnimation, PerformResultsAndTheFreeze)
{
    // The frames shown are 0, 1, 1, 2, 0. The done value 1 puts the action's moment at frame 1,
    // counter 0, which is the second tick and the 0 in the string; the 3 falls on the fourth tick,
    // the end of the last frame.
    Start({0, 1, 0}, 0, 1);
    std::string s;
    for (int i = 0; i < 5; ++i)
        s += std::to_string(mSprite.PerformVirginIncrement(0));
    EXPECT_EQ(s, "20232");
    mWorld.mbFrozen = true;
    // These are kept to show that the four calls below leave the animation where it was, whichever
    // way it is advanced.
    const uint32_t ulFrame = mSprite.mulCurrentFrame, ulWait = mSprite.mulWaitCounter;
    EXPECT_EQ(mSprite.PerformVirginIncrement(0), RZPR_RUNNING);
    EXPECT_EQ(mSprite.PerformIncrementModulated(1.0f, 0), RZPR_RUNNING);
    // Progression 2 moves on every tick when not frozen, so a missed freeze would show at once.
    EXPECT_EQ(mSprite.IncrementFrame(2), 0u);
    EXPECT_EQ(mSprite.IncrementFrameModulated(1.0f, 0), 0u);
    EXPECT_EQ(mSprite.mulCurrentFrame, ulFrame);
    EXPECT_EQ(mSprite.mulWaitCounter, ulWait);
    mWorld.mbFrozen = false;
    // Starting again gives the modulated call the same beginning; with a factor of 1 it must
    // return the same sequence.
    Start({0, 1, 0}, 0, 1);
    s.clear();
    for (int i = 0; i < 5; ++i)
        s += std::to_string(mSprite.PerformIncrementModulated(1.0f, 0));
    EXPECT_EQ(s, "20232");
}

TEST_F(SpriteAnimation, VirginIncrementFollowsATurnAtOnce)
{
    Start({0, 0}, 1);
    // Only the heading changes here, so the row is still the old one until the increment picks row
    // 5.
    mSprite.mulHeading = 5;
    mSprite.PerformVirginIncrement(1);
    EXPECT_EQ(mSprite.mulCurrentRow, 5u);
    // A turn moves one heading per call: from 5 towards 7 it stops at 6. With the goal then set to
    // 6 there is nothing left to turn, and PerformTurnFast returns false.
    mSprite.mulGoalHeading = 7;
    EXPECT_TRUE(mSprite.PerformTurn());
    EXPECT_EQ(mSprite.mulCurrentRow, 6u);
    mSprite.mulGoalHeading = 6;
    EXPECT_FALSE(mSprite.PerformTurnFast());
}

namespace
{
// ulFrame and ulTick are the expected frame and wait counter at which the action counts as done.
struct DoneCase
{
    std::vector<uint16_t> waits;
    uint16_t uwDone;
    uint32_t ulFrame, ulTick;
};
}  // namespace

TEST_F(SpriteAnimation, ActionDoneMoments)
{
    // In {3, 4, 5, 6} a done value of 3 names the last frame, so the moment moves back to frame 2
    // at counter 5, its full wait. A done value of 9 lies beyond the row and is treated as the
    // last frame. Where the moment never comes, the expected frame is one that the row does not
    // have.
    const DoneCase cases[] = {
        {{1}, 0, 761, 1984},   // one frame, too short: never
        {{2}, 0, 0, 1},        // one frame long enough: its second tick
        {{0, 4, 4}, 0, 1, 0},  // first frame without wait: the next frame
        {{3, 4, 4}, 0, 0, 1},
        {{3, 4, 4}, 1, 1, 0},
        {{3, 4, 5, 6}, 3, 2, 5},  // the last frame: the last tick of the one before
        {{3, 4, 5, 6}, 9, 2, 5},
        {{3, 4}, 1, 0xFFFF, 0},  // the last of two: never
    };
    for (const DoneCase& c : cases)
    {
        Start(c.waits, 0, c.uwDone);
        mSprite.InitializeActionDone(1);
        EXPECT_EQ(mSprite.mulActionDoneFrame, c.ulFrame) << c.waits.size() << " frames, done " << c.uwDone;
        EXPECT_EQ(mSprite.mulActionDoneTick, c.ulTick) << c.waits.size() << " frames, done " << c.uwDone;
    }
}

TEST_F(SpriteAnimation, ChoosingAnimationsAndStartingFrames)
{
    // A code has 16 rows, one per heading, in the order of the Add calls: code 1 has rows 0 to 15
    // and code 2 has rows 16 to 31.
    mProfile.Add(1, Row({0, 1, 2}, {0, 0, 0}, 1));
    mProfile.Add(2, Row({0, 1, 2, 3}, {0, 0, 0, 0}, 2));
    mProfile.Give(mSprite);
    EXPECT_TRUE(mSprite.HasAnimation(1));
    EXPECT_FALSE(mSprite.HasAnimation(3));
    EXPECT_FALSE(mSprite.HasAnimation(600));
    // Headings wrap at 16, so 19 becomes 3.
    mSprite.ForceAnimation(1, 19);
    EXPECT_EQ(mSprite.mulHeading, 3u);
    EXPECT_EQ(mSprite.mulGoalHeading, 3u);
    EXPECT_EQ(mSprite.mulCurrentRow, 3u);
    mSprite.mulCurrentFrame = 2;
    mSprite.mulWaitCounter = 1;
    // The same animation in another direction keeps frame and counter.
    mSprite.ForceAnimation(1, 4);
    EXPECT_EQ(mSprite.mulCurrentRow, 4u);
    EXPECT_EQ(mSprite.mulCurrentFrame, 2u);
    EXPECT_EQ(mSprite.mulWaitCounter, 1u);
    // A direction of -1 keeps the heading, which is 4 by now, so the row is 16 + 4 = 20. A
    // different code also resets frame and counter.
    mSprite.ForceAnimation(2, -1);
    EXPECT_EQ(mSprite.mulCurrentRow, 20u);
    EXPECT_EQ(mSprite.mulCurrentFrame, 0u);
    EXPECT_EQ(mSprite.mulWaitCounter, 0u);

    // Row 20 has four frames and done value 2. Progression 5 starts on the done frame, 9 and 10 on
    // the last one. A counter of 0xFFFFFFFF wraps to 0 on the first tick, so the starting frame
    // gets its full time; 7 starts at 0.
    struct
    {
        RZframeProgression p;
        uint32_t ulFrame, ulWait;
    } const starts[] = {{0, 0, 0xFFFFFFFF}, {4, 0, 0xFFFFFFFF}, {5, 2, 0xFFFFFFFF}, {7, 0, 0},
                        {9, 3, 0xFFFFFFFF}, {10, 3, 0xFFFFFFFF}, {11, 0, 0xFFFFFFFF}};
    for (const auto& c : starts)
    {
        // Going back to code 1 makes the request for code 2 a change again; without it
        // MaybeInitializeFrame would return false from the second case on.
        mSprite.ForceAnimation(1, -1);
        mSprite.mulCurrentRow = 20;  // the caller has chosen code 2's row
        // A direction that is not zero is set first, so the check below can tell that starting a
        // frame clears it.
        mSprite.mv3Direction3D = KWGeoVector3D(1.0f, 2.0f, 3.0f);
        EXPECT_TRUE(mSprite.MaybeInitializeFrame(2, c.p));
        EXPECT_EQ(mSprite.mulCurrentFrame, c.ulFrame) << "progression " << c.p;
        EXPECT_EQ(mSprite.mulWaitCounter, c.ulWait) << "progression " << c.p;
        EXPECT_EQ(mSprite.mv3Direction3D.x, 0.0f);
        EXPECT_FALSE(mSprite.MaybeInitializeFrame(2, 0));
    }
    // The last case left frame 0, so the 3 comes from this call: true selects the last frame of
    // the row.
    mSprite.ResetSpriteFrame(true);
    EXPECT_EQ(mSprite.mulCurrentFrame, 3u);
    EXPECT_EQ(mSprite.mulWaitCounter, 0xFFFFFFFFu);
    srand(3);
    // The remainder is taken by 4, the number of frames in row 20. The random choice must leave
    // the wait counter alone.
    const uint32_t ulExpected = static_cast<uint32_t>(rand()) % 4u;
    srand(3);
    mSprite.mulWaitCounter = 1;
    mSprite.ForceRandomSpriteFrame();
    EXPECT_EQ(mSprite.mulCurrentFrame, ulExpected);
    EXPECT_EQ(mSprite.mulWaitCounter, 1u);
}

TEST_F(SpriteAnimation, SubstitutionsChainAndRestore)
{
    mSprite.ReplaceAnim(10, 11);
    // The entry for 10 now points to 12 and no entry is added for 11, so the count stays at 1.
    mSprite.ReplaceAnim(11, 12);  // re-targets the chain
    EXPECT_EQ(mSprite.GetReplacement(10), 12u);
    EXPECT_EQ(mSprite.GetNumberOfReplacements(), 1u);
    mSprite.ReplaceAnim(10, 13);
    EXPECT_EQ(mSprite.GetReplacement(10), 13u);
    mSprite.ReplaceAnim(20, 21);
    mSprite.RestoreAnim(10);
    EXPECT_EQ(mSprite.GetReplacement(10), 10u);
    EXPECT_EQ(mSprite.GetReplacement(20), 21u);
    // Restoring a code without a substitution changes nothing; the one left is 20 to 21.
    mSprite.RestoreAnim(99);
    EXPECT_EQ(mSprite.GetNumberOfReplacements(), 1u);
}

TEST_F(SpriteAnimation, AlternateProfileAndSynchronisation)
{
    Profile alternate;
    alternate.Add(1, Row({5, 6}, {0, 0}));
    mProfile.Add(1, Row({0, 1, 2}, {0, 0, 0}));
    mProfile.Add(3, Row({0, 1, 2}, {0, 0, 0}));
    mProfile.Give(mSprite);
    alternate.Give(mSprite, true);
    mSprite.ForceAnimation(3, 2);
    mSprite.ForceAnimation(1, 2);
    // Frame 2 exists in the normal row but not in the alternate one, which has two frames. The
    // switch keeps the row and falls back to frame 0.
    mSprite.mulCurrentFrame = 2;
    mSprite.SwitchAlternateProfile();
    EXPECT_TRUE(mSprite.mbAlternate);
    EXPECT_EQ(mSprite.mulCurrentRow, 2u);
    EXPECT_EQ(mSprite.mulCurrentFrame, 0u);  // beyond the new row
    EXPECT_EQ(mSprite.GetBankIDFor(2, 1), 6u);
    mSprite.SwitchAlternateProfile();

    RZSprite other(0);
    mProfile.Give(other);
    // In this profile code 3 begins at row 16, so heading 9 puts the other sprite on row 25.
    other.ForceAnimation(3, 9);
    other.mulCurrentFrame = 1;
    other.mulWaitCounter = 4;
    // With true the other sprite's heading is used for the row: code 1 at heading 9 is row 9.
    // Frame and counter are copied as well.
    mSprite.SynchronizeAnimation(&other, 1, true);
    EXPECT_EQ(mSprite.mulCurrentAnimation, 1u);
    EXPECT_EQ(mSprite.mulCurrentRow, 9u);
    EXPECT_EQ(mSprite.mulCurrentFrame, 1u);
    EXPECT_EQ(mSprite.mulWaitCounter, 4u);
    // With false the sprite's own heading counts. It is still 2, so the call above changed the row
    // but not the heading.
    mSprite.SynchronizeAnimation(&other, 1, false);
    EXPECT_EQ(mSprite.mulCurrentRow, 2u);
    mSprite.SynchronizeAnimation(&other);
    EXPECT_EQ(mSprite.mulCurrentAnimation, 3u);
    EXPECT_EQ(mSprite.mulCurrentRow, 16u + 9u);
}

TEST_F(SpriteAnimation, StatesAndDisplayOrder)
{
    mProfile.Add(1, Row({0, 1, 2}, {0, 0, 0}));
    mProfile.Give(mSprite);
    mSprite.ForceAnimation(1, 1);
    mSprite.mulCurrentFrame = 2;
    mSprite.mulWaitCounter = 7;
    // The height is subtracted from y on the map: 20 - 5 gives the 15 expected after PopState.
    mSprite.SetPosition3D(KWGeoVector3D(10.0f, 20.0f, 5.0f));
    mSprite.ComputePositionAll();
    mSprite.PushState();
    mSprite.ForceAnimation(1, 4);
    mSprite.mulCurrentFrame = 0;
    mSprite.SetPosition3D(KWGeoVector3D(1.0f, 2.0f, 0.0f));
    mSprite.ComputePositionAll();
    mSprite.PopState();
    EXPECT_EQ(mSprite.mulCurrentRow, 1u);
    EXPECT_EQ(mSprite.mulCurrentFrame, 2u);
    EXPECT_EQ(mSprite.mulWaitCounter, 7u);
    EXPECT_EQ(mSprite.mptMap, KWGeoPoint2D(10.0f, 15.0f));
    EXPECT_EQ(mSprite.mulPositionValid, 7u);

    // With a reference the order is the reference's value moved by 0.001, down for true and up for
    // false. Without one it is the sprite's own y, 20, which also shows that PopState restored the
    // 3D position.
    const FakeElement reference(5.0f);
    mSprite.ComputeDisplayOrder(&reference, true);
    EXPECT_FLOAT_EQ(mSprite.GetDisplayOrder(), 4.999f);
    mSprite.ComputeDisplayOrder(&reference, false);
    EXPECT_FLOAT_EQ(mSprite.GetDisplayOrder(), 5.001f);
    mSprite.ComputeDisplayOrder(nullptr, false);
    EXPECT_EQ(mSprite.GetDisplayOrder(), 20.0f);
}

TEST_F(SpriteAnimation, SoundsStartOncePerFrame)
{
    // The ticks show frames 0, 0, 1, 2, 0. The second tick stays on frame 0 and gives no new
    // sound. The fifth returns to frame 0, but its sound 7 is the one frame 2 has just started, so
    // it gives 0 too.
    mProfile.Add(1, Row({0, 1, 2}, {1, 0, 0}, 0, {7, 0, 7}));
    mProfile.Give(mSprite);
    mSprite.ForceAnimation(1, 0);
    mSprite.ResetSpriteFrame(false);
    std::string s;
    for (int i = 0; i < 5; ++i)
    {
        mSprite.IncrementFrame(1);
        s += std::to_string(mSprite.GetCurrentSoundID()) + " ";
    }
    EXPECT_EQ(s, "7 0 0 7 0 ");
}

// ---- Saved form ----

namespace
{
std::string Save(RZSprite& sprite, const char* pszPath)
{
    KWFile file;
    // A function that returns a value cannot use the ASSERT macros, so a failed open is recorded
    // and the function goes on.
    EXPECT_EQ(file.Open(pszPath, KWFile::kModeWrite), 0);
    EXPECT_TRUE(sprite.Serialize(file));
    // The file is closed before it is read back, so that what was written has reached it.
    file.Close();
    return tw_test::ReadFile(pszPath);
}

template <typename T>
T At(const std::string& s, size_t pos)
{
    // Several offsets, such as 39, are not aligned for their type, so the bytes are copied instead
    // of read through a cast pointer. The range is not checked; the caller must know that the
    // string is long enough.
    T value;
    std::memcpy(&value, s.data() + pos, sizeof(T));
    return value;
}
}  // namespace

class SpriteSave : public SpriteAnimation
{
protected:
    tw_test::ScratchDir mScratch;
};

TEST_F(SpriteSave, FieldsInTheirOrderAndSaveLoadSaveIsIdentical)
{
    Profile alternate;
    mProfile.Add(1, Row({0, 1, 2}, {0, 0, 0}));
    alternate.Add(1, Row({0, 1}, {0, 0}));
    mProfile.Give(mSprite);
    alternate.Give(mSprite, true);
    mSprite.ForceAnimation(1, 3);
    mSprite.SwitchAlternateProfile();
    mSprite.mulCurrentFrame = 1;
    mSprite.mulWaitCounter = 0xFFFFFFFF;
    mSprite.muwFrameWidth = 40;
    mSprite.muwFrameHeight = 50;
    mSprite.mbDecoded = true;
    mSprite.mfDisplayOrder = 12.5f;
    mSprite.mulActionDoneFrame = 2;
    mSprite.mulActionDoneTick = 3;
    mSprite.mulFlightCountdown = 4;
    mSprite.muwLastSoundID = 5;
    mSprite.mulActionOrderID = 6;
    mSprite.maSlowMotionStates[1].mulRow = 9;
    mSprite.maSlowMotionStates[1].mulFrame = 1;
    mSprite.maSlowMotionStates[1].mptMap = KWGeoPoint2D(1.5f, 2.5f);
    mSprite.ReplaceAnim(10, 11);
    mSprite.ReplaceAnim(20, 21);
    const std::string strSaved = Save(mSprite, "a.bin");

    // Two substitutions of 8 bytes each follow the count at 247 and end at 267, so the fixed
    // offsets below lie inside the string.
    ASSERT_GT(strSaved.size(), 267u);
    EXPECT_EQ(At<uint32_t>(strSaved, 16), 3u);      // row
    EXPECT_EQ(At<uint32_t>(strSaved, 20), 1u);      // frame
    EXPECT_EQ(At<uint32_t>(strSaved, 24), 0xFFFFFFFFu);
    EXPECT_EQ(At<uint16_t>(strSaved, 28), 50u);     // height before width
    EXPECT_EQ(At<uint16_t>(strSaved, 30), 40u);
    EXPECT_EQ(At<uint32_t>(strSaved, 32), 1u);      // animation
    // The length is given because the text ends in a zero byte; without it the string would have
    // two characters.
    EXPECT_EQ(strSaved.substr(36, 3), std::string("\x01\x01\x00", 3));
    // The ghosts start at 39 and take 40 bytes each, so ghost 1 begins at 79. Four of them end at
    // 199, where the display order follows.
    EXPECT_EQ(At<uint32_t>(strSaved, 39), 0xFFFFFFFFu);  // an empty ghost
    EXPECT_EQ(At<uint32_t>(strSaved, 39 + 40), 9u);      // ghost 1's row
    EXPECT_EQ(At<uint32_t>(strSaved, 39 + 40 + 16), 0u); // the word with no meaning
    EXPECT_EQ(At<float>(strSaved, 39 + 40 + 20), 1.5f);
    EXPECT_EQ(At<float>(strSaved, 199), 12.5f);
    EXPECT_EQ(strSaved[207], 0);                         // reference flag
    EXPECT_EQ(At<uint32_t>(strSaved, 208), 0xFFFFFFFFu); // no reference element
    EXPECT_EQ(At<uint32_t>(strSaved, 212), 2u);
    EXPECT_EQ(At<uint32_t>(strSaved, 216), 3u);
    EXPECT_EQ(At<uint32_t>(strSaved, 220), 4u);
    EXPECT_EQ(At<uint16_t>(strSaved, 224), 5u);
    EXPECT_EQ(At<uint32_t>(strSaved, 226), 6u);
    EXPECT_EQ(At<float>(strSaved, 230 + 8), 1.0f);       // the box (0, 0)-(1, 1)
    EXPECT_EQ(At<uint32_t>(strSaved, 247), 2u);
    EXPECT_EQ(At<uint32_t>(strSaved, 251), 10u);
    EXPECT_EQ(At<uint32_t>(strSaved, 255), 11u);
    EXPECT_EQ(At<uint32_t>(strSaved, 259), 20u);

    // The owner loads the profiles first; the loaded flag switches to the alternate one.
    RZSprite loaded(0);
    mProfile.Give(loaded);
    alternate.Give(loaded, true);
    // This substitution is not in the file. Loading must replace the table and not add to it, so
    // 30 has to map to itself afterwards.
    loaded.ReplaceAnim(30, 31);
    {
        KWFile file;
        ASSERT_EQ(file.Open("a.bin", KWFile::kModeRead), 0);
        ASSERT_TRUE(loaded.Serialize(file));
    }
    EXPECT_TRUE(loaded.mbAlternate);
    EXPECT_EQ(loaded.GetReplacement(30), 30u);
    EXPECT_EQ(loaded.GetReplacement(20), 21u);
    // Comparing the two files whole also covers the bytes that have no check of their own above.
    EXPECT_EQ(Save(loaded, "b.bin"), strSaved);
}

TEST_F(SpriteSave, AFileCutShortIsReportedAndRefused)
{
    mSprite.ReplaceAnim(10, 11);
    const std::string strSaved = Save(mSprite, "a.bin");
    // The cuts fall after the row, inside ghost 1, inside the reference element, inside the box
    // and inside the first substitution.
    for (size_t cut : {size_t(20), size_t(100), size_t(210), size_t(240), size_t(253)})
    {
        tw_test::WriteFile("cut.bin", strSaved.substr(0, cut));
        RZSprite loaded(0);
        KWFile file;
        ASSERT_EQ(file.Open("cut.bin", KWFile::kModeRead), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(loaded.Serialize(file)) << cut;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Serialize failed reason is"), std::string::npos);
    }
    // A substitution count beyond the file is refused before anything is read.
    std::string strHuge = strSaved;
    // At 8 bytes a pair this count asks for 2 to the power 33 bytes, a product that would wrap to
    // 0 in 32 bits.
    const uint32_t ulHuge = 0x40000000;
    std::memcpy(&strHuge[247], &ulHuge, 4);
    tw_test::WriteFile("huge.bin", strHuge);
    RZSprite loaded(0);
    KWFile file;
    ASSERT_EQ(file.Open("huge.bin", KWFile::kModeRead), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loaded.Serialize(file));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.GetNumberOfReplacements(), 0u);
}
