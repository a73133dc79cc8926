/*
 * Drives a piece of scenery along its path, alternating between two states told apart by
 * mpWaypoint. While it is null, Hourglass moves the mobile by one step, looks for a crossed line
 * and tests whether the goal is reached. Once it is set, ExecuteWayPoint picks a command list from
 * the waypoint's bytes and runs it, over several ticks if a command waits, until GoToNextWaypoint
 * sets a new goal and clears it again. The sprite, the obstacles, the walls and the parts are
 * separate objects, so each displacement has to be applied to all of them alike.
 */
#include "RZElementMobile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KWError.h"
#include "KWGeoSegment2D.h"
#include "RZElementActor.h"
#include "RZElementFX.h"
#include "RZElementsPath.h"
#include "RZElementsSound.h"
#include "RZFastFindGrid.h"
#include "RZGlobalOptions.h"
#include "RZLine.h"
#include "RZLineCrossing.h"
#include "RZRepulsive.h"
#include "RZSequenceElement.h"
#include "RZSightObstacle.h"

RZElementsPath* RZElementsPath::mpPaths = nullptr;
RZElementsPath RZElementsPath::mNone;
RZElementsSound* RZElementsSound::mpSound = nullptr;
RZElementsSound RZElementsSound::mNone;

namespace
{
// The level is drawn at this vertical ratio: headings of travel are taken with it.
constexpr float kfViewRatio = 0.81915206f;
}  // namespace

RZElementMobile::RZElementMobile() : RZElement(RZElementType::kMobile, true)
{
    CheckType(IsMobile(), "RZElementMobile", "IsMobile()");
    muwOriginCode = RZOriginCode::kMobile;
    mSectorMotion.mType = RZSectorType::kMotionMap | RZSectorType::kMouse;
    // The cursor is made here but names no path until the mission record calls Init on it.
    mpPath.reset(RZElementsPath::Get().CreatePath());
}

// Frees just the obstacles and the repulsive lines and points. The parts belong to the world, so
// deleting them here would free them twice.
RZElementMobile::~RZElementMobile()
{
    for (int32_t sl = 0; sl < maSightObstacles.Size(); ++sl)
        delete maSightObstacles.Get(sl);
    for (int32_t sl = 0; sl < maRepulsiveLines.Size(); ++sl)
        delete maRepulsiveLines.Get(sl);
    for (int32_t sl = 0; sl < maRepulsivePoints.Size(); ++sl)
        delete maRepulsivePoints.Get(sl);
}

// ---- Tick ---------------------------------------------------------------------------------

bool RZElementMobile::Hourglass()
{
    if (!mbActive || mbHalted)
        return true;
    if (mpWaypoint == nullptr)
    {
        // The flight position is set to the present one before Update. If the speed is zero and
        // Move does not run, CheckForLineCrossing then sees two equal points and returns at once.
        RZSprite& sprite = *mpSprite;
        sprite.mv3FlightPosition3D = sprite.mv3Position3D;
        sprite.mptFlightMap = sprite.mptMap;
        Update();
        CheckForLineCrossing();
        if (sprite.IsGoalReached())
            mpWaypoint = mpPath->GetCurrentWaypoint();
    }
    // Tested again rather than in an else branch, so that a waypoint reached in this tick also
    // starts its program in this tick.
    if (mpWaypoint != nullptr)
        ExecuteWayPoint();
    return true;
}

void RZElementMobile::Update()
{
    if (!mbActive)
        return;
    if (mfAcceleration != 0.0f)
    {
        // The speed is stepped before the move and clamped once it reaches or passes the target.
        // With speed 9, acceleration 2 and target 10 it would become 11, so it is set to 10 and
        // the acceleration is cleared, which ends the ramp.
        mfSpeed += mfAcceleration;
        if ((mfAcceleration > 0.0f && mfSpeed >= mfTargetSpeed) || (mfAcceleration < 0.0f && mfSpeed <= mfTargetSpeed))
        {
            mfSpeed = mfTargetSpeed;
            mfAcceleration = 0.0f;
        }
    }
    if (mfSpeed != 0.0f)
        Move(mfSpeed);
}

// Leaves the sprites, the anchor and the two saved points alone. The callers place those
// themselves, either from the mission record or from the saved state.
void RZElementMobile::ShiftGeometry(const KWGeoVector2D& v)
{
    mBoxMap += v;
    mSectorMotion += v;
    mSectorMotion.mBoundingBox += v;
    for (int32_t sl = 0; sl < maSightObstacles.Size(); ++sl)
        maSightObstacles.Get(sl)->Translate(v);
    for (int32_t sl = 0; sl < maRepulsiveLines.Size(); ++sl)
        *maRepulsiveLines.Get(sl) += v;
    for (int32_t sl = 0; sl < maRepulsivePoints.Size(); ++sl)
        *maRepulsivePoints.Get(sl) += v;
    mvOrigin.x += v.x;
    mvOrigin.y += v.y;
}

void RZElementMobile::Move(float fSpeed)
{
    RZSprite& sprite = *mpSprite;
    // The same step is taken twice, flat for what lies on the map and in three dimensions for the
    // sight obstacles. Both use fSpeed, so the obstacles stay with the picture.
    const KWGeoVector2D d = sprite.mvDirectionMap * fSpeed;
    const KWGeoVector3D d3(sprite.mv3Direction3D.x * fSpeed, sprite.mv3Direction3D.y * fSpeed,
                           sprite.mv3Direction3D.z * fSpeed);
    // Keeps the old position before the sprite moves; CheckForLineCrossing reads mptFlightMap as
    // the start of the step.
    sprite.mv3FlightPosition3D = sprite.mv3Position3D;
    sprite.mptFlightMap = sprite.mptMap;
    sprite.MoveMap(d);
    sprite.ComputePositionAll();
    mBoxMap += d;
    mPointAnchor += d;
    if (mpHookedActor != nullptr)
    {
        RZSprite* pHooked = mpHookedActor->GetSprite();
        pHooked->MoveMap(d);
        pHooked->ComputePositionAll();
    }
    mSavedPoint1 += d;
    mSavedPoint2 += d;
    mSectorMotion += d;
    mSectorMotion.mBoundingBox += d;
    for (int32_t sl = 0; sl < maSightObstacles.Size(); ++sl)
        maSightObstacles.Get(sl)->Translate(d3);
    for (int32_t sl = 0; sl < maRepulsiveLines.Size(); ++sl)
        *maRepulsiveLines.Get(sl) += d;
    for (int32_t sl = 0; sl < maRepulsivePoints.Size(); ++sl)
        *maRepulsivePoints.Get(sl) += d;
    // The rate is the inverse of the speed: 10 gives 0.1, 20 gives 0.05. Zero cannot be divided by
    // and takes kfHeldRate instead.
    const float fRate = mfSpeed != 0.0f ? 1.0f / mfSpeed : kfHeldRate;
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
    {
        RZElementFXMasked* pPart = maParts[static_cast<int32_t>(ul)];
        RZSprite& part = *pPart->GetSprite();
        if (!mbSpeedAnimation)
            part.PerformVirginIncrement(0);
        else
            pPart->mfAnimationRate = fRate;
        part.MoveMap(d);
        part.ComputePositionAll();
        // The drawing order is worked out after the part has its new position, since a moved part
        // may have to be drawn before or behind other things.
        part.ComputeDisplayOrder(nullptr, false);
    }
    mvOrigin.x += d.x;
    mvOrigin.y += d.y;
}

// ---- Lines ----------------------------------------------------------------------------------

void RZElementMobile::CheckForLineCrossing()
{
    RZSprite& sprite = *mpSprite;
    const KWGeoPoint2D from = sprite.mptFlightMap;
    const KWGeoPoint2D to = sprite.GetPositionMap();
    if ((from.x == to.x && from.y == to.y) || mpFastFindGrid == nullptr)
        return;
    KWListUnique<RZLine*> found;
    mpFastFindGrid->GetLines(found, sprite.GetLayer(), KWGeoSegment2D(from, to),
                             RZLineType::kElevation | RZLineType::kCrossing);
    if (found.Size() == 0)
        return;
    RZLine* pCrossed = nullptr;
    int32_t slLeft = 0;
    for (int32_t sl = 0; sl < found.Size(); ++sl)
    {
        RZLine* pLine = found[sl];
        if ((pLine->mType & RZLineType::kElevation) != 0)
        {
            bool bDouble = false;
            // An elevation line that repeats one found earlier is reported and left out. Otherwise
            // the pair would count as two lines and the test for exactly one below would prevent
            // the crossing.
            for (int32_t slKept = 0; slKept < sl && !bDouble; ++slKept)
                bDouble = RZLineCrossing::Repeats(*found[slKept], *pLine);
            if (bDouble)
            {
                RZLineCrossing::ReportDoubleBond(*pLine, "Double bond : (%f,%f) - (%f,%f) !\n");
                continue;
            }
        }
        if (RZLineCrossing::StartsOn(*pLine, from))
            continue;
        pCrossed = pLine;
        ++slLeft;
    }
    // Several lines at once are left uncrossed: which of them the mobile
    // should take, and in what order, is not known.
    if (slLeft != 1)
        return;
    // The parts cross no lines of their own here. They are handed the obstacle the main sprite
    // holds after the crossing, so that they stay on the same ground as it.
    pCrossed->Cross(static_cast<RZLevelElement*>(static_cast<RZElement*>(this)));
    sprite.ComputeIncrementAll(false);
    SetObstacleAll(sprite.GetObstacle());
}

// ---- Parts ----------------------------------------------------------------------------------

void RZElementMobile::SetActiveAll(bool bActive)
{
    // An inactive mobile returns early from Hourglass, so its waypoint program stands still as
    // well. Halting through mbHalted stops the mobile in the same way but leaves the parts active.
    mbActive = bActive;
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
        maParts[static_cast<int32_t>(ul)]->mbActive = bActive;
}

void RZElementMobile::SetAnimationAll(RZanimation animation)
{
    // Kept because SetDirectionInstantlyAll forces this animation again with each new heading.
    mulAnimation = animation;
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
    {
        RZSprite& part = *maParts[static_cast<int32_t>(ul)]->GetSprite();
        part.ForceAnimation(animation, -1);
        part.ForceAnimation(animation, -1);
        part.ResetSpriteFrame(false);
    }
}

void RZElementMobile::SetDirectionInstantlyAll(int32_t slHeading)
{
    // The mask brings any number into the sixteen headings: 16 becomes 0 and -1 becomes 15.
    // Heading and goal heading are set together, so no turn is left to be made.
    const uint32_t ulHeading = static_cast<uint32_t>(slHeading) & 15u;
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
    {
        RZSprite& part = *maParts[static_cast<int32_t>(ul)]->GetSprite();
        part.mulHeading = ulHeading;
        part.mulGoalHeading = ulHeading;
        part.ForceAnimation(mulAnimation, static_cast<int32_t>(ulHeading));
        part.ResetSpriteFrame(false);
    }
}

void RZElementMobile::SetObstacleAll(RZSightObstacle* pObstacle)
{
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
        maParts[static_cast<int32_t>(ul)]->GetSprite()->SetObstacle(pObstacle);
}

int32_t RZElementMobile::GetInitialDirection() const
{
    return mpPath->GetInitialDirection().GetSector0to15(1.0f);
}

// ---- Commands of sequences ----------------------------------------------------------------

void RZElementMobile::ExecuteImmediately(RZSequenceElement* pElement)
{
    switch (pElement->mulCommand)
    {
    case 149:
        mbHalted = false;
        break;
    case 150:
        mbHalted = true;
        break;
    case 151:
        SetActiveAll(true);
        break;
    case 152:
        SetActiveAll(false);
        break;
    default:
        break;
    }
    // The manager counts the element as carried out: left unfinished, its
    // sequence would never step on nor be deleted.
    if (pElement->mulState != RZSequenceState::kDone)
        pElement->SetState(RZSequenceState::kDone, 1);
}

// ---- Waypoint programs ------------------------------------------------------------------

bool RZElementMobile::ReadProgram(void* pValue, uint16_t uwBytes)
{
    // A refused read changes neither the pointer nor the count. On success both move by the same
    // amount, so pointer plus count stays at the end of the command list. Zero bytes is a valid
    // request, used by commands without arguments.
    if (mpwaypointdata == nullptr || muwnumberofremainingbytes < uwBytes)
        return false;
    std::memcpy(pValue, mpwaypointdata, uwBytes);
    mpwaypointdata += uwBytes;
    muwnumberofremainingbytes = static_cast<uint16_t>(muwnumberofremainingbytes - uwBytes);
    return true;
}

// Only writes the message. The caller has to end the program, by returning kFault or by calling
// GoToNextWaypoint.
void RZElementMobile::ReportCut(const char* pszWhat)
{
    KWError(false, __FILE__, __LINE__, "VERBOTEN : Mobile element waypoint program runs past its data (%s) !",
            pszWhat);
}

namespace
{
// The low byte comes first: 0x2C, 0x01 gives 300. Built from single bytes, it works at odd
// addresses, which the three-byte entries of a program produce.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The bytes that follow an opcode; an unknown one takes none.
uint16_t ArgumentBytes(uint8_t ubOpcode)
{
    // Has to agree with the cases of RunCommand, because the arguments are read before the command
    // is looked at. The largest answer, 6, is also the size of the buffer there.
    switch (ubOpcode)
    {
    case 128:
    case 131:
    case 133:
    case 134:
        return 2;
    case 129:
        return 4;
    case 130:
        return 6;
    default:
        return 0;
    }
}
float F32(const uint8_t* p)
{
    // The bits are put together low byte first and then copied into the float, which avoids
    // reading through a misaligned or wrongly typed pointer. The bytes 00 00 20 41 give 10.0.
    const uint32_t ul = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &ul, sizeof f);
    return f;
}
}  // namespace

// Reads the opcode, then its arguments, then acts on them. By the time a case runs, the pointer
// already stands on the next command, so a program can be left after any command and resumed from
// there.
RZElementMobile::Run RZElementMobile::RunCommand()
{
    uint8_t ubOpcode = 0;
    if (!ReadProgram(&ubOpcode, 1))
        return Run::kFault;
    uint8_t aub[6];
    if (!ReadProgram(aub, ArgumentBytes(ubOpcode)))
    {
        ReportCut("command arguments");
        return Run::kFault;
    }
    switch (ubOpcode)
    {
    case 128:
        mulAnimation = U16(aub);
        std::fprintf(stderr, "\n inside mobile..uwValue1.%u", static_cast<unsigned>(mulAnimation));
        for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
        {
            RZSprite& part = *maParts[static_cast<int32_t>(ul)]->GetSprite();
            part.ForceAnimation(mulAnimation, -1);
            part.ResetSpriteFrame(false);
        }
        return Run::kGoOn;
    case 129:
        mfSpeed = F32(aub);
        // Speed zero switches the whole mobile off, and Hourglass does nothing more until
        // SetActiveAll(true) is called. The commands behind this one still run in the present
        // pass.
        SetActiveAll(mfSpeed != 0.0f);
        return Run::kGoOn;
    case 130:
    {
        mfTargetSpeed = F32(aub);
        // A target of zero could stop the mobile short of its goal. From speed 10 over a distance
        // of 100 the acceleration is -0.5, and the twenty steps 9.5 to 0 cover only 95. At 0.1 it
        // creeps on until it arrives.
        if (mfTargetSpeed == 0.0f)
            mfTargetSpeed = 0.1f;
        const uint16_t uwIndex = U16(aub + 4);
        std::fprintf(stderr, "\n inside mobile.. uwvalue2..%u", static_cast<unsigned>(uwIndex));
        // The waypoint is dereferenced below without a null test, so this is the only guard on the
        // index here.
        if (uwIndex >= mpPath->GetWaypointCount())
            KWError(true, __FILE__, __LINE__,
                    "VERBOTEN : Mobile element waypoint command referencing non-existing waypoint (%d) !",
                    static_cast<int32_t>(uwIndex));
        const KWGeoPoint2D& target = mpPath->GetWaypoint(uwIndex)->GetLocation();
        const float fDistance = (target - mpSprite->GetPositionMap()).Norm(1.0f);
        if (fDistance == 0.0f)
        {
            // Already there: nothing is left to accelerate over.
            mfSpeed = mfTargetSpeed;
            mfAcceleration = 0.0f;
        }
        else
            mfAcceleration = (mfTargetSpeed - mfSpeed) * 0.5f * (mfTargetSpeed + mfSpeed) / fDistance;
        return Run::kGoOn;
    }
    case 131:
        mulWaittime = U16(aub);
        std::fprintf(stderr, "\n inside mobile..mulWaittime..%u", static_cast<unsigned>(mulWaittime));
        // Holds the parts' pictures while the mobile stands. With mbSpeedAnimation set, the next
        // Move puts the rate back to the inverse of the speed.
        for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
            maParts[static_cast<int32_t>(ul)]->mfAnimationRate = kfHeldRate;
        return Run::kWait;
    case 132:
        KWError(false, __FILE__, __LINE__,
                "WARNUNG : \"Flip extremities\" command of moving elements was declared deprecated !");
        return Run::kGoOn;
    case 133:
        SetAnimationAll(U16(aub));
        return Run::kGoOn;
    case 134:
    {
        const uint16_t uwHeading = U16(aub);
        std::fprintf(stderr, "\n inside mobile..uwdirection..%u", static_cast<unsigned>(uwHeading));
        SetDirectionInstantlyAll(uwHeading);
        return Run::kGoOn;
    }
    default:
        KWError(false, __FILE__, __LINE__, "VERBOTEN : Unknown mobile element waypoint command !");
        // The count no longer matches what follows: nothing after it is a command.
        muwnumberofremainingbytes = 0;
        // The data pointer stays set while the count is zero. On the next tick ExecuteWayPoint
        // therefore resumes an empty list, RunCommands returns false and the mobile goes on.
        return Run::kDrop;
    }
}

bool RZElementMobile::ExecuteMacroCommand() { return RunCommand() == Run::kGoOn; }

bool RZElementMobile::RunCommands()
{
    while (muwnumberofremainingbytes > 0)
    {
        switch (RunCommand())
        {
        case Run::kGoOn:
            break;
        case Run::kWait:
            // A wait only holds the mobile if commands are left to run afterwards. As the last
            // command it lets the loop end, and the mobile leaves in this tick.
            if (muwnumberofremainingbytes > 0)
                return true;
            break;
        case Run::kDrop:
            return true;
        case Run::kFault:
            return false;
        }
    }
    return false;
}

void RZElementMobile::GoToNextWaypoint()
{
    // The cursor steps first, so that the current waypoint read below is the new goal. If there is
    // none, the old goal stays.
    ++*mpPath;
    RZSprite& sprite = *mpSprite;
    if (const RZElementsWaypoint* pNext = mpPath->GetCurrentWaypoint())
        sprite.mptGoal = pNext->GetLocation();
    const KWGeoVector2D v = sprite.mptGoal - sprite.mptMap;
    // Two waypoints on the same spot give a zero vector, which has no direction; the previous one
    // is then kept.
    if (v.x != 0.0f || v.y != 0.0f)
        sprite.mvDirectionMap = v.GetNormalized(1.0f);
    sprite.mulDirectionValid = RZDirectionValid::kMap;
    sprite.ComputeIncrementAll(false);
    if (mbOriented)
        SetDirectionInstantlyAll(sprite.mvDirectionMap.GetSector0to15(kfViewRatio));
    for (uint32_t ul = 0; ul < maParts.GetSize(); ++ul)
    {
        RZSprite& part = *maParts[static_cast<int32_t>(ul)]->GetSprite();
        part.mvDirectionMap = sprite.mvDirectionMap;
        part.mulDirectionValid = RZDirectionValid::kMap;
        part.ComputeIncrementAll(false);
    }
    // Clearing the waypoint hands control back to the travelling branch of Hourglass. The program
    // pointer is cleared with it, or the next waypoint would resume this list instead of choosing
    // its own.
    mpWaypoint = nullptr;
    mpwaypointdata = nullptr;
    muwnumberofremainingbytes = 0;
}

void RZElementMobile::ExecuteWayPoint()
{
    if (mpWaypoint == nullptr)
        return;
    // A list already chosen is resumed where it stopped. Going through the choice again would draw
    // a new chance and start from the first command.
    if (mpwaypointdata != nullptr)
    {
        if (!RunCommands())
            GoToNextWaypoint();
        return;
    }
    RZElementsWaypoint& w = *mpWaypoint;
    const uint16_t uwLength = w.GetDataLength();
    if (uwLength == 0 || w.GetData() == nullptr)
    {
        GoToNextWaypoint();
        return;
    }
    // Asked before the bytes are parsed, since a scripted waypoint's data is not taken as a
    // command program. The mobile goes on even when scripts are switched off.
    if (w.HasScript())
    {
        if (gGlobalOptions.mbScripts)
            w.ReachPoint(this);
        GoToNextWaypoint();
        return;
    }

    // Every offset and count of the program is checked against its data.
    const uint8_t* pData = w.GetData();
    auto At = [&](uint32_t ulOffset, uint32_t ulBytes) { return ulOffset + ulBytes <= uwLength; };
    if (!At(0, 2))
    {
        ReportCut("direction count");
        GoToNextWaypoint();
        return;
    }
    const uint16_t uwNumberofdirections = U16(pData);
    std::fprintf(stderr, "inside executewaypoint..uwNumberofdirections..%u", static_cast<unsigned>(uwNumberofdirections));
    uint32_t ulBranch = 0;
    bool bFound = false;
    for (uint16_t uw = 0; uw < uwNumberofdirections && uw < 2 && !bFound; ++uw)
    {
        // Each entry is a direction byte and a two-byte offset counted from the start of the data.
        // The entries follow the two-byte count, at 2 and 5, and at most two are looked at.
        const uint32_t ulEntry = 2u + 3u * uw;
        if (!At(ulEntry, 3))
        {
            ReportCut("direction entry");
            GoToNextWaypoint();
            return;
        }
        if (mpPath->HasRightDirection(pData[ulEntry]))
        {
            std::fprintf(stderr, uw == 0 ? "\n inside executewaypoint..mpwaypointdata.."
                                         : "\n inside excutewaypointdata.. mpwaypointdata2...");
            ulBranch = U16(pData + ulEntry + 1);
            bFound = true;
        }
    }
    if (!bFound)
    {
        GoToNextWaypoint();
        return;
    }
    if (!At(ulBranch, 2))
    {
        ReportCut("chance count");
        GoToNextWaypoint();
        return;
    }
    const uint16_t uwNumberOfprobabilityblocks = U16(pData + ulBranch);
    std::fprintf(stderr, "\n inside executewaypoint... uwNumberOfprobabilityblocks..%u",
                 static_cast<unsigned>(uwNumberOfprobabilityblocks));
    // Draws 1 to 100 and takes each chance off in turn. With chances 30 and 70 and a draw of 45,
    // the first fails and leaves 15, and the second is chosen. What remains is at least 1, so a
    // chance of 0 is not chosen. If the chances add up to less than 100, a high draw finds no list
    // and the mobile just goes on.
    int32_t slDraw = std::rand() % 100 + 1;
    uint32_t ulList = 0;
    bFound = false;
    for (uint16_t uw = 0; uw < uwNumberOfprobabilityblocks && !bFound; ++uw)
    {
        const uint32_t ulEntry = ulBranch + 2u + 3u * uw;
        if (!At(ulEntry, 3))
        {
            ReportCut("chance entry");
            GoToNextWaypoint();
            return;
        }
        const int32_t slPercentage = pData[ulEntry];
        if (slPercentage >= slDraw)
        {
            std::fprintf(stderr, "\n inside excutewaypoint mpwaypointdata3..");
            ulList = U16(pData + ulEntry + 1);
            bFound = true;
        }
        else
            slDraw -= slPercentage;
    }
    if (!bFound)
    {
        GoToNextWaypoint();
        return;
    }
    // The second test reads the list's length, which is only allowed once the first has shown that
    // those two bytes exist; the order of the two matters.
    if (!At(ulList, 2) || !At(ulList + 2, U16(pData + ulList)))
    {
        ReportCut("command list");
        GoToNextWaypoint();
        return;
    }
    muwnumberofremainingbytes = U16(pData + ulList);
    std::fprintf(stderr, "\n inside executewaypoint..muwnumberofremainingbytes..%u",
                 static_cast<unsigned>(muwnumberofremainingbytes));
    // Points into the waypoint's own bytes without copying them, so the waypoint's data has to
    // stay in place while the program runs.
    mpwaypointdata = pData + ulList + 2;
    if (!RunCommands())
        GoToNextWaypoint();
}
