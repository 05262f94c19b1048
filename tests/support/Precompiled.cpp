// Compiled only so that its target makes the precompiled header the test programs share.
#include "tests/support/Precompiled.h"
