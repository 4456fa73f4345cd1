/*
 * Builds the German texts that tell the user what became of the scanner library. During turns the
 * interrupted operation into a phrase, Notice puts the text into an error box with a single OK
 * button, and the public functions combine the two. Nothing here shows a box or writes to the log;
 * the caller gets the finished Prompt or line.
 */
#include "BridgeNotices.h"

namespace {

using bridge_protocol::Operation;

// Shared by the timeout and the cancel: in both cases the library did not return in time.
const QString kHangsCaption = QStringLiteral("Scanner-Bibliothek antwortet nicht");
const QString kCrashedCaption = QStringLiteral("Scanner-Bibliothek abgestürzt");

// "beim Lesen eines Barcodes": what the library was doing.
QString During(BridgeStep step) {
  if (!step) {
    return QStringLiteral("beim Starten");
  }
  // There is no default, so that a compiler can warn when a new Operation has no phrase here.
  switch (*step) {
    case Operation::kProbePort:
      return QStringLiteral("beim Prüfen eines Anschlusses");
    case Operation::kConfigureLink:
      return QStringLiteral("beim Einstellen der Verbindung");
    case Operation::kSetTimeout:
      return QStringLiteral("beim Einstellen der Wartezeit");
    case Operation::kOpenPort:
      return QStringLiteral("beim Öffnen des Anschlusses");
    case Operation::kClosePort:
      return QStringLiteral("beim Schließen des Anschlusses");
    case Operation::kCountStoredBarcodes:
      return QStringLiteral("beim Zählen der Barcodes");
    case Operation::kQueryDeviceStatus:
      return QStringLiteral("beim Abfragen des Scannerzustands");
    case Operation::kReadDeviceIdentity:
      return QStringLiteral("beim Lesen der Seriennummer");
    case Operation::kQueryTextMode:
    case Operation::kQueryTrailerMode:
      return QStringLiteral("beim Abfragen der Scannereinstellungen");
    case Operation::kReadBarcodeRecord:
      return QStringLiteral("beim Lesen eines Barcodes");
    case Operation::kClearStoredBarcodes:
      return QStringLiteral("beim Löschen des Scanners");
  }
  // Reached only by a value outside the cases above; the phrase is then empty.
  return {};
}

// Ends the notices after which a later scanner access may start a new bridge. It is appended after
// arg has filled the placeholders, so it takes no part in the substitution.
const QString kRestarts = QStringLiteral(
    "Der nächste Zugriff auf den Scanner startet die Scanner-Bibliothek neu und öffnet den Anschluss "
    "wieder.");

Prompt Notice(const QString& caption, const QString& text) {
  return Prompt{.icon = PromptIcon::Error,
                .buttons = PromptButtons::Ok,
                .caption = caption,
                .text = text,
                .topmost = true};
}

}  // namespace

// With kReadBarcodeRecord and 5 seconds the sentence reads "Sie kam beim Lesen eines Barcodes nach
// 5 Sekunden nicht zurück."
Prompt LibraryHangsNotice(BridgeStep step, int seconds) {
  return Notice(
      kHangsCaption,
      QStringLiteral("Die Scanner-Bibliothek antwortet nicht mehr: Sie kam %1 nach %2 Sekunden nicht "
                     "zurück.\r\n\r\nDas Programm hat sie beendet. ")
              .arg(During(step))
              .arg(seconds) +
          kRestarts);
}

// Names no number of seconds, because the moment of the cancel and not the call's deadline ended
// the wait.
Prompt LibraryCancelledNotice(BridgeStep step) {
  return Notice(
      kHangsCaption,
      QStringLiteral("Die Scanner-Bibliothek antwortet nicht mehr: Sie kam %1 nicht zurück, als der "
                     "Vorgang abgebrochen wurde.\r\n\r\nDas Programm hat sie beendet. ")
              .arg(During(step)) +
          kRestarts);
}

// Both values go into one arg call, so a percent sign followed by a digit in either of them is not
// taken for a placeholder.
Prompt LibraryCrashedNotice(BridgeStep step, const QString& ending) {
  return Notice(kCrashedCaption,
                QStringLiteral("Die Scanner-Bibliothek ist %1 abgestürzt (%2).\r\n\r\nDas Programm arbeitet "
                               "weiter. ")
                        .arg(During(step), ending) +
                    kRestarts);
}

// Leaves out kRestarts, whose promise of a restart would contradict this text; here the next
// access is only another attempt.
Prompt LibraryNotRestartedNotice(const QString& reason) {
  return Notice(
      kCrashedCaption,
      QStringLiteral("Die Scanner-Bibliothek lässt sich nicht wieder starten (%1).\r\n\r\nDas Programm "
                     "arbeitet weiter. Der nächste Zugriff auf den Scanner versucht es erneut.")
          .arg(reason));
}

QString LibraryLogLine(int bits, bridge_protocol::Convention convention) {
  const QString line = QStringLiteral("Scanner-Bibliothek: %1 Bit").arg(bits);
  switch (convention) {
    case bridge_protocol::Convention::kStdcall:
      return line + QStringLiteral(", stdcall");
    case bridge_protocol::Convention::kCdecl:
      return line + QStringLiteral(", cdecl");
    case bridge_protocol::Convention::kOther:
      return line + QStringLiteral(", Aufrufkonvention unbekannt");
    // Leaves the line at the bit width, as in "Scanner-Bibliothek: 64 Bit".
    case bridge_protocol::Convention::kNotShown:
      break;
  }
  return line;
}
