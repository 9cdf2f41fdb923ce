#pragma once

#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace quantora {

// Runs one public operation of the controller by name, for the headless runner's `package OPERATION [ARG]...`.
// Arguments are placement names ("Menu"), numbers, true/false, banner positions and sizes by their names, or words;
// each callback the operation takes is traced as a "callback" record with its name when it is called, and a result
// is logged as "package OPERATION: VALUE". Returns what is wrong with the command, empty when it ran.
std::string RunPackageCommand(engine::Runtime& rt, const std::vector<std::string>& words);

// The operations RunPackageCommand knows, in alphabetical order.
std::vector<std::string> PackageCommandNames();

}  // namespace quantora
