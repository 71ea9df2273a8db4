// The HTTPS client against an in-process server on 127.0.0.1 with a CA made
// for the test. Waits are event waits on the client's sockets, capped in
// rounds; nothing sleeps.

#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/headless/HeadlessRuntime.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/net/CurlHttpClient.h"
#include "engine/net/NullHttpClient.h"
#include "tests/support/TestHttps.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::CurlHttpClient;
using engine::HttpClient;
using engine::HttpLimits;
using engine::HttpRequest;
using testing_support::Gate;
using testing_support::TestCa;
using testing_support::TestHttpsServer;

// Serves a small set of routes over HTTPS and gives clients settings that accept the fixture's
// certificate authority. Handlers run on the server's side while the test drives the client, so
// the two meet through gates and an atomic counter.
class HttpClientTest : public ::testing::Test {
 protected:
  HttpClientTest() : server(ca, folder) {
    // The temporary stream closes at the end of this statement, so the certificate is completely
    // written before a client is pointed at it.
    std::ofstream(folder / "ca.pem") << ca.CertPem();
    auto& r = server.Routes();
    r.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("sundae", "text/plain"); });
    r.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    r.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "application/octet-stream");
    });
    // No length announced: the cap must hold while the bytes arrive.
    r.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        const std::string part(1000, 'y');
        // Five pieces of 1000 bytes make 5000, the same size as /big, but the client learns the
        // total only by counting.
        for (int i = 0; i < 5; ++i) sink.write(part.data(), part.size());
        sink.done();
        return true;
      });
    });
    r.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        sink.write("a", 1);
        // One byte has already gone out, so the client has a started answer that makes no
        // progress. The gate stays shut until the fixture is torn down, which leaves the client's
        // own time limit to end the request.
        stallGate.Wait();
        return false;
      });
    });
    r.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      // Counted before the wait, so a test can tell that the request has arrived while its answer
      // is still held back.
      ++heldArrived;
      heldGate.Wait();
      res.set_content("late", "text/plain");
    });
    // Redirects to itself, so following it would go on for ever without a limit on redirects.
    r.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    r.Get("/to-hello", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    // Leads from HTTPS to plain HTTP, a step the client must refuse to follow.
    r.Get("/to-plain", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:9/hello");
    });
    server.Start();
  }
  // The gates open first, because a handler still waiting on one could keep the server from
  // finishing. The server is stopped here and not left to its own destructor: the gates are
  // declared after it, so they are destroyed before it, and its handlers use them.
  ~HttpClientTest() override {
    stallGate.OpenAll();
    heldGate.OpenAll();
    server.Stop();
  }

  engine::HttpSettings Settings() {
    engine::HttpSettings s;
    s.caBundle = folder / "ca.pem";
    // Hosts other than the local machine are refused, so a wrong address in a test cannot reach
    // out to the network.
    s.loopbackOnly = true;
    return s;
  }
  /// Waits on the client's sockets until `request` is done (at most ~30 s).
  static void Finish(HttpClient& client, const HttpRequest& request) {
    // 600 rounds of at most 50 ms give the 30 seconds. Running out of rounds is no failure in
    // itself, so callers check the request's state afterwards.
    for (int i = 0; i < 600 && !request.Done(); ++i) client.WaitForActivity(50);
  }

  // The server is constructed from ca and folder, so both must stay declared above it.
  TestCa ca{"Sundae Test CA"};
  testing_support::TempDir folder{"sundae-net-"};
  TestHttpsServer server;
  Gate stallGate, heldGate;
  std::atomic<int> heldArrived{0};
};

TEST_F(HttpClientTest, AnswersStatusBodyAndErrors) {
  CurlHttpClient client(Settings());
  // A status of 0 means that the status is not checked. An empty error text is found in any
  // string, so for /to-plain the request must fail but may give any reason.
  struct Case {
    const char* path;
    bool ok;
    int status;
    const char* body;
    const char* error;
  } cases[] = {
      {"/hello", true, 200, "sundae", ""},
      {"/to-hello", true, 200, "sundae", ""},
      {"/missing", false, 404, "", "HTTP error 404"},
      {"/loop", false, 0, "", "redirect"},
      {"/to-plain", false, 0, "", ""},
  };
  for (const Case& c : cases) {
    auto r = client.Start(server.Url(c.path));
    // Start alone must not complete a request, so callers can set themselves up before an answer
    // arrives.
    EXPECT_FALSE(r->Done()) << c.path << ": nothing finishes before a poll";
    Finish(client, *r);
    ASSERT_TRUE(r->Done()) << c.path;
    EXPECT_EQ(r->Ok(), c.ok) << c.path;
    EXPECT_EQ(r->Body(), c.body) << c.path;
    if (c.status) {
      EXPECT_EQ(r->Status(), c.status) << c.path;
    }
    if (!c.ok) {
      EXPECT_NE(r->Error().find(c.error), std::string::npos) << c.path << ": " << r->Error();
    }
  }
}

// The impostor answers on the same machine with the same route, so the host rule lets it through
// and its certificate is what has to stop it. The client knows the fixture's authority and not the
// other one.
TEST_F(HttpClientTest, RefusesAServerFromAnotherCa) {
  TestCa other("Someone Else's CA");
  std::filesystem::create_directories(folder / "other");
  TestHttpsServer impostor(other, folder / "other");
  bool reached = false;
  impostor.Routes().Get("/hello", [&](const httplib::Request&, httplib::Response& res) {
    reached = true;
    res.set_content("sundae", "text/plain");
  });
  impostor.Start();
  CurlHttpClient client(Settings());
  auto r = client.Start(impostor.Url("/hello"));
  Finish(client, *r);
  // The handler sets reached from the server's side, so the server is stopped before the flag is
  // read.
  impostor.Stop();
  EXPECT_TRUE(r->Done());
  EXPECT_FALSE(r->Ok());
  // The connection must fail before the request is sent; refusing the answer afterwards would
  // already have shown the server the path.
  EXPECT_FALSE(reached);
  EXPECT_TRUE(r->Body().empty());
}

TEST_F(HttpClientTest, CutsOffAnswersOverTheCapAndStalls) {
  CurlHttpClient client(Settings());
  HttpLimits small;
  small.maxBytes = 1000;
  // The first path can be refused by its announced length, the second only by counting arriving
  // bytes. Both must give the same error and keep none of the body.
  for (const char* path : {"/big", "/big-chunked"}) {
    auto r = client.Start(server.Url(path), small);
    Finish(client, *r);
    EXPECT_FALSE(r->Ok()) << path;
    EXPECT_EQ(r->Error(), "response larger than 1000 bytes") << path;
    EXPECT_TRUE(r->Body().empty()) << path;
  }
  HttpLimits quick;
  quick.timeoutMs = 300;
  auto r = client.Start(server.Url("/stall"), quick);
  Finish(client, *r);
  EXPECT_TRUE(r->Done());
  EXPECT_FALSE(r->Ok());
}

// A body handed to a sink never collects in memory; the cap counts what the
// sink took, and a sink that cannot keep a piece ends the request.
TEST_F(HttpClientTest, BodiesGoToTheirSinkUnderTheCap) {
  CurlHttpClient client(Settings());
  // The cap is inclusive: 5000 bytes pass under a cap of 5000, while 4500 is crossed partway
  // through the body. In the last case the size would fit, so the refusing sink is the cause of
  // the failure.
  struct Case {
    const char* path;
    size_t cap;
    bool sinkRefuses;
    const char* error;  // empty when it succeeds
  } cases[] = {
      {"/big-chunked", 5000, false, ""},
      {"/big-chunked", 4500, false, "response larger than 4500 bytes"},
      {"/big", 1000, false, "response larger than 1000 bytes"},
      {"/big-chunked", 5000, true, "the body could not be stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
    std::string stored;
    HttpLimits limits;
    limits.maxBytes = c.cap;
    // The piece is stored even when the sink then refuses it, so the size check below also covers
    // what was handed over before a failure.
    auto r = client.Start(server.Url(c.path), limits, [&](std::string_view piece) {
      stored += piece;
      return !c.sinkRefuses;
    });
    Finish(client, *r);
    ASSERT_TRUE(r->Done());
    EXPECT_EQ(r->Error(), c.error);
    EXPECT_TRUE(r->Body().empty());
    // The cap has to be checked before a piece reaches the sink, or the sink would end up holding
    // more than the cap allows.
    EXPECT_LE(stored.size(), c.cap);
    if (!*c.error) {
      EXPECT_EQ(stored, std::string(5000, 'y'));
      EXPECT_EQ(r->Received(), 5000u);
    }
  }
}

TEST_F(HttpClientTest, RefusesWithoutAConnection) {
  engine::HttpSettings s = Settings();
  bool network = true;
  // Captures the flag by reference, so changing it later alters what the client is told without
  // building a new client.
  s.reachable = [&] { return network; };
  CurlHttpClient client(s);
  auto plain = client.Start("http://127.0.0.1/hello");
  auto remote = client.Start("https://promo.sundaerush.example/x");
  network = false;
  auto offline = client.Start(server.Url("/hello"));
  EXPECT_FALSE(offline->Done()) << "refusals finish at the next poll, like answers";
  // One poll finishes all three, since none of them has to wait for a server.
  client.Poll();
  for (auto* r : {&plain, &remote, &offline}) {
    EXPECT_TRUE((*r)->Done());
    EXPECT_FALSE((*r)->Ok());
  }
  EXPECT_EQ(offline->Error(), "network unreachable");
  EXPECT_EQ(client.InFlight(), 0u);
}

// The checks every backend makes before any connection, seen through the
// client with no network: what gets past them ends with the backend's own
// refusal. Browsers read a backslash as the end of the host, so the host gate
// must too.
TEST(HttpClientRules, SchemeAndHostAreCheckedBeforeAnyBackend) {
  // The local-host rule is switched on here, and the null client never connects, so each address
  // shows how far it got by the reason it is refused with.
  engine::HttpSettings s;
  s.loopbackOnly = true;
  engine::NullHttpClient client(s);
  const std::string offline = engine::NullHttpClient::kRefusal;
  struct Case {
    const char* url;
    std::string error;
  } cases[] = {
      {"https://127.0.0.1:8443/promo.json", offline},
      {"HTTPS://LOCALHOST/x", offline},
      {"https://[::1]:8443/x", offline},
      {"https://user@127.0.0.1/x", offline},
      {"http://127.0.0.1/x", "not an https address"},
      {"https://127.0.0.1 .example/x", "not an https address"},
      {"https://promo.sundaerush.example/x", "only local hosts"},
      {"https://127.0.0.1.sundaerush.example/x", "only local hosts"},
      {"https://127.0.0.1@promo.sundaerush.example/x", "only local hosts"},
      {"https://promo.sundaerush.example\\@127.0.0.1/x", "only local hosts"},
      {"https://localhost.sundaerush.example/x", "only local hosts"},
  };
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (const Case& c : cases) requests.push_back(client.Start(c.url));
  auto dropped = client.Start("https://127.0.0.1/dropped");
  dropped->Cancel();
  // Refused and cancelled requests count as in flight until a poll clears them: eleven cases and
  // the dropped one make twelve.
  EXPECT_EQ(client.InFlight(), requests.size() + 1);
  for (auto& r : requests) EXPECT_FALSE(r->Done()) << r->Url() << ": refusals finish at the next poll";
  client.Poll();
  for (size_t i = 0; i < requests.size(); ++i) {
    ASSERT_TRUE(requests[i]->Done()) << cases[i].url;
    EXPECT_FALSE(requests[i]->Ok()) << cases[i].url;
    // rfind with position 0 tests for a prefix, so a backend may add detail after the expected
    // reason.
    EXPECT_EQ(requests[i]->Error().rfind(cases[i].error, 0), 0u) << cases[i].url << ": " << requests[i]->Error();
  }
  EXPECT_FALSE(dropped->Done()) << "a cancelled request is never finished";
  EXPECT_EQ(client.InFlight(), 0u);
}

// A build where libcurl cannot be loaded, or is not the library it should be,
// refuses every request with the one reason, logged once, and never crashes.
TEST(CurlHttpClientLoad, WithoutUsableCurlEveryRequestFailsWithOneLoggedReason) {
  // The first library does not exist. The second loads but lacks curl's functions, so loading
  // alone must not count as success. The first text stops at the bracket because the system's own
  // message follows it.
  struct Case {
    const char* library;
    const char* error;
  } cases[] = {
      {"libsundae-no-such-curl.so.4", "HTTPS unavailable: cannot load libsundae-no-such-curl.so.4 ("},
      {"libm.so.6", "HTTPS unavailable: cannot load libm.so.6 (no symbol curl_global_init)"},
  };
  for (const Case& c : cases) {
    testing_support::LogCapture logged(testing_support::kAllLevels);
    {
      // The client lives in an inner block, so anything it logs while being destroyed is also
      // counted below.
      engine::HttpSettings s;
      s.loopbackOnly = true;
      CurlHttpClient client(s, c.library);
      auto first = client.Start("https://127.0.0.1:9/catalogue.json");
      auto second = client.Start("https://127.0.0.1:9/icon.png");
      EXPECT_FALSE(first->Done()) << c.library << ": refusals finish at the next poll";
      // Waiting for 0 ms still finishes the refusals, as a poll would.
      client.WaitForActivity(0);
      for (auto* r : {&first, &second}) {
        ASSERT_TRUE((*r)->Done()) << c.library;
        EXPECT_FALSE((*r)->Ok()) << c.library;
        EXPECT_EQ((*r)->Error().rfind(c.error, 0), 0u) << c.library << ": " << (*r)->Error();
      }
      EXPECT_EQ(client.InFlight(), 0u) << c.library;
    }
    // Two requests failed with the reason, yet it was logged a single time for the client.
    ASSERT_EQ(logged.size(), 1u) << c.library;
    EXPECT_EQ(logged[0].rfind(c.error, 0), 0u) << logged[0];
  }
}

// A routine awaiting requests: the frame goes on while the server holds its
// reply, the routine resumes with the answer, and a routine whose object dies
// first lets go of its request.
struct Fetcher : engine::Component {
  ENGINE_COMPONENT(Fetcher)
  static void Reflect(engine::TypeBuilder<Fetcher>&) {}
  std::string url;
  std::shared_ptr<HttpRequest> result;
  int resumed = 0;
  engine::Routine Fetch() {
    // The result is assigned when the routine resumes, so a null result means the request is still
    // pending. Find is dereferenced directly, which requires the runtime to have provided an
    // HttpClient.
    result = co_await GetEngine().Find<HttpClient>()->Get(url);
    ++resumed;
  }
};

TEST_F(HttpClientTest, RoutinesAwaitRequestsAndDropThemWhenTheirObjectDies) {
  // The type is registered before any object is given a Fetcher.
  engine::RegisterType<Fetcher>();
  // The runtime's client gets the fixture's certificate file, without which it would refuse the
  // test server.
  engine::HeadlessRuntime sim({{SUNDAE_SOURCE_DIR "/content"}, {}, 1080, 1920, false, folder / "ca.pem"});
  engine::Engine& e = sim.GetEngine();
  auto make = [&](const std::string& path) {
    engine::GameObject* go = e.scenes.Active().CreateGameObject("Fetcher");
    auto* f = go->AddComponent<Fetcher>();
    // The address is set before the routine starts, because Fetch reads it on its way to the first
    // wait.
    f->url = server.Url(path);
    f->StartRoutine(f->Fetch());
    return f;
  };
  Fetcher* quick = make("/hello");
  Fetcher* held = make("/held");
  // Both calls are needed in each round: one lets the client move its sockets along, the other
  // runs a frame in which the routine can resume.
  for (int i = 0; i < 600 && !quick->result; ++i) {
    sim.Http().WaitForActivity(50);
    sim.Frames(1);
  }
  ASSERT_TRUE(quick->result);
  EXPECT_EQ(quick->result->Body(), "sundae");
  EXPECT_EQ(quick->resumed, 1);
  // The held request is in flight while frames run.
  for (int i = 0; i < 600 && heldArrived == 0; ++i) {
    sim.Http().WaitForActivity(50);
    sim.Frames(1);
  }
  // The server has the request and is holding its reply, so the one request in flight must be the
  // held one; the quick one has left the count.
  EXPECT_EQ(heldArrived, 1);
  EXPECT_EQ(sim.Http().InFlight(), 1u);
  // Destruction takes effect as frames run, so two frames pass before the count is read. The held
  // pointer must not be used after this.
  e.Destroy(&held->GetGameObject());
  sim.Frames(2);
  EXPECT_EQ(sim.Http().InFlight(), 0u) << "the dead routine's request is dropped";
  // The client has let go, but the server's handler still waits on the gate and needs it opened to
  // finish.
  heldGate.OpenAll();
}

}  // namespace
