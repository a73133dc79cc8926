// A stepped slider: a row of step widgets laid left to right and linked in
// a ring; the mouse over the row chooses the current step. The steps draw
// themselves; the slider distributes input, probes and drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KWUI.h"
#include "KWWidget.h"

// Builds a row of step widgets and keeps the number of the step under the mouse, worked out from
// the mouse's x and the width of the first step. Input runs through three states (away, over the
// row, button held); each passes it on to the steps and then updates the current step, and a
// change found while over or held is reported as a slider event. ProbeRefresh gathers the steps'
// probes, and Refresh relies on them to leave out steps that need no drawing, so the probe comes
// first in each round.
class KWResourceManager;

template <class W>
class KWWidgetPseudoSlider : public KWWidget
{
public:
    using KWWidget::Create;
    // Returns false as soon as one step can't be created; the steps after it exist but have not
    // been set up or linked. Calling it again drops the old steps first.
    bool Create(const std::wstring& strName, const KWGeoBoundingBox2D& box, uint32_t ulFlags, int32_t slResource,
                KWResourceManager* /*pUnused*/, uint32_t ulSteps)
    {
        KWWidget::Create(strName, box, ulFlags);
        mvSteps.clear();
        for (uint32_t i = 0; i < ulSteps; ++i)
            mvSteps.push_back(std::make_unique<W>());
        mvProbes.assign(ulSteps, nullptr);
        mulSteps = ulSteps;
        bool bAll = true;
        uint32_t x = 0;
        const KWGeoPoint2D corner = mboxPosition.GetTopLeft();
        for (uint32_t i = 0; i < ulSteps && bAll; ++i)
        {
            W& step = *mvSteps[i];
            const KWGeoPoint2D at(corner.x + static_cast<float>(x), corner.y);
            // The step gets a box of no size at its corner, so its width has to come from the step
            // itself. That width is read back right after to place the next one.
            bAll = step.Create(strName, KWGeoBoundingBox2D(at, at), ulFlags, slResource);
            x += Width(step);
            // The remainder closes the ring: of three steps, 0 links to 1, 1 to 2 and 2 back to 0.
            // A single step links to itself.
            step.mpNextStep = mvSteps[(i + 1) % ulSteps].get();
        }
        // The box is stretched from the first step's corner to the end of the last one. Without
        // steps there is no last one to ask, and the given box stays.
        if (ulSteps > 0)
            mboxPosition = KWGeoBoundingBox2D(corner, mvSteps.back()->GetPosition().GetBottomRight());
        return bAll;
    }

    bool AttachToDisplay(uint32_t ulSurface) override
    {
        for (auto& p : mvSteps)
            p->AttachToDisplay(ulSurface);
        return true;
    }
    bool DismissResource() override
    {
        for (auto& p : mvSteps)
            p->DismissResource();
        return true;
    }
    bool Restore() override
    {
        for (auto& p : mvSteps)
            p->Restore();
        return true;
    }
    bool Refresh() override
    {
        // Only a step whose last probe carried code 0 is passed over. A null entry is drawn, which
        // also covers a Refresh before the first probe.
        for (size_t i = 0; i < mvSteps.size(); ++i)
            if (mvProbes[i] == nullptr || mvProbes[i]->mulCode != 0)
                mvSteps[i]->Refresh();
        return true;
    }
    KWUIProbe* ProbeRefresh(uint32_t ulProbe) override
    {
        // Starts at 1, so the slider reports at least 1 once any step returns a probe, even if
        // that probe's own code is 0. Otherwise the highest code wins: 0, 3 and 1 give 3.
        uint32_t ulCode = 1;
        bool bAny = false;
        for (size_t i = 0; i < mvSteps.size(); ++i)
        {
            mvProbes[i] = mvSteps[i]->ProbeRefresh(ulProbe);
            if (mvProbes[i] != nullptr)
            {
                ulCode = std::max(ulCode, mvProbes[i]->mulCode);
                bAny = true;
            }
        }
        if (!bAny)
            return nullptr;
        mProbe.mulCode = ulCode;
        mProbe.mBox = KWGeoBoundingBox2D(0, 0, 0, 0);
        mProbe.mpWidget = this;
        mProbe.mpNext = nullptr;
        return &mProbe;
    }
    KWUIEvent* ProcessInput(const KWUIInput& input) override
    {
        switch (mState)
        {
        case 0:
            return ProcessInputDefault(input);
        case 1:
            return ProcessInputFocused(input);
        case 2:
            return ProcessInputSelected(input);
        default:
            return nullptr;
        }
    }
    // Only the corner of the box counts; its size is ignored. Moving from (10, 10) to (30, 15)
    // shifts each step by (20, 5). The shift is taken before the slider's own box changes.
    bool SetPosition(const KWGeoBoundingBox2D& box) override
    {
        const KWGeoVector2D shift(box.GetTopLeft().x - mboxPosition.GetTopLeft().x,
                                  box.GetTopLeft().y - mboxPosition.GetTopLeft().y);
        for (auto& p : mvSteps)
        {
            const KWGeoPoint2D& own = p->GetPosition().GetTopLeft();
            p->SetPosition(KWGeoPoint2D(own.x + shift.x, own.y + shift.y));
        }
        mboxPosition += shift;
        return true;
    }
    bool SetPosition(const KWGeoPoint2D& point) override
    {
        const KWGeoVector2D shift(point.x - mboxPosition.GetTopLeft().x, point.y - mboxPosition.GetTopLeft().y);
        return SetPosition(mboxPosition + shift);
    }

    uint32_t GetNumberOfSteps() const { return mulSteps; }
    uint32_t GetCurrentStep() const { return mulCurrentStep; }
    // The current step can lie beyond the last one, so a caller passing GetCurrentStep has to
    // expect null.
    W* GetStep(uint32_t ulIndex) const { return ulIndex < mvSteps.size() ? mvSteps[ulIndex].get() : nullptr; }

protected:
    // Drops the fraction, so 12.7 gives 12, and treats a negative width as 0. Layout and tracking
    // both use it and so work with the same whole number.
    static uint32_t Width(const W& step)
    {
        const float f = step.GetPosition().GetWidth();
        return f > 0.0f ? static_cast<uint32_t>(f) : 0u;
    }
    // Every step sees every input, without the right button.
    void GiveToSteps(const KWUIInput& input)
    {
        KWUIInput copy = input;
        copy.muwClicks = static_cast<uint16_t>(copy.muwClicks & ~(KWUIMouse::kRightClick | KWUIMouse::kRightDown));
        // The events of the steps are dropped; the slider reports for the whole row.
        for (auto& p : mvSteps)
            p->ProcessInput(copy);
    }
    // The step under x; not limited to the step count. Steps of no width
    // track nothing (the step stays as it was).
    void UpdateTracking(const KWGeoPoint2D& position)
    {
        if (mvSteps.empty())
            return;
        // The first step's width stands for all, so tracking fits the picture only if the steps
        // are equally wide. With the row at x 100 and a width of 20, a mouse at 165 gives 3.25 and
        // so step 3.
        const uint32_t w = Width(*mvSteps.front());
        if (w == 0)
            return;
        const float f = (position.x - mboxPosition.GetTopLeft().x) / static_cast<float>(w);
        // Converting a negative or too large float to an unsigned integer is undefined in C++, so
        // both ends are cut off before the cast.
        mulCurrentStep = f > 0.0f ? (f < 4294967040.0f ? static_cast<uint32_t>(f) : 0xFFFFFFFFu) : 0u;
    }
    KWUIEvent* ProcessInputDefault(const KWUIInput& input)
    {
        // A button already held on entry keeps the slider out, so a drag begun elsewhere can't
        // take it over.
        if (!mboxPosition.IsInside(input.mpointPosition) || (input.muwClicks & KWUIMouse::kLeftDown) != 0)
            return nullptr;
        GiveToSteps(input);
        mState = 1;
        UpdateTracking(input.mpointPosition);
        return Report(KWUIMSG_FOCUS);
    }
    KWUIEvent* ProcessInputFocused(const KWUIInput& input)
    {
        const uint32_t ulBefore = mulCurrentStep;
        if (!mboxPosition.IsInside(input.mpointPosition))
            mState = 0;
        else if ((input.muwClicks & KWUIMouse::kLeftDown) != 0)
        {
            mState = 2;
            if (input.mpInterface != nullptr)
                input.mpInterface->SetCapture(this);
        }
        // Runs for the input that leaves the row too, so the steps also get the position outside
        // it.
        GiveToSteps(input);
        UpdateTracking(input.mpointPosition);
        return mulCurrentStep != ulBefore ? Report(KWUIMSG_SLIDER) : nullptr;
    }
    KWUIEvent* ProcessInputSelected(const KWUIInput& input)
    {
        const uint32_t ulBefore = mulCurrentStep;
        KWUIEvent* pResult = nullptr;
        if ((input.muwClicks & KWUIMouse::kLeftClick) != 0)
        {
            // Judged by the real mouse position, before the copy below is pulled back into the
            // row.
            mState = mboxPosition.IsInside(input.mpointPosition) ? 1 : 0;
            if (input.mpInterface != nullptr)
                input.mpInterface->ReleaseCapture();
            pResult = Report(KWUIMSG_PUSHED);
        }
        // While the button is held, the steps see a mouse that stays in the row. With a row from
        // (100, 40) to (160, 60) and steps of 20, a mouse at (300, 10) becomes (150, 50), the
        // middle of the last step, which is step 2.
        KWUIInput held = input;
        KWGeoPoint2D& p = held.mpointPosition;
        const KWGeoPoint2D& tl = mboxPosition.GetTopLeft();
        const KWGeoPoint2D& br = mboxPosition.GetBottomRight();
        if (!mvSteps.empty())
        {
            if (p.x >= br.x)
                p.x = br.x - static_cast<float>(Width(*mvSteps.back())) / 2.0f;
            else if (p.x <= tl.x)
                p.x = tl.x + static_cast<float>(Width(*mvSteps.front())) / 2.0f;
        }
        if (p.y >= br.y || p.y <= tl.y)
            p.y = (tl.y + br.y) / 2.0f;
        GiveToSteps(held);
        UpdateTracking(p);
        // If the input that ends the press also changes the step, the slider event takes the place
        // of the push.
        if (mulCurrentStep != ulBefore)
            pResult = Report(KWUIMSG_SLIDER);
        return pResult;
    }

    // Held by pointer, so a step keeps its address and the ring links stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<W>> mvSteps;
    uint32_t mulSteps = 0;
    uint32_t mulCurrentStep = 0;
    // As long as mvSteps, with the same index; filled by ProbeRefresh and read by Refresh.
    std::vector<KWUIProbe*> mvProbes;
};
