#pragma once

#include "Desktop.h"

// The desktop shell of the system.
class SystemDesktop final : public Desktop {
 public:
  void OpenUrl(const QString& address) override;
};
