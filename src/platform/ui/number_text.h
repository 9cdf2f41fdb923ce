#pragma once

#include <string>

namespace engine::ui {

// The one way the screens write a count a player reads (balances, prices, rewards): digits grouped in threes with
// commas, no decimals ("12,500", "-1,234").
std::string GroupedNumber(long long value);

}  // namespace engine::ui
