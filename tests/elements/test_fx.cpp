// Animated scenery: the type-word checks, the effect record with its bad
// forms, the saved background under a ground effect and its restoring, the
// paint requests into the background picture, the grey zones, the patch's
// transition tick, the masked parts' rate and the saved sections.
#include "FxTestSupport.h"

#include "RZGreyZone.h"
#include "RZPatch.h"
#include "RZSpriteSound.h"

using fx_test::FxTest;

namespace
{
// Frame 0 of the bank, with the key pixel at its second line's start.
const std::vector<uint16_t> kFrame0 = {4369, 8738, 13107, 17476, 0x07C0, 21845, 26214, 30583,
                                       34952, 39321, 43690, 48059};
// Frame 2, its shadow pixel re-keyed to the world's shadow colour.
const std::vector<uint16_t> kFrame2 = {100, sprite_test::kShadow16, 300, 400, 500, 600,
                                       700, 800, 900, 1000, 1100, 1200};

// What a keyed paint of frame 0 leaves over the pixels below.
std::vector<uint16_t> Over(const std::vector<uint16_t>& frame, const std::vector<uint16_t>& below)
{
    // Only the key colour 0x07C0 lets the lower pixel through. With kFrame0 that is index 4, so
    // eleven pixels come from the frame and one from below. Both vectors must have the same
    // length, since the frame is indexed by the size of the other.
    std::vector<uint16_t> v = below;
    for (size_t i = 0; i < v.size(); ++i)
        if (frame[i] != 0x07C0)
            v[i] = frame[i];
    return v;
}

// Plays the row until the frame is reached (a few ticks at most).
void PlayTo(RZElementFX& fx, uint32_t ulFrame)
{
    // The limit of 20 ticks turns an animation that never gets there into a failed check instead
    // of an endless loop. If the frame is already current, no tick is spent.
    for (int i = 0; i < 20 && fx.GetSprite()->mulCurrentFrame != ulFrame; ++i)
        fx.Hourglass();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(fx.GetSprite()->mulCurrentFrame, ulFrame);
}
}  // namespace

TEST(FxDeathTest, AFailedTypeCheckEndsTheProgramNamingClassAndWord)
{
    // The threadsafe style starts the test program anew for each death test instead of only
    // forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        uint32_t ulType;
        bool bMasked;
        const char* pszMessage;
    } cases[] = {
        {RZElementType::kObject, false, "RZElementFX: type word 3 failed assertion `IsFX\\(\\)'"},
        {RZElementType::kPC, false, "RZElementFX: type word 12 failed assertion `IsFX\\(\\)'"},
        {RZElementType::kFXBase, true, "RZElementFXMasked: type word 1 failed assertion `IsFXMasked\\(\\)'"},
        {RZElementType::kFXTarget, true, "RZElementFXMasked: type word 9 failed assertion `IsFXMasked\\(\\)'"},
    };
    // Each constructor runs in a child process that must end with code 255; one that returns
    // normally fails the case. Words 1 and 9 are refused only by the masked class, since the next
    // test builds plain effects with both. The parentheses in the messages are escaped because
    // they are matched as regular expressions.
    for (const auto& c : cases)
        EXPECT_EXIT(
            {
                if (c.bMasked)
                    RZElementFXMasked fx(c.ulType);
                else
                    RZElementFX fx(c.ulType);
            },
            ::testing::ExitedWithCode(255), c.pszMessage);
}

TEST(Fx, TheKindsCarryTheirOriginCodesAndStartValues)
{
    element_test::FakeWorld world;
    RZElementFX plain(RZElementType::kFXBase), target(RZElementType::kFXTarget);
    RZElementFXMasked masked;
    EXPECT_EQ(plain.muwOriginCode, 0x1001);
    EXPECT_EQ(target.muwOriginCode, 0x1001);
    EXPECT_EQ(masked.muwOriginCode, 0x1002);
    EXPECT_EQ(masked.GetType(), RZElementType::kFXMasked);
    EXPECT_EQ(plain.mbHasShadow, 1u);
    EXPECT_EQ(plain.mulSurfaceRestore, RZElementFX::kulNoRestore);
    // The start value until a record gives its own; full.bin sets it to 2.
    EXPECT_EQ(plain.mfBaseTop, 1e15f);
    EXPECT_EQ(masked.mfAnimationRate, 1.0f);
    // With nothing installed a patch cannot make its element; the elements' factory makes a plain effect.
    EXPECT_EQ(RZLevelElementFXFactory::Get().CreateElementFX(0), nullptr);
    // From here on the factory can make elements; the null answer above depends on this call
    // coming after it.
    RZInstallElementFXFactory();
    std::unique_ptr<RZLevelElementFX> pMade(RZLevelElementFXFactory::Get().CreateElementFX(0));
    // The pointer is static and outlives the test. Left set, it would make the null check above
    // fail on a repeated run.
    RZLevelElementFXFactory::mpFactory = nullptr;
    auto* pFX = dynamic_cast<RZElementFX*>(pMade.get());
    ASSERT_NE(pFX, nullptr);
    EXPECT_EQ(pFX->GetType(), RZElementType::kFXBase);
}

TEST_F(FxTest, TheRecordSetsFlagsBaseLineSectorAndTheSavedBackground)
{
    // Taken before the effect is loaded, as the reference for the pixels it has to save: 4 by 3 of
    // them at (40, 30).
    const std::vector<uint16_t> below = Pixels(mWorld.mulBackground, 40, 30, 44, 33);
    RZElementFX* pFX = Load("full.bin");
    EXPECT_EQ(pFX->mbHasShadow, 1u);
    EXPECT_TRUE(pFX->mbActive);
    EXPECT_TRUE(pFX->mbAlwaysShown);
    ASSERT_EQ(pFX->mPolyLineBase.Size(), 3u);
    for (int32_t sl = 0; sl < 3; ++sl)
        EXPECT_EQ(pFX->mPolyLineBase.GetPoints().Get(sl).x, 10.0f * static_cast<float>(sl + 1));
    EXPECT_EQ(pFX->mfBaseTop, 2.0f);
    // The record names its sector by index into the grid's table, here index 0. A record such as
    // high.bin leaves the effect without a sector.
    EXPECT_EQ(pFX->GetSector(), mpLevel->mGrid.GetSectorTable().Get(0));
    RZSprite* pSprite = pFX->GetSprite();
    EXPECT_EQ(pSprite->mptSprite, KWGeoPoint2D(40, 30));
    EXPECT_EQ(pSprite->mptFlightMap, pSprite->mptSprite);
    // Loading starts animation 0 for a free effect. One that belongs to a patch stays at
    // kNoAnimation, as the end of this test checks.
    EXPECT_EQ(pSprite->mulCurrentAnimation, 0u);
    EXPECT_NE(pFX->maulSurfaces[0], RZElement::kulNoSurface);
    ASSERT_NE(pFX->mulSurfaceRestore, RZElementFX::kulNoRestore);
    // The box is relative to the sprite's position, not to the map: (0, 0) to (4, 3) stands for
    // (40, 30) to (44, 33). The saved surface uses the same coordinates.
    EXPECT_EQ(pFX->mBoxRestore, KWGeoBoundingBox2D(0.0f, 0.0f, 4.0f, 3.0f));
    EXPECT_EQ(Pixels(pFX->mulSurfaceRestore, 0, 0, 4, 3), below);

    // Above the ground, masked, or a patch's (which starts its own animation): as the record says.
    RZElementFX* pHigh = Load("high.bin");
    EXPECT_EQ(pHigh->mulSurfaceRestore, RZElementFX::kulNoRestore);
    EXPECT_FALSE(pHigh->mbAlwaysShown);
    EXPECT_EQ(pHigh->mbHasShadow, 0u);
    EXPECT_EQ(pHigh->GetSector(), nullptr);
    // The same record gives a plain effect a saved background, so it is the masked class that
    // makes the difference here.
    RZElementFX* pMasked = Load<RZElementFXMasked>("ground.bin", RZElementType::kFXMasked);
    EXPECT_EQ(pMasked->mulSurfaceRestore, RZElementFX::kulNoRestore);
    RZPatch patch;
    RZElementFX* pDoor = Load("ground.bin", RZElementType::kFXBase, &patch);
    EXPECT_EQ(pDoor->GetSprite()->mulCurrentAnimation, kNoAnimation);
    EXPECT_NE(pDoor->mulSurfaceRestore, RZElementFX::kulNoRestore);
}

TEST_F(FxTest, BadRecordsStopTheLoadingNamingTheRecord)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The number of points is compared with the bytes left in the record, so 40 points against 12
    // bytes stop at the count. The texts may be parts of the real message, since they are searched
    // for anywhere in the child's stderr.
    const struct
    {
        const char* pszRecord;
        const char* pszMessage;
    } cases[] = {
        {"cut_1.bin", "Animation record is cut short"},
        {"cut_points.bin", "Animation record counts 2 base-line points, more than the 4 bytes left can hold"},
        {"cut_14.bin", "Animation record is cut short"},
        {"cut_placement.bin", "Animation record is cut short in its sprite placement"},
        {"count_40.bin", "Animation record counts 40 base-line points, more than the 12 bytes left can hold"},
        {"count_max.bin", "Animation record counts 65535 base-line points"},
        {"sector_999.bin", "Animation record names sector 999"},
    };
    // The child leaves with code 0 if the record loads or its file cannot be opened. Neither
    // matches the expected 255, so a missing fixture cannot pass for a refused record.
    for (const auto& c : cases)
        EXPECT_EXIT(
            {
                RZElementFX fx(RZElementType::kFXBase);
                KWFile file;
                if (file.Open(c.pszRecord, KWFile::kModeRead) == 0)
                    fx.InitializeFromProtoStream(file);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.pszMessage)
            << c.pszRecord;
}

TEST_F(FxTest, TheBackgroundIsSavedOnceOrTheEffectHasLeftTheMap)
{
    // In edge.bin the sprite stands at x -2, so columns 0 and 1 of the frame lie off the map and
    // the saved part runs from 2 to 4. The warned cases have an empty box because nothing is saved
    // and no box is compared.
    const struct
    {
        const char* pszRecord;
        bool bWarned;
        KWGeoBoundingBox2D box;
    } cases[] = {
        {"ground.bin", false, {0.0f, 0.0f, 4.0f, 3.0f}},
        // Partly left of the map: the part on the map, the surface as wide as the box's right.
        {"edge.bin", false, {2.0f, 0.0f, 4.0f, 3.0f}},
        {"far_left.bin", true, {}},
        {"far_right.bin", true, {}},
        // A frame drawn left of the sprite position gives a negative left.
        {"left.bin", true, {}},
    };
    for (const auto& c : cases)
    {
        ::testing::internal::CaptureStderr();
        RZElementFX* pFX = Load(c.pszRecord);
        const std::string strErr = ::testing::internal::GetCapturedStderr();
        // Only the fixed beginning of the message is searched for, up to the opening bracket.
        const bool bWarned = strErr.find("DAS GEHT NICHT ! RZElementFX has left time-space continuum (") !=
                             std::string::npos;
        EXPECT_EQ(bWarned, c.bWarned) << c.pszRecord << strErr;
        // The warning and a saved surface exclude each other: an effect that is reported keeps
        // kulNoRestore.
        EXPECT_EQ(pFX->mulSurfaceRestore == RZElementFX::kulNoRestore, c.bWarned) << c.pszRecord;
        if (!c.bWarned)
        {
            EXPECT_EQ(pFX->mBoxRestore, c.box) << c.pszRecord;
        }
    }

    // Saved once: a second call keeps the first pixels.
    const std::vector<uint16_t> before = Pixels(mWorld.mulBackground, 40, 30, 44, 33);
    RZElementFX* pFX = Load("ground.bin");
    // The whole picture gets one new colour, so a second saving that replaced the first would
    // bring back 0x1234 instead of the old pixels.
    mpDraw->Fill(mWorld.mulBackground, nullptr, 0x1234, 0);
    pFX->InitializeBackgroundRestoration();
    pFX->RestoreBackground();
    EXPECT_EQ(Pixels(mWorld.mulBackground, 40, 30, 44, 33), before);
    // The column just right of the box, x 44, keeps the fill colour: restoring writes no further
    // than the saved width.
    EXPECT_EQ(Pixels(mWorld.mulBackground, 44, 30, 45, 33), std::vector<uint16_t>(3, 0x1234));
}

TEST_F(FxTest, TheRestoreBoxesAreThePartOfTheSavedBackgroundInTheView)
{
    RZElementFX* pFX = Load("ground.bin");
    RZElementFX* pEdge = Load("edge.bin");
    // The saved area is cut by the view; the source is then taken relative to the sprite, and the
    // destination relative to the view's corner plus the offset. In the second case (40, 30)-(44,
    // 33) cut by a view from (42, 31) leaves (42, 31)-(44, 33). Less the sprite's (40, 30) that is
    // (2, 1)-(4, 3), and less the view's corner plus (5, 7) it is (5, 7)-(7, 9).
    const struct
    {
        RZElementFX* pFX;
        KWGeoBoundingBox2D view;
        KWGeoVector2D offset;
        bool bAnswer;
        KWGeoBoundingBox2D source, destination;
    } cases[] = {
        {pFX, {0.0f, 0.0f, 128.0f, 96.0f}, {0.0f, 0.0f}, true, {0.0f, 0.0f, 4.0f, 3.0f}, {40.0f, 30.0f, 44.0f, 33.0f}},
        {pFX, {42.0f, 31.0f, 100.0f, 100.0f}, {5.0f, 7.0f}, true, {2.0f, 1.0f, 4.0f, 3.0f}, {5.0f, 7.0f, 7.0f, 9.0f}},
        {pFX, {20.0f, 20.0f, 41.0f, 31.0f}, {0.0f, 0.0f}, true, {0.0f, 0.0f, 1.0f, 1.0f}, {20.0f, 10.0f, 21.0f, 11.0f}},
        {pFX, {50.0f, 50.0f, 60.0f, 60.0f}, {0.0f, 0.0f}, false, {}, {}},
        {pEdge, {0.0f, 0.0f, 128.0f, 96.0f}, {0.0f, 0.0f}, true, {2.0f, 0.0f, 4.0f, 3.0f}, {0.0f, 10.0f, 2.0f, 13.0f}},
    };
    for (const auto& c : cases)
    {
        KWGeoBoundingBox2D source, destination;
        ASSERT_EQ(c.pFX->GenerateRestoreBlitBox(c.view, source, destination, c.offset), c.bAnswer);
        // When nothing of the area is in view the answer is false and the two boxes carry no
        // promise.
        if (c.bAnswer)
        {
            EXPECT_EQ(source, c.source);
            EXPECT_EQ(destination, c.destination);
        }
    }
}

TEST_F(FxTest, AnEmptyFrameRestoresExactlyTheSavedPixelsUntilAFrameComes)
{
    // The whole picture is kept, so the later comparisons also catch a stray pixel outside the
    // effect's box.
    const std::vector<uint16_t> original = Whole(mWorld.mulBackground);
    const std::vector<uint16_t> below = Pixels(mWorld.mulBackground, 40, 30, 44, 33);
    RZElementFX* pFX = Load("ground.bin");
    pFX->BlitToBackground(mWorld.mulBackground, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    // The flag marks that a frame of this effect is painted into the background and has to be
    // taken out again.
    EXPECT_TRUE(pFX->mbOnBackground);
    EXPECT_EQ(Pixels(mWorld.mulBackground, 40, 30, 44, 33), Over(kFrame0, below));

    // Frame 1 is the empty one: painting it means putting the saved pixels back and clearing the
    // flag.
    PlayTo(*pFX, 1);
    pFX->BlitToBackground(mWorld.mulBackground, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    EXPECT_FALSE(pFX->mbOnBackground);
    EXPECT_EQ(Whole(mWorld.mulBackground), original);
    // Still empty: nothing shows.
    pFX->BlitToBackground(mWorld.mulBackground, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    EXPECT_EQ(Whole(mWorld.mulBackground), original);

    PlayTo(*pFX, 2);
    pFX->BlitToBackground(mWorld.mulBackground, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    // Compared with the frame itself and not through Over, because frame 2 covers all twelve
    // pixels.
    EXPECT_EQ(Pixels(mWorld.mulBackground, 40, 30, 44, 33), kFrame2);
    // Painting through BlitToBackground does not invalidate the world's background; BlitToMap,
    // tested next, does so on each call.
    EXPECT_EQ(mWorld.mulInvalidated, 0u);

    // Its own Render at an empty frame shows the saved pixels on the playfield and restores the background.
    PlayTo(*pFX, 1);
    // Set by hand, so that Render meets an effect marked as painted whose current frame is empty.
    pFX->mbOnBackground = true;
    const std::vector<uint16_t> playfield = Whole(mulPlayfield);
    pFX->Render(mulPlayfield, KWGeoBoundingBox2D(20.0f, 20.0f, 120.0f, 90.0f), KWGeoVector2D(3.0f, 4.0f), 0);
    EXPECT_FALSE(pFX->mbOnBackground);
    EXPECT_EQ(Whole(mWorld.mulBackground), original);
    std::vector<uint16_t> expected = playfield;
    // The sprite's (40, 30) less the view's corner (20, 20) plus the offset (3, 4) gives (23, 14).
    // The first pixel is therefore at index 14 * 128 + 23 = 1815 of the playfield.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            expected[static_cast<size_t>((14 + y) * 128 + 23 + x)] = below[static_cast<size_t>(y * 4 + x)];
    EXPECT_EQ(Whole(mulPlayfield), expected);
}

TEST_F(FxTest, BlitToMapPaintsTheWholeFrameAtItsOffsetAndInvalidatesTheBackground)
{
    const std::vector<uint16_t> original = Whole(mWorld.mulBackground);
    const std::vector<uint16_t> below = Pixels(mWorld.mulBackground, 40, 30, 44, 33);
    RZElementFX* pFX = Load("ground.bin");
    pFX->BlitToMap();
    EXPECT_EQ(mWorld.mulInvalidated, 1u);
    EXPECT_TRUE(pFX->mbOnBackground);
    EXPECT_EQ(Pixels(mWorld.mulBackground, 40, 30, 44, 33), Over(kFrame0, below));
    PlayTo(*pFX, 1);
    pFX->BlitToMap();
    // An empty frame invalidates the background too, since taking the old frame out also changes
    // the picture.
    EXPECT_EQ(mWorld.mulInvalidated, 2u);
    EXPECT_EQ(Whole(mWorld.mulBackground), original);

    // The frame's offset (-2, 1) places it; no view clips it.
    ::testing::internal::CaptureStderr();
    // This record draws the leaving warning while loading, so stderr is captured only to keep it
    // out of the test's output.
    RZElementFX* pLeft = Load("left.bin");
    ::testing::internal::GetCapturedStderr();
    // The sprite's (40, 30) plus the frame's offset (-2, 1) is (38, 31), and the 4 by 3 frame ends
    // at (42, 34).
    const std::vector<uint16_t> belowLeft = Pixels(mWorld.mulBackground, 38, 31, 42, 34);
    pLeft->BlitToMap();
    EXPECT_EQ(Pixels(mWorld.mulBackground, 38, 31, 42, 34), Over(kFrame0, belowLeft));
    EXPECT_EQ(mWorld.mulInvalidated, 3u);
}

TEST_F(FxTest, UnderAGreyZoneTheFrameIsDecodedInTheWorldsGreyColour)
{
    RZElementFX* pPlain = Load("grey.bin");
    // Drawn before any zone is attached, as the reference for the ungreyed picture.
    pPlain->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    const std::vector<uint16_t> plain = Pixels(mulPlayfield, 40, 30, 44, 33);
    EXPECT_TRUE(mWorld.mvecPinkAsked.empty());

    // A free effect in a motion area that its grey zone hides; the zone's known flag picks the shade.
    RZGreyZone zone;
    mpRoom->mpGreyZone = &zone;
    // The free effect finds its grey zone through its sector, so pointing the sprite at the room
    // is enough. The other effect gets the zone from its patch.
    pPlain->GetSprite()->mpSector = mpRoom;
    const struct
    {
        bool bPatch, bKnown;
        uint16_t uwPink;
    } cases[] = {{false, false, 0xF800}, {false, true, 0x001F}, {true, false, 0xF800}, {true, true, 0x001F}};
    // Filled in the order of the cases: 0 and 1 are the free effect with the zone unknown and
    // known, 2 and 3 the patch's in the same order.
    std::vector<std::vector<uint16_t>> drawn;
    RZPatch patch;
    patch.mpGreyZone = &zone;
    patch.mbGreyed = true;
    RZElementFX* pDoor = Load("grey.bin", RZElementType::kFXBase, &patch);
    // A patch's effect does not start its own animation, so without this there would be no frame
    // to draw.
    pDoor->GetSprite()->ForceAnimation(0, 0);
    for (const auto& c : cases)
    {
        zone.mbKnown = c.bKnown;
        mWorld.mvecPinkAsked.clear();
        (c.bPatch ? pDoor : pPlain)->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
        // One entry, equal to the zone's known flag: each drawing asks the world for the colour
        // exactly once.
        ASSERT_EQ(mWorld.mvecPinkAsked, std::vector<bool>{c.bKnown});
        drawn.push_back(Pixels(mulPlayfield, 40, 30, 44, 33));
        EXPECT_NE(drawn.back(), plain);
    }
    // The shade follows the colour the world answers, and a free and a patch effect agree.
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_EQ(drawn[0], drawn[2]);
    EXPECT_EQ(drawn[1], drawn[3]);
    // Shown again (or a patch not greyed): plain again, no grey asked.
    zone.mulShowCount = 1;
    // The free effect follows the zone's show count and the patch's effect the patch's own
    // mbGreyed, so both have to change before both are drawn plain.
    patch.mbGreyed = false;
    mWorld.mvecPinkAsked.clear();
    for (RZElementFX* p : {pPlain, pDoor})
    {
        p->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
        EXPECT_EQ(Pixels(mulPlayfield, 40, 30, 44, 33), plain);
    }
    EXPECT_TRUE(mWorld.mvecPinkAsked.empty());
    // The zone is local to this test while the room belongs to the level, so the pointer must not
    // stay behind when the zone is destroyed.
    mpRoom->mpGreyZone = nullptr;
    patch.mpGreyZone = nullptr;
}

TEST_F(FxTest, APatchChangingConfigurationPlaysBackwardsThenFinishesTheChange)
{
    RZPatch patch;
    for (int i = 0; i < 3; ++i)
        patch.mConfigurations.InsertLast(RZPatch::Configuration());
    patch.mConfigurations[2].mulAnimation = 0;
    RZElementFX* pFX = Load("ground.bin", RZElementType::kFXBase, &patch);
    // The link goes both ways: the effect was given the patch while loading, and the patch needs
    // the effect in return.
    patch.mpElement = pFX;
    RZSprite* pSprite = pFX->GetSprite();
    // Played backwards, the row starts from its last frame, 2.
    pFX->ForceAnimation(0, true);

    // From configuration 1 to 2: frames 2, 1, 0 and then the change is finished once.
    patch.mulCurrent = 1;
    patch.mulTarget = 2;
    std::vector<uint32_t> frames;
    // Stops as soon as the patch has reached its target; the limit of 20 ticks ends the loop if it
    // never does.
    for (int i = 0; i < 20 && patch.mulCurrent != 2; ++i)
    {
        pFX->Hourglass();
        // A frame can stay for several ticks, so it is noted only when it changes.
        if (frames.empty() || frames.back() != pSprite->mulCurrentFrame)
            frames.push_back(pSprite->mulCurrentFrame);
    }
    EXPECT_EQ(patch.mulCurrent, 2u);
    EXPECT_EQ(frames.back(), 0u);
    // Read from the back the numbers must rise, which means that as played they never went up.
    EXPECT_TRUE(std::is_sorted(frames.rbegin(), frames.rend())) << frames.size();

    // Settled: the row plays forwards and loops, and nothing changes.
    pFX->ForceAnimation(0, false);
    frames.clear();
    for (int i = 0; i < 12; ++i)
    {
        pFX->Hourglass();
        frames.push_back(pSprite->mulCurrentFrame);
    }
    EXPECT_EQ(patch.mulCurrent, 2u);
    EXPECT_LT(std::find(frames.begin(), frames.end(), 1u), std::find(frames.begin(), frames.end(), 2u));
    // Looks for a 0 after the first 2, which proves that the row went round again. It also makes
    // sure that a 2 was there for the comparison above.
    EXPECT_NE(std::find(std::find(frames.begin(), frames.end(), 2u), frames.end(), 0u), frames.end());

    // From configuration 0 the row plays forwards, and its end finishes the change.
    patch.mulCurrent = 0;
    // The target is still 2 from the first part, so setting the current configuration back to 0 is
    // enough to begin another change.
    pFX->ForceAnimation(0, false);
    frames.clear();
    for (int i = 0; i < 20 && patch.mulCurrent != 2; ++i)
    {
        pFX->Hourglass();
        frames.push_back(pSprite->mulCurrentFrame);
    }
    EXPECT_EQ(patch.mulCurrent, 2u);
    EXPECT_LT(std::find(frames.begin(), frames.end(), 1u), std::find(frames.begin(), frames.end(), 2u));
}

TEST_F(FxTest, AMaskedPartsRateHoldsOrAdvancesItsFrame)
{
    // A rate of 1 or 0.5 lets the frame change within the 200 ticks, while 1000000 holds it at 0
    // throughout. An inactive part does not move even at rate 1.
    const struct
    {
        float fRate;
        bool bActive;
        bool bMoves;
    } cases[] = {{1.0f, true, true}, {0.5f, true, true}, {1000000.0f, true, false}, {1.0f, false, false}};
    for (const auto& c : cases)
    {
        auto* pPart = Load<RZElementFXMasked>("ground.bin", RZElementType::kFXMasked);
        pPart->mfAnimationRate = c.fRate;
        pPart->mbActive = c.bActive;
        // Begins at frame 0, so that a frame other than 0 proves movement.
        pPart->GetSprite()->ForceAnimation(0, 0);
        bool bMoved = false;
        for (int i = 0; i < 200; ++i)
        {
            // The answer is true even when the part is held or inactive.
            EXPECT_TRUE(pPart->Hourglass());
            // Kept once set, because the row can come round to frame 0 again before the loop ends.
            bMoved = bMoved || pPart->GetSprite()->mulCurrentFrame != 0;
        }
        EXPECT_EQ(bMoved, c.bMoves) << c.fRate;
    }
}

TEST_F(FxTest, TheDetailSwitchHidesOnlyFreeGroundEffectsWithoutTheirFlag)
{
    fx_test::Profiles profiles;
    profiles.mConfig.mbEffects = false;
    RZPatch patch;
    // With effects switched off only the first case is hidden. Each of the others changes one
    // thing that exempts it: the always-shown flag, a patch, a record above the ground, or the
    // masked class.
    const struct
    {
        const char* pszRecord;
        bool bAlways, bPatch, bMasked, bShown;
    } cases[] = {
        {"ground.bin", false, false, false, false}, {"ground.bin", true, false, false, true},
        {"ground.bin", false, true, false, true},   {"high.bin", false, false, false, true},
        {"ground.bin", false, false, true, true},
    };
    for (const auto& c : cases)
    {
        // Both pictures get a single colour before each case, so that any drawn pixel shows as a
        // difference.
        mpDraw->Fill(mulPlayfield, nullptr, 0x0821, 0);
        mpDraw->Fill(mWorld.mulBackground, nullptr, 0x0821, 0);
        RZElementFX* pFX = c.bMasked ? Load<RZElementFXMasked>(c.pszRecord, RZElementType::kFXMasked)
                                     : Load(c.pszRecord, RZElementType::kFXBase, c.bPatch ? &patch : nullptr);
        // Replaces what the record said, so that the case alone decides.
        pFX->mbAlwaysShown = c.bAlways;
        pFX->GetSprite()->ForceAnimation(0, 0);
        EXPECT_EQ(pFX->IsToBeDisplayed(), c.bShown) << c.pszRecord;
        pFX->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
        EXPECT_EQ(Whole(mulPlayfield) != std::vector<uint16_t>(kWidth * kHeight, 0x0821), c.bShown);
        if (!c.bMasked)
        {
            // Painting into the background has to follow the same switch as drawing, or a hidden
            // effect would stay visible there.
            pFX->BlitToBackground(mWorld.mulBackground, mView, KWGeoVector2D(0.0f, 0.0f), 0);
            EXPECT_EQ(pFX->mbOnBackground, c.bShown);
        }
    }
    // An inactive effect is neither drawn nor painted.
    profiles.mConfig.mbEffects = true;
    mpDraw->Fill(mulPlayfield, nullptr, 0x0821, 0);
    RZElementFX* pOff = Load("inactive.bin");
    pOff->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    pOff->BlitToBackground(mWorld.mulBackground, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    EXPECT_EQ(Whole(mulPlayfield), std::vector<uint16_t>(kWidth * kHeight, 0x0821));
    EXPECT_FALSE(pOff->mbOnBackground);
}

TEST(Fx, AnElementIsBehindWhenItStandsAboveTheBaseLine)
{
    element_test::FakeWorld world;
    RZElementFX fx(RZElementType::kFXBase);
    element_test::FakeElement other;
    // The height 45 counts only while there is no base line. With the line, (60, 55) is behind
    // although 55 is below 45 on the map.
    fx.GetSprite()->SetPositionMap(KWGeoPoint2D(0.0f, 45.0f));
    // Without a line, 40 is above the sprite's 45 and so behind, and 50 is not. With the line, the
    // height at x 20 is halfway between 50 and 40, so 45 divides 40 from 50. At x 40 it is halfway
    // between 40 and 60, so 50 divides 49 from 51.
    const struct
    {
        bool bLine;
        float x, y;
        bool bBehind;
    } cases[] = {
        {false, 0.0f, 40.0f, true}, {false, 0.0f, 50.0f, false},
        // Left of the first point and right of the last: that point's height.
        {true, 5.0f, 45.0f, true}, {true, 5.0f, 55.0f, false}, {true, 60.0f, 55.0f, true},
        {true, 60.0f, 65.0f, false},
        // Between two points: above or below their segment.
        {true, 20.0f, 40.0f, true}, {true, 20.0f, 50.0f, false}, {true, 30.0f, 39.0f, true},
        {true, 40.0f, 49.0f, true}, {true, 40.0f, 51.0f, false}, {true, 10.0f, 49.0f, true},
    };
    for (const auto& c : cases)
    {
        // The effect is shared by all cases, so the points of the one before have to go first.
        fx.mPolyLineBase.Delete();
        if (c.bLine)
            for (const KWGeoPoint2D& p : {KWGeoPoint2D(10, 50), KWGeoPoint2D(30, 40), KWGeoPoint2D(50, 60)})
                fx.mPolyLineBase.AddLast(p);
        other.GetSprite()->SetPositionMap(KWGeoPoint2D(c.x, c.y));
        EXPECT_EQ(fx.IsElementBehind(&other), c.bBehind) << c.x << ", " << c.y;
    }
}

TEST_F(FxTest, ShadowPixelsDarkenWhenTheElementShowsShadowsAndAFadeMixes)
{
    const std::vector<uint16_t> below = Pixels(mWorld.mulBackground, 40, 30, 44, 33);
    RZElementFX* pFX = Load("shadowed.bin");
    PlayTo(*pFX, 2);
    // With shadows off, the shadow pixel is painted in its own colour like any other, so the whole
    // frame is expected unchanged.
    pFX->mbShadow = false;
    pFX->BlitToBackground(mWorld.mulBackground, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    EXPECT_EQ(Pixels(mWorld.mulBackground, 40, 30, 44, 33), kFrame2);
    // Takes the first painting out, so that the shadow darkens the original pixels and not the
    // shadow colour left there.
    pFX->RestoreBackground();
    pFX->mbShadow = true;
    pFX->BlitToBackground(mWorld.mulBackground, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    std::vector<uint16_t> shadowed = Pixels(mWorld.mulBackground, 40, 30, 44, 33);
    // A darkened pixel is neither the shadow colour itself nor the untouched pixel below.
    EXPECT_NE(shadowed[1], sprite_test::kShadow16);
    EXPECT_NE(shadowed[1], below[1]);
    // The one darkened pixel has been checked, so it is put back to the frame's value and the
    // other eleven can be compared at once.
    shadowed[1] = kFrame2[1];
    EXPECT_EQ(shadowed, kFrame2);

    // Half faded in: its own Render mixes frame and playfield; the key pixel stays the playfield's.
    const std::vector<uint16_t> playfield = Pixels(mulPlayfield, 40, 30, 44, 33);
    RZElementFX* pFading = Load("ground.bin");
    pFading->mubAlpha = 50;
    // The fade starts from the world's current tick, so no time has passed when it is drawn.
    pFading->mulFadeTick = mWorld.mulTick;
    pFading->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
    const std::vector<uint16_t> mixed = Pixels(mulPlayfield, 40, 30, 44, 33);
    for (size_t i = 0; i < mixed.size(); ++i)
        if (kFrame0[i] == 0x07C0)
        {
            EXPECT_EQ(mixed[i], playfield[i]) << i;
        }
        else
        {
            // Only that the colour is no longer the frame's own is checked, not the exact mixture.
            EXPECT_NE(mixed[i], kFrame0[i]) << i;
        }
}

using element_test::SoundLog;

TEST_F(FxTest, AFramesSoundIsPlayedOnceAtTheSpritesPlaceWhenTheEffectIsShown)
{
    fx_test::Profiles profiles;
    // Inactive effects are silent whichever class they are. With effects switched off the plain
    // one falls silent, but the masked one is still heard, just as it is still drawn.
    const struct
    {
        bool bMasked, bActive, bEffects;
        size_t ulPlayed;
    } cases[] = {
        {false, true, true, 1}, {true, true, true, 1},  {false, false, true, 0},
        {true, false, true, 0}, {false, true, false, 0}, {true, true, false, 1},
    };
    for (const auto& c : cases)
    {
        // Made anew for each case, so the count starts from nothing.
        SoundLog sounds;
        profiles.mConfig.mbEffects = c.bEffects;
        RZElementFX* pFX = c.bMasked ? Load<RZElementFXMasked>("noisy.bin", RZElementType::kFXMasked)
                                     : Load("noisy.bin", RZElementType::kFXBase);
        pFX->mbActive = c.bActive;
        RZSprite* pSprite = pFX->GetSprite();
        // Puts the sprite freshly on frame 0, whose sound is then due at the first drawing.
        pSprite->ForceAnimation(0, 0);
        pSprite->SetMaterial(3);
        // Drawn twice on the frame it has just entered: the sound is heard once.
        pFX->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
        pFX->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0);
        // An ASSERT, because the lines below read the first entry and must not run on an empty
        // list.
        ASSERT_EQ(sounds.mvecPlayed.size(), c.ulPlayed) << c.bMasked << c.bActive << c.bEffects;
        if (c.ulPlayed == 0)
            continue;
        EXPECT_EQ(sounds.mvecPlayed[0].ulSound, 7u);
        EXPECT_EQ(sounds.mvecPlayed[0].point, pSprite->GetPositionMap());
        EXPECT_EQ(sounds.mvecPlayed[0].material, 3u);
    }
}

TEST_F(FxTest, WithActorInformationTheBoxesAreOutlinedClippedByTheView)
{
    RZElementFX* pFX = Load("ground.bin");
    // A restore box apart from the frame's: at the sprite, (30, 20) to (50, 38).
    pFX->mBoxRestore = KWGeoBoundingBox2D(-10.0f, -10.0f, 10.0f, 8.0f);
    const KWGeoBoundingBox2D view(20.0f, 15.0f, 120.0f, 90.0f);
    const KWGeoVector2D offset(3.0f, 4.0f);
    // Reads a single playfield pixel as a box one wide and one high.
    auto at = [&](int x, int y) { return Pixels(mulPlayfield, x, y, x + 1, y + 1)[0]; };
    pFX->Render(mulPlayfield, view, offset, 0);
    EXPECT_NE(at(20, 9), 0xFFFF) << "the empty world shows no information";

    mWorld.mbActorInfo = true;
    pFX->Render(mulPlayfield, view, offset, 0);
    // Placed relative to the view: map point - (20, 15) + (3, 4).
    EXPECT_EQ(at(20, 9), 0xFFFF);
    // The restore box (30, 20)-(50, 38) lands at (13, 9)-(33, 27). The four white pixels lie on
    // its top, left, right and bottom edges.
    EXPECT_EQ(at(13, 18), 0xFFFF);
    EXPECT_EQ(at(33, 18), 0xFFFF);
    EXPECT_EQ(at(20, 27), 0xFFFF);
    // The frame's box (40, 30)-(44, 33) lands at (23, 19)-(27, 22), and these three pixels are on
    // its top, left and bottom edges.
    EXPECT_EQ(at(25, 19), 0xFA00);
    EXPECT_EQ(at(23, 21), 0xFA00);
    EXPECT_EQ(at(25, 22), 0xFA00);

    // A view that cuts the boxes keeps the edges inside it, shortened.
    const std::vector<uint16_t> before = Whole(mulPlayfield);
    pFX->Render(mulPlayfield, KWGeoBoundingBox2D(42.0f, 31.0f, 100.0f, 100.0f), KWGeoVector2D(0.0f, 0.0f), 0);
    // Relative to the view's corner (42, 31), the frame's box ends at (44 - 42, 33 - 31) = (2, 2)
    // and the restore box at (50 - 42, 38 - 31) = (8, 7). Their left and top edges lie outside the
    // view and are not drawn.
    EXPECT_EQ(at(2, 1), 0xFA00);
    EXPECT_EQ(at(8, 3), 0xFFFF);
    EXPECT_EQ(at(8, 7), 0xFFFF);
    const std::vector<uint16_t> after = Whole(mulPlayfield);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const size_t i = static_cast<size_t>(y * kWidth + x);
            // The earlier drawings are still on the playfield, so only pixels changed by the last
            // Render are judged.
            if (after[i] == before[i])
                continue;
            // Only the right edges (x 2 and 8), the bottom edges (y 2 and 7)
            // and the frame itself change.
            const bool bFrame = x < 2 && y < 2;
            // The frame's visible part is the 2 by 2 pixels from (42, 31) to (44, 33), drawn at
            // the playfield's corner.
            EXPECT_TRUE(bFrame || x == 2 || x == 8 || y == 2 || y == 7) << x << "," << y;
        }
}
