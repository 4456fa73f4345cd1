#include <algorithm>
// kvr-shop-sim: a local store API over HTTPS for the demo and the tests.

#include <httplib.h>
#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "Certificates.h"
#include "KvrVersion.h"
#include "LocalShop.h"

namespace {

// Printed as it stands by --help. The default access key and the demo customer are spelled out
// here and again in ParseOptions, so change both places together.
constexpr char kUsage[] = R"(Usage: kvr-shop-sim [options]

A store API on 127.0.0.1 over HTTPS: POST /store-api/account/login,
POST /store-api/checkout/cart/line-item, GET and DELETE /store-api/checkout/cart.
When ready it prints the path of its CA certificate and then its address
(https://127.0.0.1:PORT), one per line, and runs until SIGINT or SIGTERM.

Options:
  --port N                 port to listen on; 0 (the default) takes any free port
  --access-key KEY         the sw-access-key the shop accepts (default SWSCLOCALSHOPKEY)
  --customer NAME          a customer; give its password with --password right after
  --password PW            the password of the customer named before it
                           (without any --customer: customer "demo", password "demo")
  --catalogue FILE         article numbers the shop sells, one per line
  --articles A,B,...       article numbers the shop sells, separated by commas
                           (without either: every article number is sold); line
                           items of other articles are left out of the cart and
                           reported in the answer's "errors" with level 20
  --stock ARTICLE=N        only N pieces of ARTICLE are in stock: a larger quantity
                           in the cart is cut to N and reported in "errors" with
                           level 10 (may be given for several articles)
  --price ARTICLE=AMOUNT   the unit price of ARTICLE (e.g. 12.5, in euros); cart lines
                           of articles without a price have none, nor has the cart
                           a total then (may be given for several articles)
  --label ARTICLE=TEXT     the label of ARTICLE in the cart (default: "Artikel ARTICLE")
  --token-in-header-only   answer a login with the context token in the header
                           sw-context-token alone, as newer store APIs do (the
                           header is always sent; by default the body has it too)
  --cert-dir DIR           where to make the CA and the server certificate for
                           127.0.0.1 and localhost (created when missing; default:
                           a temporary folder removed at exit)
  --request-log FILE       append one JSON line per request: method, path, headers
                           ([name, value] pairs by name), body, status
  --answer-status PATH=N   answer requests to PATH with status N instead
  --answer-body PATH=TEXT  answer requests to PATH with this body instead
                           (status 200 unless --answer-status is given for PATH)
  --delay PATH=MS          wait MS milliseconds before answering requests to PATH
  --lose-answer PATH=N     handle the first N requests to PATH (the shop takes the
                           line items), then close the connection in the middle of
                           the answer, as a connection lost at that moment would
  --drop-request PATH=N    close the connection of the first N requests to PATH in
                           the middle of the answer without handling them
  --gateway-timeout PATH=N handle the first N requests to PATH, then answer 504 as a
                           gateway that gave up waiting for the shop would
  -h, --help               show this text
  --version                show the version
)";

// An entry with only a delay slows the request down but still lets it reach the shop; a status or
// a body replaces the shop's answer altogether.
struct Fault {
  std::optional<int> status;
  std::optional<std::string> body;
  std::chrono::milliseconds delay{0};
};

// What becomes of the answers to the first requests to a path.
struct AnswerLoss {
  // LoseAnswer and GatewayTimeout let the shop act on the request before the client is failed, so
  // a repeated request meets a changed cart; DropRequest leaves the shop untouched.
  enum class Kind { LoseAnswer, DropRequest, GatewayTimeout };
  Kind kind = Kind::LoseAnswer;
  // Counts down to 0, after which requests to the path are answered normally.
  int remaining = 0;
};

// An empty certDir means a temporary folder, and an empty requestLog means no log. Both maps are
// looked up with the merged path, so a key containing "//" matches no request.
struct Options {
  int port = 0;
  LocalShop::Settings shop;
  std::string certDir;
  std::string requestLog;
  std::map<std::string, Fault> faults;       // by path
  std::map<std::string, AnswerLoss> losses;  // by path
};

// Ends the process with status 2. Being noreturn, it lets Amount and Number finish with a call to
// it instead of a return value.
[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "kvr-shop-sim: " << message << "\n(--help shows the options)\n";
  std::exit(2);
}

// Splits at the first '=', so the value may contain more of them: "/a=b=c" gives "/a" and "b=c".
// An empty value passes, an empty name does not.
std::pair<std::string, std::string> PathAndValue(const std::string& option, const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    Fail(option + " needs PATH=VALUE");
  }
  return {text.substr(0, equals), text.substr(equals + 1)};
}

// The whole text has to be used up: "12.5" is taken, while "12.5x" stops after 4 of 5 characters
// and ends in Fail, as does text for which stod throws.
double Amount(const std::string& option, const std::string& text) {
  try {
    std::size_t used = 0;
    const double amount = std::stod(text, &used);
    if (used == text.size()) {
      return amount;
    }
  } catch (const std::exception&) {
  }
  Fail(option + " needs an amount, not \"" + text + "\"");
}

// Accepts 0 and above within the range of int. Text that is not a number or is too large makes
// stoi throw, which leads to the same message as "-1" or "12x".
int Number(const std::string& option, const std::string& text) {
  try {
    std::size_t used = 0;
    const int number = std::stoi(text, &used);
    if (used == text.size() && number >= 0) {
      return number;
    }
  } catch (const std::exception&) {
  }
  Fail(option + " needs a number, not \"" + text + "\"");
}

// Trims blanks, tabs and the carriage return of a file with Windows line ends, so " 4711\r" is
// stored as "4711". A blank entry returns before the catalogue is created, so it cannot turn
// "every article is sold" into an empty catalogue.
void AddArticle(Options& options, std::string article) {
  const std::size_t first = article.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return;
  }
  article = article.substr(first, article.find_last_not_of(" \t\r") - first + 1);
  if (!options.shop.catalogue) {
    options.shop.catalogue.emplace();
  }
  options.shop.catalogue->insert(article);
}

// Reads the arguments from left to right. Options without a value are handled first; the rest take
// the next argument, whatever it looks like. Bad input ends the process through Fail, so a
// returned Options is complete and has at least one customer.
Options ParseOptions(int argc, char** argv) {
  Options options;
  options.shop.accessKey = "SWSCLOCALSHOPKEY";
  std::optional<std::string> customer;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (option == "--version") {
      std::cout << "kvr-shop-sim " << kKvrVersion << '\n';
      std::exit(0);
    }
    if (option == "--token-in-header-only") {
      options.shop.tokenInHeaderOnly = true;
      continue;
    }
    // An unknown option in last place ends up here as well, hence the two causes in the message.
    if (i + 1 >= argc) {
      Fail("unknown option or missing value: " + option);
    }
    const std::string value = argv[++i];
    if (option == "--port") {
      options.port = Number(option, value);
    } else if (option == "--access-key") {
      options.shop.accessKey = value;
    } else if (option == "--customer") {
      customer = value;
    } else if (option == "--password") {
      if (!customer) {
        Fail("--password needs a --customer before it");
      }
      options.shop.passwords[*customer] = value;
      // Uses up the name, so a second --password needs its own --customer, and a name left after
      // the loop is one without a password.
      customer.reset();
    } else if (option == "--catalogue") {
      std::ifstream file(value);
      if (!file) {
        Fail("cannot read the catalogue " + value);
      }
      // Starts an empty catalogue even if the file has no entries, in which case no article is
      // sold. It also discards articles named by earlier options, while a later --articles adds to
      // the file's.
      options.shop.catalogue.emplace();
      for (std::string line; std::getline(file, line);) {
        AddArticle(options, line);
      }
    } else if (option == "--articles") {
      // For "A,B" the loop adds "A" and moves start to 2; the call after the loop adds "B", the
      // part no comma follows.
      std::size_t start = 0;
      for (std::size_t comma; (comma = value.find(',', start)) != std::string::npos; start = comma + 1) {
        AddArticle(options, value.substr(start, comma - start));
      }
      AddArticle(options, value.substr(start));
    } else if (option == "--price") {
      const auto [article, amount] = PathAndValue(option, value);
      options.shop.prices[article] = Amount(option, amount);
    } else if (option == "--label") {
      const auto [article, label] = PathAndValue(option, value);
      options.shop.labels[article] = label;
    } else if (option == "--lose-answer" || option == "--drop-request" || option == "--gateway-timeout") {
      const auto [path, count] = PathAndValue(option, value);
      const AnswerLoss::Kind kind = option == "--lose-answer"    ? AnswerLoss::Kind::LoseAnswer
                                    : option == "--drop-request" ? AnswerLoss::Kind::DropRequest
                                                                 : AnswerLoss::Kind::GatewayTimeout;
      // A path has one loss at a time: a later option of the three for the same path replaces the
      // kind and the count.
      options.losses[path] = AnswerLoss{kind, Number(option, count)};
    } else if (option == "--stock") {
      const auto [article, pieces] = PathAndValue(option, value);
      options.shop.stock[article] = Number(option, pieces);
    } else if (option == "--cert-dir") {
      options.certDir = value;
    } else if (option == "--request-log") {
      options.requestLog = value;
    } else if (option == "--answer-status") {
      const auto [path, status] = PathAndValue(option, value);
      // Indexing creates the entry when needed, so --answer-status, --answer-body and --delay for
      // one path add up in any order.
      options.faults[path].status = Number(option, status);
    } else if (option == "--answer-body") {
      const auto [path, body] = PathAndValue(option, value);
      options.faults[path].body = body;
    } else if (option == "--delay") {
      const auto [path, delay] = PathAndValue(option, value);
      options.faults[path].delay = std::chrono::milliseconds(Number(option, delay));
    } else {
      Fail("unknown option " + option);
    }
  }
  if (customer) {
    Fail("--customer " + *customer + " needs a --password after it");
  }
  if (options.shop.passwords.empty()) {
    // Applies only when no customer was given; naming one removes the demo login.
    options.shop.passwords["demo"] = "demo";
  }
  return options;
}

// One line of the request log; bytes that are not UTF-8 are replaced.
// As the web servers in front of real shops do (nginx's merge_slashes): a
// shop address that ends in "/" asks for "//store-api/...".
std::string MergeSlashes(std::string path) {
  // Only neighbouring slashes count as equal, so unique keeps the first of each run:
  // "//store-api///account" becomes "/store-api/account", and other doubled letters stay.
  const auto doubled = [](char left, char right) { return left == '/' && right == '/'; };
  path.erase(std::unique(path.begin(), path.end(), doubled), path.end());
  return path;
}

// Takes the path as the client sent it, before slashes are merged, so the log shows doubled
// slashes that the handler ignores.
std::string LogLine(const httplib::Request& request, const httplib::Response& response) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : request.headers) {
    // httplib adds these four entries to the request's headers itself; the client did not send
    // them.
    if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
      headers.push_back({name, value});
    }
  }
  const nlohmann::json line = {{"method", request.method},
                               {"path", request.path},
                               {"headers", headers},
                               {"body", request.body},
                               {"status", response.status}};
  // The indent of -1 keeps the JSON on one line, and line breaks within a body are escaped.
  // Without the replace handler, dump would throw on bytes that are not UTF-8.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);

  // Signals are taken by sigwait below; the server's threads inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Has to come before the first thread is started: a thread with these signals unblocked could
  // take one and end the process before the clean-up.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed would otherwise end the process.
  std::signal(SIGPIPE, SIG_IGN);

  std::filesystem::path certDir = options.certDir;
  const bool temporaryCertDir = certDir.empty();
  std::error_code error;
  if (temporaryCertDir) {
    std::string folder = (std::filesystem::temp_directory_path() / "kvr-shop-sim-XXXXXX").string();
    // mkdtemp overwrites the X's in folder with the name it chose, so folder holds the real path
    // afterwards.
    if (mkdtemp(folder.data()) == nullptr) {
      Fail("cannot make a temporary folder");
    }
    certDir = folder;
  } else if (!std::filesystem::create_directories(certDir, error) && error) {
    Fail("cannot make " + certDir.string() + ": " + error.message());
  }

  CertificateFiles certificates;
  try {
    certificates = MakeCertificates(certDir);
  } catch (const std::exception& failure) {
    Fail(failure.what());
  }

  httplib::SSLServer server(certificates.certificate.c_str(), certificates.privateKey.c_str());
  if (!server.is_valid()) {
    Fail("the TLS set-up failed");
  }

  std::ofstream requestLog;
  std::mutex requestLogMutex;
  if (!options.requestLog.empty()) {
    // Appends, so lines of earlier runs are kept.
    requestLog.open(options.requestLog, std::ios::app);
    if (!requestLog) {
      Fail("cannot write the request log " + options.requestLog);
    }
    // Login bodies carry passwords.
    chmod(options.requestLog.c_str(), 0600);
  }
  // Logged before the answer leaves, so whoever got the answer finds the line.
  const auto log = [&](const httplib::Request& request, const httplib::Response& response) {
    if (requestLog.is_open()) {
      const std::lock_guard lock(requestLogMutex);
      // Server threads log at the same time, so the lock keeps lines whole, and endl flushes each
      // one to the file at once.
      requestLog << LogLine(request, response) << std::endl;
    }
  };

  LocalShop shop(options.shop);
  // A copy, because the counts go down while options stays constant.
  std::map<std::string, AnswerLoss> losses = options.losses;
  std::mutex lossesMutex;
  // The loss that befalls this request to path, if any.
  const auto lossOf = [&](const std::string& path) -> std::optional<AnswerLoss::Kind> {
    // Finding and counting down happen under one lock, so two simultaneous requests cannot both
    // take the last loss. With a count of 2, the first two requests get the kind and the third
    // gets nullopt.
    const std::lock_guard lock(lossesMutex);
    const auto found = losses.find(path);
    if (found == losses.end() || found->second.remaining == 0) {
      return std::nullopt;
    }
    --found->second.remaining;
    return found->second.kind;
  };
  const auto handle = [&](const httplib::Request& request, httplib::Response& response) {
    const std::string path = MergeSlashes(request.path);
    std::optional<Fault> fault;
    // The faults no longer change once the server runs, so they are read without a lock.
    if (const auto found = options.faults.find(path); found != options.faults.end()) {
      fault = found->second;
      std::this_thread::sleep_for(fault->delay);
    }
    // Comes before lossOf, so a request with a forced answer neither reaches the shop nor uses up
    // a loss.
    if (fault && (fault->status || fault->body)) {
      response.status = fault->status.value_or(200);
      response.set_content(fault->body.value_or(""), "application/json");
      log(request, response);
      return;
    }
    const std::optional<AnswerLoss::Kind> loss = lossOf(path);
    // Kept as a lambda so that the shop is asked only where it is called: not for a dropped
    // request, and once otherwise.
    const auto shopAnswers = [&] {
      return shop.Handle(
          request.method, path,
          [&request](const std::string& name) -> std::optional<std::string> {
            // get_header_value gives an empty string for a missing header, so presence is checked
            // first to tell the two apart.
            if (!request.has_header(name.c_str())) {
              return std::nullopt;
            }
            return request.get_header_value(name.c_str());
          },
          request.body);
    };
    if (loss) {
      if (*loss != AnswerLoss::Kind::DropRequest) {
        shopAnswers();
      }
      if (*loss == AnswerLoss::Kind::GatewayTimeout) {
        response.status = 504;
        response.set_content("<html><body><h1>504 Gateway Time-out</h1></body></html>", "text/html");
      } else {
        // The head leaves, the body never: a content provider that fails
        // makes the server close the connection.
        response.status = 200;
        // The head announces 64 bytes that never follow, so the client sees a broken answer rather
        // than a complete empty one.
        response.set_content_provider(64, "application/json",
                                      [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      }
      // Lost and dropped requests are logged with status 200, those of the gateway time-out with
      // 504.
      log(request, response);
      return;
    }
    const LocalShop::Reply reply = shopAnswers();
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
      response.set_header(name.c_str(), value);
    }
    if (!reply.body.empty()) {
      response.set_content(reply.body, "application/json");
    }
    log(request, response);
  };
  // Matches every path, so the handler decides about unknown ones too.
  const char* anyPath = ".*";
  server.Get(anyPath, handle)
      .Post(anyPath, handle)
      .Delete(anyPath, handle)
      .Put(anyPath, handle)
      .Patch(anyPath, handle);

  // Both ways yield the port in use or a value not above 0 on failure. Port 0 is resolved here,
  // which is why printing the address has to wait.
  const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                     : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (port <= 0) {
    Fail("cannot listen on 127.0.0.1 port " + std::to_string(options.port));
  }
  // listen_after_bind blocks until stop is called, so it gets its own thread and main is free to
  // wait for the signal.
  std::thread serving([&server] { server.listen_after_bind(); });

  // endl flushes, so a program reading these lines through a pipe gets them immediately.
  std::cout << certificates.authority.string() << '\n' << "https://127.0.0.1:" << port << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.stop();
  // The handler refers to locals of main, so serving has to end before they are destroyed and
  // before the certificates are removed.
  serving.join();
  // A folder named with --cert-dir is kept.
  if (temporaryCertDir) {
    std::filesystem::remove_all(certDir, error);
  }
  return 0;
}
