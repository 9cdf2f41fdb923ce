/*
 * Keeps one assertion handler for the whole process, in a function-local static so that it exists
 * from its first use.
 */
#include "platform/assert.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace engine {
namespace {

AssertHandler& Handler() {
  static AssertHandler handler;
  return handler;
}

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) { return std::exchange(Handler(), std::move(handler)); }

void ReportAssert(const std::string& message, const char* file, int line) {
  // A handler that returns lets the caller run on past the failed assertion.
  if (Handler()) {
    Handler()(message, file, line);
    return;
  }
  std::fprintf(stderr, "%s:%d: engine assertion failed: %s\n", file, line, message.c_str());
  std::abort();
}

}  // namespace engine
