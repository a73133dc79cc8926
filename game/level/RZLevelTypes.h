// Type bits of the level's sectors, lines and points, and the global id
// counters of the level objects.
#pragma once

#include <cstdint>

// A gathering query matches an active object whose type holds every asked bit.
using RZtypeSector = uint32_t;
using RZtypeLine = uint32_t;
using RZtypePoint = uint32_t;
using RZsightObstacleType = uint32_t;
// A ground material (0 ground, 1 wood, 2 stone, 3 grass, 4 leaves, 5 water,
// 6 bush, 7 ice, 8 hole). A 32-bit word of which only the low byte counts:
// sprites and sounds pass it on as they got it.
using RZmaterial = uint32_t;

namespace RZSectorType
{
inline constexpr RZtypeSector kWalkable = 0x1;      // walkable motion area; walkable-area queries ask 0x3
inline constexpr RZtypeSector kMotionMap = 0x2;     // walkable areas and motion obstacles
inline constexpr RZtypeSector kPatch = 0x4;
inline constexpr RZtypeSector kScript = 0x8;
inline constexpr RZtypeSector kMaterial = 0x10;
inline constexpr RZtypeSector kPlane = 0x20;        // height plane of a projection area
inline constexpr RZtypeSector kMouse = 0x40;        // picked by the world's location picking
inline constexpr RZtypeSector kBoundaryLines = 0x80;
inline constexpr RZtypeSector kPatchSpecial = 0x100;
inline constexpr RZtypeSector kLift = 0x200;
inline constexpr RZtypeSector kApex = 0x400;
inline constexpr RZtypeSector kDoor = 0x1000;
inline constexpr RZtypeSector kBuilding = 0x2000;
inline constexpr RZtypeSector kLight = 0x4000;
inline constexpr RZtypeSector kJump = 0x8000;
inline constexpr RZtypeSector kCover = 0x10000;
inline constexpr RZtypeSector kElevator = 0x20000;
}  // namespace RZSectorType

namespace RZLineType
{
inline constexpr RZtypeLine kSide = 0x1;            // which normal of a repulsive line faces the free side
inline constexpr RZtypeLine kObstacle = 0x2;
inline constexpr RZtypeLine kElevation = 0x4;
inline constexpr RZtypeLine kCrossing = 0x8;        // steps across it are reported to the line
inline constexpr RZtypeLine kScript = 0x10;
inline constexpr RZtypeLine kMaterial = 0x20;
inline constexpr RZtypeLine kPatch = 0x40;
inline constexpr RZtypeLine kRepulsive = 0x80;
inline constexpr RZtypeLine kBothSides = 0x100;
inline constexpr RZtypeLine kCover = 0x200;
inline constexpr RZtypeLine kJump = 0x400;
inline constexpr RZtypeLine kLight = 0x800;
}  // namespace RZLineType

namespace RZPointType
{
inline constexpr RZtypePoint kRepulsive = 0x2;      // gathered by the anti-collision step
inline constexpr RZtypePoint kOmnidirectional = 0x4; // cleared when an action field is set
inline constexpr RZtypePoint kScript = 0x40;
}  // namespace RZPointType

// Ids of one mission's sectors, lines and sight obstacles run 0, 1, 2 ...:
// the world engine sets these three back to 0 before a level is read, and
// the grid's tables and saved references use the ids as indices.
extern uint32_t gulNumberOfSectors;
extern uint32_t gulNumberOfLines;
extern uint32_t gulNumberOfSightObstacles;
// Counts for the whole run of the program: the ids of repulsive points that
// elements carry across missions stay unique. Never reset.
extern uint32_t gulRepulsivePointCounter;

// All ones: no index (16-bit level records) or no reference (32-bit).
inline constexpr uint16_t kuwNoIndex = 0xFFFF;
inline constexpr uint32_t kulNoIndex = 0xFFFFFFFF;
