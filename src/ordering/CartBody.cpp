/*
 * Builds the request body as text: CartBody walks the line items, turns each sku into UTF-8 and
 * writes strings through AppendJsonString. Conversion has to come before escaping, because the
 * escaper works byte by byte; the bytes of a multi-byte UTF-8 character are all 0x80 or above, so
 * none is mistaken for a quotation mark or control character. No items give {"items":[]}.
 */
#include "CartBody.h"

#include <cstdio>

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Does not check its input: code must be at most 0x10FFFF and no surrogate, which Utf8FromUtf16
// ensures.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // For "ü", 0xFC, the lead byte is 0xC0 | 3 = 0xC3 and the next 0x80 | 0x3C = 0xBC.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A JSON string as the JSON library writes it: quotation mark, backslash and
// control characters escaped, everything else as it is.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Where char is signed, bytes from 0x80 up are negative and would pass as control
        // characters without the cast.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
      // Skips the low half, which the next round would otherwise take for a lone surrogate.
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, kReplacementCharacter);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string CartBody(std::span<const LineItem> items) {
  // Written directly rather than through a JSON document: ten thousand line
  // items would otherwise cost tens of thousands of small allocations.
  constexpr std::size_t kBytesPerItem = 52;
  std::string body = R"({"items":[)";
  // The fixed text of an item, with quotes and comma, takes 33 bytes, which leaves 19 for
  // quantity, sku and type. Longer values only cost a reallocation. The 2 is for the closing "]}".
  body.reserve(body.size() + items.size() * kBytesPerItem + 2);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      body += ',';
    }
    body += R"({"quantity":)";
    body += std::to_string(items[i].quantity);
    body += R"(,"sku":)";
    AppendJsonString(body, Utf8FromUtf16(items[i].sku));
    body += R"(,"type":)";
    AppendJsonString(body, items[i].type);
    body += '}';
  }
  body += "]}";
  return body;
}
