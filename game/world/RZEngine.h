// The world of the running mission: it owns every element, the level
// geometry, the sequence manager, the path finder and the patrol paths,
// ticks them once per turn of the mission loop, decides victory and defeat,
// and answers what the lower libraries ask of the world through their
// ports. Its own script machine runs the mission's main script.
//
// The operations live in: construction, the element registry and the
// accessors (RZEngine.cpp), the tick (RZEngineTick.cpp), the view and floor
// arithmetic with the receiver (RZEngineView.cpp), the lower ports'
// answers (RZEnginePorts.cpp).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "IDisplayable.h"
#include "IDragTarget.h"
#include "IEngineScript.h"
#include "KWArray.h"
#include "KWFile.h"
#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoPolyLine2D.h"
#include "KWGeoVector2D.h"
#include "KWList.h"
#include "KWPictureSixteen.h"
#include "KWSimpleVirtualMachine.h"
#include "RZAIPorts.h"
#include "RZElementActorNPC.h"
#include "RZElementActorPC.h"
#include "RZElementsEngine.h"
#include "RZFastFindGrid.h"
#include "RZGroundMark.h"
#include "RZHikingGuide.h"
#include "RZLevelEngine.h"
#include "RZLocation.h"
#include "RZMessage.h"
#include "RZNoise.h"
#include "RZSelectionMark.h"
#include "RZSequenceManager.h"
#include "RZSoundEngine.h"
#include "RZSpriteEngine.h"
#include "RZTitbits.h"

class KWDrawManager;
class KWResourceManager;
class RZElement;
class RZElementActor;
class RZElementActorCivilian;
class RZElementActorHuman;
class RZElementActorPC;
class RZElementActorSoldier;
class RZChange;
class RZElementMobile;
class RZElementObject;
class RZFrameHolder;
class RZMessenger;
class RZMovieEffect;
class RZPathFinder;
class RZSequenceElement;
class RZSequenceElementGeneric;
class RZSound;
class RZStateFighter;
class RZWaypoint;
struct RZProfileFighter;
struct RZpathRequest;

// The scrolling record, saved as one block: directions (1 leftwards,
// respectively upwards), acceleration counters 0 to 31, two spare surface
// ids, the speed tables in pixels per frame and the step of this frame.
struct RZbackgroundTransform
{
    uint8_t mubHorizontalDirection = 0;
    uint8_t mubVerticalDirection = 0;
    uint16_t muwHorizontalCounter = 0;
    uint16_t muwVerticalCounter = 0;
    uint32_t mulSurface1 = 0;
    uint32_t mulSurface2 = 0;
    float mafHorizontalSpeed[32] = {};
    float mafVerticalSpeed[32] = {};
    KWGeoVector2D mStep;
};

// The "heard" blip the noise overlay draws.
struct RZAcousticBlip
{
    KWGeoPoint2D mPoint;
    uint16_t muwCountdown = 0;
};

// A polyline the geometry overlays keep on screen for a while.
struct RZdisplayPolyLine
{
    KWGeoPolyLine2DList mPolyLine;
    uint16_t muwColor = 0;
    uint32_t mulLifeTime = 0;
};

class RZEngine : public KWSimpleVirtualMachine,
                 public IEngineScript,
                 public RZReceiverInterface,
                 public IDragTarget,
                 public RZLevelEngine,
                 public RZSpriteEngine,
                 public RZElementsEngine,
                 public RZAIEngine,
                 public RZSoundEngine
{
public:
    // Slow motion's budget of calls, also its ceiling.
    static constexpr uint32_t kulSlowMotionBudget = 1499;
    // The NPC view radius every mission header sets.
    static constexpr uint16_t kuwDefaultNPCViewRadius = 400;
    // The simple message that requests the end of the mission.
    static constexpr uint32_t kulSimpleQuit = 35;

    RZEngine(KWDrawManager* pDrawManager, RZSound* pSound);
    ~RZEngine() override;
    RZEngine(const RZEngine&) = delete;
    RZEngine& operator=(const RZEngine&) = delete;

    static RZEngine* mpEngine;

    // ---- Virtual operations ------------------------------------------------
    bool InitializeStaticExtensions() override;
    void ReceiveMessage(const RZMessage& message) override;
    virtual bool CanAccept(KWGeoPoint2D& point, RZElementObject* pObject, RZElementActorPC* pPC,
                           KWGeoVector2D& offset, uint16_t& uwCursor);
    virtual bool Accept(KWGeoPoint2D& point, RZElementObject* pObject, RZElementActorPC* pPC, KWGeoVector2D& offset);
    virtual bool Refuse(KWGeoPoint2D& point, RZElementObject* pObject, RZElementActorPC* pPC, KWGeoVector2D& offset);

    // ---- Element registry ----------------------------------------------------
    // With bWorld into the element array (appended for -1, else inserted at
    // the index) and the display list; with bScript into the script
    // registry; into the family arrays always.
    void AddElement(RZElement* pElement, bool bScript, bool bWorld, int32_t slIndex) override;
    // Out of the display list; unless bDisplayOnly, out of the arrays too
    // (and with bScript out of the registry). The element stays the caller's.
    void RemoveElement(RZElement* pElement, bool bScript, bool bDisplayOnly) override;
    // Unselects, makes unplayable and hides the fighter's character; it stays in the arrays.
    void RemovePC(RZStateFighter* pFighter);
    void SortForEngine();
    static bool PredCreationOrder(RZElement* pFirst, RZElement* pSecond);
    static bool PredDisplayOrder(IDisplayable* pFirst, IDisplayable* pSecond);
    static bool DisplayPredicator(IDisplayable* pFirst, IDisplayable* pSecond);
    // Whether the element is in the display list.
    bool IsInDisplayList(const RZElement* pElement) const;
    // Takes out of the world an element its own tick removed: it leaves
    // every array, list and the launch queue at once, and is destroyed with
    // the world, since splinters and damage elements still name it.
    void RetireElement(RZElement* pElement);
    // Saves name such an element as none.
    bool IsRetired(const RZElement* pElement) const;
    // The tick's sort: stable, so equal display orders keep array order.
    void SortByDisplayOrder();
    // The script variable types "Actor" and "Scroll" (an element handle,
    // saved as the creation id of an element in the display list, else all
    // ones) and "Location" (a script point, loaded as a new one).
    static void SerializeActor(KWFile& file, uint32_t& ulHandle);
    static void SerializeLocation(KWFile& file, uint32_t& ulHandle);

    // ---- Script globals --------------------------------------------------------
    void InitScriptGlobal(int32_t slId, int32_t slValue);
    bool IsValidScriptGlobalID(int32_t slId) const;
    int32_t GetScriptGlobal(int32_t slId) const;
    void SetScriptGlobal(int32_t slId, int32_t slValue);

    // ---- Accessors and small operations --------------------------------------
    RZElementActorPC* GetDeadPC() const { return mpDeadPC; }
    RZElementActorPC* GetConvincedPC() const { return mpConvincedPC; }
    uint32_t GetKilledInnocentsCount() const { return mulKilledInnocents; }
    bool IsSelected(RZElementActorPC* pPC) override;
    RZElementActorPC* GetPC(RZStateFighter* pFighter) const;
    RZElementActorPC* GetPC(const RZProfileFighter* pProfile) const;
    bool IsPCGarded() const;
    bool AllPCsUnplayable() const;
    bool IsVIPPCConvinced();
    bool ChangeDetailLevel();
    void PreloadAnimation();
    void InitializeElementSoundSources();
    uint16_t GetNumberOfPathFinderIndices() const;
    void TurnPathFinderOn();
    void TurnPathFinderOff();
    bool LoadRestartSavegame() { return true; }
    void AddHostage(RZElementActorCivilian* pCivilian);
    void RemoveHostage(RZElementActorCivilian* pCivilian);

    // ---- The tick ----------------------------------------------------------------
    // One turn of the mission loop: 0 goes on, 1 lost, 2 won.
    int32_t PerformHourglass();
    void SetSlowMotion(bool bOn);
    int32_t CheckWinOrLoose();
    int32_t QuitMission();
    void Win(bool bAnnounce);
    void Loose(bool bAnnounce);
    void CheckForCollision();
    void ProcessPathRequests(KWGeoBoundingBox2D& visible);
    void RemoveFailedPathRequest(RZElementActor* pActor) override;

    // ---- View and floors ------------------------------------------------------------
    KWGeoBoundingBox2D GetPlaygroundBox() const;
    void SetPointView(KWGeoPoint2D point);
    void CenterOn(const KWGeoPoint2D& point) override;
    void CenterOn(const RZElement* pElement);
    uint32_t GetFloorBounds(int32_t slY, int32_t& slLow, int32_t& slHigh) const;
    uint32_t GetFloor(float fY) const override;
    uint32_t PerformCheckFloor(KWGeoPoint2D& point) const;

    // ---- Change records and background animations ----------------------------------
    // Walks the chain from its first record; answers the records walked.
    uint16_t PerformProcessChange(const RZChange* pChange, const KWGeoBoundingBox2D& box);
    bool LoadStaticElementFromResource();
    // Paints the proto-level's still animations under the box into the background.
    void PrepareBackgroundAnimations(const KWGeoBoundingBox2D& box) override;

    // ---- Developer facilities ----------------------------------------------------------
    // With the nuke option on, deals every NPC a deadly blow.
    void NukeAllNPCs();
    // Shakes the element up to 5 units on each axis where the grid allows it,
    // then turns it to a random direction.
    void RandomizePosition(RZElement* pElement);

    // ---- Selection -------------------------------------------------------------------
    // Null unselects every selected character.
    bool UnselectPC(RZElementActorPC* pPC);

    // ---- RZLevelEngine -----------------------------------------------------------------
    uint32_t GetTickCounter() const override { return mulWorldTick; }
    const KWList<RZLevelElement*>& GetActors() const override { return mlistLevelActors; }
    const KWList<RZLevelElement*>& GetPlayerCharacters() const override { return mlistLevelPCs; }
    const KWList<RZLevelMobile*>& GetMobiles() const override { return mlistLevelMobiles; }
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override;

    // ---- RZSpriteEngine ------------------------------------------------------------------
    uint16_t GetShadowColor() const override;
    bool IsFrozen() const override;
    bool IsSlowMotion() const override { return mbSlowMotion; }
    // The sprites' animation tick: every call, so display effects keep their rate in slow motion.
    uint32_t GetTick() const override { return mulHourglassCalls; }
    uint32_t GetBackgroundSurface() const override { return mulBackgroundSurface; }
    const KWList<RZSpriteElement*>& GetElements() const override;
    bool SerializeElementPointer(KWFile& file, RZSpriteElement*& pElement) override;
    void AddDisplayable(IDisplayable* pDisplayable) override;
    void RemoveDisplayable(IDisplayable* pDisplayable) override;

    // ---- RZElementsEngine ------------------------------------------------------------------
    const KWList<RZElementActorHuman*>& GetNPCs() const override { return mlistNPCHumans; }
    const KWList<RZElementActorPC*>& GetPCs() const override { return mlistPCs; }
    uint32_t GetNPCValue() const override { return muwNPCViewRadius; }
    bool IsInvulnerablePC() const override { return maubDisplayFlags[kulFlagInvulnerablePC] != 0; }
    bool IsInvulnerableNPC() const override { return maubDisplayFlags[kulFlagInvulnerableNPC] != 0; }
    bool IsUnlimitedAmmunition() const override { return maubDisplayFlags[kulFlagUnlimitedAmmunition] != 0; }
    bool IsActorInfoDisplayed() const override { return maubDisplayFlags[3] != 0; }

    // ---- RZAIEngine --------------------------------------------------------------------------
    void AddBadPathToDisplay(KWArrayAutoDelete<RZWaypoint*>& path, uint16_t uwIndex) override;
    virtual void AddBadBoxToDisplay(KWGeoBoundingBox2D& box);
    const KWArray<RZElementActorSoldier*>& GetSoldiers() const override { return marraySoldiers; }
    const KWListUnique<RZElementActorCivilian*>& GetHostages() const override { return mlistHostages; }
    virtual bool GetSurrenderState() const { return mbSurrenderState; }
    uint32_t GetLevelWidth() const override;
    uint32_t GetLevelHeight() const override;
    uint16_t GetPanicHalfWidth() const override { return muwNPCViewRadius; }

    // ---- Members, in the world's order -------------------------------------------------------
    RZMessenger* mpMessenger = nullptr;
    // View and mouse flags.
    bool mbMouseActive = true;
    bool mbNewspaper = true;
    bool mbMouseFocus = false;
    bool mbDragFlag1 = false;
    bool mbDragFlag2 = false;
    KWGeoPoint2D mMouseMapPoint;
    KWGeoPoint2D mFocusMapPoint;
    RZLocation mMouseLocation;
    RZLocation mFocusLocation;
    KWGeoVector3D mMouseVector;
    RZElementActor* mpFollowedActor = nullptr;
    RZElementActor* mpFocusedActor = nullptr;
    KWDrawManager* mpDrawManager = nullptr;
    KWResourceManager* mpResourceManager = nullptr;
    KWPictureSixteen mBackground;
    RZFastFindGrid mFastFindGrid;
    RZFrameHolder* mpFrameHolder = nullptr;
    RZSequenceManager mSequenceManager;
    RZSequenceElement* mpCurrentGenericElement = nullptr;
    float mfCameraSpeed = 1.0f;
    uint16_t muwCameraAccelerationStep = 0;
    RZPathFinder* mpPathFinder = nullptr;
    KWList<RZpathRequest*> mlistFailedPathRequests;  // owned
    RZSound* mpSound = nullptr;
    RZHikingGuide mHikingGuide;
    RZSelectionMark mSelectionMark;
    RZGroundMark mGroundMark;
    RZTitbits mTitbits;
    RZAcousticBlip mAcousticBlip;
    uint8_t mubDrawByte1 = 0;
    uint8_t mubDrawByte2 = 0;
    RZElementObject* mpDraggedObject = nullptr;
    uint16_t muwDragWord = 0;
    KWGeoVector2D mScreenSize;
    KWGeoVector2D mLevelSize;
    KWGeoPoint2D mViewPoint;
    KWGeoPoint2D mPreviousViewPoint;
    KWGeoPoint2D mMousePoint;
    KWGeoPoint2D mMousePreviousPoint;
    KWGeoPoint2D mCameraTarget{-1.0f, -1.0f};
    KWGeoPoint2D mCameraDestination;
    uint16_t muwCameraTravelSpeed = 0;
    RZbackgroundTransform mBackgroundTransform;
    uint32_t mulBackgroundSurface = 0;
    uint32_t mulPlayfieldSurface = 0;
    uint32_t mulPlayfieldSurface2 = 0;
    uint32_t mulPlayfieldSurface3 = 0;
    uint8_t mubRedrawMode = 0;
    uint8_t mubBufferValid = 1;
    uint8_t mubDrawLevel = 3;
    uint32_t mulElementsAtLoad = 0;
    KWArray<RZElement*> marrayElements;  // owns the elements
    KWList<IDisplayable*> mlistDisplay;  // in display order
    KWArray<RZElementActor*> marrayActors;
    KWArray<RZElementActorPC*> marrayPCs;
    KWArray<RZElementActorNPC*> marrayNPCs;
    KWArray<RZElementMobile*> marrayMobiles;
    KWArray<RZElement*> marraySecondElements;
    KWListUnique<RZElementActorPC*> mlistSelectedPCs;
    KWListUnique<RZElementActorPC*> mlistLockedSelection;
    KWListUnique<RZElementActorCivilian*> mlistHostages;
    RZElementActorPC* mpDeadPC = nullptr;
    RZElementActorPC* mpConvincedPC = nullptr;
    uint32_t mulStartScriptSlots = 0;
    uint32_t mulStartCreationCounter = 0;
    uint32_t mulStartRecordsRead = 0;
    // Mission end.
    bool mbQuit = false;
    bool mbAnnounce = false;
    bool mbWon = false;
    bool mbLost = false;
    bool mbForceVictoryCheck = false;
    uint32_t mulKilledInnocents = 0;
    uint32_t mulHourglassCalls = 0;
    uint32_t mulWorldTick = 0;
    bool mbSlowMotion = false;
    uint32_t mulSlowMotionBudget = kulSlowMotionBudget;
    // The 27 developer display flags the console switches; 21, 22 make the
    // characters invulnerable, 23 is unlimited slow motion, 24 unlimited ammunition.
    static constexpr uint32_t kulDisplayFlagCount = 27;
    static constexpr uint32_t kulFlagInvulnerablePC = 21;
    static constexpr uint32_t kulFlagInvulnerableNPC = 22;
    static constexpr uint32_t kulFlagUnlimitedSlowMotion = 23;
    static constexpr uint32_t kulFlagUnlimitedAmmunition = 24;
    uint8_t maubDisplayFlags[kulDisplayFlagCount] = {};
    // Sprites and brains stand still while set.
    bool mbFreeze = false;
    // Menus the next tick shows.
    bool mbShowDialogue = false;
    bool mbShowMissionLost = false;
    bool mbShowPopupScroll = false;
    bool mbShowIngame = false;
    KWFile mCacheFile;
    RZviewParameters mTestCone;
    KWGeoVector3D mTestEye{500.0f, 500.0f, 100.0f};
    KWListAutoDelete<RZnoise*> mlistNoises;
    KWList<uint16_t> mlistWords;
    KWList<RZSequenceElementGeneric*> mlistDelayedGenerics;
    KWArray<int32_t> marrayScriptGlobals;
    KWListAutoDelete<RZdisplayPolyLine*> mlistDebugPolyLines;
    uint16_t muwNPCViewRadius = kuwDefaultNPCViewRadius;
    uint16_t muwColor = 0;
    uint16_t mauwCounters[16] = {};
    KWArray<RZElementActorSoldier*> marraySoldiers;
    uint32_t mulCheatFlags = 0;
    bool mbDebugFlag = false;
    RZMovieEffect* mpMovieEffect = nullptr;
    bool mbSurrenderState = false;
    bool mbCop = true;
    std::vector<RZcrime> mvecCrimes;
    // Patrol-path segments (path, first waypoint) and boxes that failed
    // their checks, for the debug overlay.
    std::vector<std::pair<KWArrayAutoDelete<RZWaypoint*>*, uint16_t>> mvecBadPaths;
    std::vector<KWGeoBoundingBox2D> mvecBadBoxes;

private:
    // The family arrays of an added or removed element.
    void AddToFamilies(RZElement* pElement);
    void RemoveFromFamilies(RZElement* pElement);
    void RemoveFromElementArray(RZElement* pElement);
    std::vector<RZElement*> ElementsAsVector() const;
    void SetElements(const std::vector<RZElement*>& vec);

    // The same elements in the types the lower ports hand out.
    KWList<RZLevelElement*> mlistLevelActors;
    KWList<RZLevelElement*> mlistLevelPCs;
    KWList<RZLevelMobile*> mlistLevelMobiles;
    KWList<RZElementActorHuman*> mlistNPCHumans;
    KWList<RZElementActorPC*> mlistPCs;
    // The element array as sprite elements, rebuilt when the array changed.
    mutable KWList<RZSpriteElement*> mlistSpriteElements;
    mutable bool mbSpriteElementsStale = true;
    // Elements their own tick took out: still named by pointer, destroyed with the world.
    std::vector<RZElement*> mvecRetired;

    // The tick's steps of its own and their scratch, kept between ticks.
    void TickElements();
    void CountDownDelayedGenerics();
    // The found path into the waiting movement's orders.
    void ApplyPath(const RZpathRequest& request, const KWGeoPolyLine2DList& path);
    std::vector<RZElement*> mvecTickSnapshot;
    std::vector<RZElement*> mvecCorniceHumans;
    KWGeoPolyLine2DList mPathResult;

protected:
    // A jingle of the sound engine, while sound is on.
    virtual void PlayJingle(uint32_t ulJingle);
};

// True once the elements' part of a save has been written or read.
extern bool gbElementsSerialized;
