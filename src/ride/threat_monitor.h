#pragma once

#include <string>

#include "platform/runtime.h"

namespace taxi::ride {

// The monitors watch only ride and offroad levels.
bool MonitorsActiveInStoredMode(engine::Runtime& rt);
// The passenger kind the vehicle manager answers; empty when nobody answers.
std::string AskCustomerType();

}  // namespace taxi::ride
