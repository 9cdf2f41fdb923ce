/*
 * Tests the small widgets one by one, each built by hand on a bare runtime with no scene. A test
 * wires the widget's public fields, activates it or calls its operations, and then reads object
 * state, stored settings or the trace, where opened addresses, played sounds and log lines end up.
 * Widgets that act on activation are wired while their object is inactive, so the first showing
 * sees complete fields. Deployment values are read when they are composed, so tests with their own
 * deployment write the file first and then make a second runtime.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/widgets/buttton_anim_handler.h"
#include "frontend/widgets/cross_promo_cards.h"
#include "frontend/widgets/enable_rewards.h"
#include "frontend/widgets/handle_rate_us.h"
#include "frontend/widgets/random_ring_tone.h"
#include "frontend/widgets/rate_us_orientation_manager.h"
#include "frontend/widgets/zelk_utlllity.h"
#include "platform/media/audio_source.h"
#include "platform/services/service_hub.h"
#include "platform/services/sim_parties.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "presentation/hud_fixture.h"
#include "scenes/package_composition.h"

namespace taxitest {
namespace {

// A runtime with a trace, and the deployment settings of content/deployment.json unless a test writes its own,
// given to the game as the composition gives them.
class Widgets : public ::testing::Test {
 public:
  Widgets() : rt_(Options(trace_)) { taxi::ComposeDeploymentValues(rt_); }
  // The environment outlives the fixture, so a deployment set by one test would otherwise reach
  // the later tests of the same process.
  ~Widgets() override { unsetenv("TAXI_DEPLOYMENT_FILE"); }

  static engine::Runtime::Options Options(Recorder& trace) {
    engine::Runtime::Options o;
    o.trace = &trace;
    return o;
  }
  // Takes effect only for values composed afterwards; rt_ was composed in the constructor and
  // keeps what it has. The process id in the name keeps test processes running side by side apart,
  // and a second call in one test overwrites the same file.
  void UseDeployment(const std::string& json) {
    const auto file =
        std::filesystem::temp_directory_path() / ("garage_widgets_" + std::to_string(::getpid()) + "_deployment.json");
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before anything reads it.
    std::ofstream(file) << json;
    setenv("TAXI_DEPLOYMENT_FILE", file.c_str(), 1);
    files_.push_back(file);
  }
  void TearDown() override {
    // Two calls of UseDeployment list the same path twice; removing a file that is already gone is
    // not an error.
    for (const auto& f : files_) std::filesystem::remove(f);
  }
  void Run(double seconds) {
    // Sixty frames make a second. Adding a half rounds to the nearest frame, so 1.9 seconds gives
    // 114 frames even if the product falls just below that.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) rt_.Frame(kFrame);
  }
  std::vector<std::string> Urls() const {
    std::vector<std::string> out;
    for (const auto& r : trace_.records)
      if (r["kind"] == "url") out.push_back(r["address"].get<std::string>());
    return out;
  }
  // The objects made here share centred anchors and pivot and one size, so their positions can be
  // compared directly and only the offset differs.
  engine::SceneObject& Ui(const std::string& name, engine::ui::Vec2 at, engine::SceneObject* parent = nullptr) {
    engine::SceneObject& o = rt_.CreateObject(name, parent);
    o.AddComponent<engine::ui::UiRect>(engine::ui::Vec2{0.5f, 0.5f}, engine::ui::Vec2{0.5f, 0.5f},
                                       engine::ui::Vec2{0.5f, 0.5f}, at, engine::ui::Vec2{10, 10});
    return o;
  }
  int Plays(const std::string& clip) const {
    int n = 0;
    // The comparison counts as 0 or 1, so the sum is the number of times this clip was started.
    for (const auto& r : trace_.records) n += r["kind"] == "audio" && r["action"] == "play" && r["clip"] == clip;
    return n;
  }
  // The remote switch keeps its own default values here, and the gate only records what it is
  // asked to do.
  RecordingGate& Controller() {
    engine::SceneObject& package = rt_.CreateObject("Quantora");
    package.AddComponent<quantora::OrbiskRemoteConfig>();
    return package.AddComponent<RecordingGate>();
  }

  // Declared before rt_, which is given its address: members are constructed in order and
  // destroyed in reverse, so the trace exists for the runtime's whole life.
  Recorder trace_;
  engine::Runtime rt_;
  std::vector<std::filesystem::path> files_;
};

// --- the rate widget ---

class RateWidget : public Widgets {
 public:
  RateWidget() {
    widget_ = &rt_.CreateObject("RateUs");
    rate_ = &widget_->AddComponent<taxi::handleRateUs>();
    rate_->whiteStar = "stars/white";
    rate_->YellowStar = "stars/yellow";
    for (int i = 0; i < 5; ++i) {
      engine::SceneObject& star = rt_.CreateObject("Star" + std::to_string(i + 1), widget_);
      star.AddComponent<engine::ui::Image>();
      rate_->Stars.push_back(&star);
    }
    // The rate button and the thanks note start hidden, so a test that finds them active knows the
    // widget showed them.
    rate_->RateUsButton = &rt_.CreateObject("RateButton", widget_, false);
    rate_->ThanksNote = &rt_.CreateObject("Thanks", widget_, false);
    engine::SceneObject& sound = rt_.CreateObject("Click", widget_);
    auto& click = sound.AddComponent<engine::media::AudioSource>();
    click.SetClip(std::string("audio/button_click"));
    rate_->buttonSound = &click;
  }
  // A star counts as filled by the name of its picture, the only thing that tells the two kinds
  // apart.
  int Filled() const {
    int n = 0;
    for (const auto& s : rate_->Stars) n += s->GetComponent<engine::ui::Image>()->Sprite() == "stars/yellow";
    return n;
  }

  engine::SceneObject* widget_ = nullptr;
  taxi::handleRateUs* rate_ = nullptr;
};

TEST_F(RateWidget, FiveStarsThenTwoLeaveTwoFilledAndTheRateButtonOnlyThanks) {
  rate_->StarClicked(5);
  EXPECT_EQ(Filled(), 5);
  EXPECT_TRUE(rate_->RateUsButton->ActiveSelf());
  // A lower rating after a higher one has to clear stars as well as fill them: stars three to five
  // go back to white.
  rate_->StarClicked(2);
  EXPECT_EQ(Filled(), 2);
  // Stars are counted from one but stored from zero, so a rating of 2 fills entries 0 and 1, and
  // entry 2 is the first white one.
  EXPECT_EQ(rate_->Stars[1]->GetComponent<engine::ui::Image>()->Sprite(), "stars/yellow");
  EXPECT_EQ(rate_->Stars[2]->GetComponent<engine::ui::Image>()->Sprite(), "stars/white");
  // With two stars there is no store page and no click sound, but the thanks note still appears
  // and the dialog is still remembered as answered.
  rate_->RateNow();
  EXPECT_TRUE(Urls().empty());
  EXPECT_EQ(trace_.Count("audio"), 0);
  EXPECT_TRUE(rate_->ThanksNote->ActiveSelf());
  EXPECT_EQ(rt_.Settings().GetInt("rateDialoug_show", 0), 1);
}

TEST_F(RateWidget, OnlyFourAndFiveStarsOpenTheAppsStorePage) {
  for (int stars = 0; stars <= 5; ++stars) {
    SCOPED_TRACE(stars);
    // Clearing the trace makes the counts below belong to this rating alone.
    trace_.records.clear();
    rate_->StarClicked(stars);
    rate_->RateNow();
    const std::vector<std::string> urls = Urls();
    // Three stars is the highest rating that opens nothing, and four is the lowest that opens the
    // page.
    if (stars > 3) {
      ASSERT_EQ(urls.size(), 1u);
      EXPECT_EQ(urls[0], "market://details?id=com.example.taxi.test");
      EXPECT_EQ(trace_.Count("audio"), 1);
      EXPECT_TRUE(trace_.Logged("Zelk Plugin::RateUsLink market://details?id=com.example.taxi.test"));
    } else {
      EXPECT_TRUE(urls.empty());
    }
    EXPECT_EQ(rt_.Settings().GetInt("rateDialoug_show", 0), 1);
  }
}

TEST_F(RateWidget, AStarNumberOutsideOneToFiveIsHeldToTheStars) {
  // The number is clamped before it is used: 9 becomes 5, and -2 becomes 0, which leaves no star
  // filled.
  rate_->StarClicked(9);
  EXPECT_EQ(rate_->starNumber, 5);
  rate_->StarClicked(-2);
  EXPECT_EQ(rate_->starNumber, 0);
  EXPECT_EQ(Filled(), 0);
}

TEST_F(RateWidget, DismissingTheThanksNoteHidesTheWidgetAndRemembersIt) {
  rate_->DismisThanksNote();
  // The whole widget is hidden, not just the note on it.
  EXPECT_FALSE(widget_->ActiveSelf());
  EXPECT_EQ(rt_.Settings().GetInt("rateDialoug_show", 0), 1);
}

TEST_F(RateWidget, WithoutAStoreIdentifierNothingOpens) {
  // The first deployment has no identifier; the second has one containing an ampersand, which
  // would add a parameter to the store address, so it counts as none.
  for (const char* deployment : {R"({})", R"({"store.appId": "com.x&referrer=evil"})"}) {
    Recorder trace;
    engine::Runtime::Options o;
    o.trace = &trace;
    UseDeployment(deployment);
    // A runtime of its own is needed because rt_ took its values before this file was written. It
    // is declared after its trace, so it is destroyed first.
    engine::Runtime rt(std::move(o));
    taxi::ComposeDeploymentValues(rt);
    taxi::ZelkUtlllity::OpenRateUsApp(rt);
    EXPECT_EQ(trace.Count("url"), 0) << deployment;
    EXPECT_TRUE(trace.Logged("Zelk Plugin::")) << deployment;
  }
}

// --- orientation ---

TEST_F(Widgets, TheRateDialogShowsTheLayoutOfTheScreensOrientation) {
  using engine::services::Orientation;
  struct Case {
    Orientation orientation;
    bool portrait;
  };
  engine::SceneObject& dialog = rt_.CreateObject("RateDialog", nullptr, false);
  auto& manager = dialog.AddComponent<taxi::RateUsOrientationManager>();
  manager.LandscapeDialog = &rt_.CreateObject("Landscape", nullptr, false);
  manager.PortraitDialog = &rt_.CreateObject("Portrait", nullptr, false);
  // Portrait and landscape alternate, so each round must undo the layout the previous round left
  // behind.
  for (const Case& c : {Case{Orientation::Portrait, true}, Case{Orientation::LandscapeLeft, false},
                        Case{Orientation::PortraitUpsideDown, true}, Case{Orientation::LandscapeRight, false}}) {
    SCOPED_TRACE(engine::services::OrientationName(c.orientation));
    // The orientation is set while the dialog is hidden, because the layout is chosen during
    // activation; no frame runs between showing the dialog and the checks.
    engine::services::ServiceHub::Of(rt_).SimulatedScreen().SetOrientation(c.orientation);
    dialog.SetActive(true);
    EXPECT_EQ(manager.PortraitDialog->ActiveSelf(), c.portrait);
    EXPECT_EQ(manager.LandscapeDialog->ActiveSelf(), !c.portrait);
    dialog.SetActive(false);
  }
}

// --- cross-promotion ---

class PromoCards : public Widgets {
 public:
  PromoCards() {
    // The strip starts hidden so that the draw made on showing does not happen before the cards
    // and picture sets are filled in.
    strip_ = &rt_.CreateObject("CrossPromo", nullptr, false);
    cards_ = &strip_->AddComponent<taxi::CrossPromoCards>();
    for (int i = 0; i < 3; ++i) {
      engine::SceneObject& card = rt_.CreateObject("Card" + std::to_string(i), strip_);
      card.AddComponent<engine::ui::Image>();
      cards_->CardImages.push_back(&card);
    }
    // Each list is one complete set with a picture per card: the letter names the set and the
    // digit the card, so a sprite name shows which list and entry it came from.
    cards_->CardSourceImage1 = {"promo/a1", "promo/a2", "promo/a3"};
    cards_->CardSourceImage2 = {"promo/b1", "promo/b2", "promo/b3"};
    cards_->CardSourceImage3 = {"promo/c1", "promo/c2", "promo/c3"};
  }
  std::string Sprite(int card) const {
    return cards_->CardImages[static_cast<std::size_t>(card)]->GetComponent<engine::ui::Image>()->Sprite();
  }

  engine::SceneObject* strip_ = nullptr;
  taxi::CrossPromoCards* cards_ = nullptr;
};

TEST_F(PromoCards, TheDrawPicksSetOneBelowFourSetTwoBelowSevenElseSetThree) {
  struct Case {
    int randGen;
    char set;
  };
  // The cases sit at both ends of each range: 0 to 3 is set a, 4 to 6 is set b and 7 to 9 is set
  // c.
  for (const Case& c : {Case{0, 'a'}, Case{3, 'a'}, Case{4, 'b'}, Case{6, 'b'}, Case{7, 'c'}, Case{9, 'c'}}) {
    // The draw is set by hand, which works because PopulateImagesRandomly uses the stored number
    // and does not draw a new one.
    cards_->randGen = c.randGen;
    cards_->PopulateImagesRandomly();
    for (int card = 0; card < 3; ++card)
      EXPECT_EQ(Sprite(card), std::string("promo/") + c.set + std::to_string(card + 1)) << c.randGen;
  }
}

TEST_F(PromoCards, EachShowingDrawsFromZeroToNine) {
  std::vector<int> seen(10, 0);
  // With an even draw, the chance that a given number is missing after 400 showings is 0.9 to the
  // power of 400, far too small to make the test fail now and then.
  for (int i = 0; i < 400; ++i) {
    strip_->SetActive(true);
    ASSERT_GE(cards_->randGen, 0);
    ASSERT_LE(cards_->randGen, 9);
    ++seen[static_cast<std::size_t>(cards_->randGen)];
    strip_->SetActive(false);
  }
  for (int n = 0; n < 10; ++n) EXPECT_GT(seen[static_cast<std::size_t>(n)], 0) << n;
}

TEST_F(PromoCards, ACardNamedOneToThreeSendsItsEventAndOpensItsPage) {
  RecordingGate& gate = Controller();
  struct Case {
    const char* sprite;
    const char* event;  // nullptr: nothing happens
    const char* page;
  };
  // The app is read from the picture's bare name: cards/2.png loses its folder and extension and
  // becomes 2. A 4, a1 or empty name matches no app.
  for (const Case& c : {Case{"cards/2.png", "event IconAdClicked_BusTest", "https://store.example.test/apps/bus-test"},
                        Case{"1", "event IconAdClicked_ParkingTest", "https://store.example.test/apps/parking-test"},
                        Case{"3", "event IconAdClicked_TruckTest", "https://store.example.test/apps/truck-test"},
                        Case{"4", nullptr, nullptr}, Case{"promo/a1", nullptr, nullptr}, Case{"", nullptr, nullptr}}) {
    SCOPED_TRACE(c.sprite);
    gate.calls.clear();
    trace_.records.clear();
    cards_->CardImages[1]->GetComponent<engine::ui::Image>()->SetSprite(c.sprite);
    // The argument is the card's place in the strip, not the app: card 1 opens app 3 when its
    // picture is named 3.
    cards_->CrosPromoSpecificCard(1);
    if (!c.event) {
      EXPECT_TRUE(gate.calls.empty());
      EXPECT_TRUE(Urls().empty());
      continue;
    }
    ASSERT_EQ(gate.calls.size(), 1u);
    EXPECT_EQ(gate.calls[0], c.event);
    EXPECT_EQ(Urls(), std::vector<std::string>{c.page});
  }
}

TEST_F(PromoCards, AnAppWithoutAConfiguredNameOpensItsPageWithoutAnEvent) {
  // The entry gives a page but no name for the event, and has to be in place before this test's
  // own runtime is composed.
  UseDeployment(R"({"crossPromo": {"2": {"page": "https://store.example.test/apps/two"}}})");
  engine::Runtime::Options o;
  Recorder trace;
  o.trace = &trace;
  engine::Runtime rt(std::move(o));
  taxi::ComposeDeploymentValues(rt);
  engine::SceneObject& card = rt.CreateObject("Card");
  card.AddComponent<engine::ui::Image>("2");
  auto& cards = rt.CreateObject("Strip").AddComponent<taxi::CrossPromoCards>();
  // This operation takes the card object itself, so the strip needs no card list here.
  cards.CrosPromoSpecificButton(card);
  EXPECT_EQ(trace.Count("url", "address", "https://store.example.test/apps/two"), 1);
  // The log line is the sign that the event was left out knowingly while the page still opened.
  EXPECT_TRUE(trace.Logged("has no short name"));
}

// --- link helpers ---

TEST(ZelkUtlllityLinks, OnlyALeadingPlainWebSchemeIsRaisedToTheSecureOne) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only the start of the address counts, in either letter case: the http inside the next
  // parameter stays as it is, and http:/ is not a complete scheme, so it is returned unchanged.
  for (const Case& c :
       {Case{"http://maker.example/apps", "https://maker.example/apps"},
        Case{"HTTP://maker.example", "https://maker.example"}, Case{"https://maker.example", "https://maker.example"},
        Case{"https://a.example/?next=http://b.example", "https://a.example/?next=http://b.example"},
        Case{"market://details?id=x", "market://details?id=x"}, Case{"http:/", "http:/"}, Case{"", ""}})
    EXPECT_EQ(taxi::ZelkUtlllity::SecureScheme(c.in), c.out) << c.in;
}

TEST(ZelkUtlllityLinks, AStorePageIsMadeOnlyFromAPlainIdentifier) {
  // Letters, digits, dots and underscores make a page. An ampersand, a space, a slash or no text
  // at all gives an empty string, which callers must take as no page.
  EXPECT_EQ(taxi::ZelkUtlllity::StorePageOf("com.example.taxi_2"), "market://details?id=com.example.taxi_2");
  for (const char* bad : {"", "com.example&x=1", "com example", "a/b"})
    EXPECT_EQ(taxi::ZelkUtlllity::StorePageOf(bad), "") << bad;
}

TEST_F(Widgets, MoreAppsAndPrivacyPagesAreLoggedAndOpenedSecurely) {
  taxi::ZelkUtlllity::OpenMoreApp(rt_, "http://maker.example/more");
  taxi::ZelkUtlllity::OpenPrivacyPolicy(rt_, "http://maker.example/privacy");
  // The addresses went in as http and are opened as https, in the order of the calls; the log
  // lines below carry the raised form too.
  EXPECT_EQ(Urls(), (std::vector<std::string>{"https://maker.example/more", "https://maker.example/privacy"}));
  EXPECT_TRUE(trace_.Logged("Zelk Plugin::MoreAppLink https://maker.example/more"));
  EXPECT_TRUE(trace_.Logged("Zelk Plugin::PrivacyPolicyLink https://maker.example/privacy"));
  // An address with a scheme other than the web ones is refused before opening, so the count stays
  // at the two pages above, and the refusal is logged.
  taxi::ZelkUtlllity::OpenMoreApp(rt_, "javascript:alert(1)");
  EXPECT_EQ(Urls().size(), 2u);
  EXPECT_TRUE(trace_.Logged("the address was refused"));
}

// --- slide-in, delayed reveal, ringtone ---

TEST_F(Widgets, TheLeftButtonsJumpOutThenSlideInOnceTheBottomButtonsAreDown) {
  // The menu stays inactive until its fields are set and time is stopped, since activation starts
  // the animation.
  engine::SceneObject& menu = rt_.CreateObject("Menu", nullptr, false);
  auto& anim = menu.AddComponent<taxi::ButttonAnimHandler>();
  anim.LeftButtons = &Ui("Left", {100, 0}, &menu);
  anim.BottomButtons = &Ui("Bottom", {0, 50}, &menu);
  // LeftPos1 is where the slide ends and LeftPos2 where it starts, off to the left at -300. These
  // markers are not children of the menu, so they never move with it.
  anim.LeftPos1 = &Ui("LeftPos1", {100, 0});
  anim.LeftPos2 = &Ui("LeftPos2", {-300, 0});
  anim.BottomPos1 = &Ui("BottomPos1", {0, -80});
  anim.Speed = 0.5f;
  auto x = [](const engine::ObjectRef& o) { return o->GetComponent<engine::ui::UiRect>()->AnchoredPosition().x; };
  auto y = [](const engine::ObjectRef& o) { return o->GetComponent<engine::ui::UiRect>()->AnchoredPosition().y; };
  // The menu may open while the game is paused, so the slide has to run on real time.
  rt_.SetTimeScale(0);
  menu.SetActive(true);
  rt_.Frame(kFrame);
  // After a single frame the left buttons have jumped to the start of their slide and the bottom
  // buttons are already in their final place.
  EXPECT_FLOAT_EQ(x(anim.LeftButtons), -300);
  EXPECT_FLOAT_EQ(y(anim.BottomButtons), -80);
  // A Speed of 0.5 acts as a slide of about half a second: after a further 0.25 seconds the
  // buttons are somewhere between -300 and 100, and after 0.55 they stand exactly at 100.
  Run(0.25);
  EXPECT_GT(x(anim.LeftButtons), -300);
  EXPECT_LT(x(anim.LeftButtons), 100);
  Run(0.3);
  EXPECT_FLOAT_EQ(x(anim.LeftButtons), 100);
}

TEST_F(Widgets, StarsAndRewardsAppearAfterTwoSecondsOfGameTime) {
  engine::SceneObject& dialog = rt_.CreateObject("Dialog");
  auto& reveal = dialog.AddComponent<taxi::EnableRewards>();
  reveal.stars = &rt_.CreateObject("Stars", &dialog, false);
  reveal.Rewards = &rt_.CreateObject("Rewards", &dialog, false);
  // One frame lets the component start its wait before time is counted.
  rt_.Frame(kFrame);
  Run(1.9);
  EXPECT_FALSE(reveal.stars->ActiveSelf());
  // A full second of paused frames follows; on real time the wait would end at 2.9 seconds, but
  // game time stays at about 1.9.
  rt_.SetTimeScale(0);
  Run(1.0);
  EXPECT_FALSE(reveal.stars->ActiveSelf());
  rt_.SetTimeScale(1);
  // Another 0.2 seconds brings game time to about 2.1, just past the two seconds.
  Run(0.2);
  EXPECT_TRUE(reveal.stars->ActiveSelf());
  EXPECT_TRUE(reveal.Rewards->ActiveSelf());
}

TEST_F(Widgets, TheFirstRingtoneEverPlaysClipOneAndEveryLaterOneClipTwo) {
  engine::SceneObject& phone = rt_.CreateObject("Phone", nullptr, false);
  phone.AddComponent<engine::media::AudioSource>();
  // The clips are set while the phone is inactive because activation itself picks and starts one;
  // no frame is run before the check.
  phone.AddComponent<taxi::RandomRingTone>().Ringtones = {"audio/phone_ring", "audio/coin"};
  phone.SetActive(true);
  EXPECT_EQ(Plays("audio/phone_ring"), 1);
  // The flag is stored by the first ring, and it is what sends later showings to the second clip.
  EXPECT_EQ(rt_.Settings().GetInt("FirstTimeTone", 0), 1);
  phone.SetActive(false);
  phone.SetActive(true);
  EXPECT_EQ(Plays("audio/coin"), 1);
  // The count is still 1, so the second showing did not play the first clip as well.
  EXPECT_EQ(Plays("audio/phone_ring"), 1);
}

TEST_F(Widgets, AfterARestartTheSecondRingtonePlays) {
  rt_.Settings().SetInt("FirstTimeTone", 1);  // as a launch before this one left it
  engine::SceneObject& phone = rt_.CreateObject("Phone", nullptr, false);
  phone.AddComponent<engine::media::AudioSource>();
  phone.AddComponent<taxi::RandomRingTone>().Ringtones = {"audio/phone_ring", "audio/coin"};
  // With the flag already stored, even the first showing in this run counts as a later one.
  phone.SetActive(true);
  EXPECT_EQ(Plays("audio/coin"), 1);
  EXPECT_EQ(Plays("audio/phone_ring"), 0);
}

}  // namespace
}  // namespace taxitest
