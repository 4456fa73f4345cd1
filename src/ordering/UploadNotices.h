#pragma once

#include <UserPrompts.h>

#include <QString>
#include <span>
#include <string_view>

#include "CartAnswer.h"

// The log line of one entry of the cart's "errors": its level, the article
// number it names and the shop's message, with the token masked.
QString CartMessageLine(const CartMessage& message, std::string_view token);

// The box after a cart answer that reports problems: each problem in plain
// German, the other articles in the cart, the scanner not erased.
Prompt IncompleteNotice(std::span<const CartMessage> messages, std::string_view token);

// The log line and the box after a cart answer of which some or all could
// not be read: it may hide problems, so the scanner is not erased. The box
// names the problems that could be read.
QString UnreadableCartLine();
Prompt UnreadableCartNotice(std::span<const CartMessage> messages, std::string_view token);

// The log line and the box when the line items left but no answer came.
QString AnswerMissingLine();
Prompt AnswerMissingNotice();
