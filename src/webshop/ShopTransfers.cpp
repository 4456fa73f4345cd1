/*
 * Runs each exchange through one progress object shared by the whole operation, which is how a
 * cancel reaches later transfers.
 */
#include "ShopTransfers.h"

#include "ShopSteps.h"

ShopTransfers::ShopTransfers(BackgroundWork& work)
    : work_(work), progress_(QString::fromUtf8(shop_steps::kCaption), {}, WorkProgress::Cancel::Offered) {}

ExchangeOutcome ShopTransfers::Perform(const HttpExchange& exchange, TransferHandle& handle,
                                       const QString& step) {
  progress_.SetStep(step);
  ExchangeOutcome outcome;
  // Captures locals by reference, so Run must not return before the work ends.
  work_.Run(progress_, [&] { outcome = exchange.Perform(handle, &progress_); });
  return outcome;
}
