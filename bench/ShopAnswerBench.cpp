// kvr-shop-answer-bench: one cart upload through the program's own handler
// against a shop that answers with a very large body, in a shown window whose
// log control is set up as the main window's, with the failure boxes shown as
// real message boxes (each closed as soon as it is on the screen).
//
//   kvr-shop-answer-bench --case cart-taken|cart-refused|login-refused [--bytes N]
//
//   cart-taken      the line items answered 200 with a cart of N bytes on one line
//   cart-refused    the line items answered 500 with an error list whose detail is N bytes
//   login-refused   the login answered 401 with an HTML page of N bytes in lines of 200
//
// Prints one line: the handler's time, the longest time the event loop did
// not run during it (what the user sees as a frozen window), and how much the
// peak memory of the process grew. The shop is the tests' HTTPS server inside
// this process; its copies of the answer are part of the growth.
#include <CartUpload.h>
#include <QtBackgroundWork.h>
#include <QtUserPrompts.h>
#include <ScannerLink.h>
#include <SettingsWriter.h>
#include <TestHttpsServer.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <string>

#include "BarcodeRows.h"
#include "StandIns.h"

namespace {

constexpr std::size_t kDefaultBytes = 16'000'000;
constexpr char kToken[] = "Bench0Context1Token2Value3";

// The confirmation is answered Yes; every other box is a real message box.
class BenchPrompts final : public UserPrompts {
 public:
  explicit BenchPrompts(QWidget* owner) : boxes_(owner) {}
  PromptAnswer Ask(const Prompt& prompt) override {
    return prompt.buttons == PromptButtons::YesNoCancel ? PromptAnswer::Yes : boxes_.Ask(prompt);
  }
  std::optional<QString> AskSaveFileName(const QString&) override { return std::nullopt; }

 private:
  QtUserPrompts boxes_;
};

[[noreturn]] void Usage() {
  std::cerr << "usage: kvr-shop-answer-bench --case cart-taken|cart-refused|login-refused [--bytes N]\n";
  std::exit(2);
}

// Lines of about 120 bytes, each a cart line item as a shop writes it.
std::string CartAnswer(std::size_t bytes) {
  std::string items;
  for (int i = 0; items.size() < bytes; ++i) {
    items += (i == 0 ? "" : ",");
    items += R"({"id":"a8c1f0e2)" + std::to_string(i) +
             R"(","label":"Zahnb\u00fcrste weich, Packung zu 12",)"
             R"("quantity":1,"type":"product","payload":{"productNumber":")" +
             std::to_string(1000000 + i % 400) + R"("}})";
  }
  return R"({"token":")" + std::string(kToken) + R"(","errors":[],"lineItems":[)" + items + "]}";
}

std::string RefusalAnswer(std::size_t bytes) {
  std::string detail;
  while (detail.size() < bytes) {
    detail += "Die Anfrage konnte nicht verarbeitet werden. ";
  }
  return R"({"errors":[{"status":"500","code":"FRAMEWORK__INTERNAL","detail":")" + detail + R"("}]})";
}

std::string ErrorPage(std::size_t bytes) {
  std::string page = "<html><head><title>401 Unauthorized</title></head><body>\n";
  while (page.size() < bytes) {
    page += "<p>" + std::string(190, 'x') + "</p>\n";
  }
  return page + "</body></html>\n";
}

// The largest resident size of the process so far, in KiB.
long PeakResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) {
    return 0;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) {
      return line.mid(6).trimmed().split(' ').front().toLong();
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scenario;
  std::size_t bytes = kDefaultBytes;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--case") {
      scenario = argv[i + 1];
    } else if (option == "--bytes") {
      bytes = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      Usage();
    }
  }
  if (scenario != "cart-taken" && scenario != "cart-refused" && scenario != "login-refused") {
    Usage();
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);

  TestHttpsServer server;
  const std::string loginPath = "/store-api/account/login";
  if (scenario == "login-refused") {
    server.Answer("POST", loginPath, {401, ErrorPage(bytes), {"Content-Type: text/html"}});
  } else {
    server.Answer("POST", loginPath, {200, std::string(R"({"contextToken":")") + kToken + R"("})"});
    server.Answer("POST", "/store-api/checkout/cart/line-item",
                  scenario == "cart-taken" ? ScriptedAnswer{200, CartAnswer(bytes)}
                                           : ScriptedAnswer{500, RefusalAnswer(bytes)});
  }

  QWidget window;
  window.resize(800, 620);
  auto* activityLog = new QPlainTextEdit(&window);
  activityLog->setGeometry(400, 460, 390, 150);
  activityLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  activityLog->setReadOnly(true);
  ShopForm form{new QLineEdit(QStringLiteral("bench@example.com"), &window),
                new QLineEdit(QStringLiteral("bench-password"), &window),
                new QLineEdit(QString::fromStdString(server.BaseAddress()), &window),
                new QLineEdit(QStringLiteral("SWSCBENCHKEY"), &window),
                activityLog,
                server.CaFile(),
                {}};
  auto* barcodeList = new QListWidget(&window);
  barcodeList->setGeometry(10, 60, 380, 550);
  for (const std::u16string& row : BarcodeRows(10)) {
    barcodeList->addItem(QString::fromStdU16String(row));
  }
  auto* sumUp = new QCheckBox(&window);

  EmptyScanner library;
  BenchPrompts prompts(&window);
  NoBrowser desktop;
  QTemporaryDir folder;
  QtBackgroundWork work(&window);
  SettingsWriter settings(folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString());
  ScannerLink scanner(library, prompts, work, settings,
                      ScannerControls{new QComboBox(&window), new QListWidget(&window),
                                      new QPushButton(&window), new QPushButton(&window)},
                      folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString(),
                      folder.path().toStdString());
  window.show();
  QCoreApplication::processEvents();

  // A box is closed as soon as it shows; the time until then counts as the
  // time the window was frozen, like every other stretch without events.
  QElapsedTimer clock;
  qint64 lastTick = 0;
  qint64 longestStall = 0;
  QTimer ticker;
  ticker.setInterval(2);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longestStall = std::max(longestStall, now - lastTick);
    lastTick = now;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
      box->defaultButton()->click();
    }
  });

  const long peakBefore = PeakResidentKiB();
  clock.start();
  ticker.start();
  UploadCart(form, *barcodeList, *sumUp, scanner, prompts, desktop, work);
  const qint64 handlerTime = clock.elapsed();
  longestStall = std::max(longestStall, handlerTime - lastTick);
  ticker.stop();
  // The control lays out what it shows when it is painted next.
  QElapsedTimer paint;
  paint.start();
  activityLog->repaint();
  const qint64 paintTime = paint.elapsed();

  std::cout << scenario << " " << bytes << " bytes: handler " << handlerTime << " ms, longest stall "
            << longestStall << " ms, first paint after it " << paintTime << " ms, peak memory +"
            << (PeakResidentKiB() - peakBefore) / 1024 << " MiB, log "
            << activityLog->document()->characterCount() << " characters\n";
  std::cout.flush();
  std::_Exit(0);
}
