/*
 * Exercises hub events from subscription to answer: what a raise runs, in which order, with which
 * arguments, and what comes back. Listeners are created as scene components and subscribed as
 * owners; their handlers append label-prefixed lines to one shared log, so most checks compare
 * that log with the expected sequence. An owner's life decides whether its handler still runs,
 * which the parameterised suite near the end tests against destruction, disabling and
 * deactivation. Static assertions in between pin down which member operations an event accepts at
 * compile time.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hub_test_support.h"
#include "platform/runtime.h"
#include "state/game_delegates.h"
#include "state/hub_event.h"
#include "state/vehicle_delegates.h"

namespace {

using taxi::GameDelegates;
using taxi::HubEvent;
using taxi::VehicleDelegates;
using taxitest::Listener;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Members are built in declaration order and destroyed in reverse. The log comes before the
// runtime because listeners keep a raw pointer to it, and the hub object must exist before the two
// hub components are added to it.
class HubEventTest : public ::testing::Test {
 protected:
  Listener& MakeListener(const std::string& label) {
    return rt.CreateObject(label).AddComponent<Listener>(&log, label);
  }

  std::vector<std::string> log;
  engine::Runtime rt;
  engine::SceneObject& hubs = rt.CreateObject("Hubs");
  GameDelegates& game = hubs.AddComponent<GameDelegates>();
  VehicleDelegates& vehicle = hubs.AddComponent<VehicleDelegates>();
};

TEST_F(HubEventTest, OneRaiseRunsEveryHandlerInSubscriptionOrder) {
  Listener& ui = MakeListener("ui");
  Listener& level = MakeListener("level");
  // The first argument is the owner whose lifetime governs the handler. The lambda itself holds
  // only a reference, so it relies on being skipped once that owner is destroyed.
  game.ShowLevelSuccessDialog.Add(ui, [&] { ui.Note("open dialog"); });
  game.ShowLevelSuccessDialog.Add(level, [&] { level.Note("objects off"); });
  // A second handler for the same owner is a separate entry. It runs after level's handler, since
  // order follows the Add calls and handlers are not grouped by owner.
  game.ShowLevelSuccessDialog.Add(ui, [&] { ui.Note("second"); });

  game.ShowLevelSuccessDialog();
  EXPECT_THAT(log, ElementsAre("ui:open dialog", "level:objects off", "ui:second"));

  log.clear();
  // Raise and the call operator must behave alike, and the first raise must not use up the
  // handlers.
  game.ShowLevelSuccessDialog.Raise();
  EXPECT_THAT(log, ElementsAre("ui:open dialog", "level:objects off", "ui:second"));
}

TEST_F(HubEventTest, EveryHandlerGetsTheArgumentsAsRaised) {
  Listener& a = MakeListener("a");
  Listener& b = MakeListener("b");
  // The first handler consumes its copy; the second must still see the raised text.
  vehicle.PlayCutScene.Add(a, [&](std::string type, bool isEnter) {
    std::string taken = std::move(type);
    a.Note(taken + (isEnter ? "+" : "-"));
  });
  vehicle.PlayCutScene.Add(b, [&](std::string type, bool isEnter) { b.Note(type + (isEnter ? "+" : "-")); });

  vehicle.PlayCutScene("criminal", true);

  EXPECT_THAT(log, ElementsAre("a:criminal+", "b:criminal+"));
}

TEST_F(HubEventTest, UnhandledRaiseLetsTheRaisingStepCarryOn) {
  Listener& manager = MakeListener("manager");
  vehicle.CarHit.Add(manager, [&] {
    manager.Note("hit");
    // Nothing subscribes to this event, so raising it inside another event's handler must simply
    // return; the later note proves the step went on.
    game.InitDamageBar();
    manager.Note("limit check");
  });

  vehicle.CarHit();

  EXPECT_THAT(log, ElementsAre("manager:hit", "manager:limit check"));
}

TEST_F(HubEventTest, CustomerTypeAnswersWithTheLastLiveHandler) {
  // With no handler the result is an empty optional, not an empty string.
  EXPECT_EQ(vehicle.customerType(), std::nullopt);

  Listener& first = MakeListener("first");
  first.kind = "cop";
  vehicle.customerType.Add(&first, &Listener::Kind);
  EXPECT_EQ(vehicle.customerType(), "cop");

  Listener& second = MakeListener("second");
  second.kind = "spy";
  vehicle.customerType.Add(&second, &Listener::Kind);
  // The call above already logged first:kind, so the log is cleared to show that one raise asks
  // both handlers although only the last answer is kept.
  log.clear();
  EXPECT_EQ(vehicle.customerType(), "spy");
  EXPECT_THAT(log, ElementsAre("first:kind", "second:kind"));

  // No frame is run after Destroy, so the owner has to be skipped at once and the answer falls
  // back from spy to cop.
  rt.Destroy(second);
  EXPECT_EQ(vehicle.customerType(), "cop");

  // Handlers remain listed but none runs, so there is no answer.
  rt.Destroy(first);
  EXPECT_EQ(vehicle.customerType(), std::nullopt);
}

TEST_F(HubEventTest, AHandlerThatThrowsIsLoggedAndTheOthersStillRun) {
  Listener& broken = MakeListener("broken");
  Listener& ui = MakeListener("ui");
  game.ShowLevelFailDialog.Add(broken, [] { throw std::runtime_error("dialog missing"); });
  game.ShowLevelFailDialog.Add(ui, [&] { ui.Note("open fail dialog"); });
  game.ShowLevelFailDialog.Raise();
  EXPECT_THAT(log, ElementsAre("ui:open fail dialog"));

  Listener& first = MakeListener("first");
  first.kind = "cop";
  vehicle.customerType.Add(&first, &Listener::Kind);
  // The throwing handler is last in order, yet it must not wipe out the cop answer that the first
  // handler gave before it.
  vehicle.customerType.Add(broken, []() -> std::string { throw std::runtime_error("no kind"); });
  EXPECT_EQ(vehicle.customerType(), "cop") << "the answer of the last handler that answered";
}

TEST_F(HubEventTest, CustomerTypeCanAnswerWithAnEmptyText) {
  Listener& manager = MakeListener("manager");
  // The listener's kind is left at its default, so the handler does answer, with empty text. That
  // has to stay distinct from the case where nobody answers.
  vehicle.customerType.Add(&manager, &Listener::Kind);

  const std::optional<std::string> kind = vehicle.customerType();

  ASSERT_TRUE(kind.has_value());
  EXPECT_EQ(*kind, "");
}

TEST_F(HubEventTest, HandlerAddedDuringARaiseRunsFromTheNextRaise) {
  struct Subscriber {
    Listener* outer;
    Listener* late;
    bool added;
  } state{&MakeListener("outer"), &MakeListener("late"), false};
  // Two pointers only, so the handler is stored inline: storage that moved it while it runs would show up here.
  game.ShowCoinBar.Add(*state.outer, [this, &state] {
    state.outer->Note("run");
    // On the second raise the flag is already set, so the handler only notes its run and adds
    // nothing; otherwise another forty subscriptions would follow.
    if (state.added) return;
    state.added = true;
    for (int i = 0; i < 40; ++i) {
      Listener* late = state.late;
      // The pointer and the counter are captured by value because both locals are gone by the time
      // these handlers run.
      game.ShowCoinBar.Add(*late, [late, i] { late->Note(std::to_string(i)); });
    }
    // Reads through the captured reference after forty additions, which works only if the running
    // handler's own storage is still intact.
    state.outer->Note("added");
  });

  game.ShowCoinBar();
  EXPECT_THAT(log, ElementsAre("outer:run", "outer:added"));

  log.clear();
  game.ShowCoinBar();
  // One line from the outer handler plus forty from the late ones, numbered 0 to 39 in the order
  // they were added.
  ASSERT_EQ(log.size(), 41u);
  EXPECT_EQ(log.front(), "outer:run");
  EXPECT_EQ(log[1], "late:0");
  EXPECT_EQ(log.back(), "late:39");
}

TEST_F(HubEventTest, MemberOperationsMayTakeConstReferences) {
  Listener& manager = MakeListener("manager");
  // The event passes std::string by value while the member takes a const reference; the
  // subscription must still be accepted and deliver the text.
  vehicle.PlayCutScene.Add(&manager, &Listener::OnCutScene);
  game.ManageCoinBar.Add(&manager, &Listener::OnCoins);

  vehicle.PlayCutScene("spy", false);
  game.ManageCoinBar(100);

  EXPECT_THAT(log, ElementsAre("manager:cut spy leave", "manager:coins 100"));
}

// Satisfied only when the Add call compiles for the given owner and operation, so a rejected
// signature becomes a false value instead of a build error.
template <class Event, class Op>
concept Subscribable = requires(Event& event, Listener* owner, Op op) {
  event.Add(owner, op);
};

// A member operation has to match the event's arguments, not merely convert from them.
static_assert(Subscribable<HubEvent<void(int)>, void (Listener::*)(int)>);
// The three refusals cover a float that would narrow to int, a member that leaves out the bool
// argument, and a member that wants a mutable reference.
static_assert(!Subscribable<HubEvent<void(float)>, void (Listener::*)(int)>);
static_assert(!Subscribable<HubEvent<void(std::string, bool)>, void (Listener::*)(const std::string&)>);
static_assert(!Subscribable<HubEvent<void(bool)>, void (Listener::*)(bool&)>);

TEST_F(HubEventTest, CopiedHubStartsWithoutHandlers) {
  Listener& ui = MakeListener("ui");
  game.ShowLevelFailDialog.Add(ui, [&] { ui.Note("fail"); });

  // The copied component gets its own event: the name is carried over, but the handler subscribed
  // on the original is not.
  engine::SceneObject& copy = rt.Copy(hubs);
  auto* copied = copy.GetComponent<GameDelegates>();
  ASSERT_NE(copied, nullptr);
  copied->ShowLevelFailDialog();

  EXPECT_THAT(log, IsEmpty());
  EXPECT_EQ(copied->ShowLevelFailDialog.EventName(), "ShowLevelFailDialog");
}

struct OwnerCase {
  const char* name;
  std::function<void(engine::Runtime&, Listener&)> act;
  bool stillHeard;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages.
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class HubOwnerTest : public ::testing::TestWithParam<OwnerCase> {
 protected:
  std::vector<std::string> log;
  engine::Runtime rt;
  GameDelegates& game = rt.CreateObject("Hubs").AddComponent<GameDelegates>();
};

TEST_P(HubOwnerTest, OnlyDestroyedOwnersAreSkipped) {
  Listener& before = rt.CreateObject("before").AddComponent<Listener>(&log, "before");
  Listener& owner = rt.CreateObject("owner").AddComponent<Listener>(&log, "owner");
  Listener& after = rt.CreateObject("after").AddComponent<Listener>(&log, "after");
  // The owner under test is subscribed in the middle, so skipping it must leave the neighbours on
  // both sides running in order.
  for (Listener* l : {&before, &owner, &after}) game.ManageCoinBar.Add(l, &Listener::OnCoins);
  rt.Frame(1.0 / 60);

  GetParam().act(rt, owner);
  game.ManageCoinBar(5);

  if (GetParam().stillHeard)
    EXPECT_THAT(log, ElementsAre("before:coins 5", "owner:coins 5", "after:coins 5"));
  else
    EXPECT_THAT(log, ElementsAre("before:coins 5", "after:coins 5"));
}

// The ThisFrame cases raise straight after Destroy, while the FrameEnd cases run a frame first.
// Disabled or inactive owners must still hear the event. Case names become part of the test names,
// so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Owners, HubOwnerTest,
    ::testing::Values(
        OwnerCase{"ComponentDestroyedThisFrame", [](engine::Runtime& rt, Listener& l) { rt.Destroy(l); }, false},
        OwnerCase{"ObjectDestroyedThisFrame", [](engine::Runtime& rt, Listener& l) { rt.Destroy(l.Object()); }, false},
        OwnerCase{"ComponentFreedAtFrameEnd",
                  [](engine::Runtime& rt, Listener& l) {
                    rt.Destroy(l);
                    rt.Frame(1.0 / 60);
                  },
                  false},
        OwnerCase{"ObjectFreedAtFrameEnd",
                  [](engine::Runtime& rt, Listener& l) {
                    rt.Destroy(l.Object());
                    rt.Frame(1.0 / 60);
                  },
                  false},
        OwnerCase{"ComponentDisabled", [](engine::Runtime&, Listener& l) { l.SetEnabled(false); }, true},
        OwnerCase{"ObjectInactive", [](engine::Runtime&, Listener& l) { l.Object().SetActive(false); }, true}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

}  // namespace
