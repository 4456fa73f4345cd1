// kvr-proxy-sim: a local proxy server for HTTPS, as practices reach the
// internet through, for the tests.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "KvrVersion.h"
#include "ProxyRequest.h"

namespace {

constexpr char kUsage[] = R"(Usage: kvr-proxy-sim [options]

A proxy server on 127.0.0.1 that opens tunnels (CONNECT) to any host, as
HTTPS goes through a practice's proxy. When ready it prints its address
(http://127.0.0.1:PORT) and runs until SIGINT or SIGTERM.

Options:
  --port N             port to listen on; 0 (the default) takes any free port
  --login NAME:PW      tunnel only for a request that logs in with this name and
                       password (Basic); others get status 407
  --request-log FILE   append one line per request: the request line, then
                       the status of the answer
  -h, --help           show this text
  --version            show the version
)";

struct Options {
  int port = 0;
  std::optional<std::string> login;
  std::string requestLog;
};

// Set by the signal handler, polled by the accept loop in main and by Relay in each connection's
// thread.
std::atomic<bool> stopping{false};
std::mutex logMutex;

void Stop(int) { stopping = true; }

// send may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL turns a
// closed peer into a false result here; otherwise SIGPIPE would end the whole process.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Tries the addresses the name resolves to in turn and returns the first socket that connects,
// which the caller must close, or -1 when the name does not resolve or no address answers.
int ConnectTo(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
    return -1;
  }
  int fd = -1;
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd >= 0 && ::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      ::close(fd);
      // Back to -1, so that the loop goes on to the next address and a failure of the last one is
      // returned as such.
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

// Bytes both ways until either side closes.
void Relay(int client, int target) {
  char buffer[16384];
  pollfd both[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
  // The timeout lets an idle tunnel notice stopping within about half a second.
  while (!stopping && ::poll(both, 2, 500) >= 0) {
    for (int side = 0; side < 2; ++side) {
      // poll reports POLLHUP and POLLERR without being asked. They are let through to recv, whose
      // result of 0 or less then ends the relay.
      if ((both[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        continue;
      }
      const ssize_t got = ::recv(both[side].fd, buffer, sizeof buffer, 0);
      if (got <= 0 || !SendAll(both[1 - side].fd, std::string_view(buffer, static_cast<std::size_t>(got)))) {
        return;
      }
    }
  }
}

void Record(const Options& options, const std::string& requestLine, int status) {
  if (options.requestLog.empty()) {
    return;
  }
  // Each connection has its own thread. The temporary stream is flushed and closed at the end of
  // its statement, still under the lock, so lines of concurrent requests do not mix.
  const std::lock_guard lock(logMutex);
  std::ofstream(options.requestLog, std::ios::app) << requestLine << ' ' << status << '\n';
}

// Runs one connection from request to close in a thread of its own, and owns the client socket. A
// client that closes before its head is complete is dropped without an answer or a log line.
void Serve(int client, const Options& options) {
  std::string head;
  char buffer[4096];
  // Searches all that was received so far, not just the last piece, because the blank line may be
  // split between two reads.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) {
      ::close(client);
      return;
    }
    head.append(buffer, static_cast<std::size_t>(got));
  }
  const ProxyRequest request = ReadProxyRequest(head);
  const ProxyAnswer answer = AnswerProxyRequest(request, options.login);
  int target = -1;
  int status = answer.status;
  // A 200 from AnswerProxyRequest only permits the tunnel. The target is connected before anything
  // is sent, so that a failure can still be told to the client as 502.
  if (status == 200) {
    target = ConnectTo(request.host, request.port);
    if (target < 0) {
      status = 502;
    }
  }
  // Logged before the answer goes out: a test that has its answer finds the line already in the
  // file.
  Record(options, request.requestLine, status);
  SendAll(client, ProxyAnswerHead(status, answer.askForLogin));
  if (target >= 0) {
    // Bytes the client sent after the request head belong to the tunnel.
    const std::size_t end = head.find("\r\n\r\n") + 4;
    if (end >= head.size() || SendAll(target, std::string_view(head).substr(end))) {
      Relay(client, target);
    }
    ::close(target);
  }
  ::close(client);
}

// Fills options from the arguments; a repeated option overwrites the earlier value. An option that
// needs a value but stands last fails its hasValue test and ends in the same error as an unknown
// one.
bool ReadOptions(int argc, char* argv[], Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--port" && hasValue) {
      options.port = std::atoi(argv[++i]);
    } else if (option == "--login" && hasValue) {
      options.login = argv[++i];
    } else if (option == "--request-log" && hasValue) {
      options.requestLog = argv[++i];
    } else {
      std::cerr << "kvr-proxy-sim: unknown option or missing value: " << option << '\n' << kUsage;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "kvr-proxy-sim " << kKvrVersion << '\n';
    return 0;
  }
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    return 2;
  }
  // The handlers are in place before the address is printed, so whoever waits for that line can
  // stop the server in an orderly way from then on.
  struct sigaction stop {};
  stop.sa_handler = Stop;
  ::sigaction(SIGINT, &stop, nullptr);
  ::sigaction(SIGTERM, &stop, nullptr);

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Lets a fixed port be bound again while connections of an earlier run still linger in
  // TIME_WAIT.
  const int reuse = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(options.port));
  // getsockname overwrites address with what was really bound. With port 0 the kernel picks one,
  // and this is how the line printed below gets its number.
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::cerr << "kvr-proxy-sim: cannot listen: " << std::strerror(errno) << '\n';
    return 1;
  }
  // The socket already listens here, so a client may connect as soon as it reads the line.
  // std::endl flushes, without which the line could stay in the buffer when the output is a pipe.
  std::cout << "http://127.0.0.1:" << ntohs(address.sin_port) << std::endl;

  while (!stopping) {
    pollfd waiting{listener, POLLIN, 0};
    // A timeout and an interruption by a signal both lead back to the loop condition, so stopping
    // is seen after 200 ms at the latest.
    if (::poll(&waiting, 1, 200) <= 0) {
      continue;
    }
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
      // std::thread copies its arguments; std::cref makes the threads share the one Options object
      // in main instead.
      std::thread(Serve, client, std::cref(options)).detach();
    }
  }
  ::close(listener);
  return 0;
}
