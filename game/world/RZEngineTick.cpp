#include "RZEngine.h"

int32_t RZEngine::PerformHourglass() { return 0; }

void RZEngine::SetSlowMotion(bool bOn) { mbSlowMotion = bOn; }

int32_t RZEngine::CheckWinOrLoose() { return 0; }

int32_t RZEngine::QuitMission() { return mbWon ? 2 : 1; }

void RZEngine::Win(bool bAnnounce)
{
    mbAnnounce = bAnnounce;
    mbWon = true;
    if (!bAnnounce)
        mbQuit = true;
}

void RZEngine::Loose(bool bAnnounce)
{
    mbAnnounce = bAnnounce;
    mbLost = true;
    if (!bAnnounce)
        mbQuit = true;
}

void RZEngine::CheckForCollision() {}

void RZEngine::ProcessPathRequests(KWGeoBoundingBox2D& /*visible*/) {}

void RZEngine::RemoveFailedPathRequest(RZElementActor* /*pActor*/) {}
