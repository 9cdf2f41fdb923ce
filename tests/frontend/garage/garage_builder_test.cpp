/*
 * Checks the garage that BuildGarage makes and the parser of the garage document. The GarageScene
 * tests load the menu scene first, because garage_ is filled only while that scene is built, and
 * then look at the controller's objects or press buttons by the name of their operation. The
 * GarageDocument tests need no scene: they parse the shipped text or a broken one written here.
 */
#include "frontend/garage/garage_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/garage/cars_stats.h"
#include "frontend/garage/garage_document.h"
#include "frontend/garage/garage_fixture.h"
#include "frontend/garage/vehicle_anim_handler.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/ui/ui_rect.h"

namespace taxitest {
namespace {

TEST_F(GarageScene, TheBuiltGarageIsInactiveWithEightTaxisOnTheirOwnMeshesInARow) {
  rt_.Scenes().Load("MainMenu");
  rt_.Frame(kFrame);
  ASSERT_NE(garage_.screen, nullptr);
  EXPECT_FALSE(garage_.screen->ActiveSelf());
  ASSERT_EQ(G().Cars.size(), 8u);
  ASSERT_EQ(G().PlaneHighLighter.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    engine::SceneObject* car = G().Cars[i].Get();
    ASSERT_NE(car, nullptr);
    EXPECT_NE(car->GetComponent<taxi::CarsStats>(), nullptr);
    auto* body = car->GetComponentInChildren<engine::graphics::MeshRenderer>(true);
    ASSERT_NE(body, nullptr) << i;
    ASSERT_TRUE(body->GetMesh()) << i;
    EXPECT_FALSE(body->Materials().empty()) << i;
    // Each taxi is compared with the one before it, so prices rise strictly along the row; with
    // taxi 0 free, every other taxi costs something.
    if (i > 0) {
      EXPECT_GT(Price(static_cast<int>(i)), Price(static_cast<int>(i) - 1));
      EXPECT_GT(engine::Vec3::Distance(car->WorldPosition(), G().Cars[i - 1]->WorldPosition()), 4.0f);
    }
  }
  EXPECT_EQ(Price(0), 0);
  EXPECT_TRUE(G().screenLayer);
  EXPECT_TRUE(G().buttonSound);
}

TEST_F(GarageScene, EveryGarageButtonIsReachableByItsOperationOnceShown) {
  Open();
  // With no coins, BuyTaxi on a locked taxi brings up the not-enough panel, and only then can
  // HideNotEnoughCoins be pressed.
  rt_.Settings().SetInt("MyCoins", 0);
  for (const char* op : {"RightArrowButton", "LeftArrowButton", "SelectButtonClicked"})
    EXPECT_TRUE(engine::ui::FindPressable(rt_, std::string("VehicleSelectionController.") + op, std::nullopt)) << op;
  Open();
  ASSERT_TRUE(Press("RightArrowButton"));
  EXPECT_TRUE(Press("BuyTaxi"));
  EXPECT_TRUE(Press("HideNotEnoughCoins"));
  // Switched on by hand, so the next press tests the button's binding and not the rule for showing
  // it.
  G().Rewared_Button->SetActive(true);
  EXPECT_TRUE(Press("Unlock_Car_By_Rewarded"));
  EXPECT_TRUE(Press("BackButtonClicked"));
}

TEST_F(GarageScene, TheArrowsSlideInFromOffScreen) {
  Open();
  auto* slide = garage_.screen->GetComponentInChildren<taxi::VehicleAnimHandler>(true);
  ASSERT_NE(slide, nullptr);
  auto x = [](const engine::ObjectRef& o) { return o->GetComponent<engine::ui::UiRect>()->AnchoredPosition().x; };
  EXPECT_FLOAT_EQ(x(slide->LeftButton), x(slide->L1));
  // speed counts as seconds here: the run covers 0.2 s of waiting, the slide itself and 0.1 s to
  // spare.
  Run(0.2 + slide->speed + 0.1);
  EXPECT_FLOAT_EQ(x(slide->LeftButton), x(slide->LeftButtonPos));
  EXPECT_FLOAT_EQ(x(slide->RightButton), x(slide->RightButtonPos));
  slide->MoveBack();
  EXPECT_FLOAT_EQ(x(slide->LeftButton), x(slide->L1));
  EXPECT_FLOAT_EQ(x(slide->RightButton), x(slide->R1));
  // After MoveBack the arrows must wait off screen for longer than this 0.9 s; only the next run
  // brings them in.
  Run(0.9);
  EXPECT_FLOAT_EQ(x(slide->RightButton), x(slide->R1));
  Run(0.2 + slide->speed);
  EXPECT_FLOAT_EQ(x(slide->RightButton), x(slide->RightButtonPos));
}

TEST(GarageDocument, TheShippedDocumentReadsAsEightTaxis) {
  engine::Runtime rt;
  const std::optional<std::string> text = rt.Content().LoadText("garage/garage");
  ASSERT_TRUE(text);
  std::string error;
  const auto doc = taxi::ParseGarageDocument(*text, &error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(doc->taxis.size(), 8u);
}

TEST(GarageDocument, ABrokenDocumentIsRefusedSayingWhere) {
  // A valid entry, so a case built from it can fail only through the mistake planted beside it.
  const std::string taxi = R"({"price": 10, "fov": 40, "acceleration": 0.5, "control": 0.5, "strength": 0.5,
                               "position": [0, 0, 0]})";
  struct Case {
    std::string text;
    const char* where;
  };
  // Each case has one mistake and the part of the message that must name it. Indexes count from
  // zero, so a bad price in the second taxi is reported as taxis[1].price.
  const Case cases[] = {
      {"[", "not JSON"},
      {R"({"taxis": []})", "taxis"},
      {R"({"cars": [)" + taxi + "]}", "unknown key \"cars\""},
      {R"({"taxis": [{"fov": 40, "acceleration": 0.5, "control": 0.5, "strength": 0.5, "position": [0, 0, 0]}]})",
       "taxis[0]: missing \"price\""},
      {R"({"taxis": [)" + taxi + "," + R"({"price": -1, "fov": 40, "acceleration": 0.5, "control": 0.5,
        "strength": 0.5, "position": [0, 0, 0]}]})",
       "taxis[1].price"},
      {R"({"taxis": [{"price": 1, "fov": 40, "acceleration": 1.5, "control": 0.5, "strength": 0.5,
        "position": [0, 0, 0]}]})",
       "taxis[0].acceleration"},
      {R"({"taxis": [{"price": 1, "fov": 40, "acceleration": 0.5, "control": 0.5, "strength": 0.5,
        "position": [0, 0]}]})",
       "taxis[0].position"},
      {R"({"taxis": [)" + taxi + R"(], "camera": {"offset": [0, 1, "x"]}})", "camera.offset[2]"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(taxi::ParseGarageDocument(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
  // Nine valid entries joined by commas: only their number is wrong, and the shipped document
  // shows that eight are accepted.
  std::string nine = R"({"taxis": [)";
  for (int i = 0; i < 9; ++i) nine += (i ? "," : "") + taxi;
  std::string error;
  EXPECT_FALSE(taxi::ParseGarageDocument(nine + "]}", &error));
}

}  // namespace
}  // namespace taxitest
