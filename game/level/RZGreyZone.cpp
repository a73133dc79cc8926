#include "RZGreyZone.h"

void RZGreyZone::Cleared()
{
    mbGreyPending = false;
    mbClearPending = true;
}

void RZGreyZone::Greyed()
{
    mbClearPending = false;
    mbGreyPending = true;
}

void RZGreyZone::Show()
{
    if (mbPatchZone)
    {
        mulShowCount = 1;
        Cleared();
    }
    else if (++mulShowCount == 1)
        Cleared();
}

void RZGreyZone::Hide()
{
    mbKnown = true;
    if (mbPatchZone)
    {
        mulShowCount = 0;
        Greyed();
    }
    else if (mulShowCount > 0 && --mulShowCount == 0)
        Greyed();
}

void RZGreyZone::Notify(RZSectorMotionArea* pArea, bool bGreyed)
{
    // The area that decides is the first while the door is closed, the second while it is open.
    RZSectorMotionArea* pDeciding = mbDoorOpen ? mpAreaSecond : mpAreaFirst;
    bool& bDecidingState = mbDoorOpen ? mbAreaSecondGreyed : mbAreaFirstGreyed;
    bool& bOtherState = mbDoorOpen ? mbAreaFirstGreyed : mbAreaSecondGreyed;
    if (pArea == pDeciding)
    {
        if (bDecidingState != bGreyed)
        {
            if (bGreyed)
                Hide();
            else
                Show();
        }
        bDecidingState = bGreyed;
    }
    else if (pArea == (mbDoorOpen ? mpAreaFirst : mpAreaSecond))
        bOtherState = bGreyed;
}
