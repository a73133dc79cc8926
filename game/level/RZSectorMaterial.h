// A ground-material zone: the material of the ground for the elements
// standing in it. This first layer holds its kind and material; its
// boundary lines and crossings come with the material reader.
#pragma once

#include <cstdint>

#include "RZSector.h"

class RZSectorMaterial : public RZSector
{
public:
    RZSectorMaterial() : RZSector(RZSectorType::kMaterial | RZSectorType::kBoundaryLines) {}

    uint32_t mulMaterial = 0;  // 0 to 9
};
