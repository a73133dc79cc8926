// The brain of a civilian: passers-by, women, old men, children, VIPs and
// reporters. It has no attitude and no task priorities: it looks horrified
// and flees from shots, explosions, clubs and bodies, surrenders to a gun,
// hides, and a reporter goes to look and takes photographs. Hostages do not
// react to what they see and stay while an evil enemy is near. Dispatch and
// the three reaction tables live in RZArtificialBonhomie.cpp, the save
// section in RZArtificialBonhomieSave.cpp.
#pragma once

#include <cstdint>

#include "RZArtificialIntelligence.h"

class RZElement;
class RZElementObject;

class RZArtificialBonhomie : public RZArtificialIntelligence
{
public:
    // The profile's human type of a reporter.
    static constexpr uint32_t kulHumanReporter = 11;

    RZArtificialBonhomie();
    ~RZArtificialBonhomie() override = default;

    // ---- Virtual operations ------------------------------------------------------
    void ReturnToDuty(uint16_t uwReason) override;
    void SetState(RZaIState state, RZsubstate substate) override;
    void InitOneAI() override;
    void The16thFrame(uint32_t ulFrame) override;
    bool SerializeExactlyThisAI(KWFile& file) override;
    void AbandonSurrendering() override;
    bool Think(RZStimulus& stimulus) override;
    void DontGoAway(bool bFlag) override { mbMayGoAway = !bFlag; }
    void DisplayCharacterAttributes(KWDrawManager*, uint16_t&) override {}
    using RZArtificialIntelligence::SetState;
    using RZArtificialIntelligence::Think;

    // ---- The three handlers; each answers false ------------------------------------
    bool ThinkAlertingEvent(RZStimulus& stimulus);
    bool ThinkUnexpectedEvent(RZStimulus& stimulus);
    bool ThinkExpectedEvent(RZStimulus& stimulus);

    // ---- Procedures --------------------------------------------------------------
    // Turns to the location and flees when the timer of base + rand() % range
    // ticks ends; a civilian that never surrenders stays where it is.
    void LookHorrifiedThenFlee(RZLocation location, uint16_t uwBase, uint16_t uwRange);
    void EventViewStandardProcedure(RZElementActorHuman* pHuman);
    void EventHearStandardProcedure(RZnoise& noise);
    void EventSeesBodyStandardProcedure(RZElementActorHuman* pBody);
    RZElementActorHuman* EventSeesObjectStandardProcedure(RZElementObject* pObject);
    void UpdateNewTaskPriority(RZStimulus&) {}
    // A reporter's picture of the subject: the camera, then the interaction.
    void TakeAPhoto(RZElement* pSubject);
    // A soldier not of the law, fit, that the civilian perceives all around.
    bool AnyEvilEnemiesNearby();
    bool IsReporter() const;

    // ---- Fields, in their order ----------------------------------------------------
    bool mbStartFlag = true;
    RZElement* mpCivilianRef = nullptr;  // not owned
    bool mbMayGoAway = true;
    uint16_t muwCivilianValue = 0;
    uint16_t muwPanicMark = 0;
    // Set and cleared by the world's hostage list.
    bool mbHostage = false;

private:
    enum class Action : uint8_t;
    struct Row;
    template <size_t N>
    bool Dispatch(const Row (&aTable)[N], RZStimulus& stimulus);
    void Act(Action action, RZStimulus& stimulus);
    void FleeFromHere();
    void PanicRunAnswered(RZStimulus& stimulus);
};
