#pragma once

#include <functional>
#include <string>

namespace engine {

// Programmer errors (a bad handle, an unknown scene or operation) go through this handler. The default prints the
// message and aborts; tests and tools may install one that throws or records.
using AssertHandler = std::function<void(const std::string& message, const char* file, int line)>;

// Installs `handler` (an empty function restores the default) and returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);
void ReportAssert(const std::string& message, const char* file, int line);

}  // namespace engine

#define ENGINE_ASSERT(cond, message)                                    \
  do {                                                                  \
    if (!(cond)) ::engine::ReportAssert((message), __FILE__, __LINE__); \
  } while (false)
