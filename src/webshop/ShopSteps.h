#pragma once

#include <QString>

// What the progress window of a web shop operation says, in UTF-8.
namespace shop_steps {
inline constexpr char kCaption[] = "Verbindung zum Webshop";
inline constexpr char kSigningIn[] = "Anmeldung beim Webshop …";
inline constexpr char kAwaitingAnswer[] = "Die Artikel sind gesendet. Warten auf die Antwort des Webshops …";
inline constexpr char kReadingCart[] = "Der Warenkorb im Webshop wird gelesen …";
inline constexpr char kEmptyingCart[] = "Der Warenkorb im Webshop wird geleert …";

inline QString SendingArticles(qsizetype count) {
  return count == 1 ? QStringLiteral("1 Artikel wird an den Webshop gesendet …")
                    : QStringLiteral("%1 Artikel werden an den Webshop gesendet …").arg(count);
}
}  // namespace shop_steps
