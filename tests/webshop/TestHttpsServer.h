#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A real HTTPS/1.1 server on 127.0.0.1 inside the test process, for tests of
// the web shop requests. It makes its own authority and server certificate,
// answers each request from a script, and records every request byte for byte.
//
//   TestHttpsServer server;                               // listening once constructed
//   server.Answer("POST", "/store-api/account/login", {200, R"({"contextToken":"abc"})"});
//   exchange.caBundle = server.CaFile();
//   exchange.address = QByteArray::fromStdString(server.BaseAddress() + "/store-api/account/login");
//   ... perform ...
//   server.Requests()[0].headerLines                      // raw lines in the order sent
//
// A request is recorded before it is answered, so after a synchronous
// transfer has ended its request is in Requests(). The server ignores SIGPIPE
// for the whole process, so that a client going away cannot end the test.

struct RecordedRequest {
  std::string method;
  std::string target;                    // as sent, e.g. "//store-api/account/login"
  std::vector<std::string> headerLines;  // without CR LF, in the order received
  std::string body;
  int connection = 0;  // which connection carried it, counting from 1

  // The value of the first header of that name (ignoring case), without the
  // blanks around it; empty when there is none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct ScriptedAnswer {
  ScriptedAnswer(int status = 200, std::string body = {}, std::vector<std::string> headerLines = {})
      : status(status), body(std::move(body)), headerLines(std::move(headerLines)) {}

  int status = 200;
  std::string body;
  std::vector<std::string> headerLines;  // added after the server's own, without CR LF
  // Above 0: the body goes out with chunked transfer coding, one TLS write
  // per piece of this many bytes, with pause between the pieces.
  std::size_t chunkSize = 0;
  std::chrono::milliseconds pause{0};
  // Read the request, then wait this long before answering.
  std::chrono::milliseconds delay{0};
  // Read the request, then wait for ReleaseHeldAnswers() before answering.
  bool held = false;
  // Read the request, then stay silent with the connection open until the
  // client gives up or the server stops.
  bool neverAnswer = false;
  // Read the request, then close the connection without a word.
  bool closeWithoutAnswer = false;
};

class TestHttpsServer {
 public:
  explicit TestHttpsServer(std::vector<std::string> certificateNames = {"127.0.0.1", "localhost"});
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  // The authority's PEM file, for CURLOPT_CAINFO.
  std::string CaFile() const { return caFile_.string(); }
  int Port() const { return port_; }
  // "https://127.0.0.1:<port>", without a slash at the end.
  std::string BaseAddress() const;

  // Answers requests of method ("" = any) to exactly this target from now on;
  // targets without a script get 404 with an empty body.
  void Answer(const std::string& method, const std::string& target, ScriptedAnswer answer);

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

  // Waits until count requests have arrived, for at most 20 seconds; false
  // when they did not.
  bool WaitForRequests(std::size_t count);
  // Lets every held answer go, now and from now on.
  void ReleaseHeldAnswers();
  // Connections from this number on (counting from 1) are closed as soon as
  // they are accepted, before the TLS handshake.
  void CloseConnectionsFrom(int number);

 private:
  void AcceptLoop();
  void Serve(int fd, int connection);
  ScriptedAnswer AnswerFor(const RecordedRequest& request) const;
  // Waits until released (held) or for delay; false when the server stops first.
  bool AwaitAnswerTime(const ScriptedAnswer& answer);

  std::filesystem::path folder_;
  std::filesystem::path caFile_;
  SSL_CTX* context_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable answerTime_;
  std::condition_variable requestArrived_;
  bool stopping_ = false;
  bool released_ = false;
  int closeFrom_ = 0;
  std::map<std::pair<std::string, std::string>, ScriptedAnswer> answers_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> openFds_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// A TCP listener on 127.0.0.1 that never accepts: the kernel completes the
// connection, and the TLS handshake then waits for ever.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};
