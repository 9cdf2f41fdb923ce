// The ads configuration document: parsing, what makes a document usable, network flags and lookups.
#include "mediation/placeholder_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"

namespace quantora {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

// A usable document: every record the package reads, each format on the given networks.
nlohmann::json Document(int inter = kNetworkA, int rv = kNetworkA, int banner = kNetworkA, int medRect = kNetworkA) {
  nlohmann::json doc;
  // Name repeats the record's key, so a lookup test can tell from Name which record it was given.
  for (int i = 0; i < kPlaceholderCount; ++i)
    doc[RecordKey(i)] = {{"Name", RecordKey(i)},
                         {"Inter", {{"Enabled", true}, {"Network", inter}}},
                         {"RV", {{"Enabled", true}, {"Network", rv}}}};
  // Banners and medium rectangles share one record but have their own networks, which lets a test
  // put them on different ones.
  doc["BannerAds"] = {{"SimpleBanner", {{"Enabled", true}, {"Network", banner}}},
                      {"MedRect", {{"Enabled", true}, {"Network", medRect}}}};
  doc["OpenAds"] = {{"OpenAd", {{"Enabled", true}, {"Network", kNetworkA}}}};
  doc["RVInters"] = {{"RVInter", {{"Enabled", true}, {"Network", kNetworkA}}}};
  // 45 and 4 differ from the parser's defaults of 30 and 7, so a test can tell a value read from
  // the document from a default.
  doc["Configs"] = {{"Config", {{"SDK_adTimerInter", 45}, {"UserReviewLevelNo", 4}}}};
  return doc;
}

// A runtime whose content folder holds the given built-in document (or none).
class Reader : public ::testing::Test {
 protected:
  explicit Reader(std::optional<nlohmann::json> builtIn = Document()) {
    // The process id and test name keep tests running at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("ads-config-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // The file is read when getfromFile is called, not here, so a test may overwrite it before
    // that call.
    if (builtIn) std::ofstream(dir_ / "AdsConfig.json") << builtIn->dump();
    engine::Runtime::Options options;
    options.contentDir = dir_;
    rt_ = std::make_unique<engine::Runtime>(std::move(options));
    // The hook captures this fixture, so log lines land in `logged`, where tests check both that a
    // reason was given and that a good path stayed silent.
    reader().log = [this](const std::string& line) { logged.push_back(line); };
  }
  ~Reader() override {
    // The runtime goes first, as the folder removed next is its content folder.
    rt_.reset();
    fs::remove_all(dir_);
  }
  PlaceholderReader& reader() { return PlaceholderReader::Instance(); }

  fs::path dir_;
  std::unique_ptr<engine::Runtime> rt_;
  std::vector<std::string> logged;
};

TEST(AdsConfig, AnAdTypeWithNoKeysTakesEveryDefault) {
  // Config is present but empty, so each value checked on it comes from AdType's defaults. Menu
  // has only Inter, which shows that an absent sub-record stays absent and is not filled with
  // defaults.
  auto root = ParseAdsConfig(R"({"Configs": {"Config": {}}, "Menu": {"Inter": {"Enabled": true}}})");
  ASSERT_TRUE(root.has_value());
  const AdType& config = *root->Record(SharedRecord::Configs)->Config;
  EXPECT_EQ(config.SDK_adTimerInter, 30);
  EXPECT_EQ(config.SDKAdBreakTimer, 90);
  EXPECT_EQ(config.UserReviewLevelNo, 7);
  EXPECT_EQ(config.SDKmaxWaitToShowOpenAd, 7);
  EXPECT_TRUE(config.SDKEnableLogs);
  EXPECT_TRUE(config.byPassCutomRateUsDialog);
  EXPECT_FALSE(config.Enabled);
  EXPECT_TRUE(root->Record(Placeholders::Menu)->Inter->Enabled);
  EXPECT_FALSE(root->Record(Placeholders::Menu)->RV.has_value()) << "a sub-record the text lacks is absent";
  EXPECT_FALSE(root->Record(Placeholders::Selection).has_value());
}

TEST(AdsConfig, MalformedOrHostileTextsAreRefusedWithTheirReason) {
  // Forty balanced brackets are valid JSON, so the refusal is for depth. The root is an array too,
  // yet depth is the reason given, so depth is checked before the root's type.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  // The text around the x's adds 12 bytes, which puts the document just over the limit.
  const std::string huge = "{\"Name\": \"" + std::string(kMaxDocumentBytes, 'x') + "\"}";
  struct Case {
    std::string text;
    const char* reason;
  };
  // Type errors name the full path of the value, as in Menu.RV.Network. The NUL case passes its
  // length, 18 (15 for the object, 1 for the NUL, 2 for the braces), because a plain literal would
  // end at the NUL and leave a valid document.
  const std::vector<Case> cases = {
      {"", "not valid JSON"},
      {"{\"Default\": ", "not valid JSON"},
      {"[1, 2]", "not a JSON object"},
      {"\"AdsConfig\"", "not a JSON object"},
      {deep, "nests deeper"},
      {"{\"Default\": {\"Inter\": {\"Enabled\": \"yes\"}}}", "Default.Inter.Enabled is not true or false"},
      {"{\"Menu\": {\"RV\": {\"Network\": 2.5}}}", "Menu.RV.Network is not a whole number"},
      {"{\"Menu\": {\"RV\": {\"Network\": 99999999999}}}", "out of range"},
      {"{\"Shop\": []}", "Shop is not an object"},
      {"{\"Shop\": {\"Name\": 3}}", "Shop.Name is not text"},
      {std::string("{\"Default\": {}}\0{}", 18), "NUL"},
      {huge, "larger than"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a reason left by an earlier case cannot satisfy a later
    // one.
    std::string error;
    EXPECT_FALSE(ParseAdsConfig(c.text, &error).has_value()) << c.text.substr(0, 60);
    EXPECT_THAT(error, HasSubstr(c.reason)) << c.text.substr(0, 60);
  }
  // The value under the unknown key is not checked either: it holds an array where a known
  // record's sub-record must be an object.
  EXPECT_TRUE(ParseAdsConfig("{\"Unknown\": {\"Anything\": [1]}}").has_value()) << "unknown keys are ignored";
}

TEST(AdsConfig, ADocumentIsUsableOnlyWithEveryRecordThePackageReads) {
  EXPECT_EQ(MissingForUse(*ParseAdsConfig(Document().dump())), "");
  nlohmann::json doc = Document();
  // Parsing still accepts these gaps; only MissingForUse reports them. Erasing the whole OpenAds
  // record is reported as the sub-record needed from it, OpenAds.OpenAd, and the list follows the
  // document's own order, not the order of erasing.
  doc.erase("OpenAds");
  doc["Configs"].erase("Config");
  doc["Default"].erase("RV");
  EXPECT_EQ(MissingForUse(*ParseAdsConfig(doc.dump())), "Default.RV, OpenAds.OpenAd, Configs.Config");
}

TEST_F(Reader, TheBuiltInDocumentBecomesCurrentWithItsSettingsAndFlags) {
  ASSERT_TRUE(reader().getfromFile());
  ASSERT_TRUE(reader().Settings().has_value());
  EXPECT_EQ(reader().Settings()->adTimerInter, 45);
  EXPECT_EQ(reader().Settings()->UserReviewLevelNo, 4);
  // The document does not set this one, so 7 is the parser's default carried through to the
  // settings.
  EXPECT_FLOAT_EQ(reader().Settings()->maxWaitToShowOpenAd, 7.0f);
  EXPECT_TRUE(reader().areInterNetworkA);
  EXPECT_FALSE(reader().areInterNetworkB);
  EXPECT_TRUE(logged.empty());
}

TEST_F(Reader, RemoteDocumentsReplaceTheCurrentOneOnlyWhenUsable) {
  ASSERT_TRUE(reader().getfromFile());
  // On network B on purpose: if flags were gathered before the document was found unusable,
  // areInterNetworkB would turn true below.
  nlohmann::json noOpenAds = Document(kNetworkB);
  noOpenAds.erase("OpenAds");
  const std::string shortText(49, ' ');
  EXPECT_FALSE(reader().setRemoteJson(shortText));
  EXPECT_FALSE(reader().setRemoteJson("{\"Default\": {\"Inter\": {\"Enabled\": true}}, \"Configs\": {}}"));
  EXPECT_FALSE(reader().setRemoteJson(noOpenAds.dump()));
  // Longer than fifty characters, so that it is refused by the parser and not for its length,
  // unlike the 49 spaces above.
  EXPECT_FALSE(reader().setRemoteJson("{ this is not a document, but it is longer than fifty characters }"));
  EXPECT_EQ(reader().Settings()->adTimerInter, 45) << "the last good document stays";
  EXPECT_FALSE(reader().areInterNetworkB) << "an unused document adds no flag";
  EXPECT_THAT(logged, Contains(HasSubstr("(it lacks OpenAds.OpenAd); the current one stays")));
  EXPECT_THAT(logged, Contains(HasSubstr("not valid JSON")));

  // Interstitial and rewarded ads move to network B here. The settings are replaced, 45 by 60, but
  // the network A flags from the built-in document stay set beside the new ones.
  nlohmann::json remote = Document(kNetworkB, kNetworkB);
  remote["Configs"]["Config"]["SDK_adTimerInter"] = 60;
  ASSERT_TRUE(reader().setRemoteJson(remote.dump()));
  EXPECT_EQ(reader().Settings()->adTimerInter, 60);
  EXPECT_TRUE(reader().areInterNetworkA && reader().areInterNetworkB) << "flags accumulate over documents";
  EXPECT_TRUE(reader().areRewardedNetworkA && reader().areRewardedNetworkB);
}

TEST_F(Reader, EveryRecordAndSubRecordSetsItsOwnNetworkFlags) {
  // Network 0 is neither network, so interstitial and rewarded flags can come only from the
  // records changed below or from shared ones.
  nlohmann::json doc = Document(0, 0, kNetworkA, kNetworkB);
  doc["Menu"]["Inter"]["DoubleAds"] = true;  // early in the walk
  doc["Shop"]["Inter"]["Network"] = kNetworkB;
  doc["RVInters"]["RV"] = {{"Network", kNetworkA}};  // shared records count like placements
  std::ofstream(dir_ / "AdsConfig.json") << doc.dump();
  ASSERT_TRUE(reader().getfromFile());
  EXPECT_TRUE(reader().DoubleAdsEnabled);
  EXPECT_TRUE(reader().areInterNetworkB) << "a later placement's interstitial network still loads";
  EXPECT_FALSE(reader().areInterNetworkA);
  EXPECT_TRUE(reader().areRewardedNetworkA);
  EXPECT_TRUE(reader().areBannerNetworkA) << "banners on one network";
  EXPECT_TRUE(reader().areBannerNetworkB) << "and medium rectangles on the other";

  // Flags accumulate, so the reader used above could not show which flags this root sets. Walking
  // the root directly also skips the check for a usable document, which this one would not pass.
  PlaceholderReader fresh;
  Root code3;
  Placeholder secondUnitOnly;
  secondUnitOnly.Name = "Default";
  // This code asks for a second interstitial unit: it turns on DoubleAdsEnabled but does not count
  // as network B's ordinary interstitial.
  secondUnitOnly.Inter = AdType{.Network = kNetworkBSecondInterstitial};
  code3.records[0] = secondUnitOnly;
  fresh.TraverseRoot(code3);
  EXPECT_TRUE(fresh.DoubleAdsEnabled);
  EXPECT_FALSE(fresh.areInterNetworkB) << "the second unit alone";
}

TEST_F(Reader, PlacementLookupsFallBackToDefaultForWhatTheCallerReads) {
  // Without a document there is no Default record to fall back to, so callers must be ready for
  // null.
  EXPECT_EQ(reader().getPlceHolderObj(Placeholders::Menu), nullptr) << "no document yet";
  nlohmann::json doc = Document();
  // The document is still accepted with these gaps, because Default stands in for what another
  // placement lacks.
  doc["Reward"].erase("RV");
  doc["Reward"]["Inter"]["Network"] = kNetworkB;
  doc.erase("Shop");
  std::ofstream(dir_ / "AdsConfig.json") << doc.dump();
  ASSERT_TRUE(reader().getfromFile());
  // Lookups return pointers into the current document, so results are compared by address. No
  // other document is loaded in this test, which keeps the pointer valid.
  const Placeholder* defaults = &*reader().Current()->Record(Placeholders::Default);

  EXPECT_EQ(reader().getPlceHolderObj(Placeholders::Reward, AdFormat::Inter)->Name, "Reward");
  EXPECT_TRUE(logged.empty());
  // The same placement gave its own record for Inter above; the fallback depends on the format
  // asked for, and each fallback logs its reason.
  EXPECT_EQ(reader().getPlceHolderObj(Placeholders::Reward, AdFormat::RV), defaults);
  EXPECT_THAT(logged.back(), HasSubstr("Meanwhile returning Default Placeholder: Exception is \"Reward\" has no RV"));
  EXPECT_EQ(reader().getPlceHolderObj(Placeholders::Shop), defaults);
  EXPECT_THAT(logged.back(), HasSubstr("\"Shop\" is missing"));
  // Numbers that match no placement, below the first or past the last, also give Default instead
  // of reading outside the records.
  for (int outside : {-1, 14, 1000}) EXPECT_EQ(reader().getPlceHolderObj(static_cast<Placeholders>(outside)), defaults);
}

TEST_F(Reader, SharedRecordsAreFoundByTheirRecordNamesOnly) {
  ASSERT_TRUE(reader().getfromFile());
  const Root& root = *reader().Current();
  EXPECT_EQ(reader().getPlceHolderObj(std::string("BannerAds")), &*root.Record(SharedRecord::BannerAds));
  // "Mrect" is a second name for the BannerAds record, which holds the MedRect sub-record;
  // "MedRect" itself is not accepted.
  EXPECT_EQ(reader().getPlceHolderObj(std::string("Mrect")), &*root.Record(SharedRecord::BannerAds));
  EXPECT_EQ(reader().getPlceHolderObj(std::string("OpenAds")), &*root.Record(SharedRecord::OpenAds));
  EXPECT_EQ(reader().getPlceHolderObj(std::string("RVInters")), &*root.Record(SharedRecord::RVInters));
  EXPECT_EQ(reader().getPlceHolderObj(std::string("Configs")), &*root.Record(SharedRecord::Configs));
  // Unlike placement lookups, an unknown name gives null with no fallback, and case matters:
  // "configs" is not "Configs".
  for (const char* other : {"MedRect", "Default", "Menu", "configs", ""})
    EXPECT_EQ(reader().getPlceHolderObj(std::string(other)), nullptr) << other;
}

class ReaderWithoutBuiltIn : public Reader {
 protected:
  // The explicit nullopt replaces the default argument, so the folder exists but holds no
  // AdsConfig.json.
  ReaderWithoutBuiltIn() : Reader(std::nullopt) {}
};

TEST_F(ReaderWithoutBuiltIn, AMissingBuiltInDocumentIsLoggedAndLeavesNoDocument) {
  EXPECT_FALSE(reader().getfromFile());
  EXPECT_FALSE(reader().Current().has_value());
  EXPECT_FALSE(reader().Settings().has_value());
  EXPECT_THAT(logged, Contains(HasSubstr("\"AdsConfig\" is missing")));
}

TEST(AdsConfig, TheShippedDocumentIsUsableWithBothNetworksAndAThirtySecondInterval) {
  engine::Runtime rt;  // the content folder the build knows
  PlaceholderReader& reader = PlaceholderReader::Instance();
  // This checks shipped content, not parsing: a change to the interval or the networks in that
  // document has to be matched here.
  ASSERT_TRUE(reader.getfromFile());
  EXPECT_EQ(reader.Settings()->adTimerInter, 30);
  EXPECT_TRUE(reader.areInterNetworkA && reader.areInterNetworkB);
  EXPECT_TRUE(reader.areRewardedNetworkA && reader.areRewardedNetworkB);
  EXPECT_TRUE(reader.areBannerNetworkA && reader.areBannerNetworkB);
  // Stricter than the reader, which would accept a document that leaves some placements to
  // Default.
  for (int i = 0; i < kPlaceholderCount; ++i)
    EXPECT_TRUE(reader.Current()->records[static_cast<std::size_t>(i)].has_value()) << RecordKey(i);
}

TEST(AdsConfig, PlacementNamesRoundTrip) {
  for (int i = 0; i < kPlaceholderCount; ++i) {
    const auto p = static_cast<Placeholders>(i);
    EXPECT_EQ(PlaceholderFromName(PlaceholderName(p)), p);
  }
  // A number outside the enum is named "Default", in line with the lookup's fallback. The way back
  // is strict: the name of a shared record gives no placement at all.
  EXPECT_STREQ(PlaceholderName(static_cast<Placeholders>(99)), "Default");
  EXPECT_FALSE(PlaceholderFromName("BannerAds").has_value());
}

}  // namespace
}  // namespace quantora
