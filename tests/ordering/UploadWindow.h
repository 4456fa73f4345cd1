/*
 * Bundles everything a cart upload touches, so that a test can fill the list through the scanner
 * link, call Upload and then inspect log, rows, prompts and opened pages. The link and the upload
 * share one barcode list, and the settings live in a temporary folder that goes with the object.
 * The scanner library is only borrowed and must outlive the window.
 */
#pragma once

#include <CartUpload.h>
#include <QtBackgroundWork.h>
#include <ScannerLink.h>
#include <ScriptedPrompts.h>
#include <SettingsWriter.h>
#include <ShopWindow.h>
#include <TestHttpsServer.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>

inline constexpr char kLoginTarget[] = "/store-api/account/login";
inline constexpr char kLineItemTarget[] = "/store-api/checkout/cart/line-item";
inline constexpr char kCartTarget[] = "/store-api/checkout/cart";
inline constexpr char kToken[] = "Tok3nFromLogin";

inline QString Lines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// The controls of the main window that the cart upload reads and writes, as
// real widgets, with the scanner link working on the same barcode list.
class UploadWindow {
 public:
  UploadWindow(const TestHttpsServer& server, ScannerLibrary& scannerLibrary)
      : UploadWindow(server.BaseAddress(), server.CaFile(), scannerLibrary) {}

  // A shop at address whose certificate caFile's authority signed.
  UploadWindow(const std::string& address, const std::string& caFile, ScannerLibrary& scannerLibrary)
      : library(scannerLibrary), shop(address, caFile) {
    portSelector->setEditable(true);
    // Short limits let a test with a silent server end in seconds.
    shop.form.limits.connectTimeout = std::chrono::seconds(5);
    shop.form.limits.stallTime = std::chrono::seconds(5);
  }

  void Upload() { UploadCart(shop.form, *barcodeList, *sumUp, link, prompts, desktop, shop.work); }

  QString Log() const {
    // Qt hands out the text with bare line feeds; the conversion makes it comparable with what
    // Lines builds.
    return shop.activityLog->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  }

  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < barcodeList->count(); ++i) {
      rows.append(barcodeList->item(i)->text());
    }
    return rows;
  }

  // The login's four lines for the shop address field as it is now.
  QStringList LoginLines() const {
    // The address is read at the time of the call, so a test that edits the field after uploading
    // gets lines for the new address.
    return {QStringLiteral("Step 1: Auth to webshop [successful]"),
            QStringLiteral("[url='%1/store-api/account/login']").arg(shop.shopAddress->text()),
            QStringLiteral("Step 2: checking response [successful - http 200]"),
            QStringLiteral("Step 3: obtaining context token [***]")};
  }

  ScannerLibrary& library;
  // The order of the members is binding: the folder and the widgets must exist before the settings
  // and the link that are built from them, and they are destroyed after these. The widgets created
  // with new belong to shop.window.
  QTemporaryDir folder;
  ShopWindow shop;
  QListWidget* barcodeList = new QListWidget(&shop.window);
  QCheckBox* sumUp = new QCheckBox(QStringLiteral("Artikel summieren"), &shop.window);
  QComboBox* portSelector = new QComboBox(&shop.window);
  QPushButton* readButton = new QPushButton(QStringLiteral("Scanner auslesen"), &shop.window);
  QPushButton* clearButton = new QPushButton(QStringLiteral("Scanner leeren"), &shop.window);
  ScriptedPrompts prompts;
  RecordingDesktop desktop;
  QtBackgroundWork work{&shop.window};
  SettingsWriter settings{folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString()};
  ScannerLink link{library,
                   prompts,
                   work,
                   settings,
                   ScannerControls{portSelector, barcodeList, readButton, clearButton},
                   folder.filePath(QStringLiteral("KVR_APPL.INI")).toStdString(),
                   folder.path().toStdString()};
};
