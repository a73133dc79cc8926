/*
 * Checks KWInput reading SDL's events directly, without the threaded queue, and the helpers that
 * translate keys and text. The fixture opens a small SDL video mode and empties the event queue
 * around each test, so a fetch sees only what the test pushed. The fetch calls report whether more
 * events wait, whereas the state calls report whether one was applied and give the rest through a
 * flag. The helper tests at the end need no video mode and use plain TEST.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "KWInput.h"
#include "KWKeyConversion.h"
#include "UITestSupport.h"

using namespace ui_test;

namespace
{
class InputStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        ASSERT_NE(SDL_SetVideoMode(64, 48, 16, 0), nullptr);
        // Opening the video mode can itself post events, which would otherwise be fetched ahead of
        // the pushed ones.
        DrainSDLEvents();
    }
    void TearDown() override
    {
        DrainSDLEvents();
        SDL_Quit();
    }
};
}  // namespace

TEST_F(InputStateTest, DeviceFlagsSelectModesAndRefuseContradictions)
{
    KWInput input;
    // 3 is 1 + 2, which asks for both keyboard modes at once; the refusal leaves the keyboard
    // unselected.
    EXPECT_FALSE(input.AllocateSystemDevices(3));
    EXPECT_EQ(input.GetLastError(), KWInput::kErrorBothModes);
    EXPECT_FALSE(input.IsKeyboardSelected());
    EXPECT_FALSE(input.IsKeyboardBuffered());

    // 69 is 64 + 4 + 1: it holds the buffered bits of keyboard (1) and mouse (4) without their
    // counterparts 2 and 8.
    EXPECT_TRUE(input.AllocateSystemDevices(69));
    EXPECT_TRUE(input.IsKeyboardSelected() && input.IsKeyboardBuffered());
    EXPECT_TRUE(input.IsMouseSelected() && input.IsMouseBuffered());
    EXPECT_EQ(input.GetLastError(), KWInput::kErrorNone);

    // 12 is 4 + 8, both mouse modes; the refused call leaves the earlier buffered selection as it
    // was.
    EXPECT_FALSE(input.AllocateSystemDevices(12));
    EXPECT_TRUE(input.IsMouseBuffered());
    EXPECT_TRUE(input.DeAllocateSystemDevices(4));
    EXPECT_FALSE(input.IsMouseSelected());
    EXPECT_TRUE(input.IsKeyboardSelected());

    KWInput active(69);
    EXPECT_TRUE(active.IsApplicationActive());
    EXPECT_EQ(KWInput::mpInput, &active);
}

TEST_F(InputStateTest, FetchTakesOneEventOfItsMaskAndLeavesTheEventAloneWhenNoneWaits)
{
    KWInput input(69);
    Push(KeyEvent(true, SDLK_a, 'a'));
    Push(MotionEvent(3, -2));

    SDL_Event event;
    // 255 is no SDL event type, so it shows whether the fetch wrote to the event.
    event.type = 255;
    // The motion is fetched although the key was pushed first, because the mask passes over other
    // kinds. False only says that no further mouse event waits.
    EXPECT_FALSE(input.GetMouseData(event));  // nothing more pending
    EXPECT_EQ(event.type, SDL_MOUSEMOTION);
    EXPECT_EQ(event.motion.xrel, 3);
    EXPECT_EQ(event.motion.yrel, -2);

    event.type = 255;
    EXPECT_FALSE(input.GetMouseData(event));
    // The return value is false here too, so an empty fetch is told from a last one by the error
    // code and the untouched event.
    EXPECT_EQ(input.GetLastError(), KWInput::kErrorNothingPending);
    EXPECT_EQ(event.type, 255);

    Push(KeyEvent(false, SDLK_a));
    EXPECT_TRUE(input.GetKeyboardData(event));  // the key-up still waits
    EXPECT_EQ(event.type, SDL_KEYDOWN);
    EXPECT_EQ(event.key.keysym.sym, SDLK_a);
    EXPECT_FALSE(input.GetKeyboardData(event));
    EXPECT_EQ(event.type, SDL_KEYUP);
}

TEST_F(InputStateTest, BufferedSystemStatesFollowTheEvents)
{
    KWInput input(69);
    Push(ButtonEvent(true, SDL_BUTTON_RIGHT));
    Push(MotionEvent(-4, 7));
    KWInputMouseState mouse;
    bool bMore = false;
    // Each call applies a single event: the button now, with bMore announcing the motion, which
    // the second call takes. With nothing left the third returns false.
    ASSERT_TRUE(input.GetSystemMouseState(&mouse, &bMore));
    EXPECT_TRUE(bMore);
    EXPECT_EQ(mouse.bRight, 1);
    ASSERT_TRUE(input.GetSystemMouseState(&mouse, &bMore));
    EXPECT_FALSE(bMore);
    EXPECT_EQ(mouse.swX, -4);
    EXPECT_EQ(mouse.swY, 7);
    EXPECT_FALSE(input.GetSystemMouseState(&mouse, &bMore));

    Push(KeyEvent(true, SDLK_F1));
    KWInputKeyboardState keyboard;
    ASSERT_TRUE(input.GetSystemKeyboardState(&keyboard, &bMore));
    EXPECT_EQ(keyboard[SDLK_F1], 1);
    Push(KeyEvent(false, SDLK_F1));
    ASSERT_TRUE(input.GetSystemKeyboardState(&keyboard, &bMore));
    EXPECT_EQ(keyboard[SDLK_F1], 0);
}

TEST_F(InputStateTest, Scan2UnicodeGivesOneLetterNamesAndSpaceOnly)
{
    KWInput input;
    uint8_t keys[KWInputKeyboardState::kNumberOfKeys] = {};
    // Filled with 0xFFFF so that the zero expected after the letter must have been written by the
    // call.
    uint16_t out[2] = {0xFFFF, 0xFFFF};
    EXPECT_TRUE(input.Scan2Unicode(SDLK_a, out, keys, 2));
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 0);
    keys[SDLK_RSHIFT] = 1;
    EXPECT_TRUE(input.Scan2Unicode(SDLK_a, out, keys, 2));
    EXPECT_EQ(out[0], 'A');
    EXPECT_TRUE(input.Scan2Unicode(SDLK_SPACE, out, keys, 2));
    EXPECT_EQ(out[0], 32);
    // A key whose name is longer than one letter has no character here, and Space is the one
    // exception; Return is refused as well.
    EXPECT_FALSE(input.Scan2Unicode(SDLK_UP, out, keys, 2));
    EXPECT_FALSE(input.Scan2Unicode(SDLK_RETURN, out, keys, 2));
    // No room in the output fails the call, and so does a key code far beyond the key array.
    EXPECT_FALSE(input.Scan2Unicode(SDLK_a, out, keys, 0));
    EXPECT_FALSE(input.Scan2Unicode(100000, out, keys, 2));

    EXPECT_TRUE(input.Scan2Unicode('q', out, 0, kShiftUpperCase));
    EXPECT_EQ(out[0], 'Q');
    EXPECT_TRUE(input.Scan2Unicode('q', out, 0, kShiftNone));
    EXPECT_EQ(out[0], 'q');

    uint16_t name[32] = {};
    // The length leaves out the closing zero: "space" gives 5, and the zero stands at index 5.
    EXPECT_EQ(input.Scan2Ascii(SDLK_SPACE, name), 5u);
    EXPECT_EQ(name[0], 's');
    EXPECT_EQ(name[5], 0);
}

TEST(InputHelpers, AhtoiReadsUpperCaseHexadecimalOnly)
{
    EXPECT_EQ(ahtoi("1F"), 31u);
    // A lower-case digit counts as 0 but still takes its place: 1 * 16 + 0 = 16, where "1F" gives
    // 16 + 15 = 31.
    EXPECT_EQ(ahtoi("1f"), 16u);
    EXPECT_EQ(ahtoi("A0"), 160u);
    EXPECT_EQ(ahtoi(""), 0u);
}

TEST(InputHelpers, BackspaceCarriesTheOriginalCharacter)
{
    SDL_Event backspace = KeyEvent(true, SDLK_BACKSPACE, 8);
    KWInputToOriginalKeyCodes(backspace);
    EXPECT_EQ(backspace.key.keysym.sym, SDLK_BACKSPACE);
    EXPECT_EQ(backspace.key.keysym.unicode, 127);
    // The key symbol decides, not the character: H with character 8, as Control+H gives, keeps its
    // 8.
    SDL_Event other = KeyEvent(true, SDLK_h, 8);
    KWInputToOriginalKeyCodes(other);
    EXPECT_EQ(other.key.keysym.unicode, 8);
}

TEST(KeyConversion, EveryDirectInputCodeMapsToItsSdlKey)
{
    // Code -> SDL 1.2 key symbol, as the key presets need them.
    const std::map<uint16_t, uint16_t> expected = {
        {1, 27},    {2, 49},    {3, 50},    {4, 51},    {5, 52},    {6, 53},    {7, 54},    {8, 55},    {9, 56},    {10, 57},   {11, 48},
        {12, 45},   {13, 61},   {14, 8},    {15, 9},    {16, 113},  {17, 119},  {18, 101},  {19, 114},  {20, 116},  {21, 121},  {22, 117},
        {23, 105},  {24, 111},  {25, 112},  {26, 91},   {27, 93},   {28, 13},   {29, 306},  {30, 97},   {31, 115},  {32, 100},  {33, 102},
        {34, 103},  {35, 104},  {36, 106},  {37, 107},  {38, 108},  {39, 59},   {40, 39},   {41, 96},   {42, 304},  {43, 92},   {44, 122},
        {45, 120},  {46, 99},   {47, 118},  {48, 98},   {49, 110},  {50, 109},  {51, 44},   {52, 46},   {53, 47},   {54, 303},  {55, 268},
        {56, 308},  {57, 32},   {58, 301},  {59, 282},  {60, 283},  {61, 284},  {62, 285},  {63, 286},  {64, 287},  {65, 288},  {66, 289},
        {67, 290},  {68, 291},  {87, 292},  {88, 293},  {100, 294}, {101, 295}, {102, 296}, {69, 300},  {70, 302},  {71, 263},  {72, 264},
        {73, 265},  {74, 269},  {75, 260},  {76, 261},  {77, 262},  {78, 270},  {79, 257},  {80, 258},  {81, 259},  {82, 256},  {83, 266},
        {141, 272}, {156, 271}, {181, 267}, {86, 92},   {157, 305}, {183, 317}, {184, 307}, {197, 19},  {199, 278}, {200, 273}, {201, 280},
        {203, 276}, {205, 275}, {207, 279}, {208, 274}, {209, 281}, {210, 277}, {211, 127}, {219, 310}, {220, 309}, {221, 319},
    };
    // A map silently drops a repeated key, so the size check catches a code entered twice in the
    // table.
    ASSERT_EQ(expected.size(), 109u);
    std::vector<uint16_t> codes;
    // Codes 0 to 299 cover every table entry, the highest being 221, along with the gaps between
    // them, which must convert to 0.
    for (uint16_t uw = 0; uw < 300; ++uw)
        codes.push_back(uw);
    codes.push_back(0xFFFF);
    // ConvertKeys overwrites its input, so the codes are kept apart to look up the expected
    // values.
    std::vector<uint16_t> converted = codes;
    ConvertKeys(converted.data(), static_cast<int32_t>(converted.size()));
    for (size_t i = 0; i < codes.size(); ++i)
    {
        const auto it = expected.find(codes[i]);
        EXPECT_EQ(converted[i], it == expected.end() ? 0 : it->second) << "code " << codes[i];
    }
    // A second call uses the same table; the count bounds the walk.
    uint16_t keys[2] = {57, 1};
    // With a count of 1 only 57 becomes 32; the second entry stays 1, where conversion would have
    // made it 27.
    ConvertKeys(keys, 1);
    EXPECT_EQ(keys[0], 32);
    EXPECT_EQ(keys[1], 1);
}
