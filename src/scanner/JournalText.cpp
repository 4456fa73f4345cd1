/*
 * Turns a text into a single journal line and back. Both directions walk the characters once, and
 * the escapes written by the first are those the second resolves, so a change to one needs the
 * same change in the other.
 */
#include "JournalText.h"

namespace {

bool NeedsHexEscape(char16_t c) { return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F); }

int HexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') {
    return u - u'0';
  }
  if (u >= u'A' && u <= u'F') {
    return u - u'A' + 10;
  }
  if (u >= u'a' && u <= u'f') {
    return u - u'a' + 10;
  }
  return -1;
}

}  // namespace

QString EscapedJournalText(QStringView text) {
  QString line;
  line.reserve(text.size());
  for (qsizetype at = 0; at < text.size(); ++at) {
    const char16_t c = text[at].unicode();
    // The backslash is doubled so that a stored "\n" of two characters does not come back as a
    // line feed.
    if (c == u'\\') {
      line += QStringLiteral("\\\\");
    } else if (c == u'\r') {
      line += QStringLiteral("\\r");
    } else if (c == u'\n') {
      line += QStringLiteral("\\n");
    } else if (c == u'#' && at == 0) {
      line += QStringLiteral("\\#");
    } else if (NeedsHexEscape(c)) {
      constexpr char kHexDigits[] = "0123456789ABCDEF";
      line += QStringLiteral("\\x");
      // c is at most 0x9F here, so both indices stay within the 16 digits; 0x9F gives "\x9F".
      line += QLatin1Char(kHexDigits[c >> 4]);
      line += QLatin1Char(kHexDigits[c & 0xF]);
    } else {
      line += text[at];
    }
  }
  return line;
}

QString UnescapedJournalText(QStringView line) {
  QString text;
  text.reserve(line.size());
  for (qsizetype at = 0; at < line.size(); ++at) {
    if (line[at] != u'\\') {
      text += line[at];
      continue;
    }
    if (at + 1 == line.size()) {
      break;
    }
    const char16_t next = line[at + 1].unicode();
    if (next == u'\\' || next == u'#') {
      text += QChar(next);
      ++at;
    } else if (next == u'r') {
      text += QLatin1Char('\r');
      ++at;
    } else if (next == u'n') {
      text += QLatin1Char('\n');
      ++at;
    } else if (next == u'x') {
      // Both digits must be present: a line ending in "\x4" loses those three characters.
      if (at + 3 >= line.size()) {
        break;
      }
      const int high = HexValue(line[at + 2]);
      const int low = HexValue(line[at + 3]);
      if (high < 0 || low < 0) {
        // Only the backslash is taken; the loop then copies the x and what follows as ordinary
        // characters, so "\xG1" stays as it is.
        text += line[at];
        continue;
      }
      text += QChar(static_cast<char16_t>(high * 16 + low));
      at += 3;
    } else {
      text += line[at];
    }
  }
  return text;
}
