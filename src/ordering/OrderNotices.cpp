/*
 * Builds the German sentences and message boxes about scans that were, or may have been, sent
 * before, and about a scanner that was not erased. Nothing is shown or decided here: the functions
 * only turn counts, dates, serials and article lines into text, and the caller shows the prompt
 * and acts on the answer. Dates arrive as finished text that has to read well after "am".
 */
#include "OrderNotices.h"

namespace {

// Only exactly 1 takes the singular; 0 gives "0 Scans".
QString Scans(std::size_t count) {
  return count == 1 ? QStringLiteral("1 Scan") : QStringLiteral("%1 Scans").arg(count);
}

Prompt NotErased(const QString& text) {
  return Prompt{.icon = PromptIcon::Warning,
                .buttons = PromptButtons::Ok,
                .caption = QStringLiteral("Scanner nicht gelöscht"),
                .text = text,
                .topmost = true};
}

}  // namespace

// Verbs change with the number too, hence two whole sentences. dates must not be empty, or "am" is
// left without a day; OrderedDates returns an empty string when no scan has an order time.
QString AlreadySentSentence(std::size_t count, const QString& dates) {
  if (count == 1) {
    return QStringLiteral("1 Scan wurde bereits am %1 übertragen und wird nicht erneut gesendet.").arg(dates);
  }
  return QStringLiteral("%1 Scans wurden bereits am %2 übertragen und werden nicht erneut gesendet.")
      .arg(count)
      .arg(dates);
}

Prompt UnsureTransferQuestion(const UnsureTransfer& unsure, const QStringList& articles) {
  // Without articles the whole paragraph is dropped, heading included. Otherwise it brings its own
  // trailing blank line, so the request to check the cart follows correctly in both cases.
  const QString cart = articles.isEmpty()
                           ? QString()
                           : QStringLiteral("Gesendet und jetzt im Warenkorb:\r\n") +
                                 articles.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n");
  return Prompt{
      .icon = PromptIcon::Question,
      .buttons = PromptButtons::YesNoCancel,
      .caption = QStringLiteral("Übertragung ungeklärt"),
      .text = QStringLiteral("Die letzte Übertragung von %1 am %2 blieb ohne Antwort des Webshops. "
                             "Möglicherweise liegen die Artikel bereits im Warenkorb.\r\n\r\n")
                  .arg(Scans(unsure.scans.size()), GermanDateTime(unsure.time)) +
              cart +
              QStringLiteral("Bitte prüfen Sie den Warenkorb im Browser: Liegen die Artikel darin?\r\n\r\n"
                             "\"Ja\": Die Scans gelten als übertragen und werden nicht erneut gesendet.\r\n"
                             "\"Nein\": Die Scans werden erneut gesendet."),
      .topmost = true};
}

// The text speaks of all articles in the list, so this fits only when no scan is left to send. Yes
// agrees to erasing the scanner, not to another transfer.
Prompt AlreadySentOffer(const QString& dates) {
  return Prompt{.icon = PromptIcon::Question,
                .buttons = PromptButtons::YesNo,
                .caption = QStringLiteral("Bereits übertragen"),
                .text = QStringLiteral("Alle Artikel dieser Liste wurden bereits am %1 an den Webshop "
                                       "übertragen; es wird nichts erneut gesendet.\r\n\r\n"
                                       "Möchten Sie die Barcodes jetzt vom Scanner löschen?")
                            .arg(dates),
                .topmost = true};
}

// Identical barcodes cannot tell an old list from the same goods scanned anew, so the user has to
// decide. Yes means erase without sending, No means send again. The text quotes both button
// labels, so a changed label must be changed there as well.
Prompt SentOnAnEarlierDayOffer(const QString& dates) {
  return Prompt{
      .icon = PromptIcon::Question,
      .buttons = PromptButtons::YesNoCancel,
      .caption = QStringLiteral("Bereits übertragen"),
      .text = QStringLiteral("Dieselben Barcodes in derselben Reihenfolge wurden am %1 an den Webshop "
                             "übertragen.\r\n\r\nWurde der Scanner seitdem am Gerät selbst gelöscht und "
                             "wurden dieselben Artikel erneut gescannt, dann sind es neue Scans, die noch "
                             "nicht bestellt sind.\r\n\r\n"
                             "\"Scanner löschen\": Die Scans sind schon übertragen; es wird nichts gesendet "
                             "und der Scanner wird gelöscht.\r\n"
                             "\"Erneut senden\": Es sind neue Scans; die Artikel werden an den Webshop "
                             "gesendet.")
                  .arg(dates),
      .topmost = true,
      .yesLabel = QStringLiteral("Scanner löschen"),
      .noLabel = QStringLiteral("Erneut senden"),
      .noDefault = true};
}

// Ends with a blank line so that a notice can be appended directly, as ListChangedNotice does.
QString AlreadySentLead() {
  return QStringLiteral("Alle Artikel dieser Liste wurden bereits an den Webshop übertragen.\r\n\r\n");
}

Prompt OtherScannerNotice(const QString& lead, const QString& listSerial, const QString& connectedSerial) {
  // An empty list serial means no scanner can be named as the source, so the advice to reconnect
  // one is left out.
  if (listSerial.isEmpty()) {
    return NotErased(lead + QStringLiteral("Die Barcode-Liste wurde von keinem Scanner ausgelesen. Der "
                                           "angeschlossene Scanner %1 wurde deshalb nicht gelöscht.")
                                .arg(connectedSerial));
  }
  return NotErased(
      lead +
      QStringLiteral("Die Barcode-Liste stammt vom Scanner %1, angeschlossen ist aber der Scanner %2. "
                     "Der angeschlossene Scanner wurde deshalb nicht gelöscht.\r\n\r\n"
                     "Um den Scanner %1 zu löschen, schließen Sie ihn wieder an und klicken Sie erneut "
                     "auf \"Artikel in den Warenkorb legen\"; bereits übertragene Scans werden dabei "
                     "nicht noch einmal gesendet.")
          .arg(listSerial, connectedSerial));
}

// The text says the list already shows the scanner's present content, so the list must be
// refreshed before this box appears.
Prompt ListChangedNotice() {
  return NotErased(AlreadySentLead() +
                   QStringLiteral("Der Scanner wurde nicht gelöscht, weil er jetzt andere Barcodes enthält "
                                  "als die Liste.\r\n\r\nDie Barcode-Liste zeigt, was der Scanner jetzt "
                                  "enthält."));
}
