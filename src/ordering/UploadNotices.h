#pragma once

#include <ShopText.h>
#include <UserPrompts.h>

#include <QString>
#include <cstddef>
#include <span>

#include "CartAnswer.h"

// The log line of one entry of the cart's "errors": its level, the article
// number it names and the shop's message, with the secrets masked.
QString CartMessageLine(const CartMessage& message, const ShopSecrets& secrets);

// The box after a cart answer that reports problems: each problem in plain
// German, the other articles in the cart, the scanner not erased. A message
// of the shop's own is masked and cut for the box.
Prompt IncompleteNotice(std::span<const CartMessage> messages, const ShopSecrets& secrets);

// The log line and the box after a cart answer of which some or all could
// not be read: it may hide problems, so the scanner is not erased. The box
// names the problems that could be read.
QString UnreadableCartLine();
Prompt UnreadableCartNotice(std::span<const CartMessage> messages, const ShopSecrets& secrets);

// The log line and the box after a cart answer with a problem that names
// none of the articles sent: which one the shop did not take is unknown, so
// every article of the request is unsure and the scanner is not erased.
QString UntiedProblemLine();
Prompt UntiedProblemNotice(std::span<const CartMessage> messages, const ShopSecrets& secrets);

// The log line and the box when the scan journal could not record the line
// items before they would have left: nothing was sent.
QString NotJournaledLine(const QString& reason);
Prompt NotJournaledNotice(const QString& journalPath, const QString& reason);

// "Scans erfolgreich übertragen!", with the cart's summary line when known,
// the sentence that the answer was lost when the cart showed the articles
// taken, and what was not sent.
Prompt SuccessNotice(const QString& cartSummary, bool answerLost, std::size_t unrecognised);

// "Nichts übernommen": the cart shows that the shop took none of the
// articles of a transfer without an answer.
Prompt NothingTakenNotice();

// The log line and the box when the line items left but no answer came.
QString AnswerMissingLine();
Prompt AnswerMissingNotice();
