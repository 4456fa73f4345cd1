/*
 * Serves scripted HTTPS answers over blocking sockets and OpenSSL. An accepting thread hands
 * connections to threads of their own, which read a request, pick its answer, record it, wait if
 * told to, write, and go on to the next request on the same connection. mutex_ guards the scripts,
 * records, open descriptors and the stop and release flags that the test and these threads share.
 * Blocking reads and accepts happen outside the lock; the destructor wakes them by shutting their
 * sockets down, then joins the threads before it frees what they use.
 */
#include "TestHttpsServer.h"

#include <AsciiText.h>
#include <Certificates.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

using ascii_text::EqualIgnoringCase;
using ascii_text::Trimmed;

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 412:
      return "Precondition Failed";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// One TLS connection: reads requests off it and writes answers.
class Connection {
 public:
  explicit Connection(SSL* ssl) : ssl_(ssl) {}

  // Appends what one SSL_read delivers, which may be part of a request or more than one. A close
  // and an error both give false.
  bool ReadMore() {
    char buffer[16384];
    const int read = SSL_read(ssl_, buffer, sizeof buffer);
    if (read <= 0) {
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(read));
    return true;
  }

  // SSL_write is undefined for zero bytes, so empty input counts as written.
  bool Write(std::string_view bytes) {
    return bytes.empty() || SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
  }

  // The next request, or false when the client closed or sent garbage.
  bool ReadRequest(RecordedRequest& request) {
    std::size_t headEnd;
    // Searches before reading, because the previous read may already have brought the next
    // request.
    while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadMore()) {
        return false;
      }
    }
    const std::string head = pending_.substr(0, headEnd);
    pending_.erase(0, headEnd + 4);

    std::size_t lineStart = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineStart);
    const std::size_t firstBlank = requestLine.find(' ');
    // With no blank at all, npos + 1 wraps to 0 and this search fails too, so testing both
    // afterwards is enough.
    const std::size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos) {
      return false;
    }
    request.method = requestLine.substr(0, firstBlank);
    // For "POST /cart HTTP/1.1" the blanks are at 4 and 10, so the target is the 5 characters from
    // 5.
    request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    while (lineStart != std::string::npos) {
      lineStart += 2;
      const std::size_t lineEnd = head.find("\r\n", lineStart);
      // The last line has no CR LF left in head: lineEnd is npos, substr stops at the end of the
      // text, and npos then ends the loop.
      request.headerLines.push_back(head.substr(lineStart, lineEnd - lineStart));
      lineStart = lineEnd;
    }

    const std::string lengthText = request.Header("Content-Length");
    const std::size_t length = lengthText.empty() ? 0 : std::strtoull(lengthText.c_str(), nullptr, 10);
    // A client that sent Expect may hold its body back until this interim answer, so it has to go
    // out before the loop below waits for the body. It is skipped when the body is already here.
    if (EqualIgnoringCase(request.Header("Expect"), "100-continue") && pending_.size() < length &&
        !Write("HTTP/1.1 100 Continue\r\n\r\n")) {
      return false;
    }
    while (pending_.size() < length) {
      if (!ReadMore()) {
        return false;
      }
    }
    request.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return true;
  }

  bool WriteAnswer(const ScriptedAnswer& answer,
                   const std::function<bool(std::chrono::milliseconds)>& pause) {
    std::string head =
        "HTTP/1.1 " + std::to_string(answer.status) + " " + ReasonPhrase(answer.status) + "\r\n";
    // The client needs chunked coding or a length to find the end of the body on a connection that
    // stays open; a 204 has no body and must not carry a length.
    if (answer.chunkSize > 0) {
      head += "Transfer-Encoding: chunked\r\n";
    } else if (answer.status != 204) {
      head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    }
    for (const std::string& line : answer.headerLines) {
      head += line + "\r\n";
    }
    head += "\r\n";
    if (answer.chunkSize == 0) {
      return Write(head + answer.body);
    }
    if (!Write(head)) {
      return false;
    }
    // A body of 10 bytes with chunkSize 4 goes out as pieces of 4, 4 and 2, with a pause before
    // the second and third. Sizes are hexadecimal, so 26 bytes are announced as "1a". An empty
    // body skips the loop and sends just the closing chunk.
    for (std::size_t at = 0; at < answer.body.size(); at += answer.chunkSize) {
      const std::string piece = answer.body.substr(at, answer.chunkSize);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      if ((at > 0 && !pause(answer.pause)) || !Write(size + piece + "\r\n")) {
        return false;
      }
    }
    return Write("0\r\n\r\n");
  }

 private:
  SSL* ssl_;
  std::string pending_;
};

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  for (const std::string& line : headerLines) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && EqualIgnoringCase(std::string_view(line).substr(0, colon), name)) {
      return std::string(Trimmed(std::string_view(line).substr(colon + 1)));
    }
  }
  return {};
}

// Tells a header sent with an empty value from a missing one; Header() returns an empty string for
// both.
bool RecordedRequest::HasHeader(std::string_view name) const {
  return std::any_of(headerLines.begin(), headerLines.end(), [name](const std::string& line) {
    const std::size_t colon = line.find(':');
    return colon != std::string::npos && EqualIgnoringCase(std::string_view(line).substr(0, colon), name);
  });
}

TestHttpsServer::TestHttpsServer(std::vector<std::string> certificateNames) {
  std::signal(SIGPIPE, SIG_IGN);
  // mkdtemp replaces the six X in place, hence the writable string.
  std::string folderTemplate = (std::filesystem::temp_directory_path() / "kvr-https-XXXXXX").string();
  if (mkdtemp(folderTemplate.data()) == nullptr) {
    throw std::runtime_error("test server: no temporary folder");
  }
  folder_ = folderTemplate;
  const CertificateFiles files = MakeCertificates(folder_, certificateNames);
  caFile_ = files.authority;

  context_ = SSL_CTX_new(TLS_server_method());
  if (context_ == nullptr || SSL_CTX_use_certificate_chain_file(context_, files.certificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, files.privateKey.c_str(), SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("test server: TLS set-up failed");
  }

  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one at bind; getsockname then reads it back into
  // address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 16) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test server: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the listening socket and the TLS context at once.
  acceptor_ = std::thread(&TestHttpsServer::AcceptLoop, this);
}

TestHttpsServer::~TestHttpsServer() {
  {
    // Setting the flag and shutting down under one lock leaves no gap: AcceptLoop has either
    // listed a connection in openFds_ by now, or sees stopping_ and closes it itself. The lock
    // must be released before the joins, because the threads take it to finish.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    answerTime_.notify_all();
    shutdown(listenFd_, SHUT_RDWR);
    for (const int fd : openFds_) {
      shutdown(fd, SHUT_RDWR);
    }
  }
  // The acceptor goes first, as it is what adds to connections_.
  acceptor_.join();
  for (std::thread& connection : connections_) {
    connection.join();
  }
  close(listenFd_);
  SSL_CTX_free(context_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TestHttpsServer::BaseAddress() const { return "https://127.0.0.1:" + std::to_string(port_); }

void TestHttpsServer::Answer(const std::string& method, const std::string& target, ScriptedAnswer answer) {
  const std::lock_guard lock(mutex_);
  answers_[{method, target}] = std::move(answer);
}

std::vector<RecordedRequest> TestHttpsServer::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void TestHttpsServer::ClearRequests() {
  const std::lock_guard lock(mutex_);
  requests_.clear();
}

bool TestHttpsServer::WaitForRequests(std::size_t count) {
  std::unique_lock lock(mutex_);
  // Counts from the last ClearRequests(), and returns at once if enough are already there.
  return requestArrived_.wait_for(lock, std::chrono::seconds(20), [&] { return requests_.size() >= count; });
}

void TestHttpsServer::ReleaseHeldAnswers() {
  const std::lock_guard lock(mutex_);
  released_ = true;
  answerTime_.notify_all();
}

void TestHttpsServer::CloseConnectionsFrom(int number) {
  const std::lock_guard lock(mutex_);
  closeFrom_ = number;
}

bool TestHttpsServer::AwaitAnswerTime(const ScriptedAnswer& answer) {
  std::unique_lock lock(mutex_);
  if (answer.held) {
    answerTime_.wait(lock, [this] { return released_ || stopping_; });
  }
  // A held answer's delay starts after its release. The predicate looks at stopping_ alone, so a
  // release does not cut a delay short.
  answerTime_.wait_for(lock, answer.delay, [this] { return stopping_; });
  return !stopping_;
}

// The caller must hold mutex_. A script for the exact method wins over one for the empty method.
ScriptedAnswer TestHttpsServer::AnswerFor(const RecordedRequest& request) const {
  for (const std::string& method : {request.method, std::string()}) {
    if (const auto found = answers_.find({method, request.target}); found != answers_.end()) {
      return found->second;
    }
  }
  ScriptedAnswer notFound;
  notFound.status = 404;
  return notFound;
}

void TestHttpsServer::AcceptLoop() {
  for (int connection = 1;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    const std::lock_guard lock(mutex_);
    if (stopping_) {
      if (fd >= 0) {
        close(fd);
      }
      return;
    }
    if (fd < 0) {
      // These two errors concern a single call or client, so accepting goes on; others end the
      // loop.
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      return;
    }
    // Refused connections are counted too.
    if (closeFrom_ > 0 && connection >= closeFrom_) {
      ++connection;
      close(fd);
      continue;
    }
    // Listed before its thread starts, so that Serve finds the entry to erase.
    openFds_.push_back(fd);
    connections_.emplace_back(&TestHttpsServer::Serve, this, fd, connection++);
  }
}

void TestHttpsServer::Serve(int fd, int connectionNumber) {
  SSL* ssl = SSL_new(context_);
  if (ssl != nullptr && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1) {
    Connection connection(ssl);
    for (;;) {
      RecordedRequest request;
      if (!connection.ReadRequest(request)) {
        break;
      }
      request.connection = connectionNumber;
      ScriptedAnswer answer;
      {
        // The answer is copied on arrival, so a later Answer() call does not change one that is
        // still waiting.
        const std::lock_guard lock(mutex_);
        answer = AnswerFor(request);
        requests_.push_back(request);
        requestArrived_.notify_all();
      }
      if (answer.neverAnswer) {
        // Discards input until the client closes or the destructor shuts the socket down.
        while (connection.ReadMore()) {
        }
        break;
      }
      const auto pause = [this](std::chrono::milliseconds time) {
        ScriptedAnswer waiting;
        waiting.delay = time;
        return AwaitAnswerTime(waiting);
      };
      // The wait comes first, so held and delay also apply to closeWithoutAnswer.
      if (!AwaitAnswerTime(answer) || answer.closeWithoutAnswer || !connection.WriteAnswer(answer, pause) ||
          EqualIgnoringCase(request.Header("Connection"), "close")) {
        break;
      }
    }
  }
  SSL_free(ssl);
  // SSL_free leaves a descriptor given by SSL_set_fd open. Erasing and closing under one lock
  // keeps the destructor from shutting down a number the system has already reused.
  const std::lock_guard lock(mutex_);
  openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
  close(fd);
}

SilentListener::SilentListener() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd_, 4) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("silent listener: cannot listen");
  }
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() { close(fd_); }
