// The toolbox services that stand on graphics, input and the resource
// manager: the event pump, key waits, the start picture, slide shows and
// the menu texts.
#include "Toolbox.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "KWDrawManager.h"
#include "KWInput.h"
#include "KWPictureSixteen.h"
#include "KWResourceManager.h"
#include "KWThreadedInput.h"
#include "KWUIInput.h"

namespace
{
constexpr int32_t kMenuTextResource = 1000000;
constexpr uint32_t kKeyEscape = 27;

uint32_t SDLTicks()
{
    return SDL_GetTicks();
}

// Pops every queued event into the states; answers once the queue is empty.
void DrainInputs(KWInputMouseState& mouse, KWInputKeyboardState& keyboard)
{
    while (KWThreadedInput::GetNumberOfInputs() != 0)
        if (!KWThreadedInput::PopInput(mouse, keyboard))
            break;
}

// While the flag is zero this takes the blocking wait, so a key wait sleeps in SDL instead of
// spinning.
void Pump()
{
    if (active)
        Toolbox::ProcessMessage();
    else
        Toolbox::WaitAndProcessMessage();
}

// The key waits: until the test holds for the states popped since the call.
template <typename Test>
void WaitUntil(Test isDown)
{
    KWInputMouseState mouse;
    KWInputKeyboardState keyboard;
    for (;;)
    {
        DrainInputs(mouse, keyboard);
        // The test is taken before the pump but acted on after it, so each call pumps at least
        // once, even when the key is already down in the first events popped.
        const bool bDown = isDown(mouse, keyboard);
        Pump();
        if (bDown)
            return;
    }
}
}  // namespace

// PlaySlide reads the time only through this pointer, in milliseconds, so pointing it at another
// function changes the slide timing.
Toolbox::TickSource Toolbox::mpTickSource = &SDLTicks;

bool Toolbox::ProcessMessage()
{
    // The process ends here when the iteration answers false, so callers only ever see true.
    // std::exit does not unwind the stack: destructors of the callers' locals do not run.
    if (!KWThreadedInput::MainIteration())
        std::exit(0);
    return true;
}

// Blocks only while SDL reports the application as not active. Otherwise it just raises the flag
// and handles no message, and the next Pump goes through ProcessMessage. If SDL_WaitEvent fails,
// nothing is pushed back but the pump still runs.
void Toolbox::WaitAndProcessMessage()
{
    if (SDL_GetAppState() & SDL_APPACTIVE)
    {
        active = 1;
        return;
    }
    // The event that ends the wait goes back to the queue so that the pump
    // sees it too (a quit request among them).
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 1)
        SDL_PushEvent(&event);
    ProcessMessage();
}

void Toolbox::WaitForAnyKey()
{
    WaitUntil([](const KWInputMouseState& mouse, const KWInputKeyboardState& keyboard) {
        // Index 0 is left out. Of the mouse, only the left button ends the wait.
        for (uint32_t ulKey = 1; ulKey <= 254; ++ulKey)
            if (keyboard[ulKey])
                return true;
        return mouse.bLeft != 0;
    });
}

void Toolbox::WaitForKey(uint16_t uwKey)
{
    WaitUntil([uwKey](const KWInputMouseState&, const KWInputKeyboardState& keyboard) {
        // The range test comes first so that a code beyond the table is never used as an index;
        // such a code never counts as down.
        return uwKey < KWInputKeyboardState::kNumberOfKeys && keyboard[uwKey] != 0;
    });
}

// A held key does not answer true on each call, only while its repeat state is idle or on a pulse.
// No keyboard, or a key out of range, answers false.
bool Toolbox::IsKeyPressed(const KWUIInput& input, uint32_t ulKey)
{
    const KWUIKeyboard* pKeyboard = input.mpKeyboard;
    if (pKeyboard == nullptr || ulKey >= KWUIKeyboard::kNumberOfKeys)
        return false;
    // Narrowing is harmless only after the range test on the full 32 bits: 65563 would otherwise
    // wrap to 27 and pass for another key.
    const uint16_t uwKey = static_cast<uint16_t>(ulKey);
    if (pKeyboard->GetStateOfKey(uwKey) != KWUIKeyboard::kKeyPressed)
        return false;
    const uint32_t ulRepeat = pKeyboard->GetRepeatStateOfKey(uwKey);
    return ulRepeat == KWUIKeyboard::kRepeatIdle || ulRepeat == KWUIKeyboard::kRepeatPulse;
}

bool Toolbox::DisplayPicture(const char* pszFile, bool bWait)
{
    KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    if (pDraw == nullptr)
        return false;
    const uint16_t uwScreenWidth = pDraw->GetWidth(0);
    const uint16_t uwScreenHeight = pDraw->GetHeight(0);

    KWFile file;
    KWPictureSixteen picture;
    if (file.Open(pszFile, KWFile::kModeRead) != 0 || !picture.LoadFromStream(file))
    {
        KWError(false, __FILE__, __LINE__, "Unable to load picture from pak file");
        return false;
    }
    const int16_t swDepth = pDraw->GetBitDepth();
    if (swDepth != 15 && swDepth != 16)
    {
        KWError(false, __FILE__, __LINE__, "Unsupported bit depth for loading screen !");
        return false;
    }
    // Converted before the cropping below, so the part is cut from pixels already in the screen's
    // layout.
    const KWPicturePixel format = swDepth == 15 ? KWPP_RGB555 : KWPP_RGB565;
    if (picture.GetPixelFormat() != format)
        picture.SetPixelFormat(format, KWPCH_PLAIN);

    // A larger picture keeps its centre; in a dimension where it fits it
    // starts at 0. The part is never larger than the picture.
    const uint16_t uwWidth = picture.GetWidth(), uwHeight = picture.GetHeight();
    // Owns the cropped copy, if one is made. pPart only points at it or at the full picture, so
    // this must stay in the outer scope until the last use of pPart.
    std::unique_ptr<KWPicture> pCropped;
    KWPicture* pPart = &picture;
    if (uwWidth > uwScreenWidth || uwHeight > uwScreenHeight)
    {
        // The + 1 rounds an odd excess up: a width of 801 on a 640 screen starts at (161 + 1) / 2
        // = 81 and ends at 721, still within the picture. An excess of 1 starts at 1 and ends
        // exactly at the edge.
        const KWGeoPoint2D origin(uwWidth > uwScreenWidth ? static_cast<float>((uwWidth - uwScreenWidth + 1) / 2) : 0.0f,
                                  uwHeight > uwScreenHeight ? static_cast<float>((uwHeight - uwScreenHeight + 1) / 2) : 0.0f);
        const KWGeoVector2D size(uwWidth > uwScreenWidth ? uwScreenWidth : uwWidth,
                                 uwHeight > uwScreenHeight ? uwScreenHeight : uwHeight);
        pCropped.reset(picture.GetCroppedPicture(origin, size));
        if (pCropped == nullptr)
            return false;
        pPart = pCropped.get();
    }

    // The image is composed on a surface of the screen's size first, so the screen itself is
    // changed by a single blit.
    const uint32_t ulSurface = pDraw->CreateSurface(uwScreenWidth, uwScreenHeight, 0, false);
    if (ulSurface == 0xFFFFFFFFu)
        return false;
    bool bShown;
    if (pPart->GetWidth() == uwScreenWidth && pPart->GetHeight() == uwScreenHeight)
        bShown = pPart->SaveToSurface(pDraw, ulSurface);
    else
    {
        // A part smaller than the screen sits at the top left, on black.
        pDraw->Fill(ulSurface, nullptr, 0, 0);
        const uint32_t ulPart = pDraw->CreateSurface(pPart->GetWidth(), pPart->GetHeight(), 0, false);
        // The chain stops at the first failure. The part's surface is deleted afterwards whatever
        // the outcome, provided it was created.
        bShown = ulPart != 0xFFFFFFFFu && pPart->SaveToSurface(pDraw, ulPart) &&
                 pDraw->Blit(ulPart, nullptr, ulSurface, nullptr, 0);
        if (ulPart != 0xFFFFFFFFu)
            pDraw->DeleteSurface(ulPart);
    }
    bShown = bShown && pDraw->Blit(ulSurface, nullptr, 0, nullptr, KWDF_UPDATE);
    // Released before the key wait, so the surface is not held while the picture stays up. A
    // picture that was not shown does not wait.
    pDraw->DeleteSurface(ulSurface);
    file.Close();
    if (bShown && bWait)
        KWThreadedInput::GetChar();
    return bShown;
}

// The file holds pictures back to back, and each load must leave the position at the start of the
// next. uwSeconds applies to each picture: Escape ends the whole show, while another key or the
// left button only moves on.
void Toolbox::PlaySlide(const std::string& strName, uint16_t uwSeconds)
{
    KWFile file;
    if (file.Open("Data/Interface/" + strName, KWFile::kModeRead) != 0)
        KWError(true, __FILE__, __LINE__, "Unable to open the specified slide show file");
    KWDrawManager* pDraw = KWDrawManager::mpDrawManager;
    if (pDraw == nullptr)
        return;

    // Shared by all the pictures, so a key or button that is down stays down in these states until
    // a popped event changes it.
    KWInputMouseState mouse;
    KWInputKeyboardState keyboard;
    pDraw->Fill(0, nullptr, 0, 0);
    pDraw->Flip();
    // Filling on both sides of the flip clears both buffers when a flip swaps two of them. Each
    // picture is blitted twice below for the same reason.
    pDraw->Fill(0, nullptr, 0, 0);

    bool bCancelled = false;
    while (static_cast<uint32_t>(file.Tell()) < file.GetSize() && !bCancelled)
    {
        // A picture that cannot be read or shown ends the show: a truncated
        // pack would otherwise never reach its end.
        KWPictureSixteen picture;
        if (!picture.LoadFromStream(file))
            break;
        const uint32_t ulSurface = pDraw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 0, false);
        if (ulSurface == 0xFFFFFFFFu)
            break;
        if (!picture.SaveToSurface(pDraw, ulSurface))
        {
            pDraw->DeleteSurface(ulSurface);
            break;
        }
        pDraw->Blit(ulSurface, nullptr, 0, nullptr, 0);
        pDraw->Flip();
        pDraw->Blit(ulSurface, nullptr, 0, nullptr, 0);

        const uint32_t ulStart = mpTickSource();
        for (bool bEnded = false; !bEnded;)
        {
            DrainInputs(mouse, keyboard);
            if (keyboard[kKeyEscape])
                bCancelled = true;
            bEnded = bCancelled || mouse.bLeft != 0;
            // Starts at 2, so key 1 does not end a picture, although it does end WaitForAnyKey.
            for (uint32_t ulKey = 2; ulKey <= 254 && !bEnded; ++ulKey)
                bEnded = keyboard[ulKey] != 0;
            if (active)
            {
                ProcessMessage();
                // The unsigned difference stays right when the tick counter wraps: from 4294967000
                // to 704 gives 1000, one second. The limit is strict, so with 3 seconds the
                // picture ends at 3.001 and not at 3.0. Time spent inactive counts too, but is
                // only tested once active again.
                const float fElapsed = static_cast<float>(mpTickSource() - ulStart) / 1000.0f;
                bEnded = bEnded || fElapsed > static_cast<float>(uwSeconds);
            }
            else
                WaitAndProcessMessage();
        }
        pDraw->DeleteSurface(ulSurface);
    }
    file.Close();
    // Runs at least once and returns to the caller only when the active flag is set.
    do
        WaitAndProcessMessage();
    while (!active);
}

// ulID is the index within the one menu text table, not a resource id. With no manager or a failed
// lookup the caller gets a visible placeholder rather than an empty string.
std::wstring Toolbox::GetMenuText(uint32_t ulID)
{
    std::wstring wstrText;
    KWResourceManager* pResources = KWResourceManager::mpResourceManager;
    if (pResources == nullptr || !pResources->GetStringForResource(kMenuTextResource, ulID, wstrText))
        return L"Bad menu text ID...";
    return wstrText;
}

void Toolbox::FatalFileNotFound(const std::string& strName)
{
    // The null test lets a missing file be reported even when no input object exists.
    if (KWInput::mpInput != nullptr)
        KWInput::mpInput->ApplicationIsActive(false);
    KWError(true, __FILE__, __LINE__, "Fatal error : file '%s' not found !", strName.c_str());
}
