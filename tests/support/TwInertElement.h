// An element with nothing of its own to draw, click or load: the operations
// every concrete element must give, doing nothing. Tests, benchmarks and fuzz
// targets derive their stand-ins from it.
#pragma once

#include <memory>
#include <vector>

#include "KWFile.h"
#include "RZElement.h"
#include "RZLevelEngine.h"

namespace tw_test
{
template <class Base>
class InertElement : public Base
{
public:
    using Base::Base;
    void Render(uint32_t, const KWGeoBoundingBox2D&, const KWGeoVector2D&, uint32_t) override {}
    bool IsFocusable(RZfocus, const KWGeoPoint2D&, RZElementActorPC*) const override { return false; }
    void MouseFocus(RZfocus, RZElementActorPC*) override {}
    void MouseClicked(RZfocus, const KWGeoPoint2D&, uint16_t, RZElementActorPC*) override {}
    bool Hourglass() override { return true; }
    void InitializeFromProtoStream(KWFile&) override {}
};

// A world of a few elements for the fuzz targets: references are read as
// creation ids and resolve among them; any other id is a damaged save. It
// writes every reference as none.
class IdWorld : public RZLevelEngine
{
public:
    IdWorld() { mpEngine = this; }
    bool SerializeElementPointer(KWFile& file, RZLevelElement*& pElement) override
    {
        uint32_t ulId = 0xFFFFFFFF;
        if (!file.SerializeValue(ulId))
            return false;
        if (file.IsWriting())
            return true;
        pElement = nullptr;
        if (ulId == 0xFFFFFFFF)
            return true;
        for (const auto& p : mvecElements)
            if (p->mulCreationID == ulId)
            {
                pElement = p.get();
                return true;
            }
        return false;
    }
    std::vector<std::unique_ptr<RZElement>> mvecElements;
};
}  // namespace tw_test
