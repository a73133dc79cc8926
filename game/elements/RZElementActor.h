// The base of every character: how it weighs a new command against the one
// it carries out, plans the transitions the command needs and turns it into
// orders, plays one order per tick through its sprite, passes doors, follows
// moving targets and crosses the level's lines in the order it meets them.
// Every actor is a script machine of its own. The operations live in three
// files: arbitration and persistence here (RZElementActor.cpp), the tick and
// execution (RZElementActorExecute.cpp), translation, doors, seeking and
// line crossing (RZElementActorTranslate.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "KWSimpleVirtualMachine.h"
#include "RZElement.h"
#include "RZLocation.h"
#include "RZSequenceElement.h"

class RZDoor;
class RZSectorMotionArea;
class RZSequence;
class RZSequenceElementMovement;
class VMCore;

using RZmotionMethod = uint32_t;

// What DecidePriorities answers.
namespace RZPriorityDecision
{
inline constexpr uint32_t kDrop = 0;
inline constexpr uint32_t kPostpone = 1;
inline constexpr uint32_t kInterrupt = 2;
inline constexpr uint32_t kReplace = 3;
}  // namespace RZPriorityDecision

// The actor's script events: "Initialize", "ActionChange" and
// "ProcessMessage", run on the actor's machine with the actor as the object
// the script acts for.
class IActorScript
{
public:
    void Initialize();
    void ActionChange(int32_t slNew, int32_t slOld);
    void ProcessMessage(int32_t slA, int32_t slB, int32_t slC);

    VMCore* mpVMCore = nullptr;

private:
    void Run(const char* pszFunction, const int32_t* pslArguments, uint32_t ulCount);
};

class RZElementActor : public RZElement, public IActorScript, public KWSimpleVirtualMachine
{
public:
    RZElementActor(uint32_t ulType, bool bDisplayed);
    ~RZElementActor() override;

    // The owner as an actor, or null.
    static RZElementActor* AsActor(RZElement* pElement);

    // ---- The actor's virtual operations ------------------------------------
    virtual bool Wait(RZanimation animation);
    virtual bool IsInMotion();
    virtual void Translate(RZSequenceElement* pElement, RZcommand command);
    virtual void GetTransitionFlags(RZSequenceElement* pElement, uint32_t& ulActionFlags, uint32_t& ulPostureFlags,
                                    uint32_t& ulFinalFlags);
    virtual bool MakeActionTransition(uint32_t ulFlags, RZSequenceElement* pElement);
    virtual bool MakePostureTransition(uint32_t ulFlags, RZSequenceElement* pElement);
    virtual bool MakeFinalActionTransition(uint32_t ulFlags, RZSequenceElement* pElement);
    virtual uint32_t Execute(RZOrder* pOrder);
    virtual RZpriority DeterminePriority(RZSequenceElement* pElement);
    // The gaits of a move; a plain actor has none (600, the code no
    // execution plays).
    virtual RZanimation DetermineMovementAnimation(RZSequenceElementMovement* pElement);
    virtual RZanimation DetermineStartMovementAnimation(RZSequenceElementMovement* pElement);
    virtual RZanimation DetermineStopMovementAnimation(RZSequenceElementMovement* pElement);
    virtual void PostProcessPath(RZSequenceElementMovement*) {}
    virtual void SoundIsFinished(uint16_t) {}
    virtual void ChangeLayerAndSector(uint16_t uwLayer, RZSectorMotionArea* pArea);
    // A remark of a player character; other actors say nothing.
    virtual void HeroSpeaking(uint16_t /*uwRemark*/, uint32_t /*ulFlags*/, int32_t /*slVariant*/) {}

    // ---- Operations of the element -----------------------------------------
    bool Serialize(KWFile& file) override;
    KWGeoVector2D GetMotionDirection() override;
    bool IsFocusable(RZfocus, const KWGeoPoint2D&, RZElementActorPC*) const override { return false; }
    void MouseFocus(RZfocus, RZElementActorPC*) override {}
    bool MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, RZElementActorPC*) override { return false; }
    bool Hourglass() override;
    void InitializeFromMissionStream(KWFile& file) override;
    void SendCondolationCard(RZSequenceElement* pElement) override;
    bool Instruct(RZSequenceElement* pElement) override;
    void ExecuteImmediately(RZSequenceElement* pElement) override;
    void Kill(RZElement*, RZElementObject*) override {}
    bool InitializeStaticExtensions() override;

    // ---- Arbitration and transitions -----------------------------------------
    uint32_t DecidePriorities(const RZSequenceElement* pCurrent, const RZSequenceElement* pNewcomer) const;
    bool GenerateTransition(RZSequenceElement* pElement);
    void Stop(RZpriority priority);
    void SetStates(RZposture posture, RZactionState state);
    void SetActionState(RZactionState state) { mulActionState = state; }
    void SetMovingActionState(bool bFromThree, bool bToThree);
    RZcommand GetCommand() const;
    bool IsPassingDoor() const { return mpCurrentElement != nullptr && mpCurrentElement->mulCommand == 42; }

    // ---- Execution -------------------------------------------------------------
    void DoNextOrder();
    void FreezeExecution();
    uint32_t PerformMovement(RZSequenceElement* pElement, RZOrder* pOrder, RZanimation animation,
                             RZmotionMethod method);
    void InvalidateMovements();
    void InitializeScript(const std::string& sClass);

    // ---- Translation, doors, seeking, lines ----------------------------------
    void TranslatePassDoorSimple(RZSequenceElementMovement* pElement, bool bFromSecond);
    void TranslatePassDoorCornice(RZSequenceElementMovement* pElement, bool bFromSecond);
    void TranslatePassDoorBuilding(RZSequenceElementMovement* pElement, bool bFromSecond);
    void TranslatePassDoorStairs(RZSequenceElementMovement* pElement, bool bUnused, bool bFromSecond);
    void TranslatePassDoorLadder(RZSequenceElementMovement*, bool) {}
    void TranslatePassDoorWall(RZSequenceElementMovement*, bool) {}
    bool PassDoor(RZDoor* pDoor, bool bFromSecond);
    void RefreshSeek(RZSequenceElementMovement* pElement);
    uint32_t PerformSeek(RZOrder* pOrder, RZOrder* pNext, RZanimation animation, RZmotionMethod method);
    void SetPostSeekSequence(RZSequence* pSequence);
    bool StartPostSeekSequence();
    void PostProcessPathToLine(RZSequenceElementMovement* pElement);
    void CheckForLineCrossing();
    void UpdateScriptSectorsAfterFlight();

    // ---- State (the fields, in their order) --------------------------------
    RZanimation mulLastAnimation = 600;
    bool mbAnticollisionDisabled = false;
    uint32_t mulLastOrderID = 0xFFFFFFFF;
    uint32_t mulFullLightTicks = 0;
    RZSequenceElement* mpCurrentElement = nullptr;
    RZOrder* mpCurrentOrder = nullptr;
    RZSequenceElement* mpIdleElement = nullptr;
    bool mbJustInstructed = false;
    uint32_t mulExecuteResult = 2;
    RZactionState mulActionState = 0;
    bool mbNewOrder = true;
    bool mbFrozen = false;
    uint32_t mulWaitTicks = 0;
    RZLocation mSeekLocation;
    RZSequence* mpPostSeekSequence = nullptr;  // owned
    bool mbScriptBound = false;
    std::string msScriptClass;
    RZanimation mulStartAnimation = 0;  // from the mission record; neither set here nor saved

    // One more order at the end of the element.
    static RZOrder* AppendOrder(RZSequenceElement* pElement, RZanimation animation,
                                const KWGeoPoint2D& point = KWGeoPoint2D(0.0f, 0.0f));

protected:
    // A simple message through the messenger.
    static void Forward(uint32_t ulSubtype);

private:
    // The sprite plays the animation in place.
    uint32_t PlayAction(RZOrder* pOrder, RZanimation animation, RZframeProgression progression);
    // Steps of Translate.
    void TranslateMove(RZSequenceElementMovement* pElement);
    void TranslatePassDoor(RZSequenceElementMovement* pElement);
    bool PassDoorAuthorized(RZSequenceElementMovement* pElement, bool bFromSecond, bool bCornice);
};
