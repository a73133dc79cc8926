/*
 * Follows player characters as they cross the edges of look zones and cornice zones. Both kinds
 * create boundary lines bound to themselves, and a crossing is handled in Cross. The look zone
 * keeps one list of lookers for each door state and turns changes into Show and Hide calls on the
 * grey zone of its walkable area. The cornice zone sets or clears the element's current cornice,
 * and holds a separate set of cover lines.
 */
#include "RZSectorCover.h"

#include "KWFile.h"
#include "RZGreyZone.h"
#include "RZLevelElement.h"
#include "RZLevelEngine.h"
#include "RZLevelSerialize.h"
#include "RZLine.h"
#include "RZSectorEdges.h"
#include "RZSectorMotion.h"
#include "RZZoneSerialize.h"
#include "Toolbox.h"


// ---- Look zone --------------------------------------------------------------

bool RZSectorLookZone::IsInside(RZLevelElement* pPC) const
{
    // This hides the polygon test of RZSector: the answer comes from the two lists, not from the
    // character's position.
    return mlistLookersOpen.Find(pPC, true) >= 0 || mlistLookersClosed.Find(pPC, true) >= 0;
}

void RZSectorLookZone::ChangeLook(bool bShow)
{
    if (mpMotionArea == nullptr || mpMotionArea->mpGreyZone == nullptr)
        return;
    // The callers keep these in pairs: one Show for each looker at an open door, and one Hide when
    // that looker leaves or the door closes.
    if (bShow)
        mpMotionArea->mpGreyZone->Show();
    else
        mpMotionArea->mpGreyZone->Hide();
    mpMotionArea->NotifyGrayChange();
}

void RZSectorLookZone::Cross(RZLevelElement* pElement)
{
    if (pElement == nullptr || !pElement->IsPlayerCharacter())
        return;
    KWList<RZLevelElement*>& lookers = mbDoorOpen ? mlistLookersOpen : mlistLookersClosed;
    // Each crossing is a toggle: a registered character goes out, an unregistered one comes in.
    if (IsInside(pElement))
    {
        const int32_t slIndex = lookers.Find(pElement, true);
        if (slIndex >= 0)
            lookers.Delete(slIndex);
        if (mbDoorOpen)
            ChangeLook(false);
        return;
    }
    lookers.InsertLast(pElement);
    if (mbDoorOpen)
        ChangeLook(true);
}

void RZSectorLookZone::SetDoorOpen(bool bOpen)
{
    mbDoorOpen = bOpen;
    if (!bOpen)
    {
        // The hides come before the lists change, because the open list sets their number: three
        // lookers give three hides.
        for (int32_t sl = 0; sl < mlistLookersOpen.Size(); ++sl)
            ChangeLook(false);
        mlistLookersClosed.Copy(mlistLookersOpen);
        mlistLookersOpen.Clear();
        return;
    }
    mlistLookersOpen.Copy(mlistLookersClosed);
    mlistLookersClosed.Clear();
    for (int32_t sl = 0; sl < mlistLookersOpen.Size(); ++sl)
        ChangeLook(true);
}

void RZSectorLookZone::CreateBoundaryLines(KWList<RZLine*>& lines)
{
    RZCreateEdgeLines(*this, lines, [this](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        RZLine* pLine = new RZLine;
        pLine->Create(a, b, this);
        pLine->mbActive = true;
        pLine->mType = RZLineType::kCrossing;
        return pLine;
    });
}

bool RZSectorLookZone::Serialize(KWFile& file)
{
    if (!Toolbox::ValidateStream(file, "RZSectorLookZone"))
        return false;
    uint8_t ubOpen = mbDoorOpen ? 1 : 0;
    if (!RZSerializeField(file, ubOpen, "RZsector"))
        return false;
    // The flag is set directly, not through SetDoorOpen, so loading makes no Show or Hide call
    // here.
    if (file.IsReading())
        mbDoorOpen = ubOpen != 0;
    return RZSerializeElementList<uint32_t>(file, mlistLookersOpen, false, "RZsector") &&
           RZSerializeElementList<uint32_t>(file, mlistLookersClosed, false, "RZsector");
}

// ---- Cornice zone -------------------------------------------------------------

RZSectorCover::~RZSectorCover()
{
    for (int32_t sl = 0; sl < mlistCoverLines.Size(); ++sl)
        delete mlistCoverLines[sl];
}

void RZSectorCover::Cross(RZLevelElement* pElement)
{
    if (pElement == nullptr || !pElement->IsPlayerCharacter())
        return;
    // The qualified call tests the position against the box and polygon, so the direction of the
    // crossing need not be known.
    pElement->SetCurrentCornice(RZSector::IsInside(pElement) ? this : nullptr);
}

void RZSectorCover::CreateBoundaryLines(KWList<RZLine*>& lines)
{
    RZCreateEdgeLines(*this, lines, [this](const KWGeoPoint2D& a, const KWGeoPoint2D& b) {
        RZLine* pLine = new RZLine;
        pLine->mType = RZLineType::kCover | RZLineType::kCrossing;
        pLine->Create(a, b, this);
        return pLine;
    });
}

void RZSectorCover::AddCoverLines(KWGeoPolyLine2DArray* pPolyline)
{
    if (pPolyline == nullptr)
        return;
    // Each line needs a previous point: four points give three lines, and none or one gives no
    // line.
    for (uint32_t ul = 1; ul < pPolyline->Size(); ++ul)
    {
        RZLine* pLine = new RZLine;
        pLine->Create(pPolyline->Get(ul - 1), pPolyline->Get(ul), nullptr);
        // Layer and area are copied at this moment, so the cover must have its own set before
        // lines are added.
        pLine->muwLayer = muwLayer;
        pLine->mpMotionArea = mpMotionArea;
        mlistCoverLines.InsertLast(pLine);
    }
}
