#pragma once

#include <BackgroundWork.h>
#include <WorkProgress.h>

#include <QString>

#include "HttpExchange.h"

// The transfers of one web shop operation. Each runs on a worker thread while
// the handler waits behind the progress window "Verbindung zum Webshop". One
// cancel stops the whole operation: a transfer that has not started by then
// never starts.
class ShopTransfers {
 public:
  explicit ShopTransfers(BackgroundWork& work);

  // Blocks the handler, not the window, until the exchange has ended; the
  // window shows step meanwhile.
  ExchangeOutcome Perform(const HttpExchange& exchange, TransferHandle& handle, const QString& step);

 private:
  BackgroundWork& work_;
  WorkProgress progress_;
};
