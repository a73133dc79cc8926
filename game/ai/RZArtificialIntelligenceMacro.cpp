// Waypoint macros: choosing one at a waypoint and running its byte code.
// Every read is checked against the waypoint's data: a macro that names an
// offset, a length or an operand outside it is reported and ends as its end
// command would.
#include <cstdint>

#include "KWError.h"
#include "RZAIPorts.h"
#include "RZArtificialIntelligence.h"
#include "RZElementActorNPC.h"
#include "RZGlobalOptions.h"
#include "RZHikingGuide.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceManager.h"

namespace
{
// The body's commands that macros launch.
constexpr uint32_t kulAnimationCommand = 20;
constexpr uint32_t kulPostureCommand = 74;
constexpr uint32_t kulAnimationField = 26;
// Commands 9 and 10 set and clear this bit in the walking flags, which outlast the macro and hold
// for the walks after it.
constexpr uint16_t kuwRun = 0x0001;
constexpr uint16_t kuwBackwards = 0x0002;
constexpr uint16_t kuwMotion = 0x1000;
constexpr uint16_t kuwMotion2000 = 0x2000;
constexpr uint8_t kubFramesToGoOn = 100;

// The waypoint's macro bytes; length the smaller of what it says and holds.
struct MacroData
{
    explicit MacroData(const RZWaypoint& waypoint)
        : mpData(waypoint.GetData()),
          mulSize(waypoint.GetData() == nullptr
                      ? 0
                      : (waypoint.GetDataLength() < waypoint.mvectorData.size()
                             ? waypoint.GetDataLength()
                             : static_cast<uint32_t>(waypoint.mvectorData.size())))
    {
    }
    bool Byte(uint32_t ulOffset, uint8_t& ub) const
    {
        if (ulOffset >= mulSize)
            return false;
        ub = mpData[ulOffset];
        return true;
    }
    // Low byte first: the bytes 0x34 and 0x12 give 0x1234. Offsets are built from 16-bit values
    // and small multiples of the index, so adding 2 cannot wrap past the size check.
    bool Word(uint32_t ulOffset, uint16_t& uw) const
    {
        if (ulOffset + 2 > mulSize)
            return false;
        uw = static_cast<uint16_t>(mpData[ulOffset] | (mpData[ulOffset + 1] << 8));
        return true;
    }
    const uint8_t* mpData;
    uint32_t mulSize;
};

// Takes the element off the caller's hands in both cases: with no sequence manager it is deleted
// here. Callers must not touch pElement afterwards.
void Launch(RZElementActorNPC& body, RZSequenceElement* pElement)
{
    if (body.mpSequenceManager == nullptr)
    {
        delete pElement;
        return;
    }
    body.mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pElement);
}
}  // namespace

// ---- The random number of a choice ------------------------------------------------------

uint8_t RZArtificialIntelligence::ForecastMacroRand()
{
    // The number, 1 to 100, is held until CalculateMacroRand spends it. Repeated looks ahead
    // therefore agree with each other and with the choice on arrival, so an NPC forecast to stop
    // does not pick another macro when it gets there.
    if (!mbForecastMacroRandValid)
    {
        mubForecastMacroRand = static_cast<uint8_t>(RZAIRandom::Draw() % 100 + 1);
        mbForecastMacroRandValid = true;
    }
    return mubForecastMacroRand;
}

uint8_t RZArtificialIntelligence::CalculateMacroRand()
{
    // Clearing the flag makes the held number good for one choice only; the next forecast draws
    // afresh.
    if (mbForecastMacroRandValid)
    {
        mbForecastMacroRandValid = false;
        return mubForecastMacroRand;
    }
    return static_cast<uint8_t>(RZAIRandom::Draw() % 100 + 1);
}

// ---- Choosing --------------------------------------------------------------------------------

void RZArtificialIntelligence::ReportBadMacro(const char* pszWhat)
{
    // The path may have no waypoint to name, in which case the report gives (0, 0).
    const RZWaypoint* pWaypoint = CurrentWaypoint();
    const float fX = pWaypoint != nullptr ? pWaypoint->x : 0.0f;
    const float fY = pWaypoint != nullptr ? pWaypoint->y : 0.0f;
    KWError(false, __FILE__, __LINE__, "AI error: Macro of waypoint %u of path %d at (%f,%f) %s !",
            mPath.GetCurrentWaypointIndex(), mPath.GetPathNumber(), static_cast<double>(fX), static_cast<double>(fY),
            pszWhat);
}

// The data starts with a word counting directions, then entries of a flag byte and the offset of a
// block. The block holds a word counting alternatives, then entries of a weight byte and the
// offset of a command list, which begins with its length in bytes. False means that no macro
// applies or the data is bad; only the latter is reported, and only if bReport is set.
bool RZArtificialIntelligence::ChooseMacroCommands(const RZWaypoint& waypoint, uint8_t ubRand, uint16_t& uwOffset,
                                                   uint16_t& uwLength, bool bReport)
{
    const MacroData data(waypoint);
    const auto Bad = [&]() {
        if (bReport)
            ReportBadMacro("reads past its data");
        return false;
    };
    uint16_t uwDirections = 0;
    if (!data.Word(0, uwDirections))
        return Bad();
    uint16_t uwBlock = 0;
    bool bFound = false;
    // Two entries are looked at only when the count is 2; for 0 none is, and nothing is found.
    // Entry 0 lies in bytes 2 to 4 and entry 1 in bytes 5 to 7.
    for (uint32_t ul = 0; ul < (uwDirections == 2 ? 2u : 1u) && ul < uwDirections && !bFound; ++ul)
    {
        uint8_t ubFlag = 0;
        if (!data.Byte(2 + 3 * ul, ubFlag) || !data.Word(3 + 3 * ul, uwBlock))
            return Bad();
        bFound = mPath.HasRightDirection(ubFlag);
    }
    if (!bFound)
        return false;
    uint16_t uwAlternatives = 0;
    if (!data.Word(uwBlock, uwAlternatives))
        return Bad();
    // The roll is used up weight by weight. With weights 30 and 50, a roll of 70 passes the first,
    // leaving 40, and takes the second. Rolls of 81 to 100 take neither, so weights adding up to
    // less than 100 leave a chance of no macro. A weight of 0 is not chosen, as what remains is at
    // least 1.
    int32_t slRand = ubRand;
    for (uint32_t ul = 0; ul < uwAlternatives; ++ul)
    {
        uint8_t ubWeight = 0;
        uint16_t uwList = 0;
        if (!data.Byte(uwBlock + 2u + 3 * ul, ubWeight) || !data.Word(uwBlock + 3u + 3 * ul, uwList))
            return Bad();
        if (slRand <= ubWeight)
        {
            if (!data.Word(uwList, uwLength))
                return Bad();
            uwOffset = static_cast<uint16_t>(uwList + 2);
            return true;
        }
        slRand -= ubWeight;
    }
    return false;
}

// False tells ArriveAtWaypoint to send the NPC on itself. The held roll is spent only after the
// first checks, so waypoints without a macro do not use it up.
bool RZArtificialIntelligence::StartWaypointMacro(RZWaypoint* pWaypoint)
{
    if (pWaypoint == nullptr || pWaypoint->HasScript() || pWaypoint->GetDataLength() == 0)
        return false;
    uint16_t uwOffset = 0;
    uint16_t uwLength = 0;
    if (!ChooseMacroCommands(*pWaypoint, CalculateMacroRand(), uwOffset, uwLength, true))
        return false;
    // The counter is a signed 16-bit number: a length of 40000 would turn negative and the macro
    // would end unread, so it is cut to 32767.
    mswMacroBytesLeft = static_cast<int16_t>(uwLength > 0x7FFF ? 0x7FFF : uwLength);
    // The cursor points into the waypoint's own bytes, which must stay in place while the macro
    // runs or waits.
    mpMacroCursor = pWaypoint->GetData() + uwOffset;
    SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_INMACRO);
    // Set before the first command, since a timed wait, command 4, clears it. What remains at the
    // end tells whether the macro has waited that way.
    mbMacroJustStarted = true;
    ExecuteNextMacroCommand(false);
    return true;
}

// Looks ahead without moving the cursor or the path. With no waypoint the NPC stops, at one
// without data it walks through, and at a script it stops, as the script may do anything.
bool RZArtificialIntelligence::WillStopAtNextWaypoint()
{
    const RZWaypoint* pWaypoint = CurrentWaypoint();
    if (pWaypoint == nullptr)
        return true;
    if (pWaypoint->GetDataLength() == 0)
        return false;
    if (pWaypoint->HasScript())
        return true;
    const MacroData data(*pWaypoint);
    uint16_t uwOffset = 0;
    uint16_t uwLength = 0;
    // The draw is held for the choice made on arrival.
    if (!ChooseMacroCommands(*pWaypoint, ForecastMacroRand(), uwOffset, uwLength, false))
        return false;
    // Commands 9, 10, 19 and 20 only change walking flags and have no operand, so stepping byte by
    // byte stays on commands. The first other one decides: 9 then 4 means a stop, 9 then 1 means
    // none.
    for (uint32_t ul = 0; ul < uwLength; ++ul)
    {
        uint8_t ubOpcode = 0;
        if (!data.Byte(uwOffset + ul, ubOpcode))
            return false;
        switch (ubOpcode)
        {
        case 3:
        case 4:
        case 7:
        case 13:
        case 18:
            return true;
        case 9:
        case 10:
        case 19:
        case 20:
            break;
        default:
            return false;
        }
    }
    return false;
}

// ---- Running -------------------------------------------------------------------------------

bool RZArtificialIntelligence::ReadMacroByte(uint8_t& ubValue)
{
    // Leaves mswMacroBytesLeft alone: the callers do the counting.
    const RZWaypoint* pWaypoint = CurrentWaypoint();
    if (pWaypoint == nullptr || mpMacroCursor == nullptr)
        return false;
    const MacroData data(*pWaypoint);
    // Compared as integers, because the cursor may belong to another waypoint's bytes once the
    // path has moved, and C++ gives no dependable order to pointers into different arrays.
    const auto ulBegin = reinterpret_cast<uintptr_t>(data.mpData);
    const auto ulCursor = reinterpret_cast<uintptr_t>(mpMacroCursor);
    if (data.mpData == nullptr || ulCursor < ulBegin || ulCursor >= ulBegin + data.mulSize)
        return false;
    ubValue = *mpMacroCursor;
    ++mpMacroCursor;
    return true;
}

bool RZArtificialIntelligence::ReadMacroWord(uint16_t& uwValue)
{
    uint8_t ubLow = 0;
    uint8_t ubHigh = 0;
    // The count is tested first, so a macro with fewer than two bytes left fails without moving
    // the cursor.
    if (mswMacroBytesLeft < 2 || !ReadMacroByte(ubLow) || !ReadMacroByte(ubHigh))
        return false;
    mswMacroBytesLeft = static_cast<int16_t>(mswMacroBytesLeft - 2);
    uwValue = static_cast<uint16_t>(ubLow | (ubHigh << 8));
    return true;
}

// Runs commands until one has to wait, which returns with cursor and count kept for the next call,
// or until the macro ends and the NPC is sent on. ThinkExpectedEventCommonStuff calls back when
// the turn, the animation or the queue is over. bDoNotAdvance keeps the path on its present
// waypoint at the end.
void RZArtificialIntelligence::ExecuteNextMacroCommand(bool bDoNotAdvance)
{
    RZElementActorNPC& body = *mpBrainOwner;
    // A resumed macro comes in with one of the waiting substates, which must not last into the
    // commands that follow.
    if (mCurrentState == AISTATE_DEFAULT)
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_INMACRO);
    muwThinkCounter = 0;
    bool bCleanWalkingFlags = false;
    // Civilians never walk backwards nor with flag 0x1000.
    const auto Finish = [&]() {
        if (bCleanWalkingFlags && body.IsCivilian())
            muwWalkingFlags = static_cast<uint16_t>(muwWalkingFlags & ~(kuwBackwards | kuwMotion));
    };
    // Setting the count to 0 is what stops the macro: the break after it leaves only the switch,
    // and the loop condition then fails.
    const auto Bad = [&](const char* pszWhat) {
        ReportBadMacro(pszWhat);
        mswMacroBytesLeft = 0;
    };
    while (mswMacroBytesLeft > 0)
    {
        // Counts the command byte; ReadMacroWord counts the operand. Command 4 with its word thus
        // uses up 3 bytes.
        --mswMacroBytesLeft;
        uint8_t ubOpcode = 0;
        if (!ReadMacroByte(ubOpcode))
        {
            Bad("reads past its data");
            break;
        }
        mbInMacro = true;
        uint16_t uwOperand = 0;
        const auto Operand = [&]() {
            if (ReadMacroWord(uwOperand))
                return true;
            Bad("reads an operand past its data");
            return false;
        };
        bool bEnd = false;
        switch (ubOpcode)
        {
        case 0:
            // Takes effect when the path is next stepped, normally after the macro's end, so the
            // NPC then walks back.
            mPath.ReverseDirection();
            break;
        case 1:
            // This step comes on top of the one after the loop, so the next waypoint is left out:
            // going forward from 2, the NPC heads for 4.
            ++mPath;
            bEnd = true;
            break;
        case 2:
            if (!Operand())
                break;
            // The index is checked before the path is moved, so a bad jump leaves the NPC on its
            // waypoint and the macro ends normally.
            if (uwOperand >= mPath.GetWaypointCount())
            {
                Bad("names a waypoint outside its path");
                break;
            }
            if (uwOperand == mPath.GetCurrentWaypointIndex())
                KWError(false, __FILE__, __LINE__,
                        "It's a crusade of the Good against the Evil ! : NPC going from a waypoint to the same "
                        "waypoint !");
            mPath.SetCurrentWaypointIndex(uwOperand);
            // Without this the step after the loop would carry the path past the waypoint just
            // chosen.
            bDoNotAdvance = true;
            bEnd = true;
            break;
        case 3:
            if (!Operand())
                break;
            // The waiting substate is set before the turn is ordered, so that its done event finds
            // the case that resumes the macro.
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE);
            FaceTo(static_cast<int32_t>(uwOperand & 15), false);
            Finish();
            return;
        case 4:
            if (!Operand())
                break;
            // An operand of 0 becomes 1, so the macro still waits for a timer and is not resumed
            // from inside this call.
            body.LaunchTimer(uwOperand == 0 ? 1 : uwOperand, true);
            mbMacroJustStarted = false;
            Finish();
            return;
        case 5:
        case 6:
            KWError(false, __FILE__, __LINE__, "Macro command CheckFor no more supported!");
            Finish();
            return;
        case 7:
            AssignNewPatrolPath(uint16_t{0xFFFF});
            Finish();
            return;
        case 8:
            if (!Operand())
                break;
            // If the number is refused, the NPC still has its former route or post, and
            // ReturnToDuty sends it back there.
            AssignNewPatrolPath(uwOperand);
            BreakMacro();
            ReturnToDuty(0);
            Finish();
            return;
        case 9:
            muwWalkingFlags = static_cast<uint16_t>(muwWalkingFlags | kuwRun);
            bCleanWalkingFlags = true;
            break;
        case 10:
            muwWalkingFlags = static_cast<uint16_t>(muwWalkingFlags & ~kuwRun);
            bCleanWalkingFlags = true;
            break;
        case 11:
            KWError(false, __FILE__, __LINE__, "Macro command LookLeft no more supported!");
            Finish();
            return;
        case 12:
            KWError(false, __FILE__, __LINE__, "Macro command LookRight no more supported!");
            Finish();
            return;
        case 13:
        {
            if (!Operand())
                break;
            auto* pElement = new RZSequenceElementGeneric(1, kulAnimationCommand, &body);
            pElement->SetProperty(kulAnimationField, static_cast<uint32_t>(uwOperand));
            Launch(body, pElement);
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE);
            Finish();
            return;
        }
        case 14:
            // The timer event is raised at once, so the first look at the queue does not wait.
            // Finish comes before it because Think may re-enter this method and run the commands
            // that follow.
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE);
            mTimerSubstate = SUBSTATE_DEFAULT_INMACRO_WAITING_QUEUE;
            Finish();
            Think(EVENT_TIMER);
            return;
        case 15:
            KWError(false, __FILE__, __LINE__, "Macro command PatrolDirection no more supported!");
            Finish();
            return;
        case 16:
            KWError(false, __FILE__, __LINE__, "Macro command PatrolStart no more supported!");
            Finish();
            return;
        case 18:
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_INMACRO_WAITING_FOR_DONE);
            Launch(body, new RZSequenceElement(1, kulPostureCommand, &body));
            Finish();
            return;
        case 19:
            muwWalkingFlags = static_cast<uint16_t>(muwWalkingFlags | kuwMotion2000);
            break;
        case 20:
            muwWalkingFlags = static_cast<uint16_t>(muwWalkingFlags & ~kuwMotion2000);
            break;
        default:  // 17 and everything above 20
            bEnd = true;
            break;
        }
        if (bEnd)
            break;
    }
    Finish();
    // The end of the macro.
    mswMacroBytesLeft = 0;
    // Boredom has the first say at the end of a macro; if it takes over, the path is not stepped
    // and no walk is ordered.
    if (DefaultBoredStandardProcedure())
    {
        BreakMacro();
        return;
    }
    const uint32_t ulCount = mPath.GetWaypointCount();
    if (ulCount == 1)
    {
        if (mbMacroJustStarted)
        {
            // A lone waypoint's macro that did not wait: stand a while first.
            SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_INMACRO);
            mbMacroJustStarted = false;
            body.LaunchTimer(kubFramesToGoOn, true);
            return;
        }
        // The arrival is raised again, so ArriveAtWaypoint chooses a macro for the same waypoint
        // and it goes round. The stand above puts a pause into a macro without a timed wait, which
        // would otherwise restart itself inside its own call.
        BreakMacro();
        SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
        Think(EVENT_REACHPOINT);
        return;
    }
    if (ulCount == 0)
    {
        BreakMacro();
        ReturnToDuty(0);
        return;
    }
    // The step precedes RouteFlags, which looks ahead at the new waypoint and may already draw the
    // roll for its macro.
    if (!bDoNotAdvance)
        ++mPath;
    SetState(AISTATE_DEFAULT, SUBSTATE_DEFAULT_ENROUTE);
    GoTo(CurrentWaypoint(), RouteFlags(muwWalkingFlags));
    BreakMacro();
}

void RZArtificialIntelligence::ExecuteWaypointScript(RZWaypoint* pWaypoint)
{
    if (!gGlobalOptions.mbScripts)
    {
        ++mPath;
        return;
    }
    if (pWaypoint != nullptr)
        pWaypoint->ReachPoint(mpBrainOwner);
    // A script that has taken the NPC over leaves it in the script-driven substate, and the walk
    // must wait. Otherwise the script is over when ReachPoint returns, and the NPC goes on at
    // once.
    if (mCurrentSubstate != SUBSTATE_DEFAULT_SCRIPT_DRIVEN)
        Think(EVENT_AFTER_SCRIPT_GO_ON);
}
