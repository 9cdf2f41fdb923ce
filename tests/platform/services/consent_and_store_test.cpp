/*
 * Checks the simulated consent flow and the store's review and update requests against their
 * configuration. Consent answers through callbacks that carry an optional error, and its two steps
 * build on each other: the form depends on an update that succeeded. Store requests instead return
 * an object that the test polls with IsDone, Error and Value after running frames of 0.125 s.
 * Single-use review infos and a completion that never returns are the store rules to keep in mind.
 */
#include "platform/services/consent_service.h"
#include "platform/services/sim_parties.h"
#include "platform/services/store_services.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

using namespace engine::services;
using nlohmann::json;

// A consent configuration with the error expected from each of the two steps and whether ads may
// be requested at the end.
struct ConsentCase {
  const char* name;
  json config;
  std::string updateError;  // empty: none expected
  // Empty here too means that no error is expected.
  std::string formError;
  bool canRequestAds;
};

class ConsentFlow : public ServicesTest, public ::testing::WithParamInterface<ConsentCase> {};

// Runs both steps even when the update fails, since the form has to answer in that case as well.
TEST_P(ConsentFlow, UpdateThenFormGiveTheConfiguredAnswers) {
  const ConsentCase& c = GetParam();
  ServiceHub& hub = Services({{"consent", c.config}});
  ConsentService& consent = hub.Consent();
  EXPECT_FALSE(consent.CanRequestAds()) << "nothing is known before the update";
  Calls calls;
  std::optional<ConsentError> updateError, formError;
  // The true in the request parameters marks the user as under age, which TaggedUnderAge reads
  // back below.
  consent.RequestConsentInfoUpdate({true}, [&](std::optional<ConsentError> e) {
    updateError = e;
    calls.Note("updated");
  });
  Frames(1);
  ASSERT_EQ(calls.Size(), 1u);
  EXPECT_EQ(updateError ? updateError->message : "", c.updateError);
  EXPECT_TRUE(hub.SimulatedConsent().TaggedUnderAge());
  consent.LoadAndShowConsentFormIfRequired([&](std::optional<ConsentError> e) {
    formError = e;
    calls.Note("dismissed");
  });
  Frames(1);
  ASSERT_EQ(calls.Size(), 2u);
  // The message is streamed only when the check fails, which is when formError holds a value, so
  // the dereference is not reached with an empty optional.
  if (c.formError.empty())
    EXPECT_FALSE(formError) << formError->message;
  else
    EXPECT_EQ(formError ? formError->message : "", c.formError);
  EXPECT_EQ(consent.CanRequestAds(), c.canRequestAds);
}

// The form step answers without an error when no form is needed. "AdsRefused" has no error in
// either step and still ends without permission, so callers must ask CanRequestAds and not infer
// it from the missing error. After a failed update the form step reports an error of its own, not
// "no network" again.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConsentFlow,
    ::testing::Values(ConsentCase{"NoFormNeeded", json::object(), "", "", true},
                      ConsentCase{"FormAccepted", {{"formRequired", true}}, "", "", true},
                      ConsentCase{
                          "FormFails", {{"formRequired", true}, {"formError", "form broke"}}, "", "form broke", false},
                      ConsentCase{"AdsRefused", {{"formRequired", true}, {"canRequestAds", false}}, "", "", false},
                      ConsentCase{"UpdateFails",
                                  {{"updateError", "no network"}},
                                  "no network",
                                  "The consent information has not been updated.",
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The latency of 0.5 s is four frames: after three, 0.375 s, nothing may have arrived, and the
// fourth delivers the callback.
TEST_F(ServicesTest, ConsentCallbacksOnTheOtherThreadComeOffTheMainThreadAfterTheirLatency) {
  ConsentService& consent = Services({{"consent", {{"thread", "other"}, {"latency", 0.5}}}}).Consent();
  Calls calls;
  consent.RequestConsentInfoUpdate({}, [&](std::optional<ConsentError>) { calls.Note("updated"); });
  Frames(3);
  EXPECT_EQ(calls.Size(), 0u);
  Frames(1);
  ASSERT_TRUE(WaitFor([&] { return calls.Size() == 1; }));
  EXPECT_NE(calls.Threads()[0], mainThread);
  EXPECT_TRUE(consent.CanRequestAds()) << "the state is the main thread's by the time the callback is handed over";
}

// The request latency of 0.25 s is two frames, so the request is still open after one.
TEST_F(ServicesTest, AReviewInfoLaunchesOnceAndErrorsAreTheConfiguredOnes) {
  StoreReview& review = Services({{"store", {{"review", {{"latency", {{"request", 0.25}}}}}}}}).Review();
  auto request = review.RequestReviewFlow();
  Frames(1);
  EXPECT_FALSE(request->IsDone());
  Frames(1);
  ASSERT_TRUE(request->IsDone());
  ASSERT_EQ(request->Error(), StoreError::None);
  // Checked with ASSERT because the launches below dereference the value.
  ASSERT_TRUE(request->Value());
  auto launch = review.LaunchReviewFlow(*request->Value());
  // The first launch uses the info up, so the same one is refused the second time. An info
  // numbered 999, which no request handed out, gets the same error.
  auto again = review.LaunchReviewFlow(*request->Value());
  auto unknown = review.LaunchReviewFlow(ReviewInfo{999});
  Frames(1);
  EXPECT_EQ(launch->Error(), StoreError::None);
  EXPECT_EQ(again->Error(), StoreError::InvalidRequest);
  EXPECT_EQ(unknown->Error(), StoreError::InvalidRequest);
  EXPECT_STREQ(ErrorName(again->Error()), "InvalidRequest");
}

// A failed request is done and carries its error but no value.
TEST_F(ServicesTest, ReviewAndUpdateFailuresAsConfigured) {
  ServiceHub& hub = Services({{"store",
                               {{"review", {{"request", "NetworkError"}}},
                                {"update", {{"info", "Unavailable"}, {"complete", "InternalError"}}}}}});
  auto request = hub.Review().RequestReviewFlow();
  auto info = hub.Update().RequestUpdateInfo();
  // A completion that fails does finish, in contrast to a successful one, so a caller has to
  // handle its error.
  auto complete = hub.Update().CompleteUpdate();
  Frames(1);
  EXPECT_EQ(request->Error(), StoreError::NetworkError);
  EXPECT_FALSE(request->Value());
  EXPECT_EQ(info->Error(), StoreError::Unavailable);
  EXPECT_TRUE(complete->IsDone());
  EXPECT_EQ(complete->Error(), StoreError::InternalError);
}

// The start latency of 0.5 s is four frames: not done after three, done after the fourth. The
// staleness and priority come straight from the configuration.
TEST_F(ServicesTest, AnUpdateReportsItsInformationDownloadsAndASuccessfulCompletionNeverReturns) {
  StoreUpdate& update =
      Services({{"store", {{"update", {{"stalenessDays", 4}, {"priority", 3}, {"latency", {{"start", 0.5}}}}}}}})
          .Update();
  auto info = update.RequestUpdateInfo();
  Frames(1);
  ASSERT_TRUE(info->Value());
  EXPECT_EQ(info->Value()->availability, UpdateAvailability::Available);
  EXPECT_EQ(info->Value()->clientVersionStalenessDays, 4);
  EXPECT_EQ(info->Value()->updatePriority, 3);
  auto start = update.StartUpdate(*info->Value(), AppUpdateOptions::Flexible());
  Frames(3);
  EXPECT_FALSE(start->IsDone());
  Frames(1);
  EXPECT_TRUE(start->IsDone());
  // Success means that the app would be restarted, so the request stays open however long one
  // waits. Ten frames are 1.25 s, and the log line is the sign that the completion took place.
  auto complete = update.CompleteUpdate();
  Frames(10);
  EXPECT_FALSE(complete->IsDone());
  EXPECT_EQ(LogLinesContaining("the app would restart"), 1);
}

}  // namespace
}  // namespace servicestest
