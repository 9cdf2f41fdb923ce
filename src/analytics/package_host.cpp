/*
 * Looks up the package's controller through a function pointer stored per runtime, and answers
 * null when the runtime, the pointer or the controller itself is absent.
 */
#include "analytics/package_host.h"

#include "platform/runtime.h"

namespace quantora {
namespace {

struct HostSlot {
  PackageHost* (*find)() = nullptr;
};

}  // namespace

PackageHost* PackageHost::Current() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  const HostSlot* slot = rt->FindStatics<HostSlot>();
  return slot && slot->find ? slot->find() : nullptr;
}

void PackageHost::Install(engine::Runtime& rt, PackageHost* (*find)()) { rt.Statics<HostSlot>().find = find; }

}  // namespace quantora
