/*
 * Prepares text from the shop for the log and for boxes. MaskSecrets first blanks the values of
 * token members and then the known secrets; ShopText and BoxShopText build on it, and CutForBox
 * limits the length. Cutting must come after masking, or a secret split by the cut would no longer
 * be recognised.
 */
#include "ShopText.h"

#include "ActivityLog.h"
#include "SecretMask.h"

namespace {

constexpr std::string_view kMask = "***";

// The position just after the JSON string that opens at start, or npos when
// it does not end.
std::size_t StringEnd(std::string_view text, std::size_t start) {
  for (std::size_t at = start + 1; at < text.size(); ++at) {
    if (text[at] == '\\') {
      // Steps over the escaped character, so the inner quote in "a\"b" does not end the string.
      ++at;
    } else if (text[at] == '"') {
      return at + 1;
    }
  }
  return std::string_view::npos;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
    ++at;
  }
  return at;
}

bool IsTokenMember(std::string_view quotedName) {
  return quotedName == R"("token")" || quotedName == R"("contextToken")";
}

std::string MaskTokenMembers(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t quote = text.find('"', at);
    const std::size_t end = quote == std::string_view::npos ? quote : StringEnd(text, quote);
    if (end == std::string_view::npos) {
      // No complete string follows; the append after the loop copies the rest unchanged.
      break;
    }
    masked.append(text.substr(at, end - at));
    // Continues behind the whole string, so its closing quote is not taken for the start of
    // another.
    at = end;
    if (!IsTokenMember(text.substr(quote, end - quote))) {
      continue;
    }
    const std::size_t colon = SkipBlanks(text, end);
    if (colon >= text.size() || text[colon] != ':') {
      continue;
    }
    const std::size_t value = SkipBlanks(text, colon + 1);
    const std::size_t valueEnd =
        value < text.size() && text[value] == '"' ? StringEnd(text, value) : std::string_view::npos;
    // Only a complete string value is replaced; a number, null or object is left to the normal
    // scan.
    if (valueEnd != std::string_view::npos) {
      masked.append(text.substr(at, value + 1 - at));
      masked.append(kMask);
      masked.push_back('"');
      at = valueEnd;
    }
  }
  masked.append(text.substr(at));
  return masked;
}

}  // namespace

std::string MaskSecrets(std::string_view bytes, const ShopSecrets& secrets) {
  // Token members go first: a password such as "token" would otherwise mask the member's name, and
  // its value would then not be found.
  return MaskEncodedSecrets(MaskTokenMembers(bytes), {secrets.password, secrets.token});
}

QString ShopText(std::string_view bytes, const ShopSecrets& secrets) {
  return DisplayText(QByteArrayView(MaskSecrets(bytes, secrets)));
}

QString BoxShopText(std::string_view utf8, const ShopSecrets& secrets) {
  return CutForBox(QString::fromStdString(MaskSecrets(utf8, secrets)));
}

QString CutForBox(const QString& maskedText) {
  const QByteArray utf8 = maskedText.toUtf8();
  if (utf8.size() <= kMaxBoxShopTextBytes) {
    return maskedText;
  }
  // utf8[cut] is the first byte left out. If a two-byte character fills bytes 2047 and 2048, the
  // cut moves back from 2048 to 2047.
  qsizetype cut = kMaxBoxShopTextBytes;
  // Not inside a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return QString::fromUtf8(utf8.first(cut)) + NotShownNote(utf8.size() - cut);
}
