#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine {

// Where the nesting of arrays and objects in a JSON text first goes deeper than `maxDepth` (the offset of that
// bracket), counted outside strings; nullopt when it never does. Read before parsing, so that a hostile text cannot
// cost more than its size; the parser reports every other fault.
std::optional<std::size_t> FirstTooDeep(std::string_view text, int maxDepth);

}  // namespace engine
