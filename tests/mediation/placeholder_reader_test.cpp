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
  // Each placement gets both an interstitial and a rewarded sub-record, so dropping one key with
  // erase is enough to make a document that lacks exactly that part.
  nlohmann::json doc;
  for (int i = 0; i < kPlaceholderCount; ++i)
    doc[RecordKey(i)] = {{"Name", RecordKey(i)},
                         {"Inter", {{"Enabled", true}, {"Network", inter}}},
                         {"RV", {{"Enabled", true}, {"Network", rv}}}};
  // Banners and medium rectangles share one record but take separate networks, so a test can put
  // them on different ones. OpenAds and RVInters below stay on kNetworkA whatever arguments are
  // given.
  doc["BannerAds"] = {{"SimpleBanner", {{"Enabled", true}, {"Network", banner}}},
                      {"MedRect", {{"Enabled", true}, {"Network", medRect}}}};
  doc["OpenAds"] = {{"OpenAd", {{"Enabled", true}, {"Network", kNetworkA}}}};
  doc["RVInters"] = {{"RVInter", {{"Enabled", true}, {"Network", kNetworkA}}}};
  // Both numbers differ from the parser's defaults (30 and 7). A test that reads 45 or 4 therefore
  // knows that the value came out of the document and was not filled in.
  doc["Configs"] = {{"Config", {{"SDK_adTimerInter", 45}, {"UserReviewLevelNo", 4}}}};
  return doc;
}

// A runtime whose content folder holds the given built-in document (or none).
class Reader : public ::testing::Test {
 protected:
  // A derived fixture passes std::nullopt to get an empty content folder; leaving the argument out
  // gives the usable document, since the default applies only then.
  explicit Reader(std::optional<nlohmann::json> builtIn = Document()) {
    // The process id and the test name make the folder unique, so tests run in parallel processes
    // neither read nor delete one another's AdsConfig.json.
    dir_ = fs::temp_directory_path() / ("ads-config-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the runtime is built on the folder.
    if (builtIn) std::ofstream(dir_ / "AdsConfig.json") << builtIn->dump();
    engine::Runtime::Options options;
    options.contentDir = dir_;
    rt_ = std::make_unique<engine::Runtime>(std::move(options));
    // The hook captures this fixture and appends to its own vector, so the log checks in a test
    // see only what was logged since the fixture was built or since the test last cleared the
    // vector.
    reader().log = [this](const std::string& line) { logged.push_back(line); };
  }
  ~Reader() override {
    // The runtime has to go first, while its folder and the vector behind the log hook still
    // exist. Left to the member order, logged would be destroyed before rt_, because members are
    // destroyed in reverse order of declaration.
    rt_.reset();
    fs::remove_all(dir_);
  }
  PlaceholderReader& reader() { return PlaceholderReader::Instance(); }

  fs::path dir_;
  std::unique_ptr<engine::Runtime> rt_;
  std::vector<std::string> logged;
};

TEST(AdsConfig, AnAdTypeWithNoKeysTakesEveryDefault) {
  // Config is present but empty, which is not the same as absent: a present sub-record is built
  // with its defaults, while Menu.RV and the whole Selection record, which the text does not name,
  // stay without a value.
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
  // Forty nested arrays are well-formed JSON, but the outermost value is not an object either.
  // Expecting "nests deeper" thus also fixes the order of the checks: depth is reported ahead of
  // the wrong top-level type.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  // The wrapping text adds 12 characters to the kMaxDocumentBytes of filler, so the document is
  // just over the limit and otherwise valid; only its size can be the reason for refusing it.
  const std::string huge = "{\"Name\": \"" + std::string(kMaxDocumentBytes, 'x') + "\"}";
  struct Case {
    std::string text;
    const char* reason;
  };
  // Type errors name the full path of the key, such as Menu.RV.Network for 2.5. The NUL case
  // passes its length, 18 (15 characters, the NUL, then 2 more), because a string built from the
  // bare literal would end at the NUL and be a valid document.
  const std::vector<Case> cases = {
      {"", "not valid JSON"},
      {"{\"Default\": ", "not valid JSON"},
      {"[1, 2]", "not a JSON object"},
      {"\"AdsConfig\"", "not a JSON object"},
      {deep, "nests deeper"},
      {"{\"Default\": {\"Inter\": {\"Enabled\": \"yes\"}}}", "Default.Inter.Enabled is not true or false"},
      {"{\"Menu\": {\"RV\": {\"Network\": 2.5}}}", "Menu.RV.Network is not a whole number"},
      {"{\"Shop\": []}", "Shop is not an object"},
      {"{\"Shop\": {\"Name\": 3}}", "Shop.Name is not text"},
      {std::string("{\"Default\": {}}\0{}", 18), "NUL"},
      {huge, "larger than"},
  };
  // The error string is new for each case, so a reason left by an earlier text cannot satisfy a
  // later one. Failure messages show 60 characters at most, which keeps the huge text out of the
  // output.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseAdsConfig(c.text, &error).has_value()) << c.text.substr(0, 60);
    EXPECT_THAT(error, HasSubstr(c.reason)) << c.text.substr(0, 60);
  }
  EXPECT_TRUE(ParseAdsConfig("{\"Unknown\": {\"Anything\": [1]}}").has_value()) << "unknown keys are ignored";
}

struct RangeCase {
  const char* record;  // where the package reads the key
  const char* format;
  const char* key;
  double lowest, highest;  // the stated range (docs/deployment.md: remote values)
};

// Each whole-number key at both ends of its range is taken; one past either end is refused with a log line, the
// rest of that document is still applied, and the key keeps its last good value.
TEST_F(Reader, EveryNumberOutsideItsRangeIsRefusedAndTheLastGoodValueStays) {
  const RangeCase cases[] = {
      {"Menu", "RV", "Network", 0, 3},
      {"Menu", "Inter", "StartFromSession", 0, 1e6},
      {"OpenAds", "OpenAd", "LaunchOpenAdSessionNumber", 0, 1e6},
      {"OpenAds", "OpenAd", "ResumeOpenAdSessionNumber", 0, 1e6},
      {"Configs", "Config", "SDK_adTimerInter", 0, 3600},
      {"Configs", "Config", "SDKmaxWaitToShowOpenAd", 0, 30},
      {"Configs", "Config", "UserReviewLevelNo", 1, 10000},
      {"Configs", "Config", "SDKAdBreakTimer", 10, 3600},
      {"Configs", "Config", "SDKAdsCounterForTracking", 1, 1000},
  };
  ASSERT_TRUE(reader().getfromFile());
  // Reads the value the package would see. Menu is a placement and goes through the enum lookup;
  // OpenAds and Configs are not, so they go through the lookup by text. The key is then matched in
  // IntRanges() and read through its member pointer, so a key without an entry there fails the
  // test.
  auto value = [&](const RangeCase& c) -> nlohmann::json {
    const auto placement = PlaceholderFromName(c.record);
    const Placeholder* record = placement ? reader().getPlceHolderObj(*placement, AdFormat::RV)
                                          : reader().getPlceHolderObj(std::string(c.record));
    EXPECT_NE(record, nullptr);
    if (!record) return nullptr;
    for (const IntRange& r : IntRanges())
      if (std::string(r.key) == c.key) {
        for (AdFormat f : {AdFormat::Inter, AdFormat::RV, AdFormat::OpenAd, AdFormat::Config})
          if (std::string(AdFormatKey(f)) == c.format) return (*record->Sub(f)).*r.field;
      }
    ADD_FAILURE() << "no such key " << c.key;
    return nullptr;
  };
  for (const RangeCase& c : cases) {
    for (double good : {c.lowest, c.highest}) {
      // For Menu.RV.Network (0 to 3) the refused values are -1, 4, 2000000000 and -100000, each
      // tried once after a good 0 and once after a good 3. Using both ends as the good value shows
      // that the previous value is kept, not a fixed one.
      for (double bad : {c.lowest - 1, c.highest + 1, 2e9, -1e5}) {
        if (bad >= c.lowest && bad <= c.highest) continue;
        SCOPED_TRACE(std::string(c.record) + "." + c.format + "." + c.key + " good " + std::to_string(good) + " bad " +
                     std::to_string(bad));
        nlohmann::json doc = Document();
        // The cast makes the JSON library write 3 and not 3.0, so the case tests the range and not
        // the form of the number.
        doc[c.record][c.format][c.key] = static_cast<long long>(good);
        ASSERT_TRUE(reader().setRemoteJson(doc.dump())) << "a value at the end of its range is taken";
        EXPECT_EQ(value(c), static_cast<long long>(good));
        // Cleared after the good document, so that the count of one line below belongs to the
        // out-of-range number alone.
        logged.clear();
        doc[c.record][c.format][c.key] = static_cast<long long>(bad);
        doc["Configs"]["Config"]["SDKEnableAdBreak"] = true;  // the rest of the document still counts
        ASSERT_TRUE(reader().setRemoteJson(doc.dump()));
        EXPECT_EQ(value(c), static_cast<long long>(good)) << "the last good value stays";
        EXPECT_TRUE(reader().Settings()->EnableAdBreak);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_THAT(logged[0], HasSubstr(std::string(c.key) + " " + std::to_string(static_cast<long long>(bad))));
        EXPECT_THAT(logged[0], HasSubstr("is refused"));
      }
    }
  }
  // A number written with an exponent is still a whole number, and out of range when it is large.
  nlohmann::json doc = Document();
  doc["Configs"]["Config"]["SDKmaxWaitToShowOpenAd"] = 12;
  ASSERT_TRUE(reader().setRemoteJson(doc.dump()));
  std::string text = doc.dump();
  // The number is swapped in the text because the library would write 2e9 in its own form, without
  // the exponent. dump() puts no space after the colon, which this search text relies on: if it
  // were not found, replace would throw.
  const std::string written = "\"SDKmaxWaitToShowOpenAd\":12";
  text.replace(text.find(written), written.size(), "\"SDKmaxWaitToShowOpenAd\":2e9");
  ASSERT_TRUE(reader().setRemoteJson(text));
  EXPECT_EQ(reader().Settings()->maxWaitToShowOpenAd, 12);
  // The first document read has no last good value: the built-in default of the key holds.
  nlohmann::json first = Document();
  first["Configs"]["Config"]["SDKAdBreakTimer"] = 0;
  std::ofstream(dir_ / "AdsConfig.json") << first.dump();
  // A separate object, since the shared instance still holds good values from the rounds above.
  // Here 0 lies below the lowest value of 10 and nothing came before it, so the default of 90 is
  // what remains.
  PlaceholderReader fresh;
  fresh.log = [this](const std::string& line) { logged.push_back(line); };
  ASSERT_TRUE(fresh.getfromFile());
  EXPECT_EQ(fresh.Settings()->AdBreakTimer, 90);
}

TEST(AdsConfig, ADocumentIsUsableOnlyWithEveryRecordThePackageReads) {
  EXPECT_EQ(MissingForUse(*ParseAdsConfig(Document().dump())), "");
  nlohmann::json doc = Document();
  doc.erase("OpenAds");
  doc["Configs"].erase("Config");
  doc["Default"].erase("RV");
  // The list follows the reader's own order, not the order of the erasures: Default comes first
  // although it was erased last. A record that is gone altogether is reported by the sub-record
  // needed from it, hence OpenAds.OpenAd.
  EXPECT_EQ(MissingForUse(*ParseAdsConfig(doc.dump())), "Default.RV, OpenAds.OpenAd, Configs.Config");
}

TEST_F(Reader, TheBuiltInDocumentBecomesCurrentWithItsSettingsAndFlags) {
  ASSERT_TRUE(reader().getfromFile());
  ASSERT_TRUE(reader().Settings().has_value());
  EXPECT_EQ(reader().Settings()->adTimerInter, 45);
  EXPECT_EQ(reader().Settings()->UserReviewLevelNo, 4);
  // Document() does not set this key, so 7 is the parser's default carried through to the
  // settings, next to the 45 and 4 that the document does set.
  EXPECT_FLOAT_EQ(reader().Settings()->maxWaitToShowOpenAd, 7.0f);
  EXPECT_TRUE(reader().areInterNetworkA);
  EXPECT_FALSE(reader().areInterNetworkB);
  EXPECT_TRUE(logged.empty());
}

TEST_F(Reader, RemoteDocumentsReplaceTheCurrentOneOnlyWhenUsable) {
  ASSERT_TRUE(reader().getfromFile());
  // Interstitials are on kNetworkB here so that a refused document would show: if flags were
  // collected before the check for missing records, areInterNetworkB would turn true below.
  nlohmann::json noOpenAds = Document(kNetworkB);
  noOpenAds.erase("OpenAds");
  const std::string shortText(49, ' ');
  EXPECT_FALSE(reader().setRemoteJson(shortText));
  EXPECT_FALSE(reader().setRemoteJson("{\"Default\": {\"Inter\": {\"Enabled\": true}}, \"Configs\": {}}"));
  EXPECT_FALSE(reader().setRemoteJson(noOpenAds.dump()));
  EXPECT_FALSE(reader().setRemoteJson("{ this is not a document, but it is longer than fifty characters }"));
  EXPECT_EQ(reader().Settings()->adTimerInter, 45) << "the last good document stays";
  EXPECT_FALSE(reader().areInterNetworkB) << "an unused document adds no flag";
  EXPECT_THAT(logged, Contains(HasSubstr("(it lacks OpenAds.OpenAd); the current one stays")));
  EXPECT_THAT(logged, Contains(HasSubstr("not valid JSON")));

  // This document puts interstitials and rewarded ads on kNetworkB only. The kNetworkA flags
  // checked afterwards are left from the built-in document, so replacing the document must not
  // clear them.
  nlohmann::json remote = Document(kNetworkB, kNetworkB);
  remote["Configs"]["Config"]["SDK_adTimerInter"] = 60;
  ASSERT_TRUE(reader().setRemoteJson(remote.dump()));
  EXPECT_EQ(reader().Settings()->adTimerInter, 60);
  EXPECT_TRUE(reader().areInterNetworkA && reader().areInterNetworkB) << "flags accumulate over documents";
  EXPECT_TRUE(reader().areRewardedNetworkA && reader().areRewardedNetworkB);
}

TEST_F(Reader, EveryRecordAndSubRecordSetsItsOwnNetworkFlags) {
  // Network 0 sets neither interstitial flag, so areInterNetworkB can come only from the Shop
  // record changed below. That needs the walk to go on after it has met DoubleAds in Menu.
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

  // Flags accumulate, so this check needs a reader that has walked nothing yet. The tree is built
  // by hand and given to TraverseRoot directly, which leaves parsing and the check for missing
  // records out of it.
  PlaceholderReader fresh;
  Root code3;
  Placeholder secondUnitOnly;
  secondUnitOnly.Name = "Default";
  secondUnitOnly.Inter = AdType{.Network = kNetworkBSecondInterstitial};
  code3.records[0] = secondUnitOnly;
  fresh.TraverseRoot(code3);
  EXPECT_TRUE(fresh.DoubleAdsEnabled);
  EXPECT_FALSE(fresh.areInterNetworkB) << "the second unit alone";
}

TEST_F(Reader, PlacementLookupsFallBackToDefaultForWhatTheCallerReads) {
  EXPECT_EQ(reader().getPlceHolderObj(Placeholders::Menu), nullptr) << "no document yet";
  nlohmann::json doc = Document();
  doc["Reward"].erase("RV");
  doc["Reward"]["Inter"]["Network"] = kNetworkB;
  doc.erase("Shop");
  std::ofstream(dir_ / "AdsConfig.json") << doc.dump();
  ASSERT_TRUE(reader().getfromFile());
  // Points into the reader's current document, so it stays valid only as long as that document is
  // not replaced. Comparing addresses proves that the lookup returned the Default record itself
  // and not an equal one.
  const Placeholder* defaults = &*reader().Current()->Record(Placeholders::Default);

  EXPECT_EQ(reader().getPlceHolderObj(Placeholders::Reward, AdFormat::Inter)->Name, "Reward");
  EXPECT_TRUE(logged.empty());
  // The same placement gives different records depending on the format asked for: Reward has an
  // Inter, so it is returned, but it has no RV, so the caller gets the whole Default record and
  // the reason is logged.
  EXPECT_EQ(reader().getPlceHolderObj(Placeholders::Reward, AdFormat::RV), defaults);
  EXPECT_THAT(logged.back(), HasSubstr("Meanwhile returning Default Placeholder: Exception is \"Reward\" has no RV"));
  EXPECT_EQ(reader().getPlceHolderObj(Placeholders::Shop), defaults);
  EXPECT_THAT(logged.back(), HasSubstr("\"Shop\" is missing"));
  // Numbers that match no placement get Default as well, so a bad cast in a caller never turns
  // into an index outside the records.
  for (int outside : {-1, 14, 1000}) EXPECT_EQ(reader().getPlceHolderObj(static_cast<Placeholders>(outside)), defaults);
}

TEST_F(Reader, SharedRecordsAreFoundByTheirRecordNamesOnly) {
  ASSERT_TRUE(reader().getfromFile());
  const Root& root = *reader().Current();
  EXPECT_EQ(reader().getPlceHolderObj(std::string("BannerAds")), &*root.Record(SharedRecord::BannerAds));
  // BannerAds answers to two names. The second is "Mrect" and not the sub-record's key "MedRect",
  // which the loop below expects to find nothing.
  EXPECT_EQ(reader().getPlceHolderObj(std::string("Mrect")), &*root.Record(SharedRecord::BannerAds));
  EXPECT_EQ(reader().getPlceHolderObj(std::string("OpenAds")), &*root.Record(SharedRecord::OpenAds));
  EXPECT_EQ(reader().getPlceHolderObj(std::string("RVInters")), &*root.Record(SharedRecord::RVInters));
  EXPECT_EQ(reader().getPlceHolderObj(std::string("Configs")), &*root.Record(SharedRecord::Configs));
  // Unlike the lookup by enum, this one has no fallback: placement names, a different letter case
  // and the empty string all give a null pointer, which callers have to check.
  for (const char* other : {"MedRect", "Default", "Menu", "configs", ""})
    EXPECT_EQ(reader().getPlceHolderObj(std::string(other)), nullptr) << other;
}

class ReaderWithoutBuiltIn : public Reader {
 protected:
  ReaderWithoutBuiltIn() : Reader(std::nullopt) {}
};

TEST_F(ReaderWithoutBuiltIn, AMissingBuiltInDocumentIsLoggedAndLeavesNoDocument) {
  EXPECT_FALSE(reader().getfromFile());
  EXPECT_FALSE(reader().Current().has_value());
  EXPECT_FALSE(reader().Settings().has_value());
  EXPECT_THAT(logged, Contains(HasSubstr("\"AdsConfig\" is missing")));
}

TEST(AdsConfig, TheShippedDocumentIsUsableWithBothNetworksAndAThirtySecondInterval) {
  // Has to exist before the reader loads anything, as the document comes from the runtime's
  // content folder. With default options that is the shipped one, not a folder made by the
  // fixture.
  engine::Runtime rt;  // the content folder the build knows
  PlaceholderReader& reader = PlaceholderReader::Instance();
  ASSERT_TRUE(reader.getfromFile());
  // The parser also gives 30 when the key is absent, so this pins the interval in effect, not that
  // the document spells it out.
  EXPECT_EQ(reader.Settings()->adTimerInter, 30);
  EXPECT_TRUE(reader.areInterNetworkA && reader.areInterNetworkB);
  EXPECT_TRUE(reader.areRewardedNetworkA && reader.areRewardedNetworkB);
  EXPECT_TRUE(reader.areBannerNetworkA && reader.areBannerNetworkB);
  // With a record for each placement, no lookup in the shipped set-up falls back to Default
  // because a whole record is missing.
  for (int i = 0; i < kPlaceholderCount; ++i)
    EXPECT_TRUE(reader.Current()->records[static_cast<std::size_t>(i)].has_value()) << RecordKey(i);
}

TEST(AdsConfig, PlacementNamesRoundTrip) {
  for (int i = 0; i < kPlaceholderCount; ++i) {
    const auto p = static_cast<Placeholders>(i);
    EXPECT_EQ(PlaceholderFromName(PlaceholderName(p)), p);
  }
  // An unknown number has a name, but an unknown name has no number: the first gives "Default",
  // the second an empty optional. That empty result for BannerAds is what lets a caller tell
  // shared records from placements.
  EXPECT_STREQ(PlaceholderName(static_cast<Placeholders>(99)), "Default");
  EXPECT_FALSE(PlaceholderFromName("BannerAds").has_value());
}

}  // namespace
}  // namespace quantora
