/*
 * Turns a store error into the name of its enumerator. The switch has no default case, so a
 * compiler can warn when a new enumerator is left out; a value outside the enum ends as "Unknown".
 */
#include "platform/services/store_services.h"

namespace engine::services {

const char* ErrorName(StoreError error) {
  switch (error) {
    case StoreError::None:
      return "None";
    case StoreError::Unavailable:
      return "Unavailable";
    case StoreError::NetworkError:
      return "NetworkError";
    case StoreError::Cancelled:
      return "Cancelled";
    case StoreError::InvalidRequest:
      return "InvalidRequest";
    case StoreError::InternalError:
      return "InternalError";
  }
  return "Unknown";
}

}  // namespace engine::services
