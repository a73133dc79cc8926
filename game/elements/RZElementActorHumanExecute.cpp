// The human's execution of its orders: one tick of the current order through
// the sprite, the posture and action state around the row, and the effect of
// the action at the row's action-done frame. Codes the human does not know
// go to the actor's execution.
#include <array>
#include <cstdlib>

#include "KWError.h"
#include "RZElementActorHuman.h"
#include "RZElementObject.h"
#include "RZElementTarget.h"
#include "RZElementsEngine.h"
#include "RZGate.h"
#include "RZPatch.h"
#include "RZProfile.h"
#include "RZSequenceElementGeneric.h"
#include "RZSequenceElementMovement.h"
#include "RZSequenceManager.h"
#include "RZStateHuman.h"

namespace
{
constexpr float kfGround = 0.819152f;
// Both reaches are squared distances, compared with SquaredDistance without a root: 2600 is about
// 51 units and 2500 is 50.
constexpr float kfStrikeReach = 2600.0f;
constexpr float kfWorkReach = 2500.0f;
constexpr uint32_t kulFuse = 130;
constexpr float kfHandHeight = -666.0f;
constexpr uint32_t kulPostureDisplay = 27;
// The table has this many entries plus one. A larger code added to the lists makes the
// compile-time build of the table fail until this is raised, and at run time a larger code goes to
// the actor's execution.
constexpr uint32_t kulLastCode = 642;
// Marks an empty slot in a family and, in a row, that the code plays its own animation. It can
// therefore never be a real code.
constexpr uint16_t X = 0xFFFF;

// A handler without a case in Execute is passed on to ExecuteAction. If it has no case there
// either, the order answers 2 on each tick and does not end by itself, so a new value here needs
// its case.
enum Handler : uint8_t
{
    kDefault,
    kIdle0,
    kIdle1,
    kLoop,  // plays and runs until another element replaces it
    kPlay,
    kMove,
    kStop,
    kStandUp,
    kTurnOrder,
    kDraw,
    kHolster,
    kTakeInHand,
    kEmptyHand,
    kReload,
    kRaise,  // the action-done pair and a recoil update
    kShoot,
    kStrike,
    kRaiseHand,  // knife and grenade: in hand at the action-done frame
    kLowerGrenade,
    kThrow,
    kCatch,
    kDoor,
    kPickUp,
    kPutDown,
    kCarryUp,
    kCarryDown,
    kCarryMove,
    kTie,
    kSleep,
    kHandcuff,
    kKneelLook,
    kBribe,
    kPoliceContact,
    kWorkOn,
    kHeal,
    kDisarm,
    kUseTarget,
    kFlight,
    kFallSpot,
    kLedgeFall,
    kPose,
    kPoseAtOnce,
    kSpecialIdle,
    kLedgePass,
    kDone,
};

// Only the posture tells whether a pair is set; the state is not tested. Posture 0xFF is thus
// reserved for "leave as it is".
struct Pair
{
    uint8_t mubPosture = 0xFF;
    uint8_t mubState = 0xFF;
    constexpr bool IsSet() const { return mubPosture != 0xFF; }
};
constexpr Pair N{};

// What the table knows about one code. The shared path sets mBefore on each tick, mStart on result
// 1, mEnd on 0 and 3, and mDone on 0. Handlers in ExecuteAction may use only some of these, so a
// pair filled in here works only if its handler sets it.
struct Row
{
    Handler meHandler = kDefault;
    uint8_t mubMethod = 0;  // a move's motion method; a shot's crouched flag
    Pair mBefore, mStart, mEnd, mDone;
    bool mbPC = false;
    bool mbTurn = false;
    uint8_t mubProgression = 0;
    uint16_t muwRow = X;  // the row played when not the code itself
};

// A family of codes that one handler serves: the unarmed code and the codes
// of the held subtypes 2, 3, 4, 5, 8, 9 and 11, 10 at the same place.
struct Family
{
    uint16_t mauwCodes[8];
    Row mRow;
};

// Leaves the action-done pair, the progression and the replacement row at their defaults; Done,
// Progress and Played fill those in.
constexpr Row Make(Handler h, Pair before, Pair start, Pair end, bool bPC, bool bTurn, uint8_t ubMethod = 0)
{
    Row row;
    row.meHandler = h;
    row.mBefore = before;
    row.mStart = start;
    row.mEnd = end;
    row.mbPC = bPC;
    row.mbTurn = bTurn;
    row.mubMethod = ubMethod;
    return row;
}
constexpr Row Move(uint8_t ubMethod, Pair before, Pair start, Pair end, bool bPC = false)
{
    return Make(kMove, before, start, end, bPC, false, ubMethod);
}
// For rows whose change of state belongs to the action-done frame. It has no before or end pair;
// Prepared can add the before pair afterwards.
constexpr Row Done(Handler h, Pair start, Pair done, bool bTurn = false)
{
    Row row = Make(h, N, start, N, false, bTurn);
    row.mDone = done;
    return row;
}

// Reading the entry for 5, 57, 117, 177 and 237: posture 1 with state 0 at the start, posture 2
// with state 0 at the end, the change is told for a player character, and the sprite turns while
// the row plays. The slot position is not kept in the table, so the catch entries can simply list
// codes.
constexpr Family kFamilies[] = {
    {{0, X, X, X, X, X, X, X}, Make(kIdle0, {1, 1}, N, N, false, true)},
    {{1, X, X, X, X, X, X, X}, Make(kIdle1, {1, 1}, N, N, false, true)},
    {{X, 56, 116, 176, 236, 342, 302, 322}, Make(kLoop, {1, 0}, N, N, false, true)},
    {{2, X, X, X, X, X, X, X}, Make(kPlay, N, N, {1, 0}, false, true)},
    {{3, X, X, X, X, X, X, X}, Make(kPlay, N, N, {1, 1}, false, true)},
    {{4, 452, X, X, X, X, X, X}, Make(kPlay, {1, 0}, N, N, false, true)},
    {{5, 57, 117, 177, 237, X, X, X}, Make(kPlay, N, {1, 0}, {2, 0}, true, true)},
    {{6, 58, 118, 178, 238, X, X, X}, Make(kStandUp, N, N, N, true, true)},
    {{7, 59, 119, 179, 239, X, X, X}, Make(kLoop, {2, 0}, N, N, false, true)},
    {{8, 60, 120, 180, 240, X, X, X}, Move(5, N, {2, 0}, {2, 2})},
    {{9, 61, 121, 181, 241, X, X, X}, Make(kStop, N, {2, 2}, {2, 0}, false, false)},
    {{10, 62, 122, 182, 242, X, X, X}, Move(5, N, {2, 0}, {1, 2})},
    {{11, 63, 123, 183, 243, X, X, X}, Move(5, N, {2, 0}, {1, 3})},
    {{12, 64, 124, 184, 244, X, X, X}, Move(1, {2, 2}, N, N)},
    {{13, 65, 125, 185, 245, X, X, X}, Move(5, N, {2, 2}, {1, 2}, true)},
    {{14, 66, 126, 186, 246, X, X, X}, Move(5, N, {1, 2}, {2, 2}, true)},
    {{15, 67, 127, 187, 247, X, X, X}, Move(5, N, {2, 2}, {1, 3}, true)},
    {{16, 68, 128, 188, 248, X, X, X}, Move(5, N, N, {2, 2}, true)},
    {{17, 69, 129, 189, 249, 343, 303, 323}, Move(5, N, {1, 0}, {1, 2})},
    {{18, 70, 130, 190, 250, 344, 304, 324}, Make(kStop, N, {1, 2}, {1, 0}, false, false)},
    {{19, 71, 131, 191, 251, 345, 305, 325}, Move(1, {1, 2}, N, N)},
    {{20, 72, 132, 192, 252, 346, 306, 326}, Move(1, {1, 2}, N, N)},
    {{21, 73, 133, 193, 253, 348, 308, 328}, Move(5, N, {1, 0}, {1, 3})},
    {{22, 74, 134, 194, 254, 349, 309, 329}, Make(kStop, N, {1, 3}, {1, 0}, false, false)},
    {{23, 75, 135, 195, 255, 350, 310, 330}, Move(2, {1, 3}, N, N)},
    {{24, 76, 136, 196, 256, 351, 311, 331}, Move(5, N, {1, 2}, {1, 3})},
    // The armed runs into a walk play as their unarmed sister 25 does, so
    // that an armed runner told to walk walks instead of being refused.
    {{X, 77, 137, 197, 257, 352, 312, 332}, Move(5, N, N, {1, 2})},
    {{26, X, X, X, X, X, X, X}, Make(kTurnOrder, N, N, N, false, false)},
    {{27, 94, 154, 214, 274, 354, 314, 334}, Make(kPlay, N, N, N, false, false)},
    {{28, 364, X, X, X, X, X, X}, Make(kPlay, N, N, N, false, false)},
    // Weapon handling.
    {{X, 54, 114, 174, 234, 340, 300, 320}, Make(kDraw, N, {1, 0}, N, false, false)},
    {{X, 79, 139, 199, 259, X, X, X}, Make(kDraw, N, {2, 0}, N, false, false)},
    {{X, 55, 115, 175, 235, 341, 301, 321}, Make(kHolster, N, {1, 0}, N, false, false)},
    {{X, 80, 140, 200, 260, X, X, X}, Make(kHolster, N, {2, 0}, N, false, false)},
    {{X, 81, 141, 201, 261, X, X, X}, Make(kReload, {1, 0}, N, N, false, true)},
    {{X, 82, 142, 202, 262, X, X, X}, Make(kReload, {2, 0}, N, N, false, true)},
    {{X, 84, 144, 204, 264, X, X, X}, Done(kRaise, {1, 0}, {1, 4})},
    {{X, 88, 148, 208, 268, X, X, X}, Done(kRaise, {2, 0}, {2, 4})},
    {{X, 85, 145, 205, 265, X, X, X}, Done(kRaise, {1, 4}, {1, 0})},
    {{X, 89, 149, 209, 269, X, X, X}, Done(kRaise, {2, 4}, {2, 0})},
    {{X, 86, 146, 206, 266, X, X, X}, Make(kLoop, {1, 4}, N, N, false, true)},
    {{X, 90, 150, 210, 270, X, X, X}, Make(kLoop, {2, 4}, N, N, false, true)},
    {{X, 87, 147, 207, 267, X, X, X}, Make(kShoot, N, N, N, false, false, 0)},
    {{X, 91, 151, 211, 271, X, X, X}, Make(kShoot, N, N, N, false, false, 1)},
    {{X, 83, 143, 203, 263, 353, 313, 333}, Make(kStrike, {1, 0}, N, N, false, true)},
    {{96, 97, 156, 157, 216, 217, 276, 277}, Make(kCatch, N, N, N, false, true)},
    {{408, 410, X, X, X, X, X, X}, Make(kCatch, N, N, N, false, true)},
};

struct Single
{
    uint16_t muwCode;
    Row mRow;
};

// Lets several codes share one animation yet differ in effect: 606 and 611 both play 405, but one
// opens a door and the other closes it.
constexpr Row Played(Row row, uint16_t uwRow)
{
    row.muwRow = uwRow;
    return row;
}
constexpr Row Prepared(Row row, Pair before)
{
    row.mBefore = before;
    return row;
}
constexpr Row Progress(Row row, uint8_t ubProgression)
{
    row.mubProgression = ubProgression;
    return row;
}

// Codes with a row of their own. Where two codes differ only in a number at the end of Make, as
// the door codes do, that number is the method and selects the branch in the handler.
constexpr Single kSingles[] = {
    {618, Make(kTakeInHand, N, N, N, false, false)},
    {619, Make(kEmptyHand, N, N, N, false, false)},
    {360, Done(kRaiseHand, N, {1, 4})},
    {445, Done(kRaiseHand, N, {1, 4})},
    {361, Prepared(Done(kPlay, N, {1, 0}), {1, 0})},
    {362, Make(kLoop, N, N, N, false, false)},
    {446, Done(kLowerGrenade, N, {1, 0})},
    {447, Make(kLoop, {1, 4}, N, N, false, true)},
    {628, Played(Make(kLoop, {2, 4}, N, N, false, true), 7)},
    {363, Make(kThrow, {1, 0}, N, N, false, false)},
    {407, Make(kThrow, {1, 0}, N, N, false, false)},
    {409, Make(kThrow, {2, 0}, N, N, false, false)},
    {606, Played(Make(kDoor, N, {1, 0}, N, false, true, 1), 405)},
    {607, Played(Make(kDoor, N, {1, 0}, N, false, true, 1), 95)},
    {608, Played(Make(kDoor, N, {1, 0}, N, false, true, 1), 155)},
    {609, Played(Make(kDoor, N, {1, 0}, N, false, true, 1), 275)},
    {610, Played(Make(kDoor, N, {1, 0}, N, false, true, 1), 215)},
    {611, Played(Make(kDoor, N, {1, 0}, N, false, true, 0), 405)},
    {612, Played(Make(kDoor, N, {1, 0}, N, false, true, 0), 95)},
    {613, Played(Make(kDoor, N, {1, 0}, N, false, true, 0), 155)},
    {614, Played(Make(kDoor, N, {1, 0}, N, false, true, 0), 275)},
    {615, Played(Make(kDoor, N, {1, 0}, N, false, true, 0), 215)},
    {636, Played(Make(kPlay, N, {1, 0}, {16, 0}, false, true), 5)},
    {637, Played(Make(kPlay, N, {1, 0}, {16, 0}, false, true), 57)},
    {638, Played(Make(kPlay, N, {1, 0}, {16, 0}, false, true), 237)},
    {639, Played(Make(kPlay, N, {1, 0}, {16, 0}, false, true), 177)},
    {640, Played(Make(kPlay, N, {1, 0}, {16, 0}, false, true), 117)},
    {616, Played(Make(kPickUp, N, N, N, false, true), 406)},
    {617, Played(Make(kPutDown, N, N, N, false, false), 406)},
    {393, Make(kCarryUp, N, N, N, false, true)},
    {394, Make(kCarryDown, N, N, N, false, true)},
    {396, Make(kCarryMove, N, {13, 0}, {13, 2}, false, false, 5)},
    {397, Make(kCarryMove, N, {13, 2}, {13, 0}, false, false, 9)},
    {398, Make(kCarryMove, {13, 2}, N, N, false, false, 1)},
    {390, Make(kTie, {2, 0}, N, N, false, true)},
    {392, Make(kSleep, N, N, N, false, true)},
    {625, Played(Make(kHandcuff, {1, 0}, N, N, false, true), 405)},
    {641, Played(Make(kHandcuff, {2, 0}, N, N, false, true), 406)},
    {620, Played(Make(kKneelLook, {2, 0}, N, N, false, false), 406)},
    {622, Played(Make(kBribe, N, N, N, false, false), 405)},
    {623, Make(kPoliceContact, N, N, N, false, false)},
    {624, Played(Make(kWorkOn, N, N, N, false, true), 406)},
    {626, Played(Make(kHeal, {1, 0}, N, N, false, true), 405)},
    {627, Played(Make(kHeal, {2, 0}, N, N, false, true), 406)},
    {642, Played(Make(kDisarm, {1, 0}, N, N, false, true), 405)},
    {621, Played(Make(kUseTarget, N, N, N, false, false), 405)},
    {370, Make(kFlight, N, N, N, false, false)},
    {371, Make(kFlight, N, N, N, false, false)},
    {372, Make(kFallSpot, N, N, N, false, false)},
    {373, Progress(Make(kLoop, N, N, N, false, false), 1)},
    {374, Progress(Make(kLoop, N, N, N, false, false), 1)},
    {377, Progress(Make(kLoop, N, N, N, false, false), 1)},
    {381, Progress(Make(kLoop, N, N, N, false, false), 1)},
    {385, Progress(Make(kLoop, N, N, N, false, false), 1)},
    {395, Progress(Make(kLoop, N, N, N, false, false), 1)},
    {435, Progress(Make(kLoop, N, N, N, false, false), 1)},
    {438, Progress(Make(kLoop, N, N, N, false, false), 1)},
    {378, Make(kPlay, N, {1, 0}, N, false, true)},
    {455, Make(kLedgeFall, N, N, N, false, false)},
    {635, Played(Make(kPlay, N, N, N, false, false), 421)},
    {421, Done(kPlay, {3, 0}, {1, 0}, true)},
    {422, Make(kLoop, {3, 0}, N, N, false, true)},
    {423, Make(kPlay, N, {1, 0}, {15, 0}, false, true)},
    {424, Make(kPlay, N, {15, 0}, {1, 0}, false, true)},
    {425, Make(kPose, N, N, N, false, false)},
    {634, Played(Make(kPoseAtOnce, N, N, N, false, false), 425)},
    {430, Make(kPlay, {1, 6}, N, N, false, false)},
    {431, Make(kPlay, {1, 0}, N, N, false, false)},
    {432, Progress(Make(kPlay, {1, 6}, N, N, false, true), 1)},
    {456, Done(kPlay, N, {1, 7}, true)},
    {457, Done(kPlay, N, {1, 0}, true)},
    {458, Make(kSpecialIdle, {1, 7}, N, N, false, true)},
    {450, Make(kLedgePass, {1, 0}, N, N, false, true)},
    {451, Make(kLedgePass, {1, 0}, N, N, false, true)},
    {459, Make(kPlay, {1, 0}, N, N, false, true)},
    {460, Make(kPlay, {1, 0}, N, N, false, true)},
    {453, Move(7, {1, 2}, N, N)},
    {454, Move(7, {1, 2}, N, N)},
    {405, Make(kPlay, {1, 0}, N, N, false, false)},
    {406, Make(kPlay, {2, 0}, N, N, false, false)},
    {604, Make(kDone, N, N, N, false, false)},
};

using Table = std::array<Row, kulLastCode + 1>;

// Runs at compile time. Singles are written after the families, so a code listed in both would
// keep the single's row. A code in neither keeps the default row and goes to the actor's
// execution.
constexpr Table BuildTable()
{
    Table table{};
    for (const Family& family : kFamilies)
        for (uint16_t uwCode : family.mauwCodes)
            if (uwCode != X)
                table[uwCode] = family.mRow;
    for (const Single& single : kSingles)
        table[single.muwCode] = single.mRow;
    return table;
}
constexpr Table kTable = BuildTable();

// The body postures a carrier makes of an out-of-order body.
RZposture CarriedPosture(RZposture posture)
{
    // Called once, when the body is lifted. Any posture other than the three named ones, such as
    // lying, becomes plain carried.
    switch (posture)
    {
    case RZPosture::kDead:
        return RZPosture::kCarriedDead;
    case RZPosture::kTiedUp:
        return RZPosture::kCarriedTiedUp;
    case RZPosture::kHandcuffed:
        return RZPosture::kCarriedHandcuffed;
    default:
        return RZPosture::kCarried;
    }
}

// The body's row beside its carrier's: picked up, put down, carried.
RZanimation BodyRow(RZposture posture, RZanimation unconscious, RZanimation tied, RZanimation handcuffed)
{
    // Expects the posture that CarriedPosture has already set. A carried dead body uses the same
    // row as an unconscious one.
    if (posture == RZPosture::kCarriedTiedUp)
        return tied;
    if (posture == RZPosture::kCarriedHandcuffed)
        return handcuffed;
    return unconscious;
}

float SquaredDistance(const KWGeoPoint2D& a, const KWGeoPoint2D& b)
{
    const float fX = a.x - b.x;
    const float fY = a.y - b.y;
    return fX * fX + fY * fY;
}
// A pair already held is not set again: idles and loops name theirs every tick.
void SetPair(RZElementActorHuman& human, Pair pair)
{
    // An unset pair changes nothing, so callers can pass a row's pairs without testing them.
    // Posture and state are compared together, since either one may have been changed elsewhere.
    if (pair.IsSet() && (human.GetSprite()->GetPosture() != pair.mubPosture || human.mulActionState != pair.mubState))
        human.SetStates(pair.mubPosture, pair.mubState);
}

uint32_t PlayRow(RZSprite& sprite, const Row& row, RZOrder* pOrder, RZanimation animation)
{
    // The turn comes before the row is played, so the frame of this tick already uses the new
    // heading.
    if (row.mbTurn)
        sprite.Turn();
    return sprite.PerformAction(pOrder, animation, row.mubProgression, false);
}

// Start on result 1, end on 0 and 3, the action-done pair on 0. True when a
// player character is to be told that its posture changed.
bool AroundRow(RZElementActorHuman& human, const Row& row, uint32_t ulResult)
{
    // For code 5, result 0 moves the posture from 1 to 2 and the change is told. When result 3
    // follows, posture 2 is already held and it is not told again.
    bool bTell = false;
    if (ulResult == 1)
        SetPair(human, row.mStart);
    if ((ulResult == 0 || ulResult == 3) && row.mEnd.IsSet())
    {
        const RZposture before = human.GetSprite()->GetPosture();
        SetPair(human, row.mEnd);
        bTell = row.mbPC && human.IsPC() && human.GetSprite()->GetPosture() != before;
    }
    // Comes after the end pair, so if a row had both, the action-done pair would win on result 0.
    // A change made here is not reported to the caller.
    if (ulResult == 0)
        SetPair(human, row.mDone);
    return bTell;
}
}  // namespace

// Which handler plays a code; tests read the table through it.
uint32_t RZHumanExecutionHandler(RZanimation code) { return code <= kulLastCode ? kTable[code].meHandler : kDefault; }

// Plays one tick and answers in the sprite's result codes: 0 at the action-done frame, 1 at the
// start, 2 while running, 3 when finished, 4 when refused. A frozen human answers 2 and leaves its
// order untouched; without an order there is nothing to do and the answer is 3.
uint32_t RZElementActorHuman::Execute(RZOrder* pOrder)
{
    if (mbFrozen)
        return 2;
    if (pOrder == nullptr)
        return 3;
    const RZanimation code = pOrder->mulAnimation;
    // The range test has to come before the table is indexed, as unknown codes are allowed here.
    const Handler eHandler = code <= kulLastCode ? kTable[code].meHandler : kDefault;
    // Most of a crowd plays a plain row on any tick: those take the short
    // way, without the actions' look at the element and its partner.
    uint32_t ulResult = 2;
    switch (eHandler)
    {
    case kIdle0:
    case kIdle1:
    {
        const Row& row = kTable[code];
        SetPair(*this, row.mBefore);
        // An idle changes only when its row has ended, and it answers 2 regardless, so it runs
        // until something replaces it.
        if (PlayRow(*mpSprite, row, pOrder, code) == 3)
        {
            if (eHandler == kIdle1)
            {
                // The order is turned back into idle 0 in place, with a new id, instead of ending
                // the element.
                pOrder->mulAnimation = 0;
                pOrder->NewID();
            }
            else if (GetCommand() == 25 && std::rand() % 10 == 0)
            {
                // While command 25 is current, about one in ten completed rounds of idle 0 is
                // followed by one round of idle 1.
                pOrder->mulAnimation = 1;
                pOrder->NewID();
            }
        }
        break;
    }
    case kLoop:
    {
        const Row& row = kTable[code];
        SetPair(*this, row.mBefore);
        // The end of the row is hidden from the caller: everything but a refusal becomes 2. That
        // is why a loop's start and end pairs would have no effect.
        ulResult = PlayRow(*mpSprite, row, pOrder, row.muwRow != X ? row.muwRow : code) == 4 ? 4 : 2;
        break;
    }
    case kPlay:
    case kMove:
    {
        const Row& row = kTable[code];
        SetPair(*this, row.mBefore);
        // A move takes its progress from PerformMovement instead of the sprite's row, but the
        // pairs around it follow the same results.
        ulResult = eHandler == kPlay ? PlayRow(*mpSprite, row, pOrder, row.muwRow != X ? row.muwRow : code)
                                     : PerformMovement(mpCurrentElement, pOrder, code, row.mubMethod);
        if (AroundRow(*this, row, ulResult))
            Forward(kulPostureDisplay);
        break;
    }
    case kDefault:
        ulResult = RZElementActor::Execute(pOrder);
        break;
    default:
        // Returns directly because ExecuteAction synchronizes the weapon itself, and for the two
        // pose handlers must not do so.
        return ExecuteAction(pOrder);
    }
    if (mpHeldObject != nullptr)
        SynchronizeWeapon();
    return ulResult;
}

// Plays the codes whose action has an effect on objects, partners or doors. The caller has to pass
// a real order with a code inside the table, because neither is tested here. Each handler plays
// its row and acts on the result, mostly at 0, the action-done frame.
uint32_t RZElementActorHuman::ExecuteAction(RZOrder* pOrder)
{
    const RZanimation code = pOrder->mulAnimation;
    const Row& row = kTable[code];
    RZSprite& sprite = *mpSprite;
    RZSequenceElement* pElement = mpCurrentElement;
    // The element's kind tells its class: no cast to search on every tick.
    const uint32_t ulKind = pElement != nullptr ? pElement->mulKind : RZSequenceElementKind::kPlain;
    // The static casts here and below rely on the kind matching the class of the element; a wrong
    // kind would read foreign memory.
    auto* pGeneric =
        ulKind == RZSequenceElementKind::kGeneric ? static_cast<RZSequenceElementGeneric*>(pElement) : nullptr;
    const bool bFirst = mbNewOrder;
    const RZanimation played = row.muwRow != X ? row.muwRow : code;

    // A thing the order needs that is absent or of the wrong kind refuses
    // the element: nothing is changed.
    auto Refuse = [code](const char* pszWhat) {
        KWError(false, __FILE__, __LINE__, "Order %u has no %s", static_cast<unsigned>(code), pszWhat);
        return 4u;
    };
    // Null for elements that are not generic, so a handler can ask for a property without knowing
    // the kind of its element.
    auto Property = [pGeneric](RZfield field) -> RZElement* {
        return pGeneric != nullptr ? pGeneric->GetPropertyAsPointerToElement(field) : nullptr;
    };
    // A property of another class also comes back as null and is then refused like a missing one.
    auto PropertyObject = [&Property](RZfield field) { return dynamic_cast<RZElementObject*>(Property(field)); };
    // Only interaction elements have a partner. Handlers that need a human test pHumanPartner,
    // which is also null when the partner is some other element.
    RZElement* pPartner = ulKind == RZSequenceElementKind::kInteraction
                              ? static_cast<RZSequenceElementInteraction*>(pElement)->mpSecondElement
                              : nullptr;
    auto* pHumanPartner = pPartner != nullptr ? dynamic_cast<RZElementActorHuman*>(pPartner) : nullptr;

    auto Set = [this](Pair pair) { SetPair(*this, pair); };
    auto Face = [&sprite](const KWGeoPoint2D& to, float fRatio) {
        // Sets only the goal heading; the sprite gets there through its turning calls. If both
        // stand on the same point there is no direction, and the old goal is kept.
        const KWGeoVector2D v = to - sprite.GetPositionMap();
        if (v.x != 0.0f || v.y != 0.0f)
            sprite.mulGoalHeading = v.GetSector0to15(fRatio);
    };
    auto Play = [&](RZanimation animation) { return PlayRow(sprite, row, pOrder, animation); };
    auto Around = [&](uint32_t ulResult) {
        if (AroundRow(*this, row, ulResult))
            Forward(kulPostureDisplay);
        return ulResult;
    };
    auto Within = [&sprite](RZElement* pOther, float fReach) {
        // The reach must be a squared value, and a distance equal to it is already too far.
        return SquaredDistance(pOther->GetSprite()->GetPositionSprite(), sprite.GetPositionSprite()) < fReach;
    };
    auto Experience = [this](RZElementObject* pObject) {
        if (pObject != nullptr && pObject->mpProfile != nullptr)
            AddExperience(pObject->mpProfile->meSkill, pObject->mpProfile->mslExperience);
    };
    auto Skill = [this](RZElementObject* pObject) {
        int32_t slClass = 0;
        int32_t slKind = 0;
        return ComputeSkill(pObject, slClass, slKind);
    };

    // The handler's result; every return in it is followed by the weapon's sync.
    auto Handle = [&]() -> uint32_t {
        // 2 means still running, so a handler that sets no result keeps the order alive.
        uint32_t ulResult = 2;
        switch (row.meHandler)
        {
        case kStop:
        {
            // Method 9 is used only with a movement element, which can also give a heading to stop
            // in; any other element stops with method 5.
            RZmotionMethod method = 5;
            if (ulKind == RZSequenceElementKind::kMovement)
            {
                auto* pMove = static_cast<RZSequenceElementMovement*>(pElement);
                method = 9;
                // Direction and order parameter are added and brought into 0 to 15: 14 plus 5
                // gives 3, and -3 gives 13. A sum of -1 means no heading is wanted. It is applied
                // on the first tick only.
                const int32_t slSum = pMove->mslDirection + static_cast<int32_t>(pOrder->mulParameterB);
                if (bFirst && slSum != -1)
                    sprite.mulGoalHeading = static_cast<uint32_t>(((slSum % 16) + 16) % 16);
            }
            ulResult = Around(PerformMovement(pElement, pOrder, code, method));
            break;
        }
        case kStandUp:
        {
            // Read before the row is played, because the posture is set to standing below. If
            // result 3 follows result 0, it finds the human standing already and does not tell it
            // twice.
            const RZposture before = sprite.GetPosture();
            ulResult = Play(played);
            if (ulResult == 0 || ulResult == 3)
            {
                SetPosture(RZPosture::kStanding);
                if (before != RZPosture::kKneeling && before != RZPosture::kStanding && IsPC())
                    Forward(kulPostureDisplay);
            }
            break;
        }
        case kTurnOrder:
        {
            const RZcommand command = GetCommand();
            if (bFirst)
            {
                // Command 40 turns towards a partner. Commands 39 and 41 turn towards the point in
                // property 13, or to the sector in property 7 when that point is zero, so the
                // map's origin cannot be given as a point.
                if (command == 40)
                {
                    if (pPartner == nullptr)
                        return Refuse("partner");
                    Face(pPartner->GetSprite()->GetPositionSprite(), kfGround);
                }
                else if ((command == 39 || command == 41) && pGeneric != nullptr)
                {
                    const KWGeoPoint2D point = pGeneric->GetPropertyAs2DPoint(13);
                    if (point.x != 0.0f || point.y != 0.0f)
                        Face(point, kfGround);
                    else
                        sprite.mulGoalHeading = pGeneric->GetPropertyAsInteger(7) & 15u;
                }
            }
            const bool bTurning = command == 41 ? sprite.TurnFast() : sprite.Turn();
            RZanimation turn = 26;
            if (mpHeldObject != nullptr && mpHeldObject->mpProfile != nullptr &&
                (mpHeldObject->mpProfile->meType == RZObjectType::kGun ||
                 mpHeldObject->mpProfile->meType == RZObjectType::kClub))
            {
                // Indexed by the held subtype; X keeps the unarmed turn 26, as does a subtype of
                // 12 or more. Subtypes 9 and 11 share a row.
                static constexpr RZanimation kaulTurns[12] = {X, X, 78, 138, 198, 258, X, X, 347, 307, 327, 307};
                const RZsubtypeObject subtype = mpHeldObject->mpProfile->meSubtype;
                if (subtype < 12 && kaulTurns[subtype] != X)
                    turn = kaulTurns[subtype];
            }
            // The length of the row does not matter here: the order ends when the turn does, and
            // only a refusal by the sprite is passed on.
            if (sprite.PerformAction(pOrder, turn, 0, false) == 4)
                ulResult = 4;
            else
                ulResult = bTurning ? 2 : 3;
            break;
        }
        case kDraw:
        {
            RZElementObject* pObject = PropertyObject(2);
            if (pObject == nullptr)
                return Refuse("object");
            ulResult = Play(played);
            // The object comes into the hand at the start of the row, after the states have been
            // set.
            if (ulResult == 1)
            {
                Set(row.mStart);
                HoldObject(pObject);
            }
            break;
        }
        case kHolster:
            ulResult = Play(played);
            if (ulResult == 1)
                Set(row.mStart);
            // The weapon stays in the hand until the row has ended, so an interrupted holstering
            // leaves it there.
            if (ulResult == 3)
                HoldObject(nullptr);
            break;
        case kTakeInHand:
        {
            RZElementObject* pObject = PropertyObject(2);
            if (pObject == nullptr)
                return Refuse("object");
            // No row is played: the object changes hands and the order ends in the same tick.
            HoldObject(pObject);
            ulResult = 3;
            break;
        }
        case kEmptyHand:
            HoldObject(nullptr);
            ulResult = 3;
            break;
        case kReload:
        {
            RZElementObject* pWeapon = PropertyObject(2);
            RZElementObject* pAmmunition = PropertyObject(3);
            if (pWeapon == nullptr || pWeapon->mpProfile == nullptr || pAmmunition == nullptr)
                return Refuse("weapon or ammunition");
            Set(row.mBefore);
            ulResult = Play(played);
            // A full weapon uses up no ammunition. Otherwise it is filled to capacity whatever was
            // left in it: 2 of 6 becomes 6, for one ammunition object.
            if (ulResult == 0 && pWeapon->mulQuantity < pWeapon->mpProfile->mulCapacity)
            {
                pWeapon->mulQuantity = pWeapon->mpProfile->mulCapacity;
                RemoveInventoryObject(pAmmunition, true);
            }
            break;
        }
        case kRaise:
            ulResult = Around(Play(played));
            if (ulResult == 0)
                RZElementsEngine::Get().ApplyRecoil();
            break;
        case kShoot:
        {
            // The target in property 4 has priority. Without one the shot goes to the point in
            // property 5, for facing as well as for firing.
            RZElement* pTarget = Property(4);
            if (bFirst)
            {
                if (pTarget != nullptr)
                    Face(pTarget->GetSprite()->GetPositionMap(), kfGround);
                else if (pGeneric != nullptr)
                {
                    const KWGeoPoint3D point = pGeneric->GetPropertyAs3DPoint(5);
                    Face(KWGeoPoint2D(point.x, point.y), kfGround);
                }
                // Method 0 is the standing shot and 1 the crouched one. Only the standing shot
                // applies the recoil here.
                if (row.mubMethod == 0)
                {
                    // A human that already has the posture of an earlier shot keeps it, and
                    // property 6 can ask for it on the first shot.
                    const bool bUpright = sprite.GetPosture() == RZPosture::kStandingAfterShot ||
                                          (pGeneric != nullptr && pGeneric->GetPropertyAsBoolean(6));
                    SetStates(bUpright ? RZPosture::kStandingAfterShot : RZPosture::kStanding, 4);
                    RZElementsEngine::Get().ApplyRecoil();
                }
                else
                    SetStates(RZPosture::kCrouching, 4);
            }
            // The row does not start until the human faces its target, so the action-done frame
            // below cannot come while it is still turning.
            if (sprite.PerformTurnFast())
            {
                ulResult = 2;
                break;
            }
            ulResult = sprite.PerformAction(pOrder, played, 0, false);
            if (ulResult == 0)
            {
                if (pTarget != nullptr)
                    Shoot(pTarget);
                else if (pGeneric != nullptr)
                {
                    const RZProfileObject* pProfile = mpHeldObject != nullptr ? mpHeldObject->mpProfile : nullptr;
                    // The roll is 0 to 5, so at skill 2 the rolls 3, 4 and 5 spread the shot, half
                    // of the cases. From skill 5 on only a weapon with forced dispersion spreads.
                    // A shot at a target element skips this roll.
                    const bool bSpread =
                        (pProfile != nullptr && pProfile->mbForcedDispersion) || std::rand() % 6 > Skill(mpHeldObject);
                    Shoot(pGeneric->GetPropertyAs3DPoint(5), bSpread);
                }
            }
            break;
        }
        case kStrike:
        {
            if (pPartner == nullptr)
                return Refuse("partner");
            if (bFirst)
            {
                // A human out of reach refuses the strike before anything is changed. Other
                // targets are not measured.
                if (pHumanPartner != nullptr && !Within(pPartner, kfStrikeReach))
                    return 4;
                Face(pPartner->GetSprite()->GetPositionSprite(), kfGround);
            }
            Set(row.mBefore);
            ulResult = Play(played);
            if (ulResult != 0)
                break;
            RZSequenceElementDamage* pBlow = nullptr;
            // A target that is not human gets a blow without weapon, damage or stun; the element
            // still tells it who struck.
            if (pHumanPartner == nullptr)
                pBlow = new RZSequenceElementDamage(1, 70, pPartner, this, nullptr, 0, 0, 0.0f);
            else if (mpHeldObject != nullptr && mpHeldObject->mpProfile != nullptr && Within(pPartner, kfStrikeReach))
            {
                // The skill scales stun and force in fifths: skill 3 makes a stun of 40 into 24.
                // The damage has its skill already applied in ComputeDamage and must not be scaled
                // again.
                const float fFactor = static_cast<float>(Skill(mpHeldObject)) * 0.2f;
                const uint32_t ulDamage = static_cast<uint32_t>(ComputeDamage(mpHeldObject));
                const float fStun = static_cast<float>(mpHeldObject->mpProfile->mslBlowStun) * fFactor;
                uint32_t ulStun = static_cast<uint32_t>(fStun);
                // TranslateDamage ignores a blow with neither damage nor stun, so a blow that
                // lands carries at least a stun of 1 and makes the victim flinch.
                if (ulDamage == 0 && ulStun == 0)
                    ulStun = 1;
                // Cut to a whole number, as TranslateDamage falls back only for a force of 1 or
                // more.
                const float fForce = static_cast<float>(
                    static_cast<int32_t>(static_cast<float>(mpHeldObject->mpProfile->mslBlowForce) * fFactor));
                pBlow = new RZSequenceElementDamage(1, 70, pPartner, this, mpHeldObject, ulDamage, ulStun, fForce);
            }
            else
                sprite.PerformVirginIncrement(0);
            if (pBlow != nullptr)
            {
                // The manager takes the blow over; without a manager it has to be deleted here or
                // it would leak.
                if (mpSequenceManager != nullptr)
                    mpSequenceManager->LaunchSequenceElement(__FILE__, __LINE__, pBlow);
                else
                    delete pBlow;
            }
            break;
        }
        case kRaiseHand:
        {
            RZElementObject* pObject = PropertyObject(2);
            if (pObject == nullptr)
                return Refuse("object");
            ulResult = Play(played);
            if (ulResult == 0)
            {
                // The object appears in the hand at the action-done frame, and the aiming state is
                // set only with it there.
                HoldObject(pObject);
                Set(row.mDone);
            }
            break;
        }
        case kLowerGrenade:
            ulResult = Play(played);
            if (ulResult == 0)
            {
                // The reverse of raising: the hand is emptied before the state goes back, both at
                // the action-done frame.
                HoldObject(nullptr);
                Set(row.mDone);
            }
            break;
        case kThrow:
        {
            RZElement* pTarget = Property(0);
            RZElementObject* pObject = PropertyObject(1);
            // Code 363 needs a target element. The other two throws can do with the point in
            // property 5, so only the object is required for them.
            if (pObject == nullptr || (code == 363 && pTarget == nullptr))
                return Refuse(pObject == nullptr ? "object" : "target");
            if (bFirst)
            {
                if (pTarget != nullptr)
                    Face(pTarget->GetSprite()->GetPositionMap(), kfGround);
                else if (pGeneric != nullptr)
                {
                    const KWGeoPoint3D point = pGeneric->GetPropertyAs3DPoint(5);
                    Face(KWGeoPoint2D(point.x, point.y), kfGround);
                }
            }
            Set(row.mBefore);
            // Unlike a shot, a throw does not wait for the turn: turning and row go on together.
            // Code 363 turns at normal speed, the others fast.
            if (code == 363)
                sprite.Turn();
            else
                sprite.TurnFast();
            ulResult = sprite.PerformAction(pOrder, played, 0, false);
            if (ulResult != 0)
                break;
            if (code == 363)
            {
                // A knife that cannot be thrown causes no throw and no drop, while the other
                // objects below are dropped when the throw is not possible.
                if (CanThrowKnife(pObject, pTarget))
                    ThrowObject(pObject, pTarget);
                break;
            }
            if (pTarget != nullptr)
            {
                // A human target is thrown at through a computed hand point; other targets use
                // their own position. The point serves only for the test, as the throw itself is
                // given the target.
                KWGeoPoint3D hand;
                if (auto* pHuman = dynamic_cast<RZElementActorHuman*>(pTarget))
                    pHuman->ComputeHandPoint(hand, kfHandHeight);
                else
                {
                    const KWGeoVector3D& at = pTarget->GetSprite()->GetPosition3D();
                    hand = KWGeoPoint3D(at.x, at.y, at.z);
                }
                if (CanThrowObject(pObject, hand))
                    ThrowObject(pObject, pTarget);
                else
                    DropObject(pObject);
            }
            else
            {
                const KWGeoPoint3D point = pGeneric != nullptr ? pGeneric->GetPropertyAs3DPoint(5) : KWGeoPoint3D();
                if (CanThrowObject(pObject, point))
                    ThrowObject(pObject, point);
                else
                    DropObject(pObject);
            }
            // For a non-player human, an object whose fuse is still 0 is lit after the throw or
            // the drop. A fuse already running is not set back.
            if (IsNPC() && pObject->mulFuse == 0)
                pObject->mulFuse = kulFuse;
            break;
        }
        case kCatch:
        {
            auto* pObject = dynamic_cast<RZElementObject*>(pPartner);
            if (pObject == nullptr)
                return Refuse("object");
            if (bFirst)
                Face(pObject->GetSprite()->GetPositionMap(), kfGround);
            ulResult = Play(played);
            const KWGeoVector3D d = pObject->GetSprite()->GetPosition3D() - sprite.GetPosition3D();
            const float fSquared = d.x * d.x + d.y * d.y + d.z * d.z;
            // Tried on each tick and not just at the action-done frame, since the object may come
            // within reach at any moment of the row. The distance includes the height, and an
            // object with an owner is left alone.
            if (pObject->mpOwner == nullptr && fSquared < kfWorkReach && CanTakeObject(pObject))
                TakeObject(pObject);
            break;
        }
        case kDoor:
        {
            RZDoor* pDoor = pGeneric != nullptr ? pGeneric->GetPropertyAsDoor(32) : nullptr;
            if (pDoor == nullptr)
                return Refuse("door");
            if (bFirst)
                Face(pDoor->mDoorPoint, 1.0f);
            ulResult = Around(Play(played));
            if (ulResult != 0)
                break;
            RZPatch* pPatch = pDoor->mpPatch;
            // Method 1 works on a closed door and 0 on an open one; a door already in the wanted
            // position is not changed again.
            if (row.mubMethod == 1)
            {
                // When the door has a patch, the patch's lock counts and the door's own flag is
                // not read. The unlocking below writes to the same place.
                const bool bLocked = pPatch != nullptr ? pPatch->mbLocked : pDoor->mbLocked;
                const auto* pKey = dynamic_cast<const RZProfileObject*>(pDoor->mpKey);
                // The inventory is searched only for a locked door whose key has an object
                // profile. A key that opens the lock is used up by one.
                RZElementObject* pKeyObject = bLocked && pKey != nullptr ? GetInventoryObject(pKey) : nullptr;
                if (pKeyObject != nullptr)
                {
                    if (pPatch != nullptr)
                        pPatch->SetLocked(false);
                    else
                        pDoor->mbLocked = false;
                    DecrementObjectQuantity(pKeyObject, 1);
                }
                if (pDoor->IsClosed() && pPatch != nullptr)
                    pPatch->Apply(1, true);
            }
            else if (!pDoor->IsClosed() && pPatch != nullptr)
                pPatch->Apply(0, true);
            break;
        }
        case kPickUp:
        case kPutDown:
        {
            RZElementObject* pObject = PropertyObject(1);
            if (pObject == nullptr)
                return Refuse("object");
            if (bFirst && row.meHandler == kPickUp)
                Face(pObject->GetSprite()->GetPositionMap(), kfGround);
            // A kneeling human keeps kneeling; any other posture becomes crouching for the reach
            // to the ground.
            SetStates(sprite.GetPosture() == RZPosture::kKneeling ? RZPosture::kKneeling : RZPosture::kCrouching, 0);
            ulResult = Play(played);
            // Somebody else may have taken the object while the row played. The order then ends
            // with 3 and nothing is taken.
            if (ulResult == 0)
            {
                if (row.meHandler == kPutDown)
                    PutObject(pObject);
                else if (pObject->mpOwner != nullptr)
                    ulResult = 3;
                else
                    TakeObject(pObject);
            }
            break;
        }
        case kCarryUp:
        {
            if (pHumanPartner == nullptr)
                return Refuse("body");
            RZElementActorHuman& body = *pHumanPartner;
            if (bFirst)
            {
                // A body that has a carrier already, or is back in order, ends the order quietly
                // instead of refusing it.
                if (body.mpCarrier != nullptr || !body.IsOutOfOrder())
                    return 3;
                Face(body.GetSprite()->GetPositionMap(), kfGround);
                // The body takes the carrier's present heading at once, so that both rows are seen
                // from the same side.
                body.GetSprite()->mulGoalHeading = body.GetSprite()->mulHeading = sprite.mulHeading & 15u;
                SetStates(RZPosture::kCarrying, 0);
                body.SetCarrier(this);
                // The posture has to be changed on the first tick, because BodyRow below picks the
                // body's row from the carried postures. The body is then frozen so that it runs no
                // orders of its own while it is carried.
                body.SetStates(CarriedPosture(body.GetSprite()->GetPosture()), 0);
                body.DropAllObjects();
                body.FreezeExecution();
            }
            ulResult = Play(played);
            RZSprite& other = *body.GetSprite();
            other.PerformTurn();
            // The body's row is tied to the carrier's sprite on each tick, which keeps the two
            // pictures in step. Its position joins the carrier at the action-done frame.
            other.SynchronizeAnimation(&sprite, BodyRow(other.GetPosture(), 379, 383, 436), true);
            if (ulResult == 0)
                body.SynchronizePosition(this, true, false, false);
            break;
        }
        case kCarryDown:
            ulResult = Play(played);
            // The carried body may be gone; the carrier's row then plays out alone. The body is
            // let go at the action-done frame, after its sprite was synchronized for that tick.
            if (mpCarried != nullptr)
            {
                RZSprite& other = *mpCarried->GetSprite();
                other.PerformTurn();
                other.SynchronizeAnimation(&sprite, BodyRow(other.GetPosture(), 380, 384, 437), true);
                if (ulResult == 0)
                    DropCarried(0, false);
            }
            break;
        case kCarryMove:
        {
            RZmotionMethod method = row.mubMethod;
            if (code == 397)
            {
                // For the stop, the method from the table is replaced: 5 in general, 9 for a
                // movement element, with the same heading arithmetic as the plain stop.
                method = 5;
                if (auto* pMove = dynamic_cast<RZSequenceElementMovement*>(pElement))
                {
                    method = 9;
                    const int32_t slSum = pMove->mslDirection + static_cast<int32_t>(pOrder->mulParameterB);
                    if (bFirst && slSum != -1)
                        sprite.mulGoalHeading = static_cast<uint32_t>(((slSum % 16) + 16) % 16);
                }
            }
            // The body's carried row is forced once, when the walk begins; after that the block
            // below only advances it.
            if (code == 398 && bFirst && mpCarried != nullptr)
            {
                RZSprite& other = *mpCarried->GetSprite();
                other.ForceAnimation(BodyRow(other.GetPosture(), 382, 386, 439),
                                     static_cast<int32_t>(other.mulHeading));
            }
            Set(row.mBefore);
            ulResult = Around(PerformMovement(pElement, pOrder, code, method));
            if (mpCarried != nullptr)
            {
                // Done after the carrier has moved, so that the body follows to the new place and
                // not to that of the last tick. Command 42 passes a different flag here.
                mpCarried->SynchronizePosition(this, true, GetCommand() != 42, false);
                RZSprite& other = *mpCarried->GetSprite();
                other.mulGoalHeading = sprite.mulHeading & 15u;
                other.Turn();
                other.PerformVirginIncrement(0);
            }
            break;
        }
        case kTie:
        case kHandcuff:
        {
            if (pHumanPartner == nullptr)
                return Refuse("partner");
            RZElementActorHuman& partner = *pHumanPartner;
            const bool bTie = row.meHandler == kTie;
            if (bFirst)
            {
                // Tying needs an unconscious partner; handcuffing needs one that is lying or in
                // action state 6. This is tested on the first tick only, as the partner is stopped
                // and frozen right after.
                const bool bReady = bTie ? partner.IsUnconscious()
                                         : partner.GetSprite()->GetPosture() == RZPosture::kLying ||
                                               partner.mulActionState == 6;
                if (!bReady || !Within(&partner, kfWorkReach))
                    return 4;
                Face(partner.GetSprite()->GetPositionMap(), bTie ? kfGround : 1.0f);
                // The goal is copied and not the present heading, because Face has just set the
                // goal and the turn has yet to happen.
                if (!bTie)
                    partner.GetSprite()->mulGoalHeading = partner.GetSprite()->mulHeading = sprite.mulGoalHeading;
                partner.Stop(8);
                partner.FreezeExecution();
                if (!bTie)
                {
                    partner.GetSprite()->ForceAnimation(433, static_cast<int32_t>(partner.GetSprite()->mulHeading));
                    if (IsPC())
                        HeroSpeaking(10, 0, -1);
                }
            }
            Set(row.mBefore);
            ulResult = Play(played);
            // Until the action is done, the partner is kept frozen on each tick. A frozen human's
            // Execute returns before it plays anything, so for handcuffs its sprite is moved on
            // from here.
            if (!pOrder->mbActionDone)
            {
                partner.mbFrozen = true;
                if (!bTie)
                {
                    partner.GetSprite()->PerformTurn();
                    partner.GetSprite()->PerformVirginIncrement(0);
                }
            }
            // The distance is measured again, since it was last tested on the first tick; a
            // partner that is too far by now is neither tied nor handcuffed.
            if (ulResult == 0 && Within(&partner, kfWorkReach))
            {
                partner.DropWeapon();
                partner.ThinkHandcuffed();
                partner.SetStates(bTie ? RZPosture::kTiedUp : RZPosture::kHandcuffed, 0);
                partner.Wait(600);
                if (bTie)
                {
                    // Tying gives a player character experience for the object in its hand, and
                    // only when the partner is not a player character.
                    if (IsPC() && partner.IsNPC())
                        Experience(mpHeldObject);
                }
                else
                {
                    // Handcuffs also set the unconsciousness to 0, so the partner is awake but
                    // held. For a non-player partner with a legal status below 2 a crime is
                    // reported.
                    partner.UpdateUnconsciousness(0, nullptr, true);
                    if (partner.IsNPC() && partner.GetLegalStatus() < 2)
                        RZElementsEngine::Get().ReportCrime(this, &partner, 1);
                }
            }
            break;
        }
        case kSleep:
        {
            if (pHumanPartner == nullptr)
                return Refuse("partner");
            RZElementActorHuman& partner = *pHumanPartner;
            RZSprite& other = *partner.GetSprite();
            if (bFirst)
            {
                SetStates(RZPosture::kStanding, 0);
                Face(other.GetPositionMap(), kfGround);
            }
            ulResult = Play(played);
            // After the action-done frame the partner is frozen, so its turn and its row are
            // advanced from the one who holds it.
            if (pOrder->mbActionDone)
            {
                other.PerformTurnFast();
                other.PerformVirginIncrement(0);
            }
            // At the action-done frame the partner is turned, stopped, frozen and moved to the
            // holder; the stun follows only when the row has ended.
            if (ulResult == 0)
            {
                other.mulGoalHeading = other.mulHeading = sprite.mulHeading & 15u;
                partner.Stop(8);
                partner.FreezeExecution();
                partner.SynchronizePosition(this, true, false, false);
                other.ForceAnimation(412, static_cast<int32_t>(other.mulHeading));
                partner.DropWeapon();
            }
            else if (ulResult == 3 && mpHeldObject != nullptr && mpHeldObject->mpProfile != nullptr)
            {
                RZElementObject* pObject = mpHeldObject;
                // The product is formed before the division, so little is lost in whole numbers:
                // skill 3 with a stun of 40 gives 24. The stun is dealt before the object is used
                // up.
                const uint32_t ulStun = static_cast<uint32_t>(Skill(pObject) * pObject->mpProfile->mslBlowStun / 5);
                partner.Hurt(0, ulStun, this, pObject);
                partner.Wait(600);
                DecrementObjectQuantity(pObject, 1);
            }
            break;
        }
        case kKneelLook:
            if (pHumanPartner == nullptr)
                return Refuse("partner");
            Set(row.mBefore);
            ulResult = Play(played);
            if (ulResult == 0)
            {
                // A tied partner is set to lying before the unconsciousness is cleared; other
                // postures are left as they are.
                if (pHumanPartner->GetSprite()->GetPosture() == RZPosture::kTiedUp)
                    pHumanPartner->SetPosture(RZPosture::kLying);
                pHumanPartner->UpdateUnconsciousness(0, nullptr, false);
            }
            break;
        case kBribe:
        {
            if (pHumanPartner == nullptr)
                return Refuse("partner");
            ulResult = Play(played);
            if (ulResult != 0)
                break;
            const RZProfileObject* pMoney =
                RZElementsProfileManager::GetInstance().GetObjectProfileForID(RZPackID("MONY"));
            RZElementObject* pCash = pMoney != nullptr ? GetInventoryObject(pMoney) : nullptr;
            // Nothing to pay with any more: nothing is paid.
            if (pCash == nullptr)
                break;
            const int32_t slSkill = Skill(pCash);
            // Skill 0 pays 6, skill 4 pays 2, and from 5 on the price stays at 1.
            const uint32_t ulPrice = slSkill < 5 ? static_cast<uint32_t>(6 - slSkill) : 1u;
            HeroSpeaking(8, 0, -1);
            // With too little money all of it is spent, but the witnessed crimes are kept and no
            // experience is earned.
            if (pCash->mulQuantity < ulPrice)
            {
                DecrementObjectQuantity(pCash, pCash->mulQuantity);
                break;
            }
            // The experience is read from the cash object, so it is given before the quantity is
            // lowered.
            pHumanPartner->ClearWitnessedCrimes();
            if (IsPC() && pHumanPartner->IsNPC())
                Experience(pCash);
            DecrementObjectQuantity(pCash, ulPrice);
            break;
        }
        case kPoliceContact:
        {
            if (pHumanPartner == nullptr)
                return Refuse("partner");
            RZSprite& other = *pHumanPartner->GetSprite();
            if (bFirst)
            {
                Face(other.GetPositionMap(), 1.0f);
                // The partner is turned towards this human, the opposite of the vector used for
                // facing it. On the same point neither gets a new goal.
                const KWGeoVector2D back = sprite.GetPositionMap() - other.GetPositionMap();
                if (back.x != 0.0f || back.y != 0.0f)
                    other.mulGoalHeading = back.GetSector0to15(1.0f);
            }
            // Both turns are made before they are tested; joined in one condition, the second
            // would wait until the first had ended. No row is played, and the order ends when both
            // have stopped turning.
            const bool bTurning = sprite.Turn();
            const bool bOtherTurning = other.Turn();
            if (bTurning || bOtherTurning)
                ulResult = 2;
            else
            {
                pHumanPartner->ClearPoliceContact();
                if (IsPC())
                    AddExperience(RZSkill::kCharisma, 1);
                ulResult = 3;
            }
            break;
        }
        case kWorkOn:
            if (pPartner == nullptr)
                return Refuse("partner");
            if (bFirst)
                Face(pPartner->GetSprite()->GetPositionMap(), 1.0f);
            ulResult = Play(played);
            // Both seize values are cleared at the action-done frame. For a partner that is not an
            // object the row plays without effect.
            if (ulResult == 0)
                if (auto* pObject = dynamic_cast<RZElementObject*>(pPartner))
                    pObject->mulSeizeMark = pObject->mulSeizeFlag = 0;
            break;
        case kHeal:
        case kDisarm:
        {
            if (pHumanPartner == nullptr)
                return Refuse("partner");
            if (bFirst)
                Face(pHumanPartner->GetSprite()->GetPositionMap(), 1.0f);
            Set(row.mBefore);
            ulResult = Play(played);
            if (ulResult != 0)
                break;
            if (row.meHandler == kDisarm)
            {
                // Disarming ends here; the healing below needs the held object, which disarming
                // does not.
                pHumanPartner->DropAllObjects();
                break;
            }
            // The plaster may have gone from the hand while the row played.
            RZElementObject* pObject = mpHeldObject;
            if (pObject == nullptr)
                break;
            const int32_t slSkill = Skill(pObject);
            // The healing grows with the square of the skill: 0 heals 1, 3 heals 19 and 5 heals
            // 51. Without skill it still heals and uses up one object, but brings no experience.
            pHumanPartner->Heal(static_cast<uint32_t>(2 * slSkill * slSkill + 1), 300, this);
            if (IsPC() && slSkill > 0)
                Experience(pObject);
            DecrementObjectQuantity(pObject, 1);
            pHumanPartner->Wait(600);
            break;
        }
        case kUseTarget:
            if (pPartner == nullptr)
                return Refuse("target");
            ulResult = Play(played);
            // The opening is the human's own action: its end opens the target.
            if (ulResult == 0)
                if (auto* pTarget = dynamic_cast<RZElementTarget*>(pPartner))
                    pTarget->ExecuteScript(2, this);
            break;
        case kFlight:
        {
            // Taken from the order's own element and not from the current one, since the damage
            // holds the force and the attacker that the flight needs.
            auto* pDamage = dynamic_cast<RZSequenceElementDamage*>(pOrder->mpSequenceElement);
            if (pDamage == nullptr)
                return Refuse("damage");
            if (bFirst)
            {
                // The push goes to the sector opposite to the heading, 3 giving 11.
                // TranslateDamageFallingBack has turned the human to the cause, so this carries it
                // away, as far as the force in mfFactor demands.
                const uint32_t ulSector = (sprite.mulHeading & 15u) ^ 8u;
                KWGeoVector2D push(KWGeoVector2D::marraySectorX[ulSector] * pDamage->mfFactor,
                                   KWGeoVector2D::marraySectorY[ulSector] * pDamage->mfFactor);
                push.y *= kfInverseGroundRatio;
                RZLocation location;
                sprite.GetLocation(location);
                // The flight is prepared once, on the first tick and before PerformFlight, which
                // runs it from then on.
                sprite.ReadyForTakeOff(code, location, &push, sprite.GetMoveBox(sprite.GetPosture()), 0);
            }
            sprite.TurnFast();
            ulResult = sprite.PerformFlight(pOrder, code, 0, 0, false);
            if (ulResult == 1)
            {
                SetStates(RZPosture::kInFlight, 2);
                // Half of the flights, picked at random, advance the sprite by an extra increment
                // as they start.
                if ((std::rand() & 1) != 0)
                    sprite.PerformVirginIncrement(10);
            }
            else if (ulResult == 3)
            {
                // Whether the human is dead is asked at the landing, so a death during the flight
                // still ends in the right posture.
                SetStates(IsDead() ? RZPosture::kDead : RZPosture::kLying, 0);
                UpdateScriptSectorsAfterFlight();
            }
            // Runs on each tick of the flight. The attacker passed on is null when the cause was
            // not a human.
            ApplyDominoEffect(dynamic_cast<RZElementActorHuman*>(pDamage->mpAttacker));
            break;
        }
        case kFallSpot:
            sprite.TurnFast();
            ulResult = sprite.PerformAction(pOrder, played, 0, false);
            // Here the lying posture is set as the fall starts, not at its end as in the flight.
            if (ulResult == 1)
                SetStates(IsDead() ? RZPosture::kDead : RZPosture::kLying, 0);
            break;
        case kLedgeFall:
            // The posture is dead from the first tick, but the human is killed and taken out of
            // the engine only when the row has ended, so the fall is seen in full.
            SetPosture(RZPosture::kDead);
            ulResult = Play(played);
            if (ulResult == 3)
            {
                Kill(nullptr, nullptr);
                RZElementsEngine::Get().RemoveElement(this, false, true);
            }
            break;
        case kPose:
            ulResult = Play(played);
            // Set after the row and on each tick, and the row's own result goes back unchanged.
            SetStates(RZPosture::kPose425, 0);
            return ulResult;
        case kPoseAtOnce:
            Play(played);
            // Jumps to a random frame of the pose and ends in the same tick, so the posture is
            // taken without playing the row through.
            sprite.ForceRandomSpriteFrame();
            SetStates(RZPosture::kPose425, 0);
            return 3;
        case kSpecialIdle:
            if (bFirst && pGeneric != nullptr)
                sprite.mulGoalHeading = pGeneric->GetPropertyAsInteger(7) & 15u;
            Set(row.mBefore);
            // Behaves like a loop, with only a refusal passed on, but takes its heading from
            // property 7 on the first tick.
            ulResult = Play(played) == 4 ? 4 : 2;
            break;
        case kLedgePass:
            if (bFirst && sprite.mpGate != nullptr)
            {
                const RZGate& gate = *sprite.mpGate;
                // With the saved flag set the human faces the gate's first location; otherwise it
                // faces away from the second. A zero vector keeps the old goal.
                const KWGeoVector2D v = sprite.mbSavedFlag1 != 0 ? gate.mLocationFirst - sprite.GetPositionMap()
                                                                 : sprite.GetPositionMap() - gate.mLocationSecond;
                if (v.x != 0.0f || v.y != 0.0f)
                    sprite.mulGoalHeading = v.GetSector0to15(1.0f);
            }
            Set(row.mBefore);
            ulResult = Play(played);
            break;
        case kDone:
            ulResult = 3;
            break;
        // Played by Execute itself.
        case kDefault:
        case kIdle0:
        case kIdle1:
        case kLoop:
        case kPlay:
        case kMove:
            break;
        }
        return ulResult;
    };
    // The handlers sit in a lambda so that their early returns, refusals included, still come back
    // here for the weapon's sync.
    const uint32_t ulResult = Handle();
    // The pose's rows keep the hand as it is.
    if (row.meHandler != kPose && row.meHandler != kPoseAtOnce)
        SynchronizeWeapon();
    return ulResult;
}
