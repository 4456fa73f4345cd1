#pragma once

#include <string>
#include <unordered_set>

#include "CartAnswer.h"

// The article numbers (UTF-8) that the shop's cart names as not taken. An
// article whose quantity the shop changed (to its stock, minimum or packing
// unit) lies in the cart all the same, and sending it again would add to it;
// an article no problem names was taken.
std::unordered_set<std::string> RejectedArticles(const CartVerdict& verdict);
