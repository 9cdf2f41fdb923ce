#pragma once

// The colour type lives in the core; UI code keeps including it from here.
#include "platform/color.h"
