/*
 * Checks how a cart is put into words for people: German amounts, the one-line summary for the
 * success box and the table for the log. Missing prices and totals must be left out or left blank,
 * never shown as zero.
 */
#include <CartSummary.h>
#include <gtest/gtest.h>

namespace {

// The value 0.125 is an exact tie in binary, so it shows that halves round away from zero: 0,13
// and not 0,12.
TEST(GermanMoney, CommaForCentsAndPointsBetweenThousands) {
  const std::pair<double, const char*> amounts[] = {{0, "0,00 €"},       {0.5, "0,50 €"},
                                                    {7.5, "7,50 €"},     {1234.56, "1.234,56 €"},
                                                    {0.125, "0,13 €"},   {1234567.8, "1.234.567,80 €"},
                                                    {-12.3, "-12,30 €"}, {100, "100,00 €"}};
  for (const auto& [amount, shown] : amounts) {
    EXPECT_EQ(GermanMoney(amount, QStringLiteral("€")).toStdString(), shown) << amount;
  }
  // Without a currency no trailing space may remain.
  EXPECT_EQ(GermanMoney(2.5, QString()).toStdString(), "2,50");
  EXPECT_EQ(GermanMoney(2.5, QStringLiteral("CHF")).toStdString(), "2,50 CHF");
}

// The total is passed in freely and need not match the lines; the second line has no prices.
CartContents Cart(std::optional<double> total) {
  CartContents cart;
  cart.lines.push_back(CartLine{"1234567", 3, "Zahnbürste weich", 2.5, 7.5});
  cart.lines.push_back(CartLine{"7654321", 1, "Artikel 7654321", std::nullopt, std::nullopt});
  cart.total = total;
  cart.currency = "€";
  return cart;
}

TEST(CartSummaryLine, CountsTheLinesAndLeavesOutAMissingTotal) {
  EXPECT_EQ(CartSummaryLine(Cart(1234.56)).toStdString(), "Im Warenkorb: 2 Positionen, Summe 1.234,56 €");
  EXPECT_EQ(CartSummaryLine(Cart(std::nullopt)).toStdString(), "Im Warenkorb: 2 Positionen");
  CartContents one = Cart(7.5);
  one.lines.pop_back();
  EXPECT_EQ(CartSummaryLine(one).toStdString(), "Im Warenkorb: 1 Position, Summe 7,50 €");
}

TEST(CartTableLines, OneLinePerCartLineWithMaskedLabels) {
  CartContents cart = Cart(7.5);
  // The label holds the password, a line break and 70 letters. The password becomes "***", the two
  // control characters become spaces, and 54 letters with the ellipsis fill it up: 3 + 2 + 54 + 1
  // = 60 characters.
  cart.lines.push_back(CartLine{"5555555", 1, "Geheim\"1\r\n" + std::string(70, 'x'), 1, 1});

  EXPECT_EQ(CartTableLines(cart, ShopSecrets{"Geheim\"1", "Tok3n"}).toStdString(),
            "\r\nCart: article | label | quantity | unit price | line total"
            "\r\n 1234567 | Zahnbürste weich | 3 | 2,50 € | 7,50 €"
            "\r\n 7654321 | Artikel 7654321 | 1 |  | "
            "\r\n 5555555 | ***  " +
                std::string(54, 'x') +
                "… | 1 | 1,00 € | 1,00 €"
                "\r\nCart total: 7,50 €");
}

}  // namespace
