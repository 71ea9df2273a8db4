#pragma once
// HTTPS for network tests without the network: a certificate authority made
// for the test (EC P-256, lives for a day), a server certificate it signs for
// 127.0.0.1 and localhost, and an in-process cpp-httplib server on 127.0.0.1
// presenting it. Handlers run on the server's threads; a Gate lets a test hold
// a reply until it says so, so "not yet arrived" is a state the test controls
// rather than a race.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>

#include "tests/support/TempDir.h"

namespace testing_support {

class TestCa {
 public:
  explicit TestCa(const std::string& name) : key(EVP_EC_gen("P-256")) {
    cert = Make(key, name, nullptr, key, true);
  }
  ~TestCa() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  TestCa(const TestCa&) = delete;

  std::string CertPem() const { return Pem(cert); }
  /// A certificate for 127.0.0.1 and localhost signed by this CA, and its key.
  std::pair<std::string, std::string> IssueServer() const {
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    X509* c = Make(serverKey, "127.0.0.1", cert, key, false);
    std::pair<std::string, std::string> out{Pem(c), KeyPem(serverKey)};
    X509_free(c);
    EVP_PKEY_free(serverKey);
    return out;
  }

 private:
  static void Ext(X509* x, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, x, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!e) throw std::runtime_error("certificate extension");
    X509_add_ext(x, e, -1);
    X509_EXTENSION_free(e);
  }
  static X509* Make(EVP_PKEY* subjectKey, const std::string& cn, X509* issuer, EVP_PKEY* issuerKey, bool ca) {
    static std::atomic<long> serial{1};
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, subjectKey);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509* from = issuer ? issuer : x;
    Ext(x, from, NID_subject_key_identifier, "hash");
    Ext(x, from, NID_authority_key_identifier, "keyid:always");
    if (ca) {
      Ext(x, from, NID_basic_constraints, "critical,CA:TRUE");
      Ext(x, from, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
      Ext(x, from, NID_basic_constraints, "critical,CA:FALSE");
      Ext(x, from, NID_key_usage, "critical,digitalSignature");
      Ext(x, from, NID_ext_key_usage, "serverAuth");
      Ext(x, from, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    X509_sign(x, issuerKey, EVP_sha256());
    return x;
  }
  static std::string Read(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string s(data, static_cast<size_t>(n));
    BIO_free(bio);
    return s;
  }
  static std::string Pem(X509* x) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    return Read(bio);
  }
  static std::string KeyPem(EVP_PKEY* k) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    return Read(bio);
  }

  EVP_PKEY* key;
  X509* cert;
};

/// Replies that wait until the test opens them (or the gate is destroyed).
class Gate {
 public:
  void Open(const std::string& name = {}) {
    std::lock_guard<std::mutex> lock(mutex);
    open.insert(name);
    changed.notify_all();
  }
  void OpenAll() {
    std::lock_guard<std::mutex> lock(mutex);
    all = true;
    changed.notify_all();
  }
  /// Holds every reply again.
  void Close() {
    std::lock_guard<std::mutex> lock(mutex);
    all = false;
    open.clear();
  }
  void Wait(const std::string& name = {}) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return all || open.count(name); });
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> open;
  bool all = false;
};

class TestHttpsServer {
 public:
  /// A server whose certificate `ca` signed; the PEM files go into `folder`.
  TestHttpsServer(const TestCa& ca, const std::filesystem::path& folder)
      : certFile(folder / "server.pem"), keyFile(folder / "server.key") {
    auto [certPem, keyPem] = ca.IssueServer();
    std::ofstream(certFile) << certPem;
    std::ofstream(keyFile) << keyPem;
    server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    if (!server->is_valid()) throw std::runtime_error("test server certificate");
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("test server bind");
  }
  ~TestHttpsServer() { Stop(); }

  httplib::SSLServer& Routes() { return *server; }
  /// Starts answering; add the routes first.
  void Start() {
    thread = std::thread([this] { server->listen_after_bind(); });
    // stop() only reaches a server that is already accepting; the bound socket
    // takes connections meanwhile, so this wait is a few scheduler turns.
    while (!server->is_running()) std::this_thread::yield();
  }
  /// Stops answering; call before a Gate its handlers wait on goes away.
  void Stop() {
    if (!thread.joinable()) return;
    server->stop();
    thread.join();
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }
  std::string Url(const std::string& path) const { return "https://" + Host() + path; }

 private:
  std::filesystem::path certFile, keyFile;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;
};

}  // namespace testing_support
