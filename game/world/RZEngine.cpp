#include "RZEngine.h"

#include "RZElement.h"
#include "RZLevelScript.h"

RZEngine* RZEngine::mpEngine = nullptr;
bool gbElementsSerialized = false;

RZEngine::RZEngine(KWDrawManager* pDrawManager, RZSound* pSound) : mpDrawManager(pDrawManager), mpSound(pSound)
{
    mpEngine = this;
    mpVMCore = this;
}

RZEngine::~RZEngine()
{
    if (mpEngine == this)
        mpEngine = nullptr;
}

bool RZEngine::InitializeStaticExtensions() { return RZLevelScript::Get().InitializeStaticExtensions(); }

bool RZEngine::CanAccept(KWGeoPoint2D&, RZElementObject*, RZElementActorPC*, KWGeoVector2D&, uint16_t&) { return false; }
bool RZEngine::Accept(KWGeoPoint2D&, RZElementObject*, RZElementActorPC*, KWGeoVector2D&) { return false; }
bool RZEngine::Refuse(KWGeoPoint2D&, RZElementObject*, RZElementActorPC*, KWGeoVector2D&) { return false; }

void RZEngine::AddElement(RZElement*, bool, bool, int32_t) {}
void RZEngine::RemoveElement(RZElement*, bool, bool) {}
void RZEngine::RemovePC(RZStateFighter*) {}
void RZEngine::SortForEngine() {}
bool RZEngine::PredCreationOrder(RZElement*, RZElement*) { return false; }
bool RZEngine::PredDisplayOrder(IDisplayable*, IDisplayable*) { return false; }
bool RZEngine::DisplayPredicator(IDisplayable*, IDisplayable*) { return false; }
bool RZEngine::IsInDisplayList(const RZElement*) const { return false; }
void RZEngine::RetireElement(RZElement*) {}

void RZEngine::InitScriptGlobal(int32_t, int32_t) {}
bool RZEngine::IsValidScriptGlobalID(int32_t) const { return false; }
int32_t RZEngine::GetScriptGlobal(int32_t) const { return 0; }
void RZEngine::SetScriptGlobal(int32_t, int32_t) {}

bool RZEngine::IsSelected(RZElementActorPC*) { return false; }
RZElementActorPC* RZEngine::GetPC(RZStateFighter*) const { return nullptr; }
RZElementActorPC* RZEngine::GetPC(const RZProfileFighter*) const { return nullptr; }
bool RZEngine::IsPCGarded() const { return false; }
bool RZEngine::AllPCsUnplayable() const { return false; }
bool RZEngine::IsVIPPCConvinced() { return false; }
bool RZEngine::ChangeDetailLevel() { return true; }
void RZEngine::PreloadAnimation() {}
void RZEngine::InitializeElementSoundSources() {}
uint16_t RZEngine::GetNumberOfPathFinderIndices() const { return 0; }
void RZEngine::TurnPathFinderOn() {}
void RZEngine::TurnPathFinderOff() {}
void RZEngine::AddHostage(RZElementActorCivilian*) {}
void RZEngine::RemoveHostage(RZElementActorCivilian*) {}

void RZEngine::AddToFamilies(RZElement*) {}
void RZEngine::RemoveFromFamilies(RZElement*) {}
void RZEngine::RemoveFromElementArray(RZElement*) {}
