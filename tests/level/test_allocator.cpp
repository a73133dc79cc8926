// The counting global allocator of the level tests.
#define TW_COUNTING_ALLOCATOR
#include "TwAllocationCounter.h"
