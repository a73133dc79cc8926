/*
 * Builds and tears down the mission's world and keeps the books of its elements. The constructor
 * puts the engine into the static pointers, messenger, drag manager and script through which other
 * code reaches it, and the destructor takes it out again. In between, AddElement and RemoveElement
 * keep the main array, the display list and the family arrays in step. An element is filed and
 * taken out by the same type tests, so its type must not change while it is registered. Code here
 * that changes the main array also sets mbSpriteElementsStale, because the sprite list is derived
 * from that array.
 */
#include "RZEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "KWDrawManager.h"
#include "KWError.h"
#include "KWResourceManager.h"
#include "RZArtificialBonhomie.h"
#include "RZArtificialIntelligence.h"
#include "RZElement.h"
#include "RZElementActorCivilian.h"
#include "RZElementActorHuman.h"
#include "RZElementActorPC.h"
#include "RZElementActorSoldier.h"
#include "RZElementFX.h"
#include "RZElementMobile.h"
#include "RZFrameHolder.h"
#include "RZGlobalOptions.h"
#include "RZLevelScript.h"
#include "RZMessenger.h"
#include "RZMovieEffect.h"
#include "RZPathFinder.h"
#include "RZSound.h"
#include "RZSprite.h"
#include "RZStateHuman.h"
#include "RZWorldPorts.h"
#include "VMCore.h"

RZEngine* RZEngine::mpEngine = nullptr;
bool gbElementsSerialized = false;

namespace
{
const char* const kpszCacheFile = "cache.csv";

// Takes out one entry equal to the value; a value that is not there is quietly ignored, so callers
// need not check first.
template <class T>
void DeleteFrom(KWArray<T>& array, const T& value)
{
    const int32_t sl = array.Find(value, true);
    if (sl != -1)
        array.Delete(sl);
}

template <class T>
void DeleteFrom(KWList<T>& list, const T& value)
{
    const int32_t sl = list.Find(value, true);
    if (sl != -1)
        list.Delete(sl);
}

// The speeds of manual scrolling by acceleration step: each step is 5%
// faster, kept even so that the two playfield halves move alike.
void FillSpeedTable(float* pfTable)
{
    // Step 0 means standing still, so the acceleration starts at entry 1.
    pfTable[0] = 0.0f;
    float f = 6.0f;
    for (int32_t sl = 1; sl < 32; ++sl)
    {
        // The whole part is tested, not the fraction: f runs 6, 6.3, 6.615, 6.95, 7.29, and the
        // last is raised to 8.29. Entries 1 to 4 are therefore 6 and entry 5 is 8.
        if ((static_cast<int32_t>(f) & 1) != 0)
            f += 1.0f;
        pfTable[sl] = std::floor(f);
        // Growth stops once f has reached 31. Entry 20 is still 30, its f of about 30.9 grows once
        // more to 32.45, and entries 21 to 31 all stay at 32.
        if (f < 31.0f)
            f *= 1.05f;
    }
}

// The civilian's brain keeps the hostage mark it reacts on; an NPC made
// without the AI's factory has no such brain and nothing to mark.
void SetHostageFlag(RZElementActorCivilian& civilian, bool bHostage)
{
    if (auto* pBrain = dynamic_cast<RZArtificialBonhomie*>(&civilian.GetBrain()))
        pBrain->mbHostage = bHostage;
}
}  // namespace

// ---- Construction and destruction ----------------------------------------------

RZEngine::RZEngine(KWDrawManager* pDrawManager, RZSound* pSound)
{
    // 1.
    mpSound = pSound;
    mpFrameHolder = RZFrameHolder::mpFrameHolder;
    // 2.
    RZResetLevelCounters();
    // Creation ids give the order SortForEngine restores, so numbering starts again with each
    // world.
    gulCreationCounter = 0;
    RZWorldScript::Get().SetEngine(this);
    // The world starts with no recording open; one a script left behind is freed, never launched.
    RZWorldScript::Get().ResetRecording();
    // 3.
    mpDrawManager = pDrawManager;
    mMousePoint = KWGeoPoint2D(0.0f, 0.0f);
    mMousePreviousPoint = KWGeoPoint2D(0.0f, 0.0f);
    mCameraTarget = KWGeoPoint2D(-1.0f, -1.0f);
    // 4.
    mScreenSize = RZWorldPlayerProfileManager::Get().GetScreenSize();
    if (mpDrawManager != nullptr)
    {
        mulPlayfieldSurface = mpDrawManager->CreateSurface(static_cast<uint16_t>(mScreenSize.x),
                                                           static_cast<uint16_t>(mScreenSize.y), 0, false);
        // A failed creation is turned into 0, the value the destructor takes as no surface.
        if (mulPlayfieldSurface != 0xFFFFFFFFu)
            mpDrawManager->Fill(mulPlayfieldSurface, nullptr, 0, 0);
        else
            mulPlayfieldSurface = 0;
    }
    // 5.
    if (mpSound != nullptr)
    {
        const KWGeoBoundingBox2D playground = GetPlaygroundBox();
        const KWGeoPoint2D centre = playground.GetCenter();
        // The playground's centre is relative to the view, so the view point is added to get the
        // map position heard from; its y also gives the floor.
        const KWGeoPoint2D listen(mViewPoint.x + centre.x, mViewPoint.y + centre.y);
        mpSound->SetListenPoint(listen, GetFloor(listen.y));
    }
    // 6.
    mBackgroundTransform = RZbackgroundTransform();
    FillSpeedTable(mBackgroundTransform.mafHorizontalSpeed);
    FillSpeedTable(mBackgroundTransform.mafVerticalSpeed);
    // 7.
    mlistSelectedPCs.Clear();
    mulHourglassCalls = 0;
    mulWorldTick = 0;
    mbSlowMotion = false;
    mulSlowMotionBudget = kulSlowMotionBudget;
    mpFollowedActor = nullptr;
    mpFocusedActor = nullptr;
    mubDrawByte1 = 0;
    mubDrawByte2 = 1;
    mubDrawLevel = 3;
    muwDragWord = 0;
    // 8.
    if (mpFrameHolder != nullptr)
        mpFrameHolder->SetDrawManager(mpDrawManager);
    mpEngine = this;
    // The engine is itself the machine its mission script runs on, so the script interface is
    // pointed back at this object.
    mpVMCore = this;
    // The first script machine of the process installs the game's natives.
    InitializeExtensions();
    // Each lower library reaches the world through a static pointer of its own base type. They
    // always name the world built last, which is why the destructor compares before clearing them.
    RZLevelEngine::mpEngine = this;
    RZSpriteEngine::mpEngine = this;
    RZElementsEngine::mpEngine = this;
    RZAIEngine::mpEngine = this;
    RZSoundEngine::mpEngine = this;
    // 9.
    std::fill(std::begin(maubDisplayFlags), std::end(maubDisplayFlags), uint8_t(0));
    mbFreeze = false;
    mbShowDialogue = mbShowMissionLost = mbShowPopupScroll = mbShowIngame = false;
    mfCameraSpeed = 1.0f;
    mpPathFinder = new RZPathFinder();
    mpCurrentGenericElement = nullptr;
    mpDraggedObject = nullptr;
    muwCameraAccelerationStep = 0;
    // 10.
    if (gGlobalOptions.mbFrameCacheStatistics)
    {
        // An old statistics file is removed first, so a failed opening does not leave earlier
        // figures looking like this mission's.
        std::remove(kpszCacheFile);
        if (mCacheFile.Open(kpszCacheFile, KWFile::kModeWrite) == 0)
        {
            static const char kszHeader[] = "# Paged frames;Paged Memory;# Non Paged frames;Non Paged Memory\n";
            // The size of the array includes the closing zero, which must not end up in the text
            // file.
            mCacheFile.Serialize(kszHeader, static_cast<int32_t>(sizeof(kszHeader) - 1));
        }
    }
    // 11.
    mlistHostages.Clear();
    mbForceVictoryCheck = false;
    mpMessenger = RZMessenger::GetInstance();
    // Paired with the Unsubscribe in the destructor, as the registration with the drag manager is
    // with its own removal.
    mpMessenger->Subscribe(this);
    RZWorldDragManager::GetInstance().RegisterTarget(this);
    // 12.
    mbMouseActive = true;
    mbMouseFocus = false;
    mbDragFlag1 = false;
    mbDragFlag2 = false;
    // 13.
    mpMovieEffect = new RZMovieEffect();
    mpDeadPC = nullptr;
    mpConvincedPC = nullptr;
    mpResourceManager = KWResourceManager::mpResourceManager;
    // 14.
    mTestEye = KWGeoVector3D(500.0f, 500.0f, 100.0f);
    mTestCone.muw10 = 192;
    mTestCone.maCone[0] = KWGeoPoint2D(-1.0f, 0.0f);
    mTestCone.mf32 = 0.5f;
    mTestCone.mf36 = 0.5f;
    mTestCone.mub0 = 0;
    // 15. The machine's serializer table is the process's, so once is enough.
    static const bool bSerializersRegistered = [] {
        VMCore::RegisterSerializerForType("Actor", &RZEngine::SerializeActor);
        VMCore::RegisterSerializerForType("Scroll", &RZEngine::SerializeActor);
        VMCore::RegisterSerializerForType("Location", &RZEngine::SerializeLocation);
        return true;
    }();
    (void)bSerializersRegistered;
    // 16.
    mulCheatFlags = 0;
    mbDebugFlag = false;
    muwColor = mpDrawManager != nullptr ? mpDrawManager->CreateColor(45, 45, 35) : 0;
    RZArtificialIntelligence::ResetMissionStatics();
    mulKilledInnocents = 0;
    std::fill(std::begin(mauwCounters), std::end(mauwCounters), uint16_t(0));
    // 17.
    mbSurrenderState = false;
    mbCop = true;
    mbNewspaper = true;
    mbAnnounce = false;
    mbQuit = false;
}

RZEngine::~RZEngine()
{
    // 1.
    RZWorldDragManager::GetInstance().UnregisterTarget(this);
    // Messages and drags are cut off before anything is freed, so none can arrive at a world half
    // taken down.
    if (mpMessenger != nullptr)
        mpMessenger->Unsubscribe(this);
    // 2.
    if (gGlobalOptions.mbFrameCacheStatistics)
        mCacheFile.Close();
    // 3. Nothing may reach an element through the world while they go.
    std::vector<RZElement*> vecOwned;
    // The owned pointers are collected before the arrays are emptied. Retired elements left the
    // main array when they were retired, so they are added here or they would never be freed.
    vecOwned.reserve(marrayElements.GetSize() + mvecRetired.size());
    for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
        vecOwned.push_back(marrayElements.Get(sl));
    vecOwned.insert(vecOwned.end(), mvecRetired.begin(), mvecRetired.end());
    marrayElements.Clear();
    mvecRetired.clear();
    mlistDisplay.Clear();
    marrayActors.Clear();
    marrayPCs.Clear();
    marrayNPCs.Clear();
    marrayMobiles.Clear();
    marraySoldiers.Clear();
    mlistLevelActors.Clear();
    mlistLevelPCs.Clear();
    mlistLevelMobiles.Clear();
    mlistNPCHumans.Clear();
    mlistPCs.Clear();
    mlistSelectedPCs.Clear();
    mlistLockedSelection.Clear();
    mlistHostages.Clear();
    mlistSpriteElements.Clear();
    mbSpriteElementsStale = true;
    for (RZElement* pElement : vecOwned)
        delete pElement;
    // 4.
    if (mpDrawManager != nullptr)
    {
        // The playground surface is left out because it is the user interface's, and the playfield
        // surface because the next loop deletes it; without these tests a shared surface could be
        // deleted twice.
        const uint32_t ulPlayground = RZWorldUserInterface::Get().GetPlaygroundSurface();
        for (uint32_t ulSurface : {mBackgroundTransform.mulSurface1, mBackgroundTransform.mulSurface2})
            if (ulSurface != 0 && ulSurface != ulPlayground && ulSurface != mulPlayfieldSurface)
                mpDrawManager->DeleteSurface(ulSurface);
        for (uint32_t ulSurface : {mulPlayfieldSurface, mulPlayfieldSurface2, mulPlayfieldSurface3})
            if (ulSurface != 0)
                mpDrawManager->DeleteSurface(ulSurface);
    }
    // 5.
    delete mpMovieEffect;
    mpMovieEffect = nullptr;
    // Cleared only while it still names this world, so that destroying an old one after a new one
    // was built leaves the new one reachable. The port pointers below follow the same rule.
    if (mpEngine == this)
        mpEngine = nullptr;
    delete mpPathFinder;
    mpPathFinder = nullptr;
    // 6.
    RZWorldScript::Get().ClearStatics();
    VMCore::mHandleRegistry.Clear();
    // 7. The members' own destructors must not call back into a half-gone world.
    for (int32_t sl = 0; sl < mlistFailedPathRequests.Size(); ++sl)
        delete mlistFailedPathRequests[sl];
    // The list holds plain pointers, so the requests are deleted by hand just above and the dead
    // pointers dropped here.
    mlistFailedPathRequests.Clear();
    if (RZLevelEngine::mpEngine == this)
        RZLevelEngine::mpEngine = nullptr;
    if (RZSpriteEngine::mpEngine == this)
        RZSpriteEngine::mpEngine = nullptr;
    if (RZElementsEngine::mpEngine == this)
        RZElementsEngine::mpEngine = nullptr;
    if (RZAIEngine::mpEngine == this)
        RZAIEngine::mpEngine = nullptr;
    if (RZSoundEngine::mpEngine == this)
        RZSoundEngine::mpEngine = nullptr;
    RZWorldScript::Get().SetEngine(nullptr);
}

bool RZEngine::InitializeStaticExtensions() { return RZLevelScript::Get().InitializeStaticExtensions(); }

// ---- Element registry ------------------------------------------------------------

void RZEngine::AddElement(RZElement* pElement, bool bScript, bool bWorld, int32_t slIndex)
{
    // Null is ignored. Nothing checks whether the element is already in the main array or the
    // families, so it must be added only once; a second call would file it twice and the
    // destructor would delete it twice.
    if (pElement == nullptr)
        return;
    if (bWorld)
    {
        // With 10 elements, index 10 or -1 appends and 3 inserts at slot 3. Other negative indices
        // are raised to 0.
        if (slIndex == -1 || slIndex >= marrayElements.Size())
            marrayElements.InsertLast(pElement);
        else
            marrayElements.Insert(pElement, std::max<int32_t>(slIndex, 0));
        mbSpriteElementsStale = true;
        // An element added without bWorld is not drawn until something calls AddDisplayable for
        // it.
        AddDisplayable(pElement);
    }
    if (bScript)
        RZWorldScript::Get().AddElement(pElement);
    AddToFamilies(pElement);
}

void RZEngine::AddToFamilies(RZElement* pElement)
{
    // The type tests decide the casts below, so an element whose type does not match its class
    // would be misread.
    if (pElement->IsActor())
    {
        auto* pActor = static_cast<RZElementActor*>(pElement);
        marrayActors.InsertLast(pActor);
        mlistLevelActors.InsertLast(pActor);
        if (pElement->IsPC())
        {
            auto* pPC = static_cast<RZElementActorPC*>(pElement);
            // Taken before the insertion, so it equals the slot the character is about to get; the
            // first one gets 0.
            pPC->mulPCIndex = marrayPCs.GetSize();
            marrayPCs.InsertLast(pPC);
            mlistPCs.InsertLast(pPC);
            mlistLevelPCs.InsertLast(pPC);
        }
        else if (pElement->IsNPC())
        {
            auto* pNPC = static_cast<RZElementActorNPC*>(pElement);
            marrayNPCs.InsertLast(pNPC);
            mlistNPCHumans.InsertLast(pNPC);
            // Only the low five bits hold the value compared, so 20 and 52 both count as soldiers
            // (52 is 32 + 20) whatever the higher bits say.
            if ((pElement->mulType & 31) == 20)
                marraySoldiers.InsertLast(static_cast<RZElementActorSoldier*>(pElement));
        }
    }
    else if (pElement->IsMobile())
    {
        auto* pMobile = static_cast<RZElementMobile*>(pElement);
        marrayMobiles.InsertLast(pMobile);
        mlistLevelMobiles.InsertLast(pMobile);
        // The parts go straight into the main array, even when bWorld was false, but into neither
        // the display list nor the script registry.
        const KWArray<RZElementFXMasked*>& parts = pMobile->GetParts();
        for (int32_t sl = 0; sl < parts.Size(); ++sl)
            marrayElements.InsertLast(parts.Get(sl));
        mbSpriteElementsStale = true;
    }
}

void RZEngine::RemoveElement(RZElement* pElement, bool bScript, bool bDisplayOnly)
{
    if (pElement == nullptr)
        return;
    // Done in every case; hiding an element ends here and leaves all other books as they were,
    // whatever bScript says.
    RemoveDisplayable(pElement);
    if (bDisplayOnly)
        return;
    RemoveFromElementArray(pElement);
    if (bScript)
        RZWorldScript::Get().RemoveElement(pElement);
    RemoveFromFamilies(pElement);
}

void RZEngine::RemoveFromElementArray(RZElement* pElement)
{
    DeleteFrom(marrayElements, pElement);
    mbSpriteElementsStale = true;
}

void RZEngine::RemoveFromFamilies(RZElement* pElement)
{
    // Mirrors AddToFamilies test by test. A new family array has to be added in both, or it will
    // keep pointers to elements that are gone.
    if (pElement->IsActor())
    {
        auto* pActor = static_cast<RZElementActor*>(pElement);
        DeleteFrom(marrayActors, pActor);
        // The casts make the pointer exactly the list's element type, which DeleteFrom needs to
        // deduce a single type, and adjust the address to that base class.
        DeleteFrom(mlistLevelActors, static_cast<RZLevelElement*>(pActor));
        if (pElement->IsPC())
        {
            auto* pPC = static_cast<RZElementActorPC*>(pElement);
            DeleteFrom(marrayPCs, pPC);
            DeleteFrom(mlistPCs, pPC);
            DeleteFrom(mlistLevelPCs, static_cast<RZLevelElement*>(pPC));
        }
        else if (pElement->IsNPC())
        {
            auto* pNPC = static_cast<RZElementActorNPC*>(pElement);
            DeleteFrom(marrayNPCs, pNPC);
            DeleteFrom(mlistNPCHumans, static_cast<RZElementActorHuman*>(pNPC));
            if ((pElement->mulType & 31) == 20)
                DeleteFrom(marraySoldiers, static_cast<RZElementActorSoldier*>(pElement));
        }
    }
    else if (pElement->IsMobile())
    {
        auto* pMobile = static_cast<RZElementMobile*>(pElement);
        DeleteFrom(marrayMobiles, pMobile);
        DeleteFrom(mlistLevelMobiles, static_cast<RZLevelMobile*>(pMobile));
        const KWArray<RZElementFXMasked*>& parts = pMobile->GetParts();
        // Takes out the parts AddToFamilies appended, which RemoveFromElementArray does not know
        // about.
        for (int32_t sl = 0; sl < parts.Size(); ++sl)
            DeleteFrom(marrayElements, static_cast<RZElement*>(parts.Get(sl)));
        mbSpriteElementsStale = true;
    }
}

void RZEngine::RetireElement(RZElement* pElement)
{
    // A second retirement must do nothing: an element listed twice in mvecRetired would be deleted
    // twice by the destructor.
    if (pElement == nullptr || IsRetired(pElement))
        return;
    // Called without bScript, so the script registry keeps its entry. The element has left
    // marrayActors before the loop below, which thus visits only the others.
    RemoveElement(pElement, false, false);
    // No one may perceive, aim at or carry out orders for it any more.
    for (int32_t sl = 0; sl < marrayActors.Size(); ++sl)
        if (auto* pHuman = dynamic_cast<RZElementActorHuman*>(marrayActors.Get(sl)))
            for (RZdetectableType type = 0; type < RZDetectableKind::kLists; ++type)
                pHuman->DeleteDetectable(pElement, type);
    // A queued order would otherwise still be launched for an element that is no longer in the
    // world.
    mSequenceManager.RemoveQueuedElementsOf(pElement);
    // From here on this vector holds the ownership the main array gave up.
    mvecRetired.push_back(pElement);
}

bool RZEngine::IsRetired(const RZElement* pElement) const
{
    return std::find(mvecRetired.begin(), mvecRetired.end(), pElement) != mvecRetired.end();
}

void RZEngine::RemovePC(RZStateFighter* pFighter)
{
    RZElementActorPC* pPC = GetPC(pFighter);
    if (pPC == nullptr)
        return;
    // The unselect message is sent while the character is still playable and displayed; only then
    // are both taken away.
    mpMessenger->ForwardMessage(RZMessagePC(RZPCMessage::kUnselect, pPC));
    pPC->SetPlayable(false);
    RemoveElement(pPC, false, true);
}

void RZEngine::SortForEngine()
{
    // Sorting works on a copy that is then written back. Creation order undoes whatever order
    // SortByDisplayOrder left in the array.
    std::vector<RZElement*> vec = ElementsAsVector();
    std::stable_sort(vec.begin(), vec.end(), &PredCreationOrder);
    SetElements(vec);
}

void RZEngine::SortByDisplayOrder()
{
    std::vector<RZElement*> vec = ElementsAsVector();
    std::stable_sort(vec.begin(), vec.end(),
                     [](RZElement* pFirst, RZElement* pSecond) { return PredDisplayOrder(pFirst, pSecond); });
    SetElements(vec);
}

std::vector<RZElement*> RZEngine::ElementsAsVector() const
{
    std::vector<RZElement*> vec;
    vec.reserve(marrayElements.GetSize());
    for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
        vec.push_back(marrayElements.Get(sl));
    return vec;
}

void RZEngine::SetElements(const std::vector<RZElement*>& vec)
{
    // Overwrites slot by slot without resizing, so the vector must hold exactly the array's
    // elements; a shorter one would leave old entries behind it.
    for (std::size_t ul = 0; ul < vec.size(); ++ul)
        marrayElements.Set(vec[ul], static_cast<int32_t>(ul));
    mbSpriteElementsStale = true;
}

bool RZEngine::PredCreationOrder(RZElement* pFirst, RZElement* pSecond)
{
    return pFirst->mulCreationID < pSecond->mulCreationID;
}

bool RZEngine::PredDisplayOrder(IDisplayable* pFirst, IDisplayable* pSecond) { return *pFirst < *pSecond; }

bool RZEngine::DisplayPredicator(IDisplayable* pFirst, IDisplayable* pSecond) { return *pFirst < *pSecond; }

bool RZEngine::IsInDisplayList(const RZElement* pElement) const
{
    if (pElement == nullptr)
        return false;
    // The list stores non-const pointers, so the const is cast away for the comparison only; the
    // element is not changed.
    return mlistDisplay.Find(const_cast<IDisplayable*>(static_cast<const IDisplayable*>(pElement)), true) != -1;
}

void RZEngine::AddDisplayable(IDisplayable* pDisplayable)
{
    // Adding a displayable twice is harmless, as the second call finds it and returns.
    if (pDisplayable == nullptr || mlistDisplay.Find(pDisplayable, true) != -1)
        return;
    // After every one drawn no later than it: equal orders keep their arrival order.
    int32_t sl = 0;
    const int32_t slCount = mlistDisplay.Size();
    // Relies on the list being in order already. With orders 1, 2, 2, 5 a new 2 passes the first
    // three and is inserted at slot 3, before the 5.
    while (sl < slCount && !DisplayPredicator(pDisplayable, mlistDisplay.Get(sl)))
        ++sl;
    mlistDisplay.Insert(pDisplayable, sl);
}

void RZEngine::RemoveDisplayable(IDisplayable* pDisplayable) { DeleteFrom(mlistDisplay, pDisplayable); }

// ---- Script globals ------------------------------------------------------------------

void RZEngine::InitScriptGlobal(int32_t slId, int32_t slValue)
{
    // A negative id names no global; writing it would land before the array.
    if (slId < 0)
        return;
    // Grows with room to spare: id 20 in an empty array makes 36 slots, so ids up to 35 need no
    // further growth.
    if (slId >= marrayScriptGlobals.Size())
    {
        const int32_t slOld = marrayScriptGlobals.Size();
        marrayScriptGlobals.Resize(slId + 16);
        // The added slots are set to 0 here, so an id that was never initialised itself but lies
        // inside the array reads as 0.
        for (int32_t sl = slOld; sl < marrayScriptGlobals.Size(); ++sl)
            marrayScriptGlobals.Set(0, sl);
    }
    marrayScriptGlobals.Set(slValue, slId);
}

bool RZEngine::IsValidScriptGlobalID(int32_t slId) const { return slId >= 0 && slId < marrayScriptGlobals.Size(); }

int32_t RZEngine::GetScriptGlobal(int32_t slId) const
{
    // Callers check first; an unchecked id still reads nothing outside the array.
    return IsValidScriptGlobalID(slId) ? marrayScriptGlobals.Get(slId) : 0;
}

void RZEngine::SetScriptGlobal(int32_t slId, int32_t slValue)
{
    // Unlike InitScriptGlobal this never grows the array; a value for an id outside it is dropped.
    if (IsValidScriptGlobalID(slId))
        marrayScriptGlobals.Set(slValue, slId);
}

// ---- Accessors and small operations ------------------------------------------------

bool RZEngine::IsSelected(RZElementActorPC* pPC)
{
    // Null asks whether anyone at all is selected.
    if (pPC == nullptr)
        return mlistSelectedPCs.Size() > 0;
    return mlistSelectedPCs.Find(pPC, true) != -1;
}

RZElementActorPC* RZEngine::GetPC(RZStateFighter* pFighter) const
{
    // Compares the state objects themselves, so a fighter with an equal profile but another state
    // does not match. The overload below compares profiles instead.
    for (int32_t sl = 0; sl < marrayPCs.Size(); ++sl)
        if (marrayPCs.Get(sl)->GetFighterState() == pFighter)
            return marrayPCs.Get(sl);
    const RZProfileHuman* pProfile = pFighter != nullptr ? pFighter->mpProfile : nullptr;
    // A miss is reported with the profile's name, or an empty one if there is none, and answered
    // with null, so callers have to check.
    KWError(false, __FILE__, __LINE__, "ACHTUNG : PC for profile \"%s\" was not found !",
            pProfile != nullptr ? pProfile->mstrName.c_str() : "");
    return nullptr;
}

RZElementActorPC* RZEngine::GetPC(const RZProfileFighter* pProfile) const
{
    for (int32_t sl = 0; sl < marrayPCs.Size(); ++sl)
    {
        const RZStateFighter* pState = marrayPCs.Get(sl)->GetFighterState();
        // A character without a fighter state is skipped, since it has no profile to compare.
        if (pState != nullptr && pState->mpProfile == pProfile)
            return marrayPCs.Get(sl);
    }
    KWError(false, __FILE__, __LINE__, "ACHTUNG : PC for profile \"%s\" was not found !",
            pProfile != nullptr ? pProfile->mstrName.c_str() : "");
    return nullptr;
}

bool RZEngine::IsPCGarded() const
{
    for (int32_t sl = 0; sl < marrayPCs.Size(); ++sl)
        if (marrayPCs.Get(sl)->mpGuard != nullptr)
            return true;
    return false;
}

bool RZEngine::AllPCsUnplayable() const
{
    for (int32_t sl = 0; sl < marrayPCs.Size(); ++sl)
    {
        const RZElementActorPC* pPC = marrayPCs.Get(sl);
        // One character who is playable and has no guard is enough to answer false. Guarded ones
        // count as out of play, and with no characters at all the answer is true.
        if (pPC->mbPlayable && pPC->mpGuard == nullptr)
            return false;
    }
    return true;
}

bool RZEngine::IsVIPPCConvinced()
{
    // Cleared first, so after a false answer GetConvincedPC does not return the character of an
    // earlier check.
    mpConvincedPC = nullptr;
    for (int32_t sl = 0; sl < marrayPCs.Size(); ++sl)
    {
        RZElementActorPC* pPC = marrayPCs.Get(sl);
        // A crime level of 10 or more is needed, and only VIPs are asked for theirs. The first
        // match is kept for GetConvincedPC.
        if (pPC->IsVIP() && RZWorldWidgetPortrait::Get().GetCrimeLevel(pPC) > 9)
        {
            mpConvincedPC = pPC;
            return true;
        }
    }
    return false;
}

bool RZEngine::ChangeDetailLevel()
{
    const RZGraphicConfig& config = RZWorldPlayerProfileManager::Get().GetActiveGraphicConfig();
    for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
        marrayElements.Get(sl)->SetGraphicConfig(config);
    return true;
}

void RZEngine::PreloadAnimation()
{
    for (int32_t sl = 0; sl < marrayElements.Size(); ++sl)
    {
        RZElement* pElement = marrayElements.Get(sl);
        // Effects without a sprite have no frames to load and are passed over.
        if (pElement->IsFX() && pElement->GetSprite() != nullptr)
            pElement->GetSprite()->LoadFrameForCurrentRow();
    }
}

void RZEngine::InitializeElementSoundSources()
{
    for (int32_t sl = 0; sl < marrayMobiles.Size(); ++sl)
        marrayMobiles.Get(sl)->InitializeSound();
}

uint16_t RZEngine::GetNumberOfPathFinderIndices() const
{
    // There is one index for each half diagonal the path finder keeps.
    return static_cast<uint16_t>(RZPathFinder::GetHalfDiagonals().GetSize());
}

void RZEngine::TurnPathFinderOn()
{
    if (mpPathFinder != nullptr)
        mpPathFinder->TurnOn();
}

void RZEngine::TurnPathFinderOff()
{
    if (mpPathFinder != nullptr)
        mpPathFinder->TurnOff();
}

void RZEngine::AddHostage(RZElementActorCivilian* pCivilian)
{
    // Keeps list and brain mark together: a civilian already listed was marked when he was added,
    // so nothing is left to do.
    if (pCivilian == nullptr || mlistHostages.Find(pCivilian, true) != -1)
        return;
    mlistHostages.InsertLast(pCivilian);
    SetHostageFlag(*pCivilian, true);
}

void RZEngine::RemoveHostage(RZElementActorCivilian* pCivilian)
{
    if (pCivilian == nullptr || mlistHostages.Find(pCivilian, true) == -1)
        return;
    // Only a listed civilian gets here, so a mark is not cleared for anyone AddHostage did not
    // enter.
    SetHostageFlag(*pCivilian, false);
    DeleteFrom(mlistHostages, pCivilian);
}
