// The source and the drop target of a drag (portraits, inventories, the
// playfield, fighter cards). The drag messages only carry them; their
// operations come with the interface that implements them.
#pragma once

class IDragTarget
{
public:
    virtual ~IDragTarget() = default;
};
