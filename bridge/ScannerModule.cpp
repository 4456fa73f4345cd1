/*
 * Finds an operation's function by its index in kOperations; the result is also null when loading
 * missed it.
 */
#include "ScannerModule.h"

LibraryFunction ScannerModule::FunctionOf(bridge_protocol::Operation operation) const {
  for (std::size_t i = 0; i < bridge_protocol::kOperations.size(); ++i) {
    if (bridge_protocol::kOperations[i].operation == operation) {
      return functions[i];
    }
  }
  return nullptr;
}
