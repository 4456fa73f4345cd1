/*
 * Composes the texts of the cart upload: lines for the log and message boxes for the user. Nothing
 * is shown or written here; the caller does that with the returned value. Each log line begins
 * with its own line break, so it can be appended to earlier text. Each box offers only Ok and
 * stays topmost. The boxes that list cart problems all go through ProblemLines, and so share the
 * wording of PlainGerman.
 */
#include "UploadNotices.h"

#include <ActivityLog.h>
#include <ShopText.h>

#include <QStringList>

namespace {

// A missing level counts as an error, the most severe reading. The numbers are lower bounds: 20
// and above is an error, 10 to 19 a warning, anything below a notice, so 15 gives "warning".
QString LevelName(const CartMessage& message) {
  if (!message.level || *message.level >= 20) {
    return QStringLiteral("error");
  }
  return *message.level >= 10 ? QStringLiteral("warning") : QStringLiteral("notice");
}

// The problem in the user's words; the shop's own text where the program
// does not know the kind of problem.
QString PlainGerman(const CartMessage& message, const ShopSecrets& secrets) {
  // The keys are compared exactly, and secrets are needed only for the fallback at the end, since
  // the other texts are fixed.
  const std::string& key = message.messageKey;
  if (key == "product-not-found") {
    return QStringLiteral("Artikelnummer im Webshop nicht gefunden");
  }
  if (key == "product-stock-reached") {
    return QStringLiteral("Menge auf den Lagerbestand gekürzt");
  }
  if (key == "product-out-of-stock") {
    return QStringLiteral("nicht vorrätig");
  }
  if (key == "min-order-quantity") {
    return QStringLiteral("Mindestbestellmenge nicht erreicht");
  }
  if (key == "purchase-steps-quantity") {
    return QStringLiteral("Menge passt nicht zur Verpackungseinheit");
  }
  // The key stands in when the shop sent no message, so that the user still has something to
  // quote.
  const std::string& shopText = message.message.empty() ? key : message.message;
  return QStringLiteral("Meldung des Webshops: ") + BoxShopText(shopText, secrets);
}

// Each problem of the cart in plain German, one line each.
QString ProblemLines(std::span<const CartMessage> messages, const ShopSecrets& secrets) {
  QStringList problems;
  for (const CartMessage& message : messages) {
    // Entries that are no problem are left out, so the result can be empty even when messages is
    // not.
    if (!message.IsProblem()) {
      continue;
    }
    // Without an article number the whole prefix goes, colon included, and the text follows the
    // dash directly.
    const QString article =
        message.article.empty()
            ? QString()
            : QStringLiteral("Artikel ") + QString::fromStdString(message.article) + QStringLiteral(": ");
    problems.append(QStringLiteral("- ") + article + PlainGerman(message, secrets));
  }
  // Breaks stand only between the lines; callers add the blank lines before and after the list.
  return problems.join(QStringLiteral("\r\n"));
}

// Rows the classification rejected were not sent, yet they are erased with
// the rest; the scan journal has them.
QString UnrecognisedScansSentence(std::size_t unrecognised) {
  // The singular has a sentence of its own because verb and pronoun change with the number. Zero
  // would read "0 Scans", so callers ask for this sentence only when there is something to report.
  if (unrecognised == 1) {
    return QStringLiteral(
        "\r\n\r\n1 Scan wurde nicht erkannt (\"ungültiger Scan\") und nicht übertragen; "
        "das Scan-Protokoll bewahrt ihn auf.");
  }
  return QStringLiteral(
             "\r\n\r\n%1 Scans wurden nicht erkannt (\"ungültiger Scan\") und nicht übertragen; "
             "das Scan-Protokoll bewahrt sie auf.")
      .arg(unrecognised);
}

// Starts without a blank, so the text put before it has to end with one.
const QString kScansKept =
    QStringLiteral("Der Scanner wurde nicht gelöscht; die Scans bleiben darauf gespeichert.");

// The shop's problems with the articles, under the sentence that leads them in.
QString NotAllTakenText(std::span<const CartMessage> messages, const ShopSecrets& secrets) {
  return QStringLiteral(
             "Der Webshop hat nicht alle Artikel so in den Warenkorb übernommen, "
             "wie sie gesendet wurden:\r\n\r\n") +
         ProblemLines(messages, secrets);
}

}  // namespace

// The message key replaces an empty message here too. An entry of level 10 without an article
// gives "[warning] " followed directly by the shop's text.
QString CartMessageLine(const CartMessage& message, const ShopSecrets& secrets) {
  QString line = QStringLiteral("\r\n[") + LevelName(message) + QStringLiteral("] ");
  if (!message.article.empty()) {
    line += QStringLiteral("article ") + DisplayText(QByteArrayView(message.article)) + QStringLiteral(": ");
  }
  return line + ShopText(message.message.empty() ? message.messageKey : message.message, secrets);
}

// Says that the other articles are in the cart, so it fits only when the problems can be tied to
// articles that were sent; UntiedProblemNotice is for the other case.
Prompt IncompleteNotice(std::span<const CartMessage> messages, const ShopSecrets& secrets) {
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Nicht alle Artikel übernommen"),
      .text = NotAllTakenText(messages, secrets) +
              QStringLiteral("\r\n\r\nDie übrigen Artikel liegen im Warenkorb. ") + kScansKept +
              QStringLiteral(" Beim nächsten Übertragen werden die übernommenen Artikel nicht erneut "
                             "gesendet."),
      .topmost = true};
}

// The text announces the erasing of the scanner as under way, so it belongs only where the upload
// counts as successful and the erase follows.
Prompt SuccessNotice(const QString& cartSummary, bool answerLost, std::size_t unrecognised) {
  QString text = QStringLiteral("Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\n");
  if (answerLost) {
    text +=
        QStringLiteral("Der Webshop hat die Artikel übernommen; die Antwort war verloren gegangen.\r\n\r\n");
  }
  // An empty summary drops its blank line as well, so no gap appears in the box.
  if (!cartSummary.isEmpty()) {
    text += cartSummary + QStringLiteral("\r\n\r\n");
  }
  text += QStringLiteral("Barcodes werden vom Scanner gelöscht...");
  // This sentence brings its blank line in front, while the paragraphs above carry theirs behind;
  // the box therefore never ends in empty lines.
  if (unrecognised > 0) {
    text += UnrecognisedScansSentence(unrecognised);
  }
  return Prompt{.icon = PromptIcon::Information,
                .buttons = PromptButtons::Ok,
                .caption = QStringLiteral("Scans erfolgreich übertragen!"),
                .text = text,
                .topmost = true};
}

// Invites the user to send again, which would add the articles twice if they were in the cart.
// Where that is not known, AnswerMissingNotice asks for a look at the cart first.
Prompt NothingTakenNotice() {
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Nichts übernommen"),
      .text = QStringLiteral("Der Webshop hat nichts übernommen. Die Scans bleiben auf dem Scanner; "
                             "Sie können sie erneut senden."),
      .topmost = true};
}

QString UnreadableCartLine() {
  return QStringLiteral("\r\n[error] the shop's answer could not be read as a whole");
}

Prompt UnreadableCartNotice(std::span<const CartMessage> messages, const ShopSecrets& secrets) {
  QString text = QStringLiteral(
      "Der Webshop hat die Artikel angenommen, aber seine Antwort konnte nicht vollständig gelesen "
      "werden. Ob alle Artikel so im Warenkorb liegen, wie sie gesendet wurden, ist nicht sicher.");
  // The heading appears only with at least one problem below it; an answer that could not be read
  // may well yield none.
  if (const QString problems = ProblemLines(messages, secrets); !problems.isEmpty()) {
    text += QStringLiteral("\r\n\r\nGelesen wurden diese Probleme:\r\n\r\n") + problems;
  }
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Antwort des Webshops unvollständig"),
      .text = text + QStringLiteral("\r\n\r\nBitte prüfen Sie den Warenkorb im Browser. ") + kScansKept,
      .topmost = true};
}

QString UntiedProblemLine() {
  return QStringLiteral(
      "\r\n[error] a problem names none of the articles sent: every article counts as unsure");
}

// Shares caption and opening with IncompleteNotice, but not its statements that the other articles
// are in the cart and that taken ones are not sent again: neither is known here.
Prompt UntiedProblemNotice(std::span<const CartMessage> messages, const ShopSecrets& secrets) {
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Nicht alle Artikel übernommen"),
      .text = NotAllTakenText(messages, secrets) +
              QStringLiteral("\r\n\r\nDie Meldung nennt keinen der gesendeten Artikel; welche Artikel im "
                             "Warenkorb liegen, ist deshalb nicht sicher. Bitte prüfen Sie den Warenkorb im "
                             "Browser. ") +
              kScansKept,
      .topmost = true};
}

QString NotJournaledLine(const QString& reason) {
  return QStringLiteral("\r\nThe scan journal could not record the line items (") + reason +
         QStringLiteral("): nothing sent");
}

// Both placeholders are filled by one call of arg, in a single pass, so a "%2" that happens to
// occur in the journal path stays as it is instead of being replaced by the reason.
Prompt NotJournaledNotice(const QString& journalPath, const QString& reason) {
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Nichts übertragen"),
      .text = QStringLiteral("Die Artikel wurden nicht an den Webshop gesendet: Das Scan-Protokoll"
                             "\r\n%1\r\nkonnte sie nicht vorher vermerken (%2).\r\n\r\nOhne "
                             "diesen Vermerk ließe sich nach einer Unterbrechung nicht feststellen, "
                             "ob der Webshop die Artikel übernommen hat. Die Scans bleiben auf dem "
                             "Scanner.")
                  .arg(journalPath, reason),
      .topmost = true};
}

QString AnswerMissingLine() {
  return QStringLiteral(
      "\r\nNo answer after the line items were sent: the shop may have taken them; check the cart before "
      "sending again");
}

// Leaves open whether the shop took the articles, unlike NotJournaledNotice, where nothing had
// left the program.
Prompt AnswerMissingNotice() {
  return Prompt{.icon = PromptIcon::Warning,
                .buttons = PromptButtons::Ok,
                .caption = QStringLiteral("Antwort des Webshops fehlt"),
                .text = QStringLiteral("Die Artikel wurden an den Webshop gesendet, aber seine Antwort ist "
                                       "ausgeblieben. Möglicherweise hat der Webshop die Artikel bereits in "
                                       "den Warenkorb gelegt.\r\n\r\nBitte prüfen Sie den Warenkorb im "
                                       "Browser, bevor Sie die Scans erneut senden. Der Scanner wurde nicht "
                                       "gelöscht."),
                .topmost = true};
}
