/*
 * Parses the answer, swaps its strings for their lengths, and masks the dumped result with the
 * secrets.
 */
#include "AnswerShape.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// Recurses through objects and arrays; numbers, booleans and null pass unchanged, so
// {"a":["xyz",true]} becomes {"a":[3,true]}.
json Shape(const json& value) {
  if (value.is_string()) {
    return value.get_ref<const std::string&>().size();
  }
  if (value.is_object()) {
    json shape = json::object();
    for (const auto& [name, member] : value.items()) {
      shape[name] = Shape(member);
    }
    return shape;
  }
  if (value.is_array()) {
    json shape = json::array();
    for (const json& element : value) {
      shape.push_back(Shape(element));
    }
    return shape;
  }
  return value;
}

}  // namespace

QString AnswerShape(std::string_view answer, const ShopSecrets& secrets) {
  // With exceptions off, malformed text yields a discarded value instead of a throw.
  const json parsed = json::parse(answer, nullptr, false);
  if (parsed.is_discarded()) {
    return QStringLiteral("%1 bytes, no JSON").arg(answer.size());
  }
  return ShopText(Shape(parsed).dump(-1, ' ', false, json::error_handler_t::replace), secrets);
}
