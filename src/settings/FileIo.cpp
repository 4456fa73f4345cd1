#include "FileIo.h"

#include <random>

namespace fileio {
namespace {

constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::string_view kTempAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempRandomLength = 10;

}  // namespace

std::string RandomTempName(const std::string& path) {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kTempAlphabet.size() - 1);
  std::string name = path + std::string(kTempInfix);
  for (std::size_t i = 0; i < kTempRandomLength; ++i) name += kTempAlphabet[pick(random)];
  return name;
}

bool IsTempNameOf(std::string_view name, std::string_view fileName) {
  if (!name.starts_with(fileName)) return false;
  name.remove_prefix(fileName.size());
  if (!name.starts_with(kTempInfix)) return false;
  name.remove_prefix(kTempInfix.size());
  return name.size() == kTempRandomLength && name.find_first_not_of(kTempAlphabet) == std::string_view::npos;
}

}  // namespace fileio
