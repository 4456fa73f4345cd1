#pragma once

#include <QtBackgroundWork.h>
#include <ShopForm.h>
#include <TestHttpsServer.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <chrono>
#include <string>

// The web shop's controls of the main window as real widgets, filled in for
// a customer of the given server, and the window's real background work.
struct ShopWindow {
  explicit ShopWindow(const TestHttpsServer& server) : ShopWindow(server.BaseAddress(), server.CaFile()) {}

  // A shop at address whose certificate caFile's authority signed.
  ShopWindow(const std::string& address, const std::string& caFile) {
    userName->setText(QStringLiteral("kunde@example.com"));
    password->setEchoMode(QLineEdit::Password);
    password->setText(QStringLiteral("Geheim\"1"));
    shopAddress->setText(QString::fromStdString(address));
    applicationKey->setReadOnly(true);
    applicationKey->setText(QStringLiteral("SWSCKEY123"));
    activityLog->setReadOnly(true);
    form.caBundle = caFile;
    form.limits.connectTimeout = std::chrono::seconds(2);
    form.limits.stallTime = std::chrono::seconds(1);
  }

  QWidget window;
  QLineEdit* userName = new QLineEdit(&window);
  QLineEdit* password = new QLineEdit(&window);
  QLineEdit* shopAddress = new QLineEdit(&window);
  QLineEdit* applicationKey = new QLineEdit(&window);
  QPlainTextEdit* activityLog = new QPlainTextEdit(&window);
  ShopForm form{userName, password, shopAddress, applicationKey, activityLog, {}, {}};
  QtBackgroundWork work{&window};
};
