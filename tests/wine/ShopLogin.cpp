// One cart deletion (a login, then the request that empties the cart) as the
// program makes it, its fields filled from a settings file: the proxy and
// certificate runs under Wine. Prints the activity log and every box, and
// ends with 0 when the cart was emptied.
//
//   kvr-wine-shop-login.exe SETTINGS_FILE
#include <CIniFile.h>
#include <CartDeletion.h>
#include <QtBackgroundWork.h>
#include <ScriptedPrompts.h>
#include <SettingsKeys.h>
#include <ShopForm.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdio>

namespace {

void Print(const QString& text) { std::fputs(text.toUtf8().append('\n').constData(), stdout); }

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: kvr-wine-shop-login.exe SETTINGS_FILE\n", stderr);
    return 2;
  }
  CIniFile ini;
  ini.SetFileName(QString::fromLocal8Bit(argv[1]).toStdString());
  QWidget window;
  ShopForm form{new QLineEdit(&window),
                new QLineEdit(&window),
                new QLineEdit(&window),
                new QLineEdit(&window),
                new QPlainTextEdit(&window),
                {},
                {}};
  form.userName->setText(QString::fromStdString(ini.GetString(settings_keys::kUserName)));
  form.password->setText(QString::fromStdString(ini.GetString(settings_keys::kPassword)));
  form.shopAddress->setText(QString::fromStdString(ini.GetString(settings_keys::kShopAddress)));
  form.applicationKey->setText(QString::fromStdString(ini.GetString(settings_keys::kApplicationKey)));
  form.caBundle = ini.GetString(settings_keys::kCaBundle);
  QtBackgroundWork work(&window);
  ScriptedPrompts prompts;
  prompts.QueueAnswer(PromptAnswer::Yes);
  RecordingDesktop desktop;

  DeleteCart(form, prompts, desktop, work);

  Print(QStringLiteral("--- log"));
  Print(form.activityLog->toPlainText());
  for (const Prompt& box : prompts.Shown()) {
    Print(QStringLiteral("--- box: ") + box.caption);
    Print(box.text);
  }
  const bool emptied = prompts.Shown().back().caption == QStringLiteral("Warenkorb erfolgreich gelöscht!");
  return emptied ? 0 : 1;
}
