/*
 * Fulfils the Desktop interface by a single call that reports no outcome.
 */
#pragma once

#include "Desktop.h"

class QtDesktop final : public Desktop {
 public:
  void OpenUrl(const QString& address) override;
};
