#include "RZSightObstacle.h"

RZSightObstacle::RZSightObstacle(RZsightObstacleType type) : mType(type), mulId(gulNumberOfSightObstacles++) {}
