// The animated appearance of a world element: the rows of its sprite-script
// profiles by animation code and direction, the current row, frame and wait
// counter, the twelve ways a row advances, the moment an action counts as
// done, animation substitutions, saved states, and the decoding of its
// current frame into a surface with the scenery masks cut out of it.
#pragma once

#include "RZPositionInterface.h"
#include "RZSpriteScriptor.h"

#include "KWArray.h"
#include "KWGeoBoundingBox2D.h"
#include "KWList.h"

#include <cstdint>
#include <string>
#include <vector>

class KWDrawManager;
class KWDrawViewport;
class KWFile;
class RZFastFindGrid;
class RZLocation;
class RZFrameDictionary;
class RZFrameHolder;
class RZMask;
class RZSpriteElement;
class RZSpriteOrder;

using RZanimation = uint32_t;
using RZframeProgression = uint32_t;
// How PerformMotion moves: 3 double speed, 5 goal-tested, 6 doubled steps
// while turning, 7 and 8 no steering, 9 goal-tested on the heading it has.
using RZmotionMethod = uint32_t;
// 0 the flight lasts the take-off animation, 1 a fall of one tick per 4
// units of altitude.
using RZflightstyle = uint32_t;

constexpr RZanimation kNoAnimation = 600;

// Perform results.
enum : uint32_t
{
    RZPR_ACTION_DONE = 0,
    RZPR_STARTED = 1,
    RZPR_RUNNING = 2,
    RZPR_ENDED = 3,
    RZPR_MISSING = 4,
};

// What a renderer asks of one decode of the current frame.
struct RZspriteRenderingInfo
{
    uint32_t mulSurface = 0;
    uint8_t mubFrameOffset = 0;
    uint32_t mulMethod = 4;  // UnpackingMethod; other values decode nothing
    int32_t mslMaskKind = -1;  // 0 character masks, 1 or 2 projectile masks, other none
    bool mbApplyMasks = false;
    bool mbOutlineMasks = false;
    uint16_t muwHiddenFlag = 0;
    uint16_t muwOutlineColor = 0;
    uint16_t muwFillColor = 0;
    uint16_t muwTintColor = 0;
    float mfLight = 0.5f;
};

class RZSprite : public RZPositionInterface
{
public:
    // Row, frame, wait counter and animation with the positions they were
    // shown at; all bytes 0xFF when empty.
    struct RZSpriteState
    {
        uint32_t mulRow;
        uint32_t mulFrame;
        uint32_t mulWait;
        uint32_t mulAnimation;
        KWGeoPoint2D mptMap;
        KWGeoVector3D mv3Position;
        void Clear();
        bool IsEmpty() const { return mulRow == 0xFFFFFFFFu && mulFrame == 0xFFFFFFFFu; }
    };

    explicit RZSprite(uint32_t ulTypeWord);
    virtual ~RZSprite();
    RZSprite(const RZSprite&) = delete;
    RZSprite& operator=(const RZSprite&) = delete;

    // ---- Profiles --------------------------------------------------------
    void SwitchAlternateProfile();
    const uint16_t* GetCurrentConversion() const { return mbAlternate ? mpuwAlternateFirstRows : mpuwNormalFirstRows; }
    bool HasAnimation(RZanimation a) const;
    const std::vector<RZSpriteScript>* GetCurrentRows() const { return mbAlternate ? mpAlternateRows : mpNormalRows; }
    const std::string& GetProfileName() const { return mstrNormalProfile; }

    // ---- Choosing the animation -----------------------------------------
    bool ForceAnimation(RZanimation a, int32_t slDirection);
    bool MaybeInitializeFrame(RZanimation a, RZframeProgression p);
    void ResetSpriteFrame(bool bLast);
    void ForceRandomSpriteFrame();
    void ReplaceAnim(RZanimation from, RZanimation to);
    void RestoreAnim(RZanimation a);
    // The substitution of a, or a itself.
    RZanimation GetReplacement(RZanimation a) const;
    uint32_t GetNumberOfReplacements() const { return static_cast<uint32_t>(mlistReplaced.Size()); }
    void InitializeActionDone(RZanimation a);

    // ---- Advancing --------------------------------------------------------
    uint32_t IncrementFrame(RZframeProgression p);
    uint32_t IncrementFrameModulated(float fFactor, RZframeProgression p);
    uint32_t PerformVirginIncrement(RZframeProgression p);
    uint32_t PerformIncrementModulated(float fFactor, RZframeProgression p);
    bool PerformTurn();
    bool PerformTurnFast();

    void SynchronizeAnimation(const RZSprite* pOther, RZanimation a, bool bUseOtherDirection);
    void SynchronizeAnimation(const RZSprite* pOther);

    void PushState(RZSpriteState& state) const;
    void PushState() { PushState(mSavedState); }
    void PopState(const RZSpriteState& state);
    void PopState() { PopState(mSavedState); }

    // ---- Queries -----------------------------------------------------------
    const RZSpriteScript* GetRow(uint32_t ulRow) const;
    uint32_t GetBankIDFor(uint32_t ulRow, uint32_t ulFrame) const;
    uint16_t GetSpriteWidth(uint32_t ulRow, uint32_t ulFrame) const;
    uint16_t GetSpriteHeight(uint32_t ulRow, uint32_t ulFrame) const;
    uint16_t GetCurrentSpriteWidth() const { return GetSpriteWidth(mulCurrentRow, mulCurrentFrame); }
    uint16_t GetCurrentSpriteHeight() const { return GetSpriteHeight(mulCurrentRow, mulCurrentFrame); }
    KWGeoVector2D GetOffset(uint32_t ulRow, uint32_t ulFrame) const;
    KWGeoVector2D GetCurrentOffset() const { return GetOffset(mulCurrentRow, mulCurrentFrame); }
    uint16_t GetWaitTime(uint32_t ulRow, uint32_t ulFrame) const;
    int16_t GetDistance(uint32_t ulRow, uint32_t ulFrame) const;
    uint16_t GetSoundID(uint32_t ulRow, uint32_t ulFrame) const;
    uint32_t GetNumberOfFrameForSprite(uint32_t ulRow) const;
    uint32_t GetActionDone(uint32_t ulRow) const;
    KWGeoPoint2D GetPoint(uint32_t ulRow) const;
    KWGeoPoint2D GetPoint(RZanimation a, int32_t slDirection) const;
    float GetCurrentAverageSpeed() const;
    uint32_t GetDistanceForAnimation(RZanimation a) const;
    KWGeoPoint2D GetCurrentPointMap() const;
    float GetActionDistance(RZanimation a) const;
    RZFrameDictionary* GetCurrentDictionary() const;
    uint16_t GetCurrentSoundID();
    uint16_t GetMaxWidth() const { return static_cast<uint16_t>((muwFrameWidth + 3u) & ~3u); }
    uint16_t GetMaxHeight() const { return muwFrameHeight; }
    void ComputeDisplayOrder(const RZSpriteElement* pReference, bool bBefore);
    float GetDisplayOrder() const { return mfDisplayOrder; }

    // ---- Frame cache of the current row ------------------------------------
    void LoadFrameForCurrentRow();
    void DropFrameForCurrentRow();

    // ---- Motion, flight and actions (RZSpriteMotion.cpp) -----------------------
    // Each answers a perform result; pNext is the order after pOrder in its list, or null.
    uint32_t PerformAction(RZSpriteOrder* pOrder, RZanimation a, RZframeProgression p, bool bRestart);
    uint32_t PerformMotion(RZSpriteOrder* pOrder, RZSpriteOrder* pNext, RZanimation a, RZmotionMethod m, float fSpeed,
                           RZframeProgression p, bool bRestart);
    void ReadyForTakeOff(RZanimation a, const RZLocation& target, const KWGeoVector2D* pPush,
                         const KWGeoBoundingBox2D& box, RZflightstyle s);
    uint32_t PerformFlight(RZSpriteOrder* pOrder, RZanimation a, RZframeProgression p, RZflightstyle s, bool bRestart);
    // Along mlistTrajectory: 2 while flying, 3 once landed.
    uint32_t PerformFlight(RZanimation takeOff, RZanimation landing, RZframeProgression p, bool bOrient);

    // ---- Slow-motion ghosts ----------------------------------------------
    void UpdateSlowMotionData();
    void GetSlowMotionBlending(uint8_t* pubLevels, uint8_t* pubOrder) const;
    void PrepareSlowMotionUse(uint32_t ulGhost);
    void FinishSlowMotionUse() { PopState(); }
    static const uint8_t gaubSlowMotionBlendFactors[6][5];

    // ---- Drawing (RZSpriteDraw.cpp) ------------------------------------------
    bool CreateTargetSprite(const RZspriteRenderingInfo& info);
    bool GenerateBlitBox(const KWGeoBoundingBox2D& view, KWGeoBoundingBox2D& source, KWGeoBoundingBox2D& destination,
                         const KWGeoVector2D& offset) const;
    void UpdateBoundingBox();
    bool IsOnScreen(const KWGeoBoundingBox2D& view);
    KWGeoBoundingBox2D GetGlobalBoundingBox() const;
    const KWGeoBoundingBox2D& GetBoundingBox() const { return mBoundingBox; }
    bool IsPixelOfSprite(const KWGeoPoint2D& point, uint32_t ulSurface, bool bCountShadow);
    bool IsEmptyFrame() const;
    void DrawMaskOverSprite(const RZMask& mask, KWDrawViewport& viewport, const KWGeoPoint2D& corner,
                            uint16_t uwColor);
    void DrawMaskOverSpriteHidden(const RZMask& mask, KWDrawViewport& viewport, const KWGeoPoint2D& corner, bool);
    void ApplyEdgeMapToCreateOutline(uint32_t ulSurface, uint16_t uwColor, uint32_t ulThickness, KWGeoVector2D& shift,
                                     uint32_t ulFlags);
    // An edge map of the layout the outline reads (word 0 lines, word 1
    // words, then per line a count and run starts and ends); the sprite
    // keeps a copy.
    void SetEdgeMap(const std::vector<uint16_t>& vectorWords, uint32_t ulFrame);

    // ---- Loading (RZSpriteLoad.cpp) ------------------------------------------
    void LoadFrameInfo(RZframeKind kind, const std::string& strFile, const std::string& strProfile,
                       const std::string& strPalette, bool bAlternate);
    bool LoadSpriteFromFile(KWFile& file, RZframeKind kind);
    bool LoadFrameInfoFromFile(KWFile& file, RZframeKind kind);
    bool LoadPositionInfoFromFile(KWFile& file, RZframeKind kind);
    void SetNumberOfFixedRows(uint32_t ulCount);
    void InitializeScriptRowFromLoadedFrame(uint32_t ulRow, uint32_t ulFirstFrame, uint32_t ulCount, uint16_t uwWait,
                                            uint16_t uwDistance, KWArray<KWGeoVector2D>& arrayOffsets);
    void InitializeScriptFromLoadedFrame(uint32_t ulFirstFrame, uint16_t uwCount, uint16_t uwWait,
                                         uint16_t uwDistance, KWArray<KWGeoVector2D>& arrayOffsets);

    // ---- Persistence -------------------------------------------------------
    bool Serialize(KWFile& file);

    // ---- State ------------------------------------------------------------
    uint32_t mulSpriteID;
    uint32_t mulActionOrderID = 0xFFFFFFFFu;
    std::vector<RZSpriteScript>* mpNormalRows = nullptr;
    std::vector<RZSpriteScript>* mpAlternateRows = nullptr;
    const uint16_t* mpuwNormalFirstRows = nullptr;
    const uint16_t* mpuwAlternateFirstRows = nullptr;
    std::string mstrNormalProfile;
    std::string mstrAlternateProfile;
    RZanimation mulCurrentAnimation = kNoAnimation;
    uint32_t mulCurrentRow = 0;
    uint32_t mulCurrentFrame = 0;
    uint32_t mulWaitCounter = 0;
    uint16_t muwLastSoundID = 0;
    uint32_t mulActionDoneFrame = 0xFFFFFFFFu;
    uint32_t mulActionDoneTick = 0xFFFFFFFFu;
    uint32_t mulFlightCountdown = 0;
    bool mbDecoded = false;
    bool mbMasked = false;
    bool mbAlternate = false;
    bool mbOwnsRows = true;
    uint16_t muwCustomDictionary = 0xFFFF;
    uint16_t muwFrameWidth = 0;
    uint16_t muwFrameHeight = 0;
    KWGeoBoundingBox2D mBoundingBox;
    std::vector<uint16_t> mvectorEdgeMap;
    uint32_t mulEdgeMapFrame = 0xFFFFFFFFu;
    float mfDisplayOrder = 0.0f;
    RZSpriteElement* mpReferenceElement = nullptr;
    bool mbReferenceFlag = false;
    RZFrameHolder* mpFrameHolder;
    RZFastFindGrid* mpFastFindGrid;
    KWDrawManager* mpDrawManager;
    RZSpriteState mSavedState;
    RZSpriteState maSlowMotionStates[4];
    KWList<RZanimation> mlistReplaced;
    KWList<RZanimation> mlistReplacements;
    uint32_t mulMotionStep = 0;
    // Marks the actors set on entering the level and on moving: never saved,
    // read by nothing.
    bool mabMapEntry[3] = {false, false, false};
    bool mbPositionChanged = false;

    static uint32_t gulSpriteID;

protected:
    // firstRow[a] + direction of the current profile; false without one.
    bool RowOf(RZanimation a, uint32_t ulDirection, uint32_t& ulRow) const;
    bool RowOf(const uint16_t* puwFirstRows, RZanimation a, uint32_t ulDirection, uint32_t& ulRow) const;
    void SetRowFor(RZanimation a, uint32_t ulDirection);
    // The current frame is the action-done moment of its row, on its first tick.
    uint32_t ResultAfterStep(uint32_t ulEnded) const;
    void FreeOwnedRows();
    // Motion helpers: on mptGoal exactly; the 3D position made the valid one
    // and the display order taken from it; the step towards the first point
    // of the trajectory.
    void PlaceOnGoal();
    void FinishPositionStep();
    void AimAtFirstPoint(bool bOrient);
    // The frame holder's id of the frame drawn with the rendering offset.
    uint32_t DrawnFrame(uint8_t ubOffset) const;
    // Clips the mask to the decoded frame at the corner and calls visit(x, y,
    // last column) for every frame pixel under a set bit, row by row, left to right.
    template <typename Visit>
    void VisitMaskedPixels(const RZMask& mask, const KWGeoPoint2D& corner, Visit visit);
};
