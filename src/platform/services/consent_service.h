#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine::services {

struct ConsentError {
  int code = 0;
  std::string message;
};

struct ConsentRequest {
  bool tagForUnderAgeOfConsent = false;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

// The user-consent service. Both callbacks may come from another thread (they must not touch the world; hand the
// work over with Runtime::HandOver()->Post) and never run inside the call that caused them.
class ConsentService {
 public:
  virtual ~ConsentService() = default;
  // Refreshes what the service knows of the user's consent; `onUpdated` gets an error or none, once.
  virtual void RequestConsentInfoUpdate(const ConsentRequest& request,
                                        std::function<void(std::optional<ConsentError>)> onUpdated) = 0;
  // Loads and shows the consent form when one is required; `onDismissed` gets an error or none, once, when the
  // form is dismissed or at once (still asynchronously) when none is needed.
  virtual void LoadAndShowConsentFormIfRequired(std::function<void(std::optional<ConsentError>)> onDismissed) = 0;
  // True once consent is known (obtained or not required) and allows ads to be requested. Main thread.
  virtual bool CanRequestAds() const = 0;
  virtual ConsentStatus Status() const = 0;
};

}  // namespace engine::services
