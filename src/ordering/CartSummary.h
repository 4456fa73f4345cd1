#pragma once

#include <ShopText.h>

#include <QString>
#include <optional>

#include "CartContents.h"

// An amount in German form with the currency as the shop names it:
// "1.234,56 €"; without a currency the amount alone.
QString GermanMoney(double amount, const QString& currency);

// The line the success box gets: "Im Warenkorb: 3 Positionen, Summe 1.234,56 €";
// without the cart's total only the count of its lines.
QString CartSummaryLine(const CartContents& cart);

// The log's table of the cart: a heading, one line per cart line (article
// number, label, quantity, unit price, line total; a missing price left
// out), and the cart's total. Labels are shop text: masked and cut.
QString CartTableLines(const CartContents& cart, const ShopSecrets& secrets);
