// Moving scenery: a vehicle or any other piece of the level that travels
// back and forth along a patrol path, carrying its masked parts, its sight
// obstacles and the walls and corners of the area it occupies. At each
// waypoint it runs the waypoint's small byte program, which picks a branch
// by the direction of travel and by chance and sets speed, acceleration,
// animation and heading.
#pragma once

#include <cstdint>
#include <memory>

#include "KWArray.h"
#include "KWGeo3D.h"
#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"
#include "KWGeoVector2D.h"
#include "KWList.h"
#include "RZElement.h"
#include "RZSectorMotion.h"

class RZElementActor;
class RZElementFXMasked;
class RZElementsPathCursor;
class RZElementsWaypoint;
class RZRepulsiveLine;
class RZRepulsivePoint;
class RZSightObstacle;
class RZSoundSource;

class RZElementMobile : public RZElement, public RZSpriteMobile
{
public:
    static constexpr float kfHeldRate = 1000000.0f;

    RZElementMobile();
    ~RZElementMobile() override;

    // ---- Element ------------------------------------------------------------
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    bool Serialize(KWFile& file) override;
    bool IsFocusable(RZfocus, const KWGeoPoint2D&, RZElementActorPC*) const override { return false; }
    void MouseFocus(RZfocus, RZElementActorPC*) override {}
    bool MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, RZElementActorPC*) override { return false; }
    bool Hourglass() override;
    void InitializeFromProtoStream(KWFile&) override {}
    void InitializeFromMissionStream(KWFile& file) override;
    void ExecuteImmediately(RZSequenceElement* pElement) override;

    // ---- What the level and the sprites ask -----------------------------------
    uint16_t GetLayer() const override { return mpSprite->GetLayer(); }
    const KWGeoBoundingBox2D& GetBoundingBox() const override { return mBoxMap; }
    const KWList<RZSightObstacle*>& GetSightObstacles() const override { return maSightObstacles; }
    const KWList<RZRepulsiveLine*>& GetRepulsiveLines() const override { return maRepulsiveLines; }
    const KWList<RZRepulsivePoint*>& GetRepulsivePoints() const override { return maRepulsivePoints; }
    const KWGeoPolygon2DArray& GetOutline() const override { return mSectorMotion; }

    // ---- The steps of a tick ----------------------------------------------------
    void Update();
    void Move(float fSpeed);
    void ExecuteWayPoint();
    // One command of the running program; whether the program goes on.
    bool ExecuteMacroCommand();
    void CheckForLineCrossing();

    // ---- What scripts and the world ask -----------------------------------------
    void SetActiveAll(bool bActive);
    void SetAnimationAll(RZanimation animation);
    void SetDirectionInstantlyAll(int32_t slHeading);
    void SetObstacleAll(RZSightObstacle* pObstacle);
    int32_t GetInitialDirection() const;
    // A mobile makes no sound source.
    void InitializeSound() {}
    void Hook(RZElementActor* pActor) { mpHookedActor = pActor; }
    void Unhook() { mpHookedActor = nullptr; }

    const KWArray<RZElementFXMasked*>& GetParts() const { return maParts; }
    RZElementsPathCursor* GetPath() const { return mpPath.get(); }

    // ---- State (the fields, in their order) ------------------------------------
    bool mbHalted = false;
    KWArray<RZElementFXMasked*> maParts;  // the world owns the parts
    KWList<RZSightObstacle*> maSightObstacles;  // owned
    RZSectorMotion mSectorMotion;
    KWList<RZRepulsivePoint*> maRepulsivePoints;  // owned
    KWList<RZRepulsiveLine*> maRepulsiveLines;    // owned
    uint32_t mulStartWaypoint = 0;
    std::unique_ptr<RZElementsPathCursor> mpPath;
    RZElementsWaypoint* mpWaypoint = nullptr;
    const uint8_t* mpwaypointdata = nullptr;
    uint16_t muwnumberofremainingbytes = 0;
    uint32_t mulWaittime = 0;
    float mfSpeed = 10.0f;
    float mfTargetSpeed = 0.0f;
    float mfAcceleration = 0.0f;
    bool mbSpeedAnimation = false;
    KWGeoBoundingBox2D mBoxMap;
    KWArray<KWGeoVector2D> maPartOffsets;
    uint32_t mulAnimation = 0;
    bool mbOriented = false;
    bool mbHaltedAtStart = false;
    KWGeoPoint2D mPointAnchor;
    RZElementActor* mpHookedActor = nullptr;
    KWGeoVector3D mvOrigin{0.0f, 0.0f, 0.0f};
    uint32_t mulSavedWord1 = 10;
    uint32_t mulSavedWord2 = 5;
    KWGeoPoint2D mSavedPoint1;
    KWGeoPoint2D mSavedPoint2;
    bool mbSavedFlag1 = true;
    RZSoundSource* mapSoundSources[3] = {nullptr, nullptr, nullptr};
    bool mbThirdSourceOn = false;

private:
    enum class Run
    {
        kGoOn,  // the next command follows in this tick
        kWait,  // the rest runs on the next tick
        kDrop,  // the rest of the list is dropped; the next waypoint comes on the next tick
        kFault  // the program runs past its data: the next waypoint now
    };
    Run RunCommand();
    // Runs commands of the chosen list; true when the mobile waits at the waypoint.
    bool RunCommands();
    void GoToNextWaypoint();
    // Moves the carried geometry (not the sprites) by v.
    void ShiftGeometry(const KWGeoVector2D& v);
    // A waypoint program's bytes read from the current command on, checked
    // against what is left of them.
    bool ReadProgram(void* pValue, uint16_t uwBytes);
    // Reports a program that runs past its data and drops it.
    void ReportCut(const char* pszWhat);
};
