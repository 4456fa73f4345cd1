/*
 * Stops a shop operation early when the application key field holds no text, and builds the
 * warning shown then.
 */
#include "ApplicationKeyCheck.h"

#include <QLineEdit>

bool CheckApplicationKey(const ShopForm& form, UserPrompts& prompts) {
  // Trimming makes a field of nothing but blanks count as empty; the key itself is not changed
  // here.
  if (!form.applicationKey->text().trimmed().isEmpty()) {
    return true;
  }
  prompts.Ask(MissingApplicationKeyNotice());
  return false;
}

Prompt MissingApplicationKeyNotice() {
  return Prompt{.icon = PromptIcon::Warning,
                .buttons = PromptButtons::Ok,
                .caption = QStringLiteral("Kein Applikationskey"),
                .text = QStringLiteral("Dieser Installation fehlt der Zugangsschlüssel des Webshops "
                                       "(Applikationskey), ohne den keine Anmeldung möglich ist.\r\n\r\n"
                                       "Ihr Händler stellt ihn bereit; bitte wenden Sie sich an ihn."),
                .topmost = true};
}
