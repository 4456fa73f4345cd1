// kvr-upload-bench: one whole cart upload through the program's own handler,
// with the window's real background work, for timing the
// process against curl (see upload-vs-curl.sh).
//
//   kvr-upload-bench --shop URL --ca FILE --access-key KEY --user NAME --password PW --barcodes N [--sum-up]
//                    [--without-log-control]   keep the log text but show it in no control
//                    [--show-window]           show the window, so that it is painted meanwhile
//                    [--answer-times FILE]     append the milliseconds from "Ja" to the shop's judged answer
//   kvr-upload-bench --print-body N [--sum-up]     the line-item body the upload of N barcodes sends
//   kvr-upload-bench --print-login NAME PW          the login body
#include <CartBody.h>
#include <CartUpload.h>
#include <LineItems.h>
#include <QtBackgroundWork.h>
#include <ScannerLink.h>
#include <SettingsWriter.h>
#include <StoreLogin.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "BarcodeRows.h"
#include "StandIns.h"

namespace {

// Every box is answered as a user who wants the upload would: Yes, then OK.
class AgreeingPrompts final : public UserPrompts {
 public:
  PromptAnswer Ask(const Prompt& prompt) override {
    return prompt.buttons == PromptButtons::YesNoCancel ? PromptAnswer::Yes : PromptAnswer::Ok;
  }
  std::optional<QString> AskSaveFileName(const QString&) override { return std::nullopt; }
};

[[noreturn]] void Usage() {
  std::cerr << "usage: kvr-upload-bench --shop URL --ca FILE --access-key KEY --user NAME --password PW "
               "--barcodes N [--sum-up] [--without-log-control] [--show-window] [--answer-times FILE]\n"
               "       kvr-upload-bench --print-body N [--sum-up]\n"
               "       kvr-upload-bench --print-login NAME PW\n";
  std::exit(2);
}

std::size_t Count(const std::string& text) {
  try {
    return std::stoul(text);
  } catch (const std::exception&) {
    Usage();
  }
}

std::string Body(std::size_t barcodes, bool sumUp) {
  const CollectedScans collected = CollectLineItems(BarcodeRows(barcodes));
  return sumUp ? CartBody(SumUpLineItems(collected.items)) : CartBody(collected.items);
}

int Upload(const std::map<std::string, std::string>& options, bool sumUp, bool logControl, bool showWindow,
           int argc, char** argv) {
  for (const char* name : {"--shop", "--ca", "--access-key", "--user", "--password", "--barcodes"}) {
    if (!options.contains(name)) {
      Usage();
    }
  }
  const std::size_t barcodes = Count(options.at("--barcodes"));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);

  // The log and the list where the main window has them, so that painting
  // costs what it costs there.
  QWidget window;
  window.resize(800, 620);
  auto* activityLog = new QPlainTextEdit(&window);
  activityLog->setGeometry(400, 460, 390, 150);
  activityLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  activityLog->setReadOnly(true);
  activityLog->setVisible(logControl);
  ShopForm form{new QLineEdit(QString::fromStdString(options.at("--user")), &window),
                new QLineEdit(QString::fromStdString(options.at("--password")), &window),
                new QLineEdit(QString::fromStdString(options.at("--shop")), &window),
                new QLineEdit(QString::fromStdString(options.at("--access-key")), &window),
                logControl ? activityLog : nullptr,
                options.at("--ca"),
                {}};
  // The listing filled the list before the upload.
  QStringList rows;
  for (const std::u16string& row : BarcodeRows(barcodes)) {
    rows.append(QString::fromStdU16String(row));
  }
  auto* barcodeList = new QListWidget(&window);
  barcodeList->setGeometry(10, 60, 380, 550);
  barcodeList->addItems(rows);
  auto* sumUpBox = new QCheckBox(&window);
  sumUpBox->setChecked(sumUp);

  EmptyScanner library;
  AgreeingPrompts prompts;
  NoBrowser desktop;
  QTemporaryDir folder;
  QtBackgroundWork work(&window);
  SettingsWriter settings(folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString());
  ScannerLink scanner(library, prompts, work, settings,
                      ScannerControls{new QComboBox(&window), new QListWidget(&window),
                                      new QPushButton(&window), new QPushButton(&window)},
                      folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString(),
                      folder.path().toStdString());

  if (showWindow) {
    window.show();
  }
  // The confirmation is answered at once, so "Ja" is pressed as the handler starts.
  const auto pressed = std::chrono::steady_clock::now();
  UploadCart(form, *barcodeList, *sumUpBox, scanner, prompts, desktop, work);

  if (!desktop.checkoutOpened) {
    std::cerr << "the shop did not take the line items\n";
    return 1;
  }
  if (options.contains("--answer-times")) {
    std::ofstream times(options.at("--answer-times"), std::ios::app);
    times << std::chrono::duration<double, std::milli>(desktop.openedAt - pressed).count() << '\n';
  }
  // The upload is over when the handler returns; the program would carry on
  // with its window, so tearing down ten thousand list rows and the
  // application is no part of it.
  std::cout.flush();
  folder.remove();
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  bool sumUp = false;
  bool logControl = true;
  bool showWindow = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--sum-up") {
      sumUp = true;
    } else if (option == "--without-log-control") {
      logControl = false;
    } else if (option == "--show-window") {
      showWindow = true;
    } else if (option == "--print-login" && i + 2 < argc) {
      std::cout << LoginBody(QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]));
      return 0;
    } else if (option.starts_with("--") && i + 1 < argc) {
      options[option] = argv[++i];
    } else {
      Usage();
    }
  }
  if (options.contains("--print-body")) {
    std::cout << Body(Count(options.at("--print-body")), sumUp);
    return 0;
  }
  return Upload(options, sumUp, logControl, showWindow, argc, argv);
}
