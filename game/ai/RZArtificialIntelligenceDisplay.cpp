// The developer's view of the brains: one NPC's log and timers, the frame
// above an NPC and the remarks being spoken.
#include "RZArtificialIntelligenceDisplay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "KWDrawManager.h"
#include "RZAIPorts.h"
#include "RZArtificialIntelligence.h"
#include "RZDrawManager.h"
#include "RZLevelEngine.h"
#include "RZTitbits.h"

// Turns one brain's log, timers and position, and the shared list of spoken remarks, into text and
// boxes on the screen. DisplayLog words the log entries through Format, DisplayOnScreenInfo frames
// the NPC and then hands over to the subclass, and DisplayScreenRemarks ages its records as it
// draws them. What is drawn here leaves through RZAIDisplayOutput, which passes text to the
// titbits and shapes to the draw manager. The text routines share the single string gstrText, so a
// text must be rendered before the next one is built.
RZAIDisplayOutput* RZAIDisplayOutput::mpOutput = nullptr;
RZAIDisplayOutput RZAIDisplayOutput::mDefault;
// One list for the speakers of the whole world, not one per brain, which is why the method that
// draws it is static.
KWList<RZArtificialIntelligence::RZscreenRemark> RZArtificialIntelligence::mlistScreenRemarks;

// Without a titbits instance the text is silently dropped, so callers need no check of their own.
void RZAIDisplayOutput::RenderText(const std::wstring& strText, const KWGeoBoundingBox2D& box, uint32_t ulMode)
{
    if (RZTitbits::mpInstance != nullptr)
        RZTitbits::mpInstance->RenderText(strText, box, ulMode, false);
}

void RZAIDisplayOutput::DrawBoundingBox(KWDrawManager& drawManager, const KWGeoBoundingBox2D& box, uint16_t uwColor)
{
    drawManager.DrawBoundingBox(0, box, uwColor, 0);
}

void RZAIDisplayOutput::Fill(KWDrawManager& drawManager, const KWGeoBoundingBox2D& box, uint16_t uwColor)
{
    drawManager.Fill(0, &box, uwColor, 0);
}

void RZAIDisplayOutput::DrawLine(KWDrawManager& drawManager, const KWGeoPoint2D& a, const KWGeoPoint2D& b,
                                 uint16_t uwColor)
{
    drawManager.DrawLine(0, a, b, uwColor);
}

namespace
{
// One text at a time, in a buffer of 1024 wide characters; the string handed
// on keeps its room from frame to frame. The log's texts are all ASCII, so
// they are formatted narrow (the wide printf costs several times the
// drawing of a line) and widened.
constexpr size_t kulTextSize = 1024;
char gacText[kulTextSize];
std::wstring gstrText;

// The attribute makes the compiler check the arguments against the format string, so a wrong type
// in a log line shows up at build time.
const std::wstring& Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Returns a reference to gstrText, valid only until the next call overwrites it. Callers may also
// ignore the result and read gstrText afterwards, as DisplayLog does.
const std::wstring& Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // vsnprintf answers the length the whole text would have had, not what it stored: 1500 means
    // that 1023 characters are in the buffer. A negative answer is an error and gives an empty
    // string.
    const int i = std::vsnprintf(gacText, kulTextSize, pszFormat, args);
    va_end(args);
    // A text too long for the buffer is cut where it ends.
    const size_t ulLength = i < 0 ? 0 : std::min(static_cast<size_t>(i), kulTextSize - 1);
    gstrText.resize(ulLength);
    // Going through unsigned char keeps a byte above 127 from being sign-extended into a huge wide
    // character.
    for (size_t ul = 0; ul < ulLength; ++ul)
        gstrText[ul] = static_cast<wchar_t>(static_cast<unsigned char>(gacText[ul]));
    return gstrText;
}

// Brightens or darkens one colour component, stopping at 255: 200 by 1.5 would be 300 and gives
// 255, where a bare cast could not hold it. Fractions are cut off. The factor must not be
// negative, as there is no lower limit.
uint8_t Scaled(uint8_t ub, float fFactor)
{
    return static_cast<uint8_t>(std::min(255.0f, static_cast<float>(ub) * fFactor));
}

uint16_t DepthOf(const KWDrawManager& drawManager) { return static_cast<uint16_t>(drawManager.GetBitDepth()); }
}  // namespace

// Drops the low bits of the components and packs red highest: 5-5-5 bits at depth 15, 5-6-5 at 16.
// Red 255, green 128, blue 0 gives 0x7E00 at depth 15 and 0xFC00 at 16.
uint16_t RZArtificialIntelligence::Color(uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue, uint16_t uwBitsPerPixel)
{
    if (uwBitsPerPixel == 15)
        return static_cast<uint16_t>((ubRed >> 3) << 10 | (ubGreen >> 3) << 5 | ubBlue >> 3);
    if (uwBitsPerPixel == 16)
        return static_cast<uint16_t>((ubRed >> 3) << 11 | (ubGreen >> 2) << 5 | ubBlue >> 3);
    return 0;
}

void RZArtificialIntelligence::DrawOutline(KWGeoBoundingBox2D* pBox, uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue,
                                           KWDrawManager* pDrawManager, uint8_t ubThickness, bool bShadow)
{
    if (pBox == nullptr || pDrawManager == nullptr)
        return;
    const float fGrow = static_cast<float>(ubThickness);
    // A box from (10, 10) to (20, 20) with thickness 2 becomes (7, 7) to (22, 22). The caller's
    // box is left unchanged.
    const KWGeoBoundingBox2D outline(pBox->GetTopLeft().x - fGrow - 1.0f, pBox->GetTopLeft().y - fGrow - 1.0f,
                                     pBox->GetBottomRight().x + fGrow, pBox->GetBottomRight().y + fGrow);
    RZAIDisplayOutput& output = RZAIDisplayOutput::Get();
    const uint16_t uwDepth = DepthOf(*pDrawManager);
    // Drawn before the outline itself, so that the outline stays on top where the two cross.
    if (bShadow)
        output.DrawBoundingBox(*pDrawManager, outline + KWGeoVector2D(1.0f, 1.0f),
                               Color(Scaled(ubRed, 0.7f), Scaled(ubGreen, 0.7f), Scaled(ubBlue, 0.7f), uwDepth));
    output.DrawBoundingBox(*pDrawManager, outline, Color(ubRed, ubGreen, ubBlue, uwDepth));
}

void RZArtificialIntelligence::FillBox(KWGeoBoundingBox2D* pBox, uint8_t ubRed, uint8_t ubGreen, uint8_t ubBlue,
                                       KWDrawManager* pDrawManager, bool bBevel)
{
    if (pBox == nullptr || pDrawManager == nullptr)
        return;
    RZAIDisplayOutput& output = RZAIDisplayOutput::Get();
    const uint16_t uwDepth = DepthOf(*pDrawManager);
    output.Fill(*pDrawManager, *pBox, Color(ubRed, ubGreen, ubBlue, uwDepth));
    if (!bBevel)
        return;
    const KWGeoPoint2D topLeft = pBox->GetTopLeft(), bottomRight = pBox->GetBottomRight();
    const KWGeoPoint2D topRight(bottomRight.x, topLeft.y), bottomLeft(topLeft.x, bottomRight.y);
    // Both edge colours derive from the fill colour. A component already at 255 cannot get
    // lighter, so on a white box the light edges do not stand out.
    const uint16_t uwLight = Color(Scaled(ubRed, 1.5f), Scaled(ubGreen, 1.5f), Scaled(ubBlue, 1.5f), uwDepth);
    const uint16_t uwDark = Color(Scaled(ubRed, 0.7f), Scaled(ubGreen, 0.7f), Scaled(ubBlue, 0.7f), uwDepth);
    output.DrawLine(*pDrawManager, topLeft, bottomLeft, uwLight);
    output.DrawLine(*pDrawManager, topLeft, topRight, uwLight);
    output.DrawLine(*pDrawManager, bottomLeft, bottomRight, uwDark);
    output.DrawLine(*pDrawManager, topRight, bottomRight, uwDark);
}

void RZArtificialIntelligence::DisplayLog()
{
    if (mpBrainOwner == nullptr)
        return;
    RZAIDisplayOutput& output = RZAIDisplayOutput::Get();
    const float fRight = static_cast<float>(RZAIPlayerProfileManager::Get().GetScreenWidth()) - 30.0f;
    // Rows are 16 pixels apart but their boxes are 20 high, so neighbouring boxes overlap by 4.
    const auto Draw = [&](const std::wstring& strText, float fX, float fY) {
        output.RenderText(strText, KWGeoBoundingBox2D(fX, fY, fRight, fY + 20.0f), 1);
    };

    Draw(Format("Blip Alpha: %i", static_cast<int>(mpBrainOwner->GetBlipAlphaLevel())), 20.0f, 30.0f);

    // When the log still holds a state change, the substate can be read from it; otherwise the
    // current one is shown in brackets above the entries.
    bool bStateChange = false;
    for (int32_t sl = 0; sl < mlistLogLines.Size() && !bStateChange; ++sl)
        bStateChange = mlistLogLines.Get(sl).mKind == LOGLINE_STATE_CHANGE;
    float fY = 46.0f;
    int32_t slFirst = 0;
    if (!bStateChange)
    {
        Draw(Format("[%s]", SubstateToString(static_cast<RZsubstate>(mCurrentSubstate)).c_str()), 20.0f, fY);
        fY = 62.0f;
        // The bracketed line takes the place of entry 0, so entry n stands at 46 + 16n in both
        // cases and the display does not grow.
        slFirst = 1;
    }

    // Remembers the latest remark start met on the way down, which the finish entry needs for its
    // duration. If that start is no longer among the entries walked, the duration is shown as
    // question marks.
    bool bSpeakSeen = false;
    uint32_t ulSpeakFrame = 0;
    for (int32_t sl = slFirst; sl < mlistLogLines.Size(); ++sl, fY += 16.0f)
    {
        const RZlogLine& line = mlistLogLines.Get(sl);
        const int iValue = static_cast<int>(static_cast<int32_t>(line.mulValue));
        float fX = 50.0f;
        switch (line.mKind)
        {
        case LOGLINE_STIMULUS_RECEIVED:
            // Stimuli stand at the left margin and the other kinds are indented to 50, so what
            // followed a stimulus reads as belonging to it.
            fX = 20.0f;
            Format("Event in frame %i: %s", static_cast<int>(static_cast<int32_t>(line.mulFrame)),
                   StimulusToString(static_cast<RZstimulusType>(line.mulValue)).c_str());
            break;
        case LOGLINE_STIMULUS_REFUSED:
            Format("     refused! Code #%i", iValue);
            break;
        case LOGLINE_STATE_CHANGE:
            Format("State change: %s", SubstateToString(static_cast<RZsubstate>(line.mulValue)).c_str());
            break;
        case LOGLINE_DECISION:
            Format("Decision: %s", DecisionToString(static_cast<RZdecision>(line.mulValue)).c_str());
            break;
        case LOGLINE_REMARK_STARTED:
            bSpeakSeen = true;
            ulSpeakFrame = line.mulFrame;
            Format("Speak: \"%s\"", RemarkToString(line.mulValue).c_str());
            break;
        case LOGLINE_REMARK_REFUSED:
            Format("Speak impossible! Code #%i", iValue);
            break;
        case LOGLINE_REMARK_FINISHED:
            // The unsigned difference stays right even if the frame counter wrapped between the
            // two entries. A start in frame 100 and a finish in frame 130 give 30.
            if (bSpeakSeen)
                Format("Speak finished after %i frames",
                       static_cast<int>(static_cast<int32_t>(line.mulFrame - ulSpeakFrame)));
            else
                Format("Speak finished after ??? frames");
            break;
        case LOGLINE_TIMER_LAUNCHED:
            Format("Timer launched: %i frames", iValue);
            break;
        case LOGLINE_CUSTOM:
            Format("Custom log point %i", iValue);
            break;
        default:
            Format("unknown log entry");
            break;
        }
        // Each case above has left its text in gstrText, so a new kind must call Format too or the
        // previous text would be drawn again.
        Draw(gstrText, fX, fY);
    }

    const uint32_t ulNow = RZLevelEngine::Get().GetTickCounter();
    if (mbTimerArmed)
    {
        // The cast to signed shows an overdue timer as negative: deadline 100 at tick 105 reads -5
        // instead of a number near four thousand million.
        Draw(Format("Timer: %i", static_cast<int>(static_cast<int32_t>(mulTimerDeadline - ulNow))), 5.0f, fY);
        fY += 16.0f;
    }
    // Uses the row after the first timer, or that timer's own row when it is not armed.
    if (mbMacroTimerArmed)
        Draw(Format("Macro Timer: %i", static_cast<int>(static_cast<int32_t>(mulMacroTimerDeadline - ulNow))), 5.0f,
             fY);
}

void RZArtificialIntelligence::DisplayOnScreenInfo()
{
    KWDrawManager* pDrawManager = KWDrawManager::mpDrawManager;
    RZDrawManager* pGameDraw = RZDrawManager::mpDrawManager;
    if (mpBrainOwner == nullptr || mpBrainOwner->GetSprite() == nullptr || pDrawManager == nullptr ||
        pGameDraw == nullptr)
        return;
    const KWGeoPoint2D& position = mpBrainOwner->GetSprite()->GetPositionMap();
    // A flat bar in map coordinates, 40 wide and 4 high, its lower edge 53 above the sprite's
    // position.
    const KWGeoBoundingBox2D frame(position.x - 20.0f, position.y - 57.0f, position.x + 20.0f, position.y - 53.0f);
    const KWGeoBoundingBox2D& view = pGameDraw->GetView();
    if (view.IsSomewhere() && view.IsIntersecting(frame))
    {
        KWGeoBoundingBox2D visible = view.Clip(frame);
        if (visible.IsSomewhere())
        {
            // Moves the clipped frame from map to screen coordinates: with the view starting at x
            // 100, a left edge at 150 lands at 50. Clipping has to come first, since the view is
            // in map coordinates.
            visible -= view.GetTopLeft() - KWGeoPoint2D();
            RZAIDisplayOutput::Get().DrawBoundingBox(*pDrawManager, visible,
                                                     Color(255, 255, 255, DepthOf(*pDrawManager)));
        }
    }
    // Passed by reference through both calls, so the battle lines can continue below the
    // attributes. Both calls are made even when the frame is out of view.
    uint16_t uwLine = 0;
    DisplayCharacterAttributes(pDrawManager, uwLine);
    DisplayBattleInfo(pDrawManager, uwLine);
}

void RZArtificialIntelligence::DisplayScreenRemarks()
{
    // Leaving here also stops the ageing, so remarks keep their remaining frames while speech
    // display is off.
    if (!mbSpeechDisplay)
        return;
    const float fRight = static_cast<float>(RZAIPlayerProfileManager::Get().GetScreenWidth()) - 30.0f - 20.0f;
    RZAIDisplayOutput& output = RZAIDisplayOutput::Get();
    float fY = 30.0f;
    // The index moves on only past a record that is kept, because a deletion brings the next
    // record to the same index.
    for (int32_t sl = 0; sl < mlistScreenRemarks.Size();)
    {
        RZscreenRemark& remark = mlistScreenRemarks[sl];
        // Aged past its last frame: a count already at 0 goes, rather than
        // wrapping round and staying for good.
        if (remark.muwFramesLeft == 0)
        {
            mlistScreenRemarks.Delete(sl);
            continue;
        }
        // Counted down before drawing: a remark entered with 3 is drawn in three calls and deleted
        // in the fourth.
        --remark.muwFramesLeft;
        // "(%s) %s" with the speaker's wide name, cut to the buffer.
        const std::string strRemark = RemarkToString(remark.mRemark);
        // Built by hand because the speaker's name is wide and Format handles narrow text only.
        gstrText.assign(1, L'(');
        gstrText.append(remark.mstrSpeaker).append(L") ");
        gstrText.append(strRemark.begin(), strRemark.end());
        if (gstrText.size() > kulTextSize - 1)
            gstrText.resize(kulTextSize - 1);
        output.RenderText(gstrText, KWGeoBoundingBox2D(20.0f, fY, fRight, fY + 20.0f), 2);
        fY += 16.0f;
        ++sl;
    }
}
