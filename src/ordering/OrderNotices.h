#pragma once

#include <OrderMemory.h>
#include <UserPrompts.h>

#include <QString>
#include <QStringList>
#include <cstddef>

// The sentence the confirmation adds when count scans of the list were
// taken by the shop before, on dates (OrderedDates).
QString AlreadySentSentence(std::size_t count, const QString& dates);

// "Übertragung ungeklärt": whether the line items sent without an answer
// reached the cart (Yes, No, Cancel). articles: per article what was sent
// and what the cart holds now, one line each; empty when unknown.
Prompt UnsureTransferQuestion(const UnsureTransfer& unsure, const QStringList& articles = {});

// "Bereits übertragen": nothing of the list is left to send; offers to erase
// the scanner (Yes, No).
Prompt AlreadySentOffer(const QString& dates);

// "Bereits übertragen" when the shop took the scans on an earlier day: they
// may as well be new scans of the same articles, made after the scanner was
// erased on the device. Offers to erase the scanner (Yes) or to send them
// again (No), neither of them the default, or neither (Cancel).
Prompt SentOnAnEarlierDayOffer(const QString& dates);

// The first paragraph of the boxes that tell why that erase did not happen.
QString AlreadySentLead();

// "Scanner nicht gelöscht" after lead: another scanner answered than the one
// the list was read from (listSerial; empty when the rows came from none).
Prompt OtherScannerNotice(const QString& lead, const QString& listSerial, const QString& connectedSerial);

// "Scanner nicht gelöscht" after the offer: the scanner holds other
// barcodes than the list.
Prompt ListChangedNotice();
