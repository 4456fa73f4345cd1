/*
 * Replaces stretches of a text that spell one of the given secrets, plainly or through JSON,
 * percent, form or HTML escapes, with a fixed mask. MaskEncodedSecrets runs FindSecret for each
 * non-empty secret, which tries the possible start positions with a SecretFinder. The finder walks
 * the secret byte by byte and asks EscapeReader for the ways the text can be read at a position,
 * since an escape character may also stand for itself. The stretches found for the secrets are
 * then sorted, merged where they overlap and masked in one pass. Positions are byte offsets into
 * the original text throughout, so what lies outside a match is copied unchanged.
 */
#include "SecretMask.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The same length for any secret, so the mask does not show how long the secret was.
constexpr std::string_view kMask = "***";
// An escape inside an escape is followed; an escape three deep is not.
constexpr int kEscapeLayers = 2;
// "#x0010FFFF" is the longest entity name worth reading.
constexpr int kMaxEntityLength = 10;
// One more than this serves EntityValue as its answer for "no character"; CharacterReading turns
// it into an empty reading.
constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

// What the text at one position stands for: one byte, or one character in
// UTF-8, and the position just after it.
struct Reading {
  std::array<char, 4> bytes{};
  std::size_t size = 0;
  std::size_t end = 0;
};

// One ASCII character of an escape's own spelling.
struct Char {
  char c;
  std::size_t end;
};

// The digits read so far as a value, and the position where the next digit would begin.
struct Number {
  std::uint32_t value;
  std::size_t end;
};

// Half open: begin is the first byte of a match, end the one just after it.
struct Interval {
  std::size_t begin;
  std::size_t end;
};

// Every escape begins with one of these bytes, however deeply it is escaped.
bool IsIntroducer(char c) { return c == '\\' || c == '%' || c == '&' || c == '+'; }

// Returns -1 for a character that is no digit in this base. Starting from base makes other
// characters fail the last test, as does "a" in base 10, whose value 10 is not below the base.
int DigitValue(char c, int base) {
  int value = base;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < base ? value : -1;
}

bool IsSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The byte need not be a whole character: "%C3%A4" gives two such readings, which together match
// the two UTF-8 bytes of U+00E4 in a secret.
Reading ByteReading(char byte, std::size_t end) {
  Reading reading;
  reading.bytes[0] = byte;
  reading.size = 1;
  reading.end = end;
  return reading;
}

// Nothing (size 0) for a surrogate or a number beyond Unicode.
Reading CharacterReading(std::uint32_t codePoint, std::size_t end) {
  Reading reading;
  reading.end = end;
  auto put = [&reading](std::uint32_t byte) { reading.bytes[reading.size++] = static_cast<char>(byte); };
  if (IsSurrogate(codePoint) || codePoint > kMaxCodePoint) {
    return reading;
  }
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    // Six bits go into each following byte: U+00E4 has 3 above its low six bits and 0x24 in them,
    // giving C3 A4.
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  return reading;
}

// Takes the name without "&" and ";". The caller passes at most kMaxEntityLength characters, so
// the value cannot overflow: at most nine decimal or eight hexadecimal digits remain after the
// prefix.
std::uint32_t EntityValue(std::string_view name) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"quot", '"'}, {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}};
  for (const auto& [entity, character] : kNamed) {
    if (name == entity) {
      return static_cast<std::uint32_t>(character);
    }
  }
  if (name.size() < 2 || name[0] != '#') {
    return kMaxCodePoint + 1;
  }
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t value = 0;
  for (const char digit : digits) {
    const int d = DigitValue(digit, hex ? 16 : 10);
    if (d < 0) {
      return kMaxCodePoint + 1;
    }
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  return digits.empty() ? kMaxCodePoint + 1 : value;
}

// Reads the text as a shop may have escaped it. Every function takes the
// number of escape layers still allowed; the characters of an escape are read
// with one layer less.
class EscapeReader {
 public:
  // Keeps only a view, so the text must outlive the reader.
  explicit EscapeReader(std::string_view text) : text_(text) {}

  // The byte at pos itself, and every escape that starts there.
  void Readings(std::size_t pos, int layers, std::vector<Reading>& out) const {
    if (pos >= text_.size()) {
      return;
    }
    // The plain byte comes first even for an introducer, because a secret may itself contain "%"
    // or "&".
    out.push_back(ByteReading(text_[pos], pos + 1));
    if (layers > 0 && IsIntroducer(text_[pos])) {
      // One layer less at each nesting ends the recursion. With two layers "%2522" reads as "%"
      // ending at 1, as "%" ending at 3 (from "%25"), and as a double quote ending at 5.
      Escapes(pos, layers - 1, out);
    }
  }

 private:
  // The ASCII characters that can be read at pos, each with its own end, as an escaped one takes
  // up more than one byte. Other readings are dropped because the escapes known here are spelled
  // in ASCII.
  std::vector<Char> Chars(std::size_t pos, int layers) const {
    std::vector<Reading> readings;
    Readings(pos, layers, readings);
    std::vector<Char> chars;
    for (const Reading& reading : readings) {
      if (reading.size == 1 && static_cast<unsigned char>(reading.bytes[0]) < 0x80) {
        chars.push_back(Char{reading.bytes[0], reading.end});
      }
    }
    return chars;
  }

  // Follows every reading of exactly count digits side by side, so several numbers with different
  // ends can come back. A path that meets no digit dies out; an empty result means there is no
  // such number at pos.
  std::vector<Number> Digits(std::size_t pos, int layers, int base, int count) const {
    std::vector<Number> numbers{Number{0, pos}};
    for (int i = 0; i < count && !numbers.empty(); ++i) {
      std::vector<Number> longer;
      for (const Number& number : numbers) {
        for (const Char& c : Chars(number.end, layers)) {
          if (const int digit = DigitValue(c.c, base); digit >= 0) {
            longer.push_back(Number{
                number.value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit), c.end});
          }
        }
      }
      numbers = std::move(longer);
    }
    return numbers;
  }

  void Escapes(std::size_t pos, int layers, std::vector<Reading>& out) const {
    // The introducer may itself be escaped, so it is read through Chars. The same reading can be
    // added more than once; MatchEnd removes the repeated positions.
    for (const Char& introducer : Chars(pos, layers)) {
      switch (introducer.c) {
        case '\\':
          JsonEscape(introducer.end, layers, out);
          break;
        case '%':
          for (const Number& byte : Digits(introducer.end, layers, 16, 2)) {
            out.push_back(ByteReading(static_cast<char>(byte.value), byte.end));
          }
          break;
        // Form encoding writes a blank as "+".
        case '+':
          out.push_back(ByteReading(' ', introducer.end));
          break;
        case '&':
          HtmlEntity(introducer.end, layers, out);
          break;
        default:
          break;
      }
    }
  }

  void JsonEscape(std::size_t pos, int layers, std::vector<Reading>& out) const {
    static constexpr std::pair<char, char> kShort[] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},  {'b', '\b'},
                                                       {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'}};
    for (const Char& c : Chars(pos, layers)) {
      for (const auto& [escaped, byte] : kShort) {
        if (c.c == escaped) {
          out.push_back(ByteReading(byte, c.end));
        }
      }
      if (c.c != 'u') {
        continue;
      }
      for (const Number& unit : Digits(c.end, layers, 16, 4)) {
        // A high surrogate counts only together with a second escape for the low one. A lone low
        // surrogate goes to AddCharacter, which drops it.
        if (unit.value < 0xD800 || unit.value > 0xDBFF) {
          AddCharacter(unit.value, unit.end, out);
          continue;
        }
        for (const Char& backslash : Chars(unit.end, layers)) {
          for (const Char& u : backslash.c == '\\' ? Chars(backslash.end, layers) : std::vector<Char>{}) {
            for (const Number& low : u.c == 'u' ? Digits(u.end, layers, 16, 4) : std::vector<Number>{}) {
              if (low.value >= 0xDC00 && low.value <= 0xDFFF) {
                AddCharacter(0x10000 + ((unit.value - 0xD800) << 10) + (low.value - 0xDC00), low.end, out);
              }
            }
          }
        }
      }
    }
  }

  void HtmlEntity(std::size_t pos, int layers, std::vector<Reading>& out) const {
    struct Name {
      std::string text;
      std::size_t end;
    };
    std::vector<Name> names{Name{{}, pos}};
    // Round number length reads the character after names of that length, so the last round can
    // still find the ";" behind a name of kMaxEntityLength characters. "&#x41;" collects "#x41"
    // and yields "A".
    for (int length = 0; length <= kMaxEntityLength && !names.empty(); ++length) {
      std::vector<Name> longer;
      for (const Name& name : names) {
        for (const Char& c : Chars(name.end, layers)) {
          if (c.c == ';') {
            AddCharacter(EntityValue(name.text), c.end, out);
          } else if (std::isalnum(static_cast<unsigned char>(c.c)) || (c.c == '#' && name.text.empty())) {
            longer.push_back(Name{name.text + c.c, c.end});
          }
        }
      }
      names = std::move(longer);
    }
  }

  // Drops empty readings. SecretFinder relies on this: a reading of size 0 would match anywhere
  // and add to the list of positions it is just walking.
  static void AddCharacter(std::uint32_t codePoint, std::size_t end, std::vector<Reading>& out) {
    if (const Reading reading = CharacterReading(codePoint, end); reading.size > 0) {
      out.push_back(reading);
    }
  }

  std::string_view text_;
};

// Finds the longest stretch from a start that reads as a secret. The
// positions reached after each byte of the secret are kept apart, so that
// the many ways to read an escaped text cost no more than the text is long.
class SecretFinder {
 public:
  SecretFinder(std::string_view text, std::string_view secret) : reader_(text), text_(text), secret_(secret) {
    // Slot n holds the text positions reached once n bytes of the secret are matched, hence one
    // slot more than the secret has bytes.
    reached_.resize(secret.size() + 1);
  }

  // The end of the longest match that begins at start, or start when none does.
  std::size_t MatchEnd(std::size_t start) {
    for (std::vector<std::size_t>& positions : reached_) {
      positions.clear();
    }
    reached_[0].push_back(start);
    // A reading has at least one byte, so Advance adds only to later slots and the current one is
    // complete when its turn comes. For the secret a"b in the text a%22b the slots receive 0, 1, 4
    // and 5, and the match ends at 5.
    for (std::size_t matched = 0; matched < secret_.size(); ++matched) {
      std::vector<std::size_t>& positions = reached_[matched];
      std::sort(positions.begin(), positions.end());
      // Different readings can end at the same position; keeping it once stops the work from
      // multiplying with each escape.
      positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
      for (const std::size_t pos : positions) {
        Advance(pos, matched);
      }
    }
    // The longest way wins, so that no tail of an escaped secret is left standing.
    const std::vector<std::size_t>& ends = reached_.back();
    return ends.empty() ? start : *std::max_element(ends.begin(), ends.end());
  }

 private:
  void Advance(std::size_t pos, std::size_t matched) {
    if (pos >= text_.size()) {
      return;
    }
    // Such a byte can be read in one way only, which spares the costly search for escapes.
    if (!IsIntroducer(text_[pos])) {
      if (text_[pos] == secret_[matched]) {
        reached_[matched + 1].push_back(pos + 1);
      }
      return;
    }
    readings_.clear();
    reader_.Readings(pos, kEscapeLayers, readings_);
    for (const Reading& reading : readings_) {
      // The size test comes first: it keeps memcmp inside the secret and the slot number inside
      // reached_. A character of several bytes must match as a whole.
      if (reading.size <= secret_.size() - matched &&
          std::memcmp(reading.bytes.data(), secret_.data() + matched, reading.size) == 0) {
        reached_[matched + reading.size].push_back(reading.end);
      }
    }
  }

  EscapeReader reader_;
  std::string_view text_;
  std::string_view secret_;
  std::vector<std::vector<std::size_t>> reached_;
  std::vector<Reading> readings_;
};

// The secret must not be empty, as its first byte is read here; the caller sees to that.
void FindSecret(std::string_view text, std::string_view secret, std::vector<Interval>& found) {
  // A match can begin only with an escape or with the secret's own first byte, so other positions
  // are skipped cheaply.
  std::array<bool, 256> mayStart{};
  for (const char c : {'\\', '%', '&', '+', secret.front()}) {
    mayStart[static_cast<unsigned char>(c)] = true;
  }
  SecretFinder finder(text, secret);
  // Starts inside an earlier match are tried as well: "aba" occurs in "ababa" at 0 and at 2, and
  // jumping past the first match would leave "ba" readable.
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (!mayStart[static_cast<unsigned char>(text[start])]) {
      continue;
    }
    if (const std::size_t end = finder.MatchEnd(start); end > start) {
      found.push_back(Interval{start, end});
    }
  }
}

}  // namespace

std::string MaskEncodedSecrets(std::string_view text, const std::vector<std::string_view>& secrets) {
  std::vector<Interval> found;
  for (const std::string_view secret : secrets) {
    if (!secret.empty()) {
      FindSecret(text, secret, found);
    }
  }
  if (found.empty()) {
    return std::string(text);
  }
  // The matches come grouped by secret and must be in text order for the merge. The order of equal
  // begins does not matter, since the merge takes the largest end.
  std::sort(found.begin(), found.end(),
            [](const Interval& a, const Interval& b) { return a.begin < b.begin; });
  std::string masked;
  masked.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < found.size();) {
    std::size_t end = found[i].end;
    const std::size_t begin = found[i].begin;
    // Overlapping matches become one mask: 0 to 3 and 2 to 5 merge into 0 to 5. Matches that
    // merely touch get a mask each.
    for (++i; i < found.size() && found[i].begin < end; ++i) {
      end = std::max(end, found[i].end);
    }
    masked.append(text.substr(at, begin - at));
    masked.append(kMask);
    at = end;
  }
  // After a match that reaches the end of the text, at equals its size, for which substr gives an
  // empty view.
  masked.append(text.substr(at));
  return masked;
}
