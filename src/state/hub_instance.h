#pragma once

#include "platform/handle.h"
#include "platform/runtime.h"

namespace taxi {

// The cached hub of one type, kept per runtime so that every runtime starts without one.
template <class Hub>
struct HubInstanceCache {
  engine::Ref<Hub> instance;
};

// The hub of type `Hub` in the loaded scenes: the cached one while it is alive, else the first active one found
// (nullptr when none), which then becomes the cached one. Needs a current runtime.
template <class Hub>
Hub* LocateHub() {
  engine::Runtime& rt = engine::Runtime::Current();
  engine::Ref<Hub>& cached = rt.Statics<HubInstanceCache<Hub>>().instance;
  if (Hub* hub = cached.Get(); hub && !hub->IsDestroyed()) return hub;
  Hub* found = rt.FindFirstActive<Hub>();
  cached = found;
  return found;
}

}  // namespace taxi
