/*
 * Formats a cart for people: a short German line for the success box and a table for the log.
 * Every amount goes through GermanMoney, while article numbers and labels go through MaskSecrets
 * before they enter the table. A missing price leaves its column empty, so the later columns keep
 * their place.
 */
#include "CartSummary.h"

#include <QStringList>
#include <cmath>
#include <cstdlib>

namespace {

// A label longer than this is cut in the log's table.
constexpr qsizetype kMaxLabelLength = 60;

QString Currency(const CartContents& cart) { return QString::fromStdString(cart.currency); }

QString Label(const std::string& label, const ShopSecrets& secrets) {
  // Masking sees the whole label; cutting first could split a secret in two.
  QString shown = QString::fromStdString(MaskSecrets(label, secrets));
  // Line breaks become blanks, so that a label cannot break its table row.
  shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (shown.size() > kMaxLabelLength) {
    // 59 characters and the ellipsis make 60.
    shown = shown.first(kMaxLabelLength - 1) + QStringLiteral("…");
  }
  return shown;
}

QString Money(const std::optional<double>& amount, const CartContents& cart) {
  return amount ? GermanMoney(*amount, Currency(cart)) : QString();
}

}  // namespace

QString GermanMoney(double amount, const QString& currency) {
  // Rounding to whole cents first lets a carry reach the euros: 1.999 becomes 200 cents and prints
  // as "2,00".
  const long long cents = std::llround(amount * 100);
  QString euros = QString::number(std::llabs(cents) / 100);
  // Working from the right keeps the remaining positions valid: "1234567" becomes "1234.567", then
  // "1.234.567". Stopping above 0 keeps "123" free of a leading point.
  for (qsizetype at = euros.size() - 3; at > 0; at -= 3) {
    euros.insert(at, QLatin1Char('.'));
  }
  // The sign comes from the rounded cents, so -0.001 prints as "0,00" without a minus. Cents are
  // padded to two digits, 5 as "05".
  QString money = (cents < 0 ? QStringLiteral("-") : QString()) + euros + QLatin1Char(',') +
                  QStringLiteral("%1").arg(std::llabs(cents) % 100, 2, 10, QLatin1Char('0'));
  return currency.isEmpty() ? money : money + QLatin1Char(' ') + currency;
}

QString CartSummaryLine(const CartContents& cart) {
  const qsizetype count = static_cast<qsizetype>(cart.lines.size());
  QString line = count == 1 ? QStringLiteral("Im Warenkorb: 1 Position")
                            : QStringLiteral("Im Warenkorb: %1 Positionen").arg(count);
  // A cart without a total still gets its count, and a total of 0 is shown.
  if (cart.total) {
    line += QStringLiteral(", Summe ") + GermanMoney(*cart.total, Currency(cart));
  }
  return line;
}

QString CartTableLines(const CartContents& cart, const ShopSecrets& secrets) {
  QString table = QStringLiteral("\r\nCart: article | label | quantity | unit price | line total");
  for (const CartLine& line : cart.lines) {
    table += QStringLiteral("\r\n ") + QString::fromStdString(MaskSecrets(line.article, secrets)) +
             QStringLiteral(" | ") + Label(line.label, secrets) + QStringLiteral(" | ") +
             QString::number(line.quantity) + QStringLiteral(" | ") + Money(line.unitPrice, cart) +
             QStringLiteral(" | ") + Money(line.totalPrice, cart);
  }
  if (cart.total) {
    table += QStringLiteral("\r\nCart total: ") + GermanMoney(*cart.total, Currency(cart));
  }
  return table;
}
