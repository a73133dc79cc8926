// Port: what the level geometry asks of the message bus (RZMessenger of the
// elements). The elements install it; until then messages go nowhere.
#pragma once

#include <cstdint>

class RZLevelElement;

class RZLevelMessenger
{
public:
    // Player-character message subtypes the buildings send.
    enum : uint32_t
    {
        kEnteredCar = 49,
        kLeftCar = 50,
    };
    virtual ~RZLevelMessenger() = default;

    // RZMessagePC(subtype, player character), delivered synchronously.
    virtual void ForwardMessagePC(uint32_t /*ulSubtype*/, RZLevelElement* /*pPC*/) {}

    static RZLevelMessenger& GetInstance() { return mpMessenger != nullptr ? *mpMessenger : mNone; }
    static RZLevelMessenger* mpMessenger;

private:
    static RZLevelMessenger mNone;
};
