// The promotion catalogue, its cache and the more-games panel on the game-over
// screen, against an in-process HTTPS server on 127.0.0.1 that plays the
// catalogue host. Replies the test must see "not yet arrived" wait behind
// gates; everything else is driven by frames and event waits on the client's
// sockets, with a cap on the rounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/content/StateDump.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/prefs/PrefStore.h"
#include "engine/sdk/QuitService.h"
#include "engine/ui/Button.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"
#include "game/assets/GameAssets.h"
#include "game/Settings.h"
#include "game/promo/Catalogue.h"
#include "game/promo/CrossPromotionAds.h"
#include "game/promo/ShowCrossPromoGames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttps.h"

namespace {

namespace fs = std::filesystem;
using game::CrossPromotionAds;
using nlohmann::json;
using testing_support::Gate;

// The host's file ends in .JSON, while the cached copy that the tests read is named
// gamespromotion.json.
constexpr const char* kCataloguePath = "/games/android/newcrosspromotion/gamespromotion.JSON";
// The panel lies under ClaimPanel, so switching that ancestor on and off is what opens and closes
// it.
constexpr const char* kPanel = "/Canvas/ClaimPanel/GameOverPanel/MoreGamesPanel";

// An entry is an object with a single key whose value lists its fields by position. The outer
// braces become an object because they hold a pair that starts with a string; the inner three
// strings stay an array.
json Game(const std::string& package, const std::string& image, const std::string& name) {
  return {{"packagename_imagename_gamename", {package, image, name}}};
}
json Video(const std::string& package, const std::string& video, const std::string& name, const std::string& url) {
  return {{"packagename_videoname_gamename_url", {package, video, name, url}}};
}

// One ISO base media box: size, type, payload.
std::string Box(const std::string& type, const std::string& payload) {
  // The size counts its own four bytes and the four of the type, and is written with the high byte
  // first. A 12-byte payload gives 20, so the bytes 0, 0, 0, 20.
  const uint32_t n = static_cast<uint32_t>(8 + payload.size());
  const char size[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  // The length is passed because most size fields contain zero bytes, at which a plain C string
  // would end.
  return std::string(size, 4) + type + payload;
}

// The smallest file with an MP4's layout (signature, index, samples), its
// samples holding `payload`.
std::string Mp4Bytes(const std::string& payload) {
  // The explicit 12 keeps the zero bytes inside the brand data. Nested Box calls work because a
  // box's payload may itself be a box.
  return Box("ftyp", std::string("isom\0\0\2\0isom", 12)) + Box("moov", Box("mvhd", std::string(100, '\0'))) +
         Box("mdat", payload);
}

// A real JPEG, since the game stores an icon only if it decodes. Different shades merely give
// files with different contents.
std::string IconBytes(uint8_t shade) {
  engine::Picture p;
  p.width = p.height = 8;
  p.rgba.assign(8 * 8 * 4, shade);
  return p.EncodeJpeg();
}

// Runs the game against a local server. Handlers answer on the server's threads while the test
// drives frames, so the replies and counters they share are guarded by mutex, and gates hold
// replies back until a test lets them go.
class CrossPromotionTest : public ::testing::Test {
 protected:
  // Routes and settings are complete before a scene loads, and the server starts only once all
  // members the handlers use have been built.
  CrossPromotionTest() : data(folder / "data"), server(ca, folder) {
    std::ofstream(folder / "ca.pem") << ca.CertPem();
    auto& r = server.Routes();
    r.Get(kCataloguePath, [this](const httplib::Request&, httplib::Response& res) {
      // Counted before the gate, so a test can see that a request has arrived while its reply is
      // still held.
      Count("catalogue");
      // The wait comes before the lock. Holding the mutex here would block the test in Hits or
      // Serve, and it could then never open the gate.
      catalogueGate.Wait();
      std::lock_guard<std::mutex> lock(mutex);
      // This request is already in the count, so failFirst = 3 fails requests 1, 2 and 3 and
      // answers the fourth. A status other than 200 fails requests until it is set back.
      if (catalogueStatus != 200 || hits["catalogue"] <= failFirst) {
        res.status = catalogueStatus != 200 ? catalogueStatus : 500;
        return;
      }
      res.set_content(catalogue, "application/json");
    });
    r.Get(R"(/games/android/newcrosspromotion/300x300/(.*)\.jpg)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      Count("icon:" + name);
      // Icons are held one by one by name, which lets a test release one and watch the panel while
      // others are still on their way.
      iconGate.Wait(name);
      std::lock_guard<std::mutex> lock(mutex);
      auto it = icons.find(name);
      // Unknown icons get a 404 unless anyIcon is set, in which case a plain grey one is served
      // for whatever name was asked.
      if (it == icons.end() && !anyIcon) {
        res.status = 404;
        return;
      }
      res.set_content(it == icons.end() ? IconBytes(90) : it->second, "image/jpeg");
    });
    r.Get(R"(/videos/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      Count("video:" + name);
      videoGate.Wait(name);
      std::lock_guard<std::mutex> lock(mutex);
      auto it = videos.find(name);
      res.set_content(it == videos.end() ? Mp4Bytes("video of " + name) : it->second, "video/mp4");
    });
    server.Start();
    logs.Watch([this](const std::string& line) {
      // Now reads the running game's clock, so lines logged while there is no game have to be
      // passed over.
      if (sim && line.find("HTTP error 500") != std::string::npos) failedAt.push_back(Now());
    });
    game::RegisterGameTypes();
    game::RegisterGameAssets();
    // Left on because many tests count the game's log lines.
    settings.switchLogOff = false;
    settings.catalogueHost = server.Host();
    // Icons and the catalogue flow unless a test closes their gate. The video gate stays shut, so
    // a test that wants videos to arrive must open it.
    iconGate.OpenAll();
    catalogueGate.OpenAll();
  }
  ~CrossPromotionTest() override {
    // The game goes first, as it is the client of the server. Opening the gates then releases
    // handlers still waiting, which would otherwise keep Stop from finishing, and the server stops
    // before the members its handlers use are destroyed.
    sim.reset();
    catalogueGate.OpenAll();
    videoGate.OpenAll();
    server.Stop();
  }

  // Takes the mutex itself, and the mutex is not recursive, so a handler must call this before it
  // locks.
  void Count(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    ++hits[what];
  }
  int Hits(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    // A key that was never counted is added with 0, so asking about a request that did not come is
    // fine.
    return hits[what];
  }
  // Locks the mutex, so callers that also change other shared state close their own locked block
  // first.
  void Serve(const json& doc) {
    std::lock_guard<std::mutex> lock(mutex);
    catalogue = doc.dump();
  }
  void Icon(const std::string& name, std::string bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    icons[name] = std::move(bytes);
  }

  void Boot() {
    // The data folder is the one Store writes to, so files put there beforehand look like an
    // earlier run's. The CA file lets the client accept the test server's certificate.
    sim = std::make_unique<engine::HeadlessRuntime>(
        engine::HeadlessConfig{{SUNDAE_SOURCE_DIR "/content"}, data, 1080, 1920, false, folder / "ca.pem"});
    // Provided before the scene loads, so that its objects find the test host's address and not
    // the real one.
    sim->GetEngine().Provide<game::GameSettings>(settings);
    ASSERT_TRUE(sim->GetRuntime().LoadScene(1));
    ASSERT_TRUE(Ads());
  }
  /// Cache files written before this run, as an earlier run left them.
  void Store(const std::string& relative, const std::string& bytes) {
    // Paths are relative to the cache folder; missing folders are made, and the bytes go in
    // unchanged because the stream is binary.
    fs::path p = data / "Resources" / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  bool Cached(const std::string& relative) { return fs::exists(data / "Resources" / relative); }
  // A file that cannot be opened reads as an empty string, not as an error.
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  CrossPromotionAds* Ads() { return CrossPromotionAds::instance.Get(); }
  engine::GameObject* Find(const std::string& path) { return sim->GetEngine().scenes.FindByPath(path); }
  void Open() {
    Find("/Canvas/ClaimPanel")->SetActive(true);
    // One frame after the switch, so the panel reacts to being opened before the test goes on.
    sim->Frames(1);
  }
  void Close() {
    Find("/Canvas/ClaimPanel")->SetActive(false);
    sim->Frames(1);
  }
  /// The labels of the buttons on display, in order.
  std::vector<std::string> Buttons() {
    std::vector<std::string> out;
    engine::GameObject* content = Find(std::string(kPanel) + "/Content");
    for (engine::Transform* c : content->GetTransform().Children()) {
      engine::GameObject& b = c->GetGameObject();
      // A destroyed button may still be listed among the children, and a hidden one is not on
      // display; neither counts.
      if (b.IsDestroyed() || !b.ActiveInHierarchy()) continue;
      // The second child of a button carries its label.
      out.push_back(b.GetTransform().GetChild(1)->GetGameObject().GetComponent<engine::Text>()->text);
    }
    return out;
  }
  // Reads the object's own flag, whatever the state of the panels above it.
  bool Loading() { return Find(std::string(kPanel) + "/Loading")->ActiveSelf(); }
  /// Frames until `done` holds, waiting on the sockets between frames.
  bool Until(const std::function<bool()>& done, int rounds = 1500) {
    // The condition is tested before the first frame and once more after the last. Running out of
    // rounds returns false instead of hanging, so callers assert on the result.
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      sim->Http().WaitForActivity(20);
      sim->Frames(1);
    }
    return done();
  }
  /// Simulated real time, the clock the catalogue's retries wait on.
  double Now() { return sim->GetEngine().clock.realtimeSinceStartup; }
  /// One frame, waiting on the sockets first only while a request is out, so
  /// long stretches of simulated time with nothing in flight run fast.
  void Step() {
    if (sim->Http().InFlight() > 0) sim->Http().WaitForActivity(20);
    sim->Frames(1);
  }
  void SetCatalogueStatus(int status) {
    std::lock_guard<std::mutex> lock(mutex);
    catalogueStatus = status;
  }
  /// Frames until no request is in flight.
  bool Settle() {
    // Returns at once if nothing is in flight, so a request that would start in the next frame is
    // not waited for. Replies may also need a frame or two more to become buttons, which is why
    // tests run some afterwards.
    return Until([&] { return sim->Http().InFlight() == 0; });
  }
  int LogsWith(const std::string& text) {
    // Counts lines since the log was last cleared, so tests with several cases clear it before
    // each.
    return static_cast<int>(std::count_if(logs.begin(), logs.end(), [&](auto& l) { return l.find(text) != std::string::npos; }));
  }

  // Members are built in the order written here: ca and folder have to come before data and
  // server, whose initialisers use them.
  testing_support::TestCa ca{"Sundae Test CA"};
  testing_support::TempDir folder{"sundae-net-"};
  fs::path data;
  testing_support::TestHttpsServer server;
  Gate catalogueGate, iconGate, videoGate;
  std::mutex mutex;
  std::string catalogue = "{}";
  int catalogueStatus = 200;
  int failFirst = 0;  // catalogue requests answered 500 before the host recovers
  std::vector<double> failedAt;  // when the game logged each failed catalogue request
  bool anyIcon = false;
  std::map<std::string, std::string> icons;
  std::map<std::string, std::string> videos;  // bodies by name; others get a small MP4
  std::map<std::string, int> hits;
  testing_support::LogCapture logs{testing_support::kAllLevels};
  game::GameSettings settings;
  std::unique_ptr<engine::HeadlessRuntime> sim;
};

TEST_F(CrossPromotionTest, FirstRunFillsThePanelAsIconsArrive) {
  const json doc = {{"GameDetails",
                     {Game("com.maker.alpha", "alpha", "Alpha Run"), Game(engine::Device::kDefaultPackageId, "sundae", "Sundae Rush"),
                      Game("com.maker.beta", "shared", "Beta Dash"), Game("com.maker.gamma", "shared", "Gamma Jump")}}};
  Serve(doc);
  for (const char* name : {"alpha", "sundae", "shared"}) Icon(name, IconBytes(200));
  // The constructor opened this gate, so it must be closed before the boot or the icons could
  // arrive at once.
  iconGate.Close();  // icons wait for the test from here on
  Boot();
  Open();
  EXPECT_TRUE(Buttons().empty());
  EXPECT_TRUE(Loading());
  // Waits until the last icon has been asked for, which shows that the panel is empty because
  // replies are held and not because nothing was requested.
  ASSERT_TRUE(Until([&] { return Ads()->isJSONDownloaded && Hits("icon:shared") >= 1; }));
  EXPECT_TRUE(Buttons().empty()) << "no icon has arrived yet";
  EXPECT_TRUE(Loading());
  const std::string icons = data.string() + "/Resources/Icons/";
  // Four entries give three paths: the two that share an image are listed once, and the running
  // game's own icon is included although it gets no button.
  EXPECT_EQ(Ads()->imageNameListFromJSON,
            (std::vector<std::string>{icons + "alpha.jpg", icons + "sundae.jpg", icons + "shared.jpg"}));
  EXPECT_EQ(engine::DumpFields(*Ads())["imageNameListFromJSON"], json(Ads()->imageNameListFromJSON)) << "as dumps show it";

  iconGate.Open("alpha");
  ASSERT_TRUE(Until([&] { return Buttons().size() == 1; }));
  EXPECT_EQ(Buttons(), std::vector<std::string>{"Alpha Run"});
  // The first button is enough to end the loading sign, even with other icons still to come.
  EXPECT_FALSE(Loading());

  iconGate.OpenAll();
  ASSERT_TRUE(Settle());
  // Gives the icons that have just arrived time to be turned into buttons.
  sim->Frames(2);
  // The running game's own icon is cached but gets no button; two entries
  // sharing an image get one file and one button, the first entry's.
  EXPECT_TRUE(Cached("Icons/sundae.jpg"));
  EXPECT_TRUE(Cached("Icons/shared.jpg"));
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Alpha Run", "Beta Dash"}));
  EXPECT_EQ(Read(data / "Resources/gamespromotion.json"), doc.dump()) << "stored byte for byte";

  // Drops earlier device events, so the single one counted below is the click's.
  sim->TakeEventsJson();
  for (engine::Transform* c : Find(std::string(kPanel) + "/Content")->GetTransform().Children()) {
    if (c->GetChild(1)->GetGameObject().GetComponent<engine::Text>()->text == "Beta Dash") {
      ASSERT_TRUE(c->GetGameObject().GetComponent<engine::Button>()->Click());
    }
  }
  const json events = sim->TakeEventsJson()["device"];
  ASSERT_EQ(events.size(), 1u);
  // The entry that came first with the shared image decides the target: beta, not gamma.
  EXPECT_EQ(events[0]["text"], "market://details?id=com.maker.beta");

  // Closing and reopening leaves one button per icon, none left over.
  Close();
  Open();
  ASSERT_TRUE(Settle());
  sim->Frames(2);
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Alpha Run", "Beta Dash"}));
}

TEST_F(CrossPromotionTest, StaleIconsGoOnlyOnceAFreshCatalogueIsStored) {
  const json doc = {{"GameDetails", {Game("com.maker.alpha", "alpha", "Alpha Run")}}};
  Serve(doc);
  // The stored copy equals the served one, so the difference between before and after lies in the
  // fresh reply alone.
  Store("gamespromotion.json", doc.dump());
  Store("Icons/alpha.jpg", IconBytes(100));
  // No entry names this icon, so it is stale; the text file below is not an icon and must survive
  // the sweep.
  Store("Icons/old.jpg", IconBytes(30));
  Store("Icons/notes.txt", "kept");
  catalogueGate.Close();
  Boot();
  Open();
  // The button comes from the cache while the request, already counted, waits at the gate.
  ASSERT_TRUE(Until([&] { return Buttons().size() == 1 && Hits("catalogue") == 1; }));
  // Loaded from the stored copy while the fresh one is in flight: nothing deleted.
  EXPECT_FALSE(Ads()->isJSONDownloaded);
  EXPECT_TRUE(Cached("Icons/old.jpg"));
  catalogueGate.OpenAll();
  ASSERT_TRUE(Until([&] { return Ads()->isJSONDownloaded; }));
  // Removing files only after the new catalogue is stored means that a failed download costs no
  // cached icon.
  EXPECT_FALSE(Cached("Icons/old.jpg"));
  EXPECT_TRUE(Cached("Icons/alpha.jpg"));
  EXPECT_TRUE(Cached("Icons/notes.txt"));
  EXPECT_EQ(Buttons(), std::vector<std::string>{"Alpha Run"}) << "no second button for an icon on display";
}

TEST_F(CrossPromotionTest, OfflineShowsTheCachedIconsAndDeletesNothing) {
  Store("gamespromotion.json",
        json{{"GameDetails", {Game("com.maker.alpha", "alpha", "Alpha Run"), Game("com.maker.beta", "beta", "Beta Dash")}}}.dump());
  Store("Icons/alpha.jpg", IconBytes(100));
  Store("Icons/old.jpg", IconBytes(30));
  Boot();
  // Switched off after the boot but before the opening, since opening is what sends the requests.
  sim->Device().SetNetwork(false);
  Open();
  ASSERT_TRUE(Settle());
  sim->Frames(3);
  // Beta is in the stored catalogue but has no cached file, so it gets no button.
  EXPECT_EQ(Buttons(), std::vector<std::string>{"Alpha Run"});
  EXPECT_TRUE(Cached("Icons/old.jpg"));
  EXPECT_EQ(Hits("catalogue"), 0);
  EXPECT_EQ(Hits("icon:beta"), 0) << "the missing icon's request fails without a connection";
}

// A failed catalogue request is tried again with no limit while the panel is
// open, after 0.25 s, doubling up to 8 s; the panel fills once the host answers.
TEST_F(CrossPromotionTest, FailedCatalogueRequestsRetryWithAGrowingDelay) {
  struct Case {
    const char* what;
    int failFirst;        // the host fails this many requests, then answers
    double failSeconds;   // or fails for this long after the opening
    int requestsWhileFailing;
  } cases[] = {
      {"one failure", 1, 0, 1},
      {"three failures", 3, 0, 3},
      {"past the longest delay", 8, 0, 8},
      // Requests at 0, 0.25, 0.75, 1.75, 3.75, 7.75, 15.75 and 23.75 s; the
      // next, at 31.75 s, finds the host back.
      {"a 30 s outage", 0, 30, 8},
  };
  const std::vector<double> delays = {0.25, 0.5, 1, 2, 4, 8, 8, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the icon cached by the previous case would fill the panel straight away and the
    // loop would end before a retry.
    fs::remove_all(data);
    {
      std::lock_guard<std::mutex> lock(mutex);
      hits.clear();
      failFirst = c.failFirst;
      // A timed outage is made with the status, which stays until the test changes it; a counted
      // one uses failFirst and leaves the status at 200.
      catalogueStatus = c.failSeconds > 0 ? 500 : 200;
    }
    Serve({{"GameDetails", {Game("com.maker.alpha", "alpha", "Alpha Run")}}});
    Icon("alpha", IconBytes(100));
    failedAt.clear();
    Boot();
    Open();
    const double opened = Now();
    std::vector<double> requestedAt;
    int requestsWhileFailing = 0;
    // At most 60 simulated seconds, well past the 31.75 s at which the longest case is answered.
    for (int frame = 0; frame < 60 * 60 && Buttons().empty(); ++frame) {
      // The zero marks that the host is still down. Once the count is taken it is 8 and not 0, so
      // the host is brought back just once.
      if (c.failSeconds > 0 && Now() - opened >= c.failSeconds && requestsWhileFailing == 0) {
        requestsWhileFailing = Hits("catalogue");
        SetCatalogueStatus(200);
      }
      Step();
      // Notes the time at which a new request is first seen, one per frame at most; retries are at
      // least 0.25 s apart, so none is merged with another.
      if (Hits("catalogue") > static_cast<int>(requestedAt.size())) requestedAt.push_back(Now());
    }
    if (c.failSeconds == 0) requestsWhileFailing = c.failFirst;
    EXPECT_EQ(Buttons(), std::vector<std::string>{"Alpha Run"});
    EXPECT_EQ(requestsWhileFailing, c.requestsWhileFailing);
    EXPECT_EQ(Hits("catalogue"), c.requestsWhileFailing + 1) << "one request after the host is back";
    ASSERT_EQ(static_cast<int>(failedAt.size()), c.requestsWhileFailing);
    // Each failure is followed by one more request, and the last of them succeeds, hence one
    // request more than failures.
    ASSERT_EQ(requestedAt.size(), failedAt.size() + 1);
    for (size_t i = 0; i < failedAt.size(); ++i) {
      // Retry i runs from the logged failure i to the request after it, so the time the failed
      // request itself took is not counted.
      const double waited = requestedAt[i + 1] - failedAt[i];
      EXPECT_GE(waited, delays[i] - 1e-6) << "retry " << i + 1;
      // The half second of slack covers the frames before a due retry goes out and before the test
      // sees it.
      EXPECT_LT(waited, delays[i] + 0.5) << "retry " << i + 1;
    }
    EXPECT_TRUE(Ads()->isJSONDownloaded);
    // Ends this game before the next case deletes its data folder and clears the lists that its
    // log lines fill.
    sim.reset();
  }
}

// The retries last as long as the opening: closing the panel ends them, and
// the next opening starts over from the shortest delay.
TEST_F(CrossPromotionTest, CatalogueRetriesEndWithThePanelsOpening) {
  // Set without the lock, as no game is running yet and so no request can be read against it.
  catalogueStatus = 500;
  Boot();
  Open();
  for (int frame = 0; frame < 60 * 10 && Hits("catalogue") < 3; ++frame) Step();
  ASSERT_EQ(Hits("catalogue"), 3);
  Close();
  // Twenty seconds are longer than the longest delay of 8 s, so a retry that had outlived the
  // panel would show up here.
  for (int frame = 0; frame < 60 * 20; ++frame) Step();
  EXPECT_EQ(Hits("catalogue"), 3) << "nobody looks at a closed panel";
  Open();
  const double opened = Now();
  for (int frame = 0; frame < 60 * 10 && Hits("catalogue") < 5; ++frame) Step();
  ASSERT_EQ(Hits("catalogue"), 5);
  // Requests 4 and 5 come at 0 and 0.25 s after the opening. Had the delay carried on from the
  // first opening, it would have been 1 s or more.
  EXPECT_LT(Now() - opened, 1.0) << "the delay started again at 0.25 s";
  Close();
  // Reopened while a retry is still pending. If that one survived, the count below would be higher
  // than a single opening's.
  Open();
  // After the request at 15.75 s the next would be due at 23.75 s, outside these 20 s.
  for (int frame = 0; frame < 60 * 20; ++frame) Step();
  // The reopening's own requests, at 0, 0.25, 0.75, 1.75, 3.75, 7.75 and
  // 15.75 s; the earlier opening's retries stopped with it.
  EXPECT_EQ(Hits("catalogue") - 5, 7);
}

TEST_F(CrossPromotionTest, ACatalogueThatCannotBeStoredLeavesNoneBehind) {
  Serve({{"GameDetails", {Game("com.maker.alpha", "alpha", "Alpha Run")}}});
  Icon("alpha", IconBytes(100));
  // The catalogue file is gone and its rewrite fails: a folder holds its name.
  fs::create_directories(data / "Resources/gamespromotion.json/blocked");
  Boot();
  Open();
  ASSERT_TRUE(Until([&] { return LogsWith("IOException while Json Write: ") == 1; }));
  // The flag speaks of a catalogue that was stored, not merely received.
  EXPECT_FALSE(Ads()->isJSONDownloaded);
  EXPECT_FALSE(fs::is_regular_file(data / "Resources/gamespromotion.json"));
  // The folder in the way is not emptied to make room for the file.
  EXPECT_TRUE(fs::exists(data / "Resources/gamespromotion.json/blocked"));
  Close();
  // With the network off the panel has just the cache to go by, so an empty panel shows that
  // nothing usable was left there.
  sim->Device().SetNetwork(false);
  Open();
  sim->Frames(3);
  EXPECT_TRUE(Buttons().empty());
  EXPECT_TRUE(Loading());
}

// A body that is not JSON at all is refused and the stored catalogue stays.
TEST_F(CrossPromotionTest, ABodyThatIsNotJsonIsRefusedAndTheStoredOneStays) {
  const std::string stored = json{{"GameDetails", {Game("com.maker.alpha", "alpha", "Alpha Run")}}}.dump();
  Store("gamespromotion.json", stored);
  Store("Icons/alpha.jpg", IconBytes(100));
  catalogue = "not json at all";
  Boot();
  Open();
  // The flag never turns true for a refused body, so the wait goes by the request count and the
  // sockets instead.
  ASSERT_TRUE(Until([&] { return Hits("catalogue") == 1 && sim->Http().InFlight() == 0; }));
  sim->Frames(2);
  EXPECT_EQ(LogsWith("refused"), 1);
  EXPECT_FALSE(Ads()->isJSONDownloaded);
  EXPECT_EQ(Read(data / "Resources/gamespromotion.json"), stored);
  EXPECT_EQ(Buttons(), std::vector<std::string>{"Alpha Run"});
  EXPECT_TRUE(Cached("Icons/alpha.jpg"));
}

// A catalogue that parses is stored byte for byte; every well-formed entry is
// used and each malformed one is passed over with a log line.
TEST_F(CrossPromotionTest, MalformedEntriesArePassedOverAndTheRestShown) {
  const std::string good = R"({"packagename_imagename_gamename": ["com.maker.alpha", "alpha", "Alpha Run"]})";
  // The name is a number, not a string. The entry still counts as well formed and its button reads
  // "7".
  const std::string later = R"({"packagename_imagename_gamename": ["com.maker.beta", "beta", 7]})";
  const std::string clip = R"({"packagename_videoname_gamename_url": ["com.maker.alpha", "clip", "Alpha Run", "https://x/c"]})";
  struct Case {
    // Each body is valid JSON, so all are stored; what differs is which entries can be used. An
    // entry with two fields instead of three, or a list that is not an array, costs one log line
    // each.
    std::string body;
    std::vector<std::string> buttons;
    int passedOver;  // log lines naming a skipped entry or list
    int videoEntries;
  } cases[] = {
      {"{\"GameDetails\": [" + good + ", \"alpha\", " + later + "]}", {"7", "Alpha Run"}, 1, 0},
      {"{\"GameDetails\": [{\"packagename_imagename_gamename\": \"a,b,c\"}, " + good + "]}", {"Alpha Run"}, 1, 0},
      {"{\"GameDetails\": [{\"other\": 1}, {\"packagename_imagename_gamename\": [\"com.x\", \"x\"]}, " + good + "]}",
       {"Alpha Run"}, 2, 0},
      {"{\"GameDetails\": [" + good + "], \"VideoPromotionDetails\": [5, " + clip + ", {\"packagename_videoname_gamename_url\": [1, 2, 3]}]}",
       {"Alpha Run"}, 2, 1},
      {"{\"GameDetails\": [" + good + "], \"VideoPromotionDetails\": {\"x\": 1}}", {"Alpha Run"}, 1, 0},
      {"{\"GameDetails\": 5}", {}, 1, 0},
      {"[1, 2, 3]", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    fs::remove_all(data);
    {
      std::lock_guard<std::mutex> lock(mutex);
      catalogue = c.body;
      hits.clear();
    }
    Icon("alpha", IconBytes(100));
    Icon("beta", IconBytes(150));
    // The counts below are for one case, so lines of the one before must go.
    logs.clear();
    Boot();
    Open();
    ASSERT_TRUE(Until([&] { return Ads()->isJSONDownloaded && sim->Http().InFlight() == 0; }));
    sim->Frames(4);
    // The file must hold the very bytes received, malformed entries included, rather than the
    // parsed document written out again.
    EXPECT_EQ(Read(data / "Resources/gamespromotion.json"), c.body) << "stored as received";
    std::vector<std::string> buttons = Buttons();
    std::sort(buttons.begin(), buttons.end());  // in the order the icons arrived
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(LogsWith("passed over"), c.passedOver);
    EXPECT_EQ(LogsWith("refused"), 0);
    EXPECT_EQ(game::Catalogue::VideoEntries(Ads()->jsonData).size(), static_cast<size_t>(c.videoEntries));
    sim.reset();
  }
}

TEST_F(CrossPromotionTest, HostileNamesWriteNothingOutsideTheCache) {
  // Names that climb out of the folder, are absolute, contain a separator, are empty or dots, hold
  // a zero byte, or are very long. The explicit 5 keeps the zero byte and the x after it.
  const std::vector<std::string> hostile = {"../escape", "/tmp/abs", "a/b", "", "..", ".", std::string("nul\0x", 5),
                                            "back\\slash", std::string(200, 'n')};
  json games = json::array(), videos = json::array();
  for (const std::string& name : hostile) {
    games.push_back(Game("com.maker.x", name, "X"));
    videos.push_back(Video("com.maker.x", name, "X", server.Url("/videos/x")));
  }
  games.push_back(Game("com.maker.fine", "fine", "Fine"));
  // This name is acceptable; the entry is turned down for its http address instead, which gives
  // the single "not https" line.
  videos.push_back(Video("com.maker.fine", "plain", "Fine", "http://127.0.0.1/videos/plain"));
  videos.push_back(Video("com.maker.fine", "clip", "Fine", server.Url("/videos/clip")));
  Serve({{"GameDetails", games}, {"VideoPromotionDetails", videos}});
  // The server answers whatever icon name is asked for, so a missing file means that the game
  // refused the name and not that the host said 404.
  anyIcon = true;
  videoGate.OpenAll();
  Boot();
  Open();
  ASSERT_TRUE(Until([&] { return Ads()->isJSONDownloaded && sim->Http().InFlight() == 0; }));
  Ads()->StartDownloadingVideos();
  ASSERT_TRUE(Settle());
  std::vector<std::string> files;
  // The walk starts at the test's folder, above data, so a file that climbed out of the cache by a
  // relative name would be listed too.
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), folder).string());
  std::sort(files.begin(), files.end());
  // The certificate files come from the fixture and prefs.txt from the game; of the catalogue's
  // files only fine.jpg and clip.mp4 may appear.
  EXPECT_EQ(files, (std::vector<std::string>{"ca.pem", "data/Resources/Icons/fine.jpg", "data/Resources/Videos/clip.mp4",
                                             "data/Resources/gamespromotion.json", "data/prefs.txt", "server.key",
                                             "server.pem"}));
  // One line per bad name, for images and for videos alike, shows that no name slipped through or
  // stopped the rest.
  EXPECT_EQ(LogsWith("image name refused"), static_cast<int>(hostile.size()));
  EXPECT_EQ(LogsWith("video name refused"), static_cast<int>(hostile.size()));
  EXPECT_EQ(LogsWith("not https"), 1);
  EXPECT_EQ(Buttons(), std::vector<std::string>{"Fine"});
}

TEST_F(CrossPromotionTest, AnIconThatDoesNotDecodeIsNotStored) {
  Serve({{"GameDetails", {Game("com.maker.alpha", "alpha", "Alpha Run")}}});
  // The server still labels this image/jpeg, so it is the body and not the declared type that gets
  // it refused.
  Icon("alpha", "<html>not an icon</html>");
  Boot();
  Open();
  ASSERT_TRUE(Until([&] { return Ads()->isJSONDownloaded && Hits("icon:alpha") >= 1 && sim->Http().InFlight() == 0; }));
  sim->Frames(4);
  EXPECT_FALSE(Cached("Icons/alpha.jpg"));
  EXPECT_GE(LogsWith("does not decode"), 1);
  EXPECT_TRUE(Buttons().empty());
}

TEST_F(CrossPromotionTest, VideosAreFoundOnlyOnceFullyStoredAndStaleOnesGo) {
  Serve({{"GameDetails", json::array()},
         {"VideoPromotionDetails", {Video("com.maker.alpha", "alphaclip", "Alpha Run", server.Url("/videos/alphaclip"))}}});
  Store("Videos/old.mp4", "old");
  Store("Videos/readme.txt", "kept");
  Boot();
  Open();
  ASSERT_TRUE(Until([&] { return Ads()->isJSONDownloaded; }));
  Ads()->StartDownloadingVideos();
  // The video gate is shut by default, so the request has arrived here but its reply is held.
  ASSERT_TRUE(Until([&] { return Hits("video:alphaclip") == 1; }));
  // A partial download must not be offered, or a player would be given a file that ends too early.
  EXPECT_FALSE(Ads()->GetPathToVideo("alphaclip")) << "still downloading";
  // Stale videos go when the downloads start, without waiting for the new one; files of another
  // type stay.
  EXPECT_FALSE(Cached("Videos/old.mp4"));
  EXPECT_TRUE(Cached("Videos/readme.txt"));
  videoGate.OpenAll();
  ASSERT_TRUE(Until([&] { return Ads()->GetPathToVideo("alphaclip").has_value(); }));
  EXPECT_EQ(*Ads()->GetPathToVideo("alphaclip"), data.string() + "/Resources/Videos/alphaclip.mp4");
  EXPECT_EQ(Read(*Ads()->GetPathToVideo("alphaclip")), Mp4Bytes("video of alphaclip"));
}

TEST_F(CrossPromotionTest, OneCatalogueObjectAcrossLoadsAndQuitEndsTheApp) {
  Boot();
  CrossPromotionAds* first = Ads();
  // Loading the scene again brings a second copy of the object, which has to give way to the one
  // already there.
  ASSERT_TRUE(sim->GetRuntime().LoadScene(1));
  sim->Frames(1);
  EXPECT_EQ(Ads(), first) << "the game scene's second copy destroyed itself";
  sim->GetEngine().Get<engine::PrefStore>().SetInt("TotalMoney", 42);
  // Called directly on the component, so the panel need not be open. Quitting has to write the
  // balance set above to disk first.
  Find(kPanel)->GetComponent<game::ShowCrossPromoGames>()->QuitApplication();
  EXPECT_TRUE(sim->Quit().Requested());
  EXPECT_EQ(sim->Quit().PluginClass(), game::Settings::kQuitPluginClass);
  EXPECT_NE(Read(data / "prefs.txt").find("TotalMoney"), std::string::npos) << "saved state flushed";
}

// Links planted in the cache, by name or as a whole folder, are never written
// through, followed or swept: what they point at stays as it was, and a linked
// folder is named in the log and left alone.
TEST_F(CrossPromotionTest, LinksInTheCacheAreNeverWrittenThroughOrFollowed) {
  // It lies beside data and not inside it, so whatever happens to this folder has come through a
  // link.
  const fs::path outside = folder / "outside";
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool iconStored;   // a fresh alpha.jpg lands in the cache
    const char* logs;  // a part of the line naming a foreign folder, or null
  };
  const Case cases[] = {
      {"symlink at the icon's name", [&] { fs::create_symlink(outside / "victim.jpg", data / "Resources/Icons/alpha.jpg"); }, true, nullptr},
      {"hard link at a stale icon's name",
       [&] { fs::create_hard_link(outside / "victim.jpg", data / "Resources/Icons/old.jpg"); }, true, nullptr},
      {"symlink at a stale icon's name",
       [&] { fs::create_symlink(outside / "victim.jpg", data / "Resources/Icons/old.jpg"); }, true, nullptr},
      {"Icons is a linked folder",
       [&] {
         // The real folder must go first, since a link cannot be made under a name that is taken.
         fs::remove_all(data / "Resources/Icons");
         fs::create_directory_symlink(outside, data / "Resources/Icons");
       },
       false, "Icons is a link"},
      {"Resources is a linked folder",
       [&] {
         fs::remove_all(data / "Resources");
         fs::create_directory_symlink(outside, data / "Resources");
       },
       false, "Resources is a link"},
  };
  Serve({{"GameDetails", {Game("com.maker.alpha", "alpha", "Alpha Run")}},
         {"VideoPromotionDetails", {Video("com.maker.alpha", "alphaclip", "Alpha Run", server.Url("/videos/alphaclip"))}}});
  Icon("alpha", IconBytes(100));
  videoGate.OpenAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a tree removes the links in it and not what they point to; the outside folder is
    // cleared separately, so each case starts alike.
    fs::remove_all(data);
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside / "victim.jpg") << "precious";
    // Unlisted files with the cache's own extensions: a sweep that followed a linked folder would
    // take them for stale ones and delete them.
    std::ofstream(outside / "unlisted.jpg") << "not ours";
    std::ofstream(outside / "unlisted.mp4") << "not ours";
    // The placeholders are there for their folders, in which the cases then plant their links.
    Store("Icons/placeholder", "");
    Store("Videos/placeholder", "");
    c.plant();
    logs.clear();
    {
      std::lock_guard<std::mutex> lock(mutex);
      hits.clear();
    }
    Boot();
    Open();
    // Waits by count and sockets, because with Resources itself a link the catalogue is not stored
    // and its flag cannot be relied on.
    ASSERT_TRUE(Until([&] { return Hits("catalogue") == 1 && sim->Http().InFlight() == 0; }));
    Ads()->StartDownloadingVideos();
    ASSERT_TRUE(Settle());
    sim->Frames(2);
    std::vector<std::string> outsideFiles;
    for (const auto& e : fs::directory_iterator(outside)) outsideFiles.push_back(e.path().filename().string());
    std::sort(outsideFiles.begin(), outsideFiles.end());
    // An extra name would show a write through a link, a missing one a sweep through it.
    EXPECT_EQ(outsideFiles, (std::vector<std::string>{"unlisted.jpg", "unlisted.mp4", "victim.jpg"}));
    EXPECT_EQ(Read(outside / "victim.jpg"), "precious");
    // symlink_status looks at the entry itself, so a link still at alpha.jpg does not count: in
    // the first case the link must have been replaced by a real file.
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(data / "Resources/Icons/alpha.jpg")), c.iconStored);
    if (c.logs) {
      EXPECT_GE(LogsWith(c.logs), 1);
      EXPECT_EQ(Buttons(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(Buttons(), std::vector<std::string>{"Alpha Run"});
      // For the hard link, sweeping removes this one name, and the file outside keeps its contents
      // under its own.
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(data / "Resources/Icons/old.jpg")))
          << "a stale regular file is swept, a link left";
    }
    sim.reset();
  }
}

// A video is kept only when it arrived whole and has an MP4's layout; the
// refused body leaves nothing behind, not even its temporary file.
TEST_F(CrossPromotionTest, VideosThatAreNotWholeMp4FilesAreNotKept) {
  // The file is 20 bytes of ftyp, 116 of moov and 3008 of mdat, 3144 in all. Half of it, 1572
  // bytes, ends inside mdat, whose size field then promises more than is there; the reply itself
  // is complete, so only the layout shows the cut.
  const std::string clip = Mp4Bytes(std::string(3000, 'v'));
  const struct Case {
    const char* what;
    std::string body;
    bool kept;
  } cases[] = {
      {"a whole clip", clip, true},
      {"half a clip", clip.substr(0, clip.size() / 2), false},
      {"random bytes", std::string("\x13\x9a\x00\x01garbage\xff\xfe", 13) + std::string(500, '\x7f'), false},
      {"an HLS playlist", "#EXTM3U\n#EXT-X-VERSION:3\n#EXTINF:10,\nclip0.ts\n", false},
      {"a web page", "<!doctype html><title>not found</title>", false},
      {"a signature and nothing else", Box("ftyp", std::string("isom\0\0\2\0isom", 12)), false},
  };
  json list = json::array();
  for (const Case& c : cases) {
    // The position in the table gives the name, v0 to v5. This needs c to be a reference, as the
    // address of a copy would say nothing about the index.
    const std::string name = std::string("v") + std::to_string(&c - cases);
    videos[name] = c.body;
    list.push_back(Video("com.maker.alpha", name, "Alpha Run", server.Url("/videos/" + name)));
  }
  Serve({{"GameDetails", json::array()}, {"VideoPromotionDetails", list}});
  videoGate.OpenAll();
  Boot();
  Open();
  ASSERT_TRUE(Until([&] { return Ads()->isJSONDownloaded; }));
  Ads()->StartDownloadingVideos();
  ASSERT_TRUE(Settle());
  sim->Frames(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("v") + std::to_string(&c - cases);
    EXPECT_EQ(Ads()->GetPathToVideo(name).has_value(), c.kept);
    if (c.kept) {
      EXPECT_EQ(Read(*Ads()->GetPathToVideo(name)), clip);
    }
  }
  // All but the first of the six bodies are refused, one line each.
  EXPECT_EQ(LogsWith("not stored"), 5);
  std::vector<std::string> left;
  // Lists whatever the folder holds, so a leftover under a temporary name would fail the check as
  // well.
  for (const auto& e : fs::directory_iterator(data / "Resources/Videos")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"v0.mp4"}) << "no temporary file stays";
}

}  // namespace
