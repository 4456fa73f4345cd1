#pragma once

#include <QString>

// The desktop's default action for a web address: the user's browser.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual void OpenUrl(const QString& address) = 0;
};
