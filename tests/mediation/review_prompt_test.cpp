/*
 * Runs the rate-us prompt of a started game from the call to what it leaves behind.
 * ShowRateUsDialog gets a completed level, and the tests compare its answer with the analytics
 * events, the log lines, the dialog's active state and the stored "userhasreviewed". One table
 * covers whether a prompt opens, another what a chosen rating leads to, and single tests cover a
 * failed launch, the late fetch and repeated openings. All but the fetch test begin with
 * StartReady, since the store's review must be prepared before it can be shown. Setting
 * "byPassCutomRateUsDialog" to false selects the in-game dialog instead of the store's review.
 */
#include "ad_formats_fixture.h"
#include "mediation/rate_us_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"

namespace adformatstest {
namespace {

// The built-in document: the review level is 3 and the in-app review is on, straight to the store.
class ReviewTest : public AdFormatsTest {
 protected:
  // Order matters here: the patch and the services go in before Start, the stored review after it
  // but before Init, so the game is initialised with the answer already on record.
  void StartReady(const nlohmann::json& patch, const nlohmann::json& services, int reviewed = 0) {
    Setup s;
    s.patch = patch;
    // The merge is recursive, so a case's own keys under "Config" survive next to this one. It
    // comes last and therefore wins if a case sets the same key.
    s.patch.merge_patch({{"Configs", {{"Config", {{"SDKEnableForceUpdate", false}}}}}});
    s.services = services;
    Start(s);
    // With 0 nothing is written, so the setting stays as the start left it.
    if (reviewed) RT().Settings().SetInt("userhasreviewed", reviewed);
    ASSERT_TRUE(ReachMenu());
    Init();  // prepares the store's review flow
    // Gives the review request time to answer. The NetworkError case relies on it, as its failure
    // has to be known before the first ShowRateUsDialog.
    RunSeconds(0.5);
  }
  int EventCount(const std::string& name) { return static_cast<int>(Event("primary", name).size()); }
  // The path must name an existing object that carries a Button, because the result is a reference
  // and cannot say "none".
  engine::ui::Button& ButtonAt(const std::string& path) {
    engine::SceneObject* object = RT().FindByPath(path);
    EXPECT_NE(object, nullptr) << path;
    return *object->GetComponent<engine::ui::Button>();
  }
};

// One row of the prompt table. `levels` and `answers` need the same length, since the test
// compares the whole list of returned values.
struct PromptCase {
  const char* name;
  nlohmann::json patch;
  nlohmann::json services;
  int reviewed;               // the stored "userhasreviewed"
  std::vector<int> levels;    // ShowRateUsDialog calls, in order
  std::vector<bool> answers;  // what each returns
  int storeReviewsShown;      // "inAppReviewDialogShown"
  bool customDialogShown;
  const char* line;
};

class ReviewPrompt : public ReviewTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(ReviewPrompt, ReportsWhetherAPromptWasOpened) {
  const PromptCase c = GetParam();
  StartReady(c.patch, c.services, c.reviewed);
  quantora::Quantora& q = Controller();
  std::vector<bool> answers;
  for (int level : c.levels) {
    answers.push_back(q.ShowRateUsDialog(level));
    // The shown event arrives while the game runs, not within the call, so each call gets half a
    // second before the next one or the checks.
    RunSeconds(0.5);
  }
  EXPECT_EQ(answers, c.answers);
  EXPECT_EQ(EventCount("inAppReviewDialogShown"), c.storeReviewsShown);
  EXPECT_EQ(q.RateUsDialog->ActiveSelf(), c.customDialogShown);
  EXPECT_GE(LogLinesContaining(c.line), 1) << c.line;
  // One-sided on purpose: paused app-open ads are an error only when no store review was shown.
  // After a shown review either state passes.
  EXPECT_FALSE(q.isOpenAdsPaused() && c.storeReviewsShown == 0)
      << "a prompt that was not shown leaves app-open ads as they were";
}

// An empty object merges nothing, so the built-in document and the default services stay in force.
const nlohmann::json kNone = nlohmann::json::object();

// The built-in level is 3, so every row but AnotherLevel asks for a matching level and is decided
// by something else. AnotherLevel asks for 4 and logs "4/3": the completed level first, then the
// configured one. In StoreReviewOncePerRun the first call uses up the prepared review, so the
// second returns false although its level matches.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReviewPrompt,
    ::testing::Values(
        PromptCase{"StoreReviewAtTheLevel", kNone, kNone, 0, {3}, {true}, 1, false, "inAppReviewDialog Showing"},
        PromptCase{"StoreReviewOncePerRun",
                   kNone,
                   kNone,
                   0,
                   {3, 3},
                   {true, false},
                   1,
                   false,
                   "Review Manager is Null or _playReviewInfo is Null"},
        PromptCase{"StoreReviewNotPrepared",
                   kNone,
                   {{"store", {{"review", {{"request", "NetworkError"}}}}}},
                   0,
                   {3},
                   {false},
                   0,
                   false,
                   "inAppReviewDialog Error While Loading.: NetworkError"},
        PromptCase{"CustomDialog",
                   {{"Configs", {{"Config", {{"byPassCutomRateUsDialog", false}}}}}},
                   kNone,
                   0,
                   {3},
                   {true},
                   0,
                   true,
                   "Level Matched.Trying to Show Rating Dialog"},
        PromptCase{
            "AlreadyReviewed", kNone, kNone, 1, {3}, {false}, 0, false, "Cannot Show Review, Already done by User."},
        PromptCase{"AnotherLevel",
                   kNone,
                   kNone,
                   0,
                   {4},
                   {false},
                   0,
                   false,
                   "Level Not Matched.Rating Dialog will not be shown.4/3"},
        PromptCase{"ReviewSwitchedOff",
                   {{"Configs", {{"Config", {{"SDKEnableInAppReview", false}}}}}},
                   kNone,
                   0,
                   {3},
                   {false},
                   0,
                   false,
                   "Review System is Disabled."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReviewTest, ALaunchThatFailsIsReportedAndUsesUpTheReview) {
  StartReady(kNone, {{"store", {{"review", {{"launch", "Cancelled"}}}}}});
  quantora::Quantora& q = Controller();
  // True means only that the launch began. The "Cancelled" result comes during the next half
  // second, as one failed event and one log line.
  EXPECT_TRUE(q.ShowRateUsDialog(3)) << "the flow was launched";
  RunSeconds(0.5);
  EXPECT_EQ(EventCount("inAppReviewDialogFailed"), 1);
  EXPECT_EQ(LogLinesContaining("inAppReviewDialog Error While Showing..: Cancelled"), 1);
  // The failed launch has consumed the prepared review, so a second try at the same level is
  // refused just as after a success.
  EXPECT_FALSE(q.ShowRateUsDialog(3));
  EXPECT_EQ(EventCount("inAppReviewDialogShown"), 0);
}

TEST_F(ReviewTest, TheReviewLevelIsTheStartValueUntilTheFetchAppliesTheDocuments) {
  Setup s;
  s.patch = {{"Configs", {{"Config", {{"UserReviewLevelNo", 5}, {"byPassCutomRateUsDialog", false}}}}}};
  // The fetch takes 3 seconds, which leaves a window in which the patched level 5 is not yet in
  // force. StartReady is not used, so the first calls fall inside that window.
  s.services = {{"analytics", {{"latency", {{"fetch", 3}}}}}};
  Start(s);
  RunSeconds(0.5);
  quantora::Quantora& q = Controller();
  q.ShowRateUsDialog(3);
  q.ShowRateUsDialog(5);
  // Half a second in, the level is still 3: the call with 3 matches and the call with 5 logs
  // "5/3".
  EXPECT_EQ(LogLinesContaining("Level Matched.Trying to Show Rating Dialog"), 1);
  EXPECT_EQ(LogLinesContaining("Level Not Matched.Rating Dialog will not be shown.5/3"), 1);

  // About 4.5 seconds have now passed, more than the fetch needs, so the level is 5 and the two
  // calls swap outcomes. Log counts run over the whole test, hence 2 matches below: one from
  // before the fetch and one from after.
  RunSeconds(4);
  q.ShowRateUsDialog(3);
  q.ShowRateUsDialog(5);
  EXPECT_EQ(LogLinesContaining("Level Not Matched.Rating Dialog will not be shown.3/5"), 1);
  EXPECT_EQ(LogLinesContaining("Level Matched.Trying to Show Rating Dialog"), 2);
}

TEST_F(ReviewTest, TheSameLevelCompletedTwiceOffersTheCustomDialogTwice) {
  StartReady({{"Configs", {{"Config", {{"byPassCutomRateUsDialog", false}}}}}}, kNone);
  quantora::Quantora& q = Controller();
  EXPECT_TRUE(q.ShowRateUsDialog(3));
  // Hidden directly rather than through a button, so no rating is given. Unlike the store's
  // review, the in-game dialog is not used up by being shown.
  q.RateUsDialog->SetActive(false);
  EXPECT_TRUE(q.ShowRateUsDialog(3));
  EXPECT_TRUE(q.RateUsDialog->ActiveSelf());
}

// One row of the rating table: the stars pressed, then the rating events in order, the stored
// "userhasreviewed" and the number of store reviews that follow.
struct RatingCase {
  const char* name;
  int stars;  // 0: dismissed without a star
  std::vector<std::string> events;
  int storedReview;
  int storeReviewsShown;
};

class RateDialog : public ReviewTest, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(RateDialog, RecordsTheRatingAndSendsGoodOnesToTheStore) {
  const RatingCase c = GetParam();
  StartReady({{"Configs", {{"Config", {{"byPassCutomRateUsDialog", false}}}}}}, kNone);
  quantora::Quantora& q = Controller();
  ASSERT_TRUE(q.ShowRateUsDialog(3));
  auto* manager = q.RateUsDialog->GetComponent<quantora::RateUSManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->NotNowButtonTxt->Text(), "Not Now");
  // Choosing a star fills all stars up to it and turns the "Not Now" label into "Submit". With 0
  // stars the block is skipped, and the same button then dismisses the dialog.
  if (c.stars) {
    ASSERT_TRUE(ButtonAt("Quantora/RateUsDialog/Stars/Star" + std::to_string(c.stars)).Click());
    int filled = 0;
    for (const auto& star : manager->filledStars) filled += star->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(filled, c.stars);
    EXPECT_EQ(manager->NotNowButtonTxt->Text(), "Submit");
  }
  ASSERT_TRUE(ButtonAt("Quantora/RateUsDialog/NotNowButton").Click());
  RunSeconds(0.5);

  EXPECT_FALSE(q.RateUsDialog->ActiveSelf());
  std::vector<std::string> sent;
  // Keeps only the three rating events, in the order sent, so other analytics cannot disturb the
  // comparison.
  for (const auto& name : Events("primary"))
    if (name == "UserRatedInGame" || name == "GoodRatingGiven" || name == "BadRatingGiven") sent.push_back(name);
  EXPECT_EQ(sent, c.events);
  EXPECT_EQ(RT().Settings().GetInt("userhasreviewed", 0), c.storedReview);
  EXPECT_EQ(EventCount("inAppReviewDialogShown"), c.storeReviewsShown);
  // A submitted rating blocks later prompts whether it was good or bad. "Not Now" stores nothing,
  // so that row skips the check.
  if (c.storedReview) {
    EXPECT_FALSE(q.ShowRateUsDialog(3)) << "never offered again";
  }
}

// The line runs between 3 and 4 stars: 3 is stored as a review but sends BadRatingGiven and opens
// no store review, while 4 does.
INSTANTIATE_TEST_SUITE_P(Ratings, RateDialog,
                         ::testing::Values(RatingCase{"FiveStars", 5, {"UserRatedInGame", "GoodRatingGiven"}, 1, 1},
                                           RatingCase{"FourStars", 4, {"UserRatedInGame", "GoodRatingGiven"}, 1, 1},
                                           RatingCase{"ThreeStars", 3, {"UserRatedInGame", "BadRatingGiven"}, 1, 0},
                                           RatingCase{"NotNow", 0, {}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog as a person meets it: drawn on its own layer, each star and the submit button pressed as a script
// presses them, the rating of four stars handed to the store.
TEST_F(ReviewTest, TheRateDialogIsDrawnAndPressableStarBySubmit) {
  StartReady({{"Configs", {{"Config", {{"byPassCutomRateUsDialog", false}}}}}}, kNone);
  quantora::Quantora& q = Controller();
  // Looks a button up by the operation bound to it, and by its argument where it has one. Null
  // means that nothing on screen can be pressed for it.
  auto pressable = [&](const std::string& operation, std::optional<std::string> arg = std::nullopt) {
    return engine::ui::FindPressable(RT(), "RateUSManager." + operation, arg);
  };
  EXPECT_EQ(pressable("onRateClicked", "4"), nullptr) << "nothing to press before the dialog is up";
  ASSERT_TRUE(q.ShowRateUsDialog(3));
  ASSERT_NE(q.RateUsDialog->GetComponent<engine::ui::ScreenLayer>(), nullptr);
  for (int star = 1; star <= 5; ++star) EXPECT_NE(pressable("onRateClicked", std::to_string(star)), nullptr) << star;
  ASSERT_NE(pressable("closePanel"), nullptr);
  auto* manager = q.RateUsDialog->GetComponent<quantora::RateUSManager>();
  // Two stars first, then four: the count must end at 4, so the second choice replaces the first.
  ASSERT_TRUE(pressable("onRateClicked", "2")->Click());
  ASSERT_TRUE(pressable("onRateClicked", "4")->Click());
  int filled = 0;
  for (const auto& star : manager->filledStars) filled += star->ActiveSelf() ? 1 : 0;
  EXPECT_EQ(filled, 4) << "the last choice counts";
  EXPECT_EQ(manager->NotNowButtonTxt->Text(), "Submit");
  ASSERT_TRUE(pressable("closeButtonPressed")->Click());
  RunSeconds(0.5);
  EXPECT_FALSE(q.RateUsDialog->ActiveSelf());
  EXPECT_EQ(pressable("closeButtonPressed"), nullptr);
  EXPECT_EQ(EventCount("GoodRatingGiven"), 1);
  EXPECT_EQ(EventCount("inAppReviewDialogShown"), 1) << "four stars go on to the store's review";
}

TEST_F(ReviewTest, TheRateDialogOpenedAgainBindsEachButtonOnce) {
  StartReady({{"Configs", {{"Config", {{"byPassCutomRateUsDialog", false}}}}}}, kNone);
  quantora::Quantora& q = Controller();
  // Each opening must find one binding per button, not 1, 2 and then 3, as a repeated binding
  // would run the handler several times for one click. closePanel gives no rating, so the next
  // opening is still allowed.
  for (int opening = 0; opening < 3; ++opening) {
    ASSERT_TRUE(q.ShowRateUsDialog(3));
    auto* manager = q.RateUsDialog->GetComponent<quantora::RateUSManager>();
    EXPECT_EQ(manager->NotNowBtn->Bindings().size(), 1u);
    EXPECT_EQ(manager->CloseBtn->Bindings().size(), 1u);
    ASSERT_TRUE(engine::ui::FindPressable(RT(), "RateUSManager.closePanel", std::nullopt)->Click());
    EXPECT_FALSE(q.RateUsDialog->ActiveSelf());
  }
}

}  // namespace
}  // namespace adformatstest
