// kvr_upload_process: the program's own cart upload in a process of its own,
// so that a test can end it at any moment as a crash or a power cut would.
//
//   kvr_upload_process FOLDER SHOP_ADDRESS CA_FILE BARCODE...
//
// The settings folder (and so the scan journal) is FOLDER; the scanner
// 0A1B2C holds the barcodes; every box is answered Yes or OK. The scanner is
// unplugged once it is listed, so that the upload never erases it: the test's
// scanner, which stands for it after the restart, holds the same barcodes.
#include <CartUpload.h>
#include <QtBackgroundWork.h>
#include <ScannerLink.h>
#include <ScriptedScannerLibrary.h>
#include <SettingsWriter.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <iostream>

namespace {

class AgreeingPrompts final : public UserPrompts {
 public:
  PromptAnswer Ask(const Prompt& prompt) override {
    return prompt.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
  }
  std::optional<QString> AskSaveFileName(const QString&) override { return std::nullopt; }
};

class NoBrowser final : public Desktop {
 public:
  void OpenUrl(const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: kvr_upload_process FOLDER SHOP_ADDRESS CA_FILE BARCODE...\n";
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const std::string iniPath = QDir(folder).filePath(QStringLiteral("KVR_APPL.INI")).toStdString();

  ScriptedScannerLibrary library;
  library.SetIdentity({0, 0, 0, 0, 0x00, 0x0A, 0x1B, 0x2C, 0});
  std::vector<ScriptedScannerLibrary::Record> records;
  for (int i = 4; i < argc; ++i) {
    records.push_back(ScriptedScannerLibrary::Record::Text(argv[i]));
  }
  library.SetRecords(std::move(records));

  QWidget window;
  ShopForm form{new QLineEdit(QStringLiteral("kunde@example.com"), &window),
                new QLineEdit(QStringLiteral("Geheim\"1"), &window),
                new QLineEdit(QString::fromLocal8Bit(argv[2]), &window),
                new QLineEdit(QStringLiteral("SWSCKEY123"), &window),
                new QPlainTextEdit(&window),
                argv[3],
                {}};
  auto* barcodeList = new QListWidget(&window);
  AgreeingPrompts prompts;
  NoBrowser desktop;
  QtBackgroundWork work(&window);
  SettingsWriter settings(iniPath);
  ScannerLink link(library, prompts, work, settings,
                   ScannerControls{new QComboBox(&window), barcodeList, new QPushButton(&window),
                                   new QPushButton(&window)},
                   iniPath, folder.toStdString());
  link.ListBarcodes(ListingMode::StartUp);
  library.QueueCount(ScannerLink::kCommunicationError);
  UploadCart(form, *barcodeList, *new QCheckBox(&window), link, prompts, desktop, work);
  return 0;
}
