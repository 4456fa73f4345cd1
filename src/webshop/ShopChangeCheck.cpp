/*
 * Decides whether a login may send the password, by comparing where it is about to go with the
 * account's last successful login. LoginTargetOf reads the CA_BUNDLE file once and keeps its
 * content with its hash; MayLogInTo compares host and hash with the stored login and asks the user
 * on a difference. RememberLogin belongs after a successful login, since what it stores silences
 * the question next time.
 */
#include "ShopChangeCheck.h"

#include <FileDigest.h>
#include <Utf8Path.h>

#include "ShopHost.h"

namespace {

QString WhatChanged(bool hostChanged, bool bundleChanged) {
  if (hostChanged && bundleChanged) {
    return QStringLiteral("Die Adresse des Webshops und seine Zertifikatsdatei (CA_BUNDLE) haben sich");
  }
  if (hostChanged) {
    return QStringLiteral("Die Adresse des Webshops hat sich");
  }
  return QStringLiteral("Die Zertifikatsdatei des Webshops (CA_BUNDLE) hat sich");
}

// A file that cannot be read counts as changed. Without CA_BUNDLE both hashes are empty texts and
// compare equal.
bool BundleChanged(const ShopLogin& last, const LoginTarget& target) {
  return !target.caBundleSha256 || *target.caBundleSha256 != last.caBundleSha256;
}

}  // namespace

LoginTarget LoginTargetOf(const ShopForm& form, const QByteArray& loginAddress, const CurlFunctions& curl) {
  LoginTarget target;
  target.host = ShopHost(curl, loginAddress);
  target.address = form.shopAddress->text();
  if (form.caBundle.empty()) {
    // An empty hash, not nullopt, keeps "no CA_BUNDLE set" apart from "file cannot be read".
    target.caBundleSha256 = std::string();
  } else if (std::optional<HashedFile> bundle = ReadHashedFile(PathOfUtf8(form.caBundle))) {
    target.caBundle = std::move(bundle->content);
    target.caBundleSha256 = std::move(bundle->sha256);
  }
  return target;
}

Prompt ShopChangedQuestion(const ShopLogin& last, const LoginTarget& target) {
  // Both addresses go into one arg call, so a "%2" inside the old address is not taken for a
  // placeholder.
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::YesNo,
      .caption = QStringLiteral("Webshop geändert"),
      .text = WhatChanged(last.host != target.host, BundleChanged(last, target)) +
              QStringLiteral(" seit Ihrer letzten Anmeldung geändert.\r\n\r\nBisherige Adresse: %1\r\n"
                             "Neue Adresse: %2\r\n\r\nDie Einstellungen des Programms gelten für alle "
                             "Benutzer dieses Computers, und jeder kann sie ändern. Senden Sie Ihr Passwort "
                             "nur, wenn Sie oder Ihr Händler die Änderung veranlasst haben.\r\n\r\n"
                             "Jetzt anmelden und das Passwort senden?")
                  .arg(QString::fromStdString(last.address), target.address),
      .topmost = true};
}

bool MayLogInTo(const LoginTarget& target, const std::filesystem::path& memory, UserPrompts& prompts) {
  // An address the transfer library cannot read sends nothing.
  if (memory.empty() || target.host.empty()) {
    return true;
  }
  const std::optional<ShopLogin> last = ReadLastShopLogin(memory);
  // Only host and bundle count: a new path on the same host brings no question.
  if (!last || (last->host == target.host && !BundleChanged(*last, target))) {
    return true;
  }
  return prompts.Ask(ShopChangedQuestion(*last, target)) == PromptAnswer::Yes;
}

void RememberLogin(const LoginTarget& target, const std::filesystem::path& memory) {
  if (memory.empty() || target.host.empty() || !target.caBundleSha256) {
    return;
  }
  const ShopLogin login{target.host, target.address.toStdString(), *target.caBundleSha256};
  const std::optional<ShopLogin> last = ReadLastShopLogin(memory);
  // The address text is compared too, although it never triggers the question, because the
  // question shows it as the previous address.
  if (!last || last->host != login.host || last->address != login.address ||
      last->caBundleSha256 != login.caBundleSha256) {
    WriteLastShopLogin(memory, login);
  }
}
