// Drawing the non-player character on a 16-bit playfield: the shadow-keyed
// full image, every image faded with the NPC, the after-images of a shot
// dying away, the hurt flash, the frame's sound, an inactive or off-screen
// NPC, and its status icons above it.
#include "HumanDrawTestSupport.h"
#include "NPCTestSupport.h"
#include "sprites/SpriteTestSupport.h"
#include "TwSpriteFrames.h"

#include "KWDrawViewport.h"
#include "KWResourceManager.h"
#include "RZFrameHolder.h"
#include "RZSpriteSound.h"

using human_draw_test::CountColour;
using human_draw_test::PixelAt;

namespace
{
constexpr uint16_t kColour = 0x5AC3;  // the body pixels of the frames
constexpr uint16_t kGround = 0x0841;  // the playfield before drawing
constexpr uint32_t kFrames = 9;

class Effects : public RZSpriteSound
{
public:
    Effects() { mpSound = this; }
    ~Effects() override { mpSound = nullptr; }
    void PlayFx(uint32_t ulSound, const KWGeoPoint2D& point, RZmaterial) override
    {
        mvecPlayed.push_back({ulSound, point});
    }
    struct Played
    {
        uint32_t mulSound;
        KWGeoPoint2D mPoint;
    };
    std::vector<Played> mvecPlayed;
};
}  // namespace

class NPCRender : public sprite_test::BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        // Nine 16 x 16 frames: body colour with a shadow band of 4 lines below.
        std::string strLines;
        for (int y = 0; y < 16; ++y)
            strLines += std::string(y ? ", " : "") + "[0, 15, [" +
                        Repeat(std::to_string(y < 12 ? kColour : tw_test::kFrameShadowMark), 16) + "]]";
        const std::string strFrame = R"({"w": 16, "h": 16, "palette": 65535, "lines": [)" + strLines + "]}";
        // A tenth frame over a palette of the body colour, for the flash colouring.
        const std::string strPaletted = R"({"w": 16, "h": 16, "palette": 0, "indexes": [)" + Repeat("0", 64) + "]}";
        ASSERT_TRUE(sprite_test::FixtureJson("bank", ".",
                                             R"({"stamp": 1, "palettes": [[)" + Repeat(std::to_string(kColour), 4) +
                                                 R"(]], "frames": [)" + Repeat(strFrame, kFrames) + ", " +
                                                 strPaletted + "]}"));
        ASSERT_TRUE(OpenBank(16));
        mpWorld = std::make_unique<npc_test::NPCWorld>();
        mpRoom = mpWorld->mLevel.AddRoom(position_test::Rectangle(0.0f, 0.0f, 2000.0f, 2000.0f));
        mpWorld->mLevel.Finish();
        mpNPC = std::make_unique<npc_test::NPC>();
        mpNPC->GiveState();
        RZSprite* pSprite = mpNPC->GetSprite();
        KWArray<KWGeoVector2D> offsets;
        pSprite->SetNumberOfFixedRows(1);
        pSprite->InitializeScriptRowFromLoadedFrame(0, 0, kFrames, 0, 0, offsets);
        pSprite->SetLocation(RZLocation(KWGeoPoint2D(100.0f, 100.0f), 0, mpRoom));
        pSprite->ComputePositionAll();
        mpNPC->maulSurfaces[0] = mpDraw->CreateSurface(16, 16, 0, false);
        mpNPC->SetDisplayed(true, true);
        mulPlayfield = mpDraw->CreateSurface(200, 200, 0, false);
        mpDraw->Fill(mulPlayfield, nullptr, kGround, 0);
    }
    void TearDown() override
    {
        mpNPC.reset();
        mpWorld.reset();
        KWResourceManager::mpResourceManager = nullptr;
        mpResources.reset();
        BankTest::TearDown();
    }

    static std::string Repeat(const std::string& str, int iCount)
    {
        std::string strOut;
        for (int i = 0; i < iCount; ++i)
            strOut += (i ? ", " : "") + str;
        return strOut;
    }
    void Render() { mpNPC->Render(mulPlayfield, mView, KWGeoVector2D(0.0f, 0.0f), 0); }
    void Clear() { mpDraw->Fill(mulPlayfield, nullptr, kGround, 0); }
    // The playfield pixel of the frame's pixel (x, y).
    uint16_t Drawn(int x, int y)
    {
        const KWGeoPoint2D corner = mpNPC->GetSprite()->mptSprite + mpNPC->GetSprite()->GetCurrentOffset();
        return PixelAt(*mpDraw, mulPlayfield, static_cast<int>(corner.x - mView.GetTopLeft().x) + x,
                       static_cast<int>(corner.y - mView.GetTopLeft().y) + y);
    }
    // The frame's body pixel laid on the ground at a constant alpha, by the draw manager itself.
    uint16_t BodyAt(uint16_t uwAlpha)
    {
        const uint32_t ulBody = mpDraw->CreateSurface(1, 1, 0, false);
        const uint32_t ulGround = mpDraw->CreateSurface(1, 1, 0, false);
        mpDraw->Fill(ulBody, nullptr, kColour, 0);
        mpDraw->Fill(ulGround, nullptr, kGround, 0);
        EXPECT_TRUE(mpDraw->BlitAlphaConstant(ulBody, nullptr, ulGround, nullptr, uwAlpha, 0));
        const uint16_t uw = PixelAt(*mpDraw, ulGround, 0, 0);
        mpDraw->DeleteSurface(ulBody);
        mpDraw->DeleteSurface(ulGround);
        return uw;
    }

    KWGeoBoundingBox2D mView{0.0f, 0.0f, 200.0f, 200.0f};
    uint32_t mulPlayfield = 0;
    std::unique_ptr<npc_test::NPCWorld> mpWorld;
    RZSectorMotionArea* mpRoom = nullptr;
    std::unique_ptr<npc_test::NPC> mpNPC;
    std::unique_ptr<KWResourceManager> mpResources;
};

// At full alpha the body is copied and the shadow band darkens the ground;
// without a shadow the band is copied as it was decoded.
TEST_F(NPCRender, FullImageWithItsShadow)
{
    Render();
    EXPECT_EQ(Drawn(3, 3), kColour);
    const uint16_t uwDarkened = Drawn(3, 14);
    EXPECT_NE(uwDarkened, kGround);
    EXPECT_NE(uwDarkened, mpNPC->muwShadowColour);
    Clear();
    mpNPC->mbShadow = false;
    Render();
    EXPECT_EQ(Drawn(3, 3), kColour);
    EXPECT_EQ(Drawn(3, 14), mpNPC->muwShadowColour);
}

// The fade alpha scales the image, then a shot's row divides it by
// (frame / 8 + 1): fade 50 draws the full image at 50, frame 8 of the shot
// halves it again, frames 0 to 7 leave it; hidden, nothing is drawn.
TEST_F(NPCRender, FadeAndShotScaleTheImage)
{
    struct Case
    {
        uint8_t mubFade;
        RZanimation mulAnimation;
        uint32_t mulFrame;
        uint16_t muwAlpha;  // 100: copied, 0: nothing
    };
    const Case cases[] = {
        {100, 1, 0, 100}, {50, 1, 0, 50}, {100, 455, 7, 100}, {100, 455, 8, 50}, {50, 455, 8, 25}, {0, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        Clear();
        mpNPC->mubAlpha = c.mubFade;
        mpNPC->GetSprite()->mulCurrentAnimation = c.mulAnimation;
        mpNPC->GetSprite()->mulCurrentFrame = c.mulFrame;
        Render();
        const uint16_t uwExpected = c.muwAlpha == 100 ? kColour : (c.muwAlpha == 0 ? kGround : BodyAt(c.muwAlpha));
        EXPECT_EQ(Drawn(3, 3), uwExpected) << int(c.mubFade) << " " << c.mulAnimation << " " << c.mulFrame;
        if (c.muwAlpha == 0)
        {
            EXPECT_EQ(CountColour(*mpDraw, mulPlayfield, kGround), 200 * 200);
        }
    }
    ASSERT_NE(BodyAt(50), BodyAt(25));
}

// While the hurt flash counts, the frame is decoded in the flash colouring.
TEST_F(NPCRender, HurtFlashDecodesInFlashColours)
{
    KWArray<KWGeoVector2D> offsets;
    mpNPC->GetSprite()->InitializeScriptRowFromLoadedFrame(0, kFrames, 1, 0, 0, offsets);
    const uint32_t ulFlash = mpDraw->CreateSurface(16, 16, 0, false);
    RZspriteRenderingInfo info;
    info.mulSurface = ulFlash;
    info.mulMethod = UM_RED;
    ASSERT_TRUE(mpNPC->GetSprite()->CreateTargetSprite(info));
    const uint16_t uwFlash = PixelAt(*mpDraw, ulFlash, 3, 3);
    info.mulMethod = UM_PLAIN;
    info.mfLight = mpNPC->mfIllumination;
    ASSERT_TRUE(mpNPC->GetSprite()->CreateTargetSprite(info));
    const uint16_t uwPlain = PixelAt(*mpDraw, ulFlash, 3, 3);
    ASSERT_NE(uwFlash, uwPlain);
    mpNPC->muwHurtFlash = 4;
    Render();
    EXPECT_EQ(Drawn(3, 3), uwFlash);
    Clear();
    mpNPC->muwHurtFlash = 0;
    Render();
    EXPECT_EQ(Drawn(3, 3), uwPlain);
}

// A frame's sound plays once at the NPC's map point when the frame is drawn.
TEST_F(NPCRender, FrameSoundPlaysOnce)
{
    Effects effects;
    RZSprite* pSprite = mpNPC->GetSprite();
    (*pSprite->mpNormalRows)[0].mvectorSounds.assign(kFrames, 0);
    (*pSprite->mpNormalRows)[0].mvectorSounds[0] = 77;
    Render();
    Render();
    ASSERT_EQ(effects.mvecPlayed.size(), 1u);
    EXPECT_EQ(effects.mvecPlayed[0].mulSound, 77u);
    EXPECT_EQ(effects.mvecPlayed[0].mPoint, pSprite->GetPositionMap());
    // Off the view the sound still plays; nothing is drawn.
    Clear();
    pSprite->muwLastSoundID = 0;
    mView = KWGeoBoundingBox2D(1000.0f, 1000.0f, 1200.0f, 1200.0f);
    Render();
    EXPECT_EQ(effects.mvecPlayed.size(), 2u);
    EXPECT_EQ(CountColour(*mpDraw, mulPlayfield, kGround), 200 * 200);
}

// An inactive NPC draws and plays nothing and drops its delayed positions.
TEST_F(NPCRender, InactiveDrawsNothing)
{
    Effects effects;
    (*mpNPC->GetSprite()->mpNormalRows)[0].mvectorSounds.assign(kFrames, 5);
    mpNPC->mbActive = false;
    mpNPC->mbPositionDelayed = true;
    mpNPC->mbPositionMapDelayed = true;
    Render();
    EXPECT_FALSE(mpNPC->mbPositionDelayed);
    EXPECT_FALSE(mpNPC->mbPositionMapDelayed);
    EXPECT_TRUE(effects.mvecPlayed.empty());
    EXPECT_EQ(CountColour(*mpDraw, mulPlayfield, kGround), 200 * 200);
}

// An NPC that wants to talk shows the talk icon above its eyes; one that
// does not shows none.
TEST_F(NPCRender, TalkIconAboveTheNPC)
{
    tw_test::WriteFile("icons.json", R"({"records": [{"type": "PICC", "id": 340, "pictures": [[6, 4, 4097]]}]})");
    ASSERT_EQ(tw_test::RunPython("import runpy,sys\nsys.argv=[sys.argv[0]]+sys.argv[1:]\n"
                                 "runpy.run_path('" +
                                     std::string(tw_test::SupportDir()) + "/sres_writer.py', run_name='__main__')\n",
                                 {"icons.res", "icons.json"}),
              0);
    mpResources = std::make_unique<KWResourceManager>();
    ::testing::internal::CaptureStderr();
    const bool bAttached = mpResources->AttachResourceFile("icons.res");
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bAttached);
    KWResourceManager::mpResourceManager = mpResources.get();
    Render();
    EXPECT_EQ(CountColour(*mpDraw, mulPlayfield, 4097), 0);
    mpNPC->mulTalkMessage = 2;
    Render();
    EXPECT_EQ(CountColour(*mpDraw, mulPlayfield, 4097), 24);
    KWGeoPoint3D eye;
    mpNPC->ComputeEyesPoint(eye, RZPosture::kCurrent);
    EXPECT_EQ(PixelAt(*mpDraw, mulPlayfield, static_cast<int>(eye.x), static_cast<int>(eye.y - eye.z - 16.0f)), 4097);
}
