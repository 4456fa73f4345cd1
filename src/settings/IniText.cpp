/*
 * Finds and edits values in INI text held in memory. ReadValue and WithValue both start with
 * Parse, which cuts the text into lines and notes where each begins, ends and has its "=", then
 * narrow down through FindSection and FindKey. The offsets count from the start of the whole text,
 * so WithValue can splice in a value and copy the bytes around it unchanged. The two ParseProfile
 * functions work apart from this, on a bare value.
 */
#include "IniText.h"

#include <vector>

namespace ini {
namespace {

// No "\n" here: Parse has already cut the text at each one.
constexpr std::string_view kBlanks = " \t\r\f\v";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct Line {
  std::size_t begin = 0;       // first byte of the content
  std::size_t contentEnd = 0;  // one past the content, before the line end
  std::size_t end = 0;         // one past the line end ("\n", "\r\n" or none)
};

enum class Kind { kOther, kSection, kKey };

struct ParsedLine {
  Line line;
  Kind kind = Kind::kOther;
  // A view into the text given to Parse, valid only as long as that text.
  std::string_view name;   // section or key name, trimmed
  std::size_t equals = 0;  // position of "=" for a key line
};

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds A to Z only; other bytes, such as those of UTF-8 letters, must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::vector<ParsedLine> Parse(std::string_view text) {
  std::vector<ParsedLine> lines;
  // A byte order mark stays out of the first line; otherwise a "[" right after it would not be
  // seen as a section header.
  std::size_t pos = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  while (pos < text.size()) {
    ParsedLine parsed;
    parsed.line.begin = pos;
    // For "A=1\r\nB=2" the first line has begin 0, contentEnd 3 and end 5; the second, without a
    // line end, has begin 5 and both ends at 8.
    const auto newline = text.find('\n', pos);
    if (newline == std::string_view::npos) {
      parsed.line.contentEnd = parsed.line.end = text.size();
    } else {
      parsed.line.end = newline + 1;
      parsed.line.contentEnd = (newline > pos && text[newline - 1] == '\r') ? newline - 1 : newline;
    }
    pos = parsed.line.end;

    const auto content = text.substr(parsed.line.begin, parsed.line.contentEnd - parsed.line.begin);
    const auto trimmed = Trim(content);
    if (trimmed.starts_with(';')) {
      lines.push_back(parsed);
      continue;
    }
    if (trimmed.starts_with('[')) {
      const auto close = trimmed.find(']');
      // A "[" without "]" stays kOther even if an "=" follows, so the line neither ends a section
      // nor counts as a key.
      if (close != std::string_view::npos) {
        parsed.kind = Kind::kSection;
        parsed.name = Trim(trimmed.substr(1, close - 1));
      }
      lines.push_back(parsed);
      continue;
    }
    // Searched in the untrimmed content, so that adding the line's begin gives the position in the
    // whole text.
    const auto equals = content.find('=');
    if (equals != std::string_view::npos) {
      parsed.kind = Kind::kKey;
      parsed.name = Trim(content.substr(0, equals));
      parsed.equals = parsed.line.begin + equals;
    }
    lines.push_back(parsed);
  }
  return lines;
}

// Lines [first, last) of the first section with that name; nullopt when missing.
struct SectionRange {
  std::size_t header = 0;
  std::size_t first = 0;
  std::size_t last = 0;
};

// Keys in a later section of the same name are not found. A header with no lines below it gives
// first equal to last.
std::optional<SectionRange> FindSection(const std::vector<ParsedLine>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Kind::kSection || !EqualsIgnoringCase(lines[i].name, section)) continue;
    SectionRange range{i, i + 1, i + 1};
    while (range.last < lines.size() && lines[range.last].kind != Kind::kSection) ++range.last;
    return range;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<ParsedLine>& lines, const SectionRange& range,
                                   std::string_view key) {
  for (std::size_t i = range.first; i < range.last; ++i) {
    if (lines[i].kind == Kind::kKey && EqualsIgnoringCase(lines[i].name, key)) return i;
  }
  return std::nullopt;
}

bool HasLineBreakOrNul(std::string_view s) {
  // The explicit length keeps the NUL in the set; without it the literal would end there.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

// A name that the reader finds again exactly as written.
bool IsWritableKey(std::string_view key) {
  // A leading "[" or ";" would make Parse take the line for a header or a comment, and an "="
  // would cut the name short.
  return !key.empty() && !HasLineBreakOrNul(key) && key.find('=') == key.npos && !key.starts_with('[') &&
         !key.starts_with(';');
}

bool IsWritableSection(std::string_view section) {
  return !section.empty() && !HasLineBreakOrNul(section) && section.find(']') == section.npos;
}

// The line end the text uses; a text without one gets CR LF, as the Windows
// profile functions write it.
std::string_view LineEndOf(std::string_view text) {
  // Only the first line end decides, even in a text that mixes both kinds.
  const auto newline = text.find('\n');
  if (newline == std::string_view::npos || (newline > 0 && text[newline - 1] == '\r')) return "\r\n";
  return "\n";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view SkipBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\n\v\f\r");
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

}  // namespace

std::optional<std::string> ReadValue(std::string_view text, std::string_view section, std::string_view key) {
  key = Trim(key);
  if (key.empty()) return std::nullopt;
  const auto lines = Parse(text);
  const auto range = FindSection(lines, section);
  if (!range) return std::nullopt;
  const auto index = FindKey(lines, *range, key);
  if (!index) return std::nullopt;
  const auto& line = lines[*index].line;
  auto value = Trim(text.substr(lines[*index].equals + 1, line.contentEnd - lines[*index].equals - 1));
  // The size check keeps a lone quote from counting as both ends. Blanks inside the quotes
  // survive.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::optional<std::string> WithValue(std::string_view text, std::string_view section, std::string_view key,
                                     std::string_view value) {
  key = Trim(key);
  section = Trim(section);
  if (!IsWritableKey(key) || !IsWritableSection(section) || HasLineBreakOrNul(value)) return std::nullopt;

  const auto lines = Parse(text);
  const auto eol = LineEndOf(text);
  std::string result;
  result.reserve(text.size() + key.size() + value.size() + section.size() + 8);

  const auto range = FindSection(lines, section);
  if (range) {
    if (const auto index = FindKey(lines, *range, key)) {
      const auto& parsed = lines[*index];
      // Keeps the key's spelling and the blanks before "="; those after it go with the old value,
      // so "A = 1" set to 2 becomes "A =2".
      result.append(text.substr(0, parsed.equals + 1));
      result.append(value);
      result.append(text.substr(parsed.line.contentEnd));
      return result;
    }
    // After the section's last non-blank line, so that blank lines that
    // separate it from the next section stay where they are.
    std::size_t after = range->header;
    // Adding y=2 to section A turns "[A]\nx=1\n\n[B]" into "[A]\nx=1\ny=2\n\n[B]". If the section
    // holds nothing but blank lines, the key goes right below the header.
    for (std::size_t i = range->first; i < range->last; ++i) {
      const auto& line = lines[i].line;
      if (!Trim(text.substr(line.begin, line.contentEnd - line.begin)).empty()) after = i;
    }
    const auto& anchor = lines[after].line;
    result.append(text.substr(0, anchor.end));
    // Without this, the new key would run into a last line that has no line end.
    if (anchor.end == anchor.contentEnd) result.append(eol);
    result.append(key).append("=").append(value).append(eol);
    result.append(text.substr(anchor.end));
    return result;
  }

  result.append(text);
  if (!text.empty() && !text.ends_with('\n')) result.append(eol);
  result.append("[").append(section).append("]").append(eol);
  result.append(key).append("=").append(value).append(eol);
  return result;
}

std::int32_t ParseProfileInt(std::string_view text) {
  text = SkipBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  constexpr std::uint64_t kMax = 0xFFFFFFFFu;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (!IsDigit(c)) break;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the number is.
    // The sign is not applied here: "-4294967296" gives -1, just as "4294967296" does.
    if (magnitude > kMax) return static_cast<std::int32_t>(static_cast<std::uint32_t>(kMax));
  }
  auto result = static_cast<std::uint32_t>(magnitude);
  // Unsigned subtraction wraps by definition: 5 becomes 4294967291, which is -5 when taken as
  // signed.
  if (negative) result = 0u - result;
  return static_cast<std::int32_t>(result);
}

bool ParseProfileBool(std::string_view text) {
  if (EqualsIgnoringCase(text, "TRUE") || EqualsIgnoringCase(text, "YES")) return true;
  text = SkipBlanks(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  // Looks for a nonzero digit instead of computing the number, so its length does not matter:
  // "007" gives true, "0x1" false.
  for (const char c : text) {
    if (!IsDigit(c)) break;
    if (c != '0') return true;
  }
  return false;
}

}  // namespace ini
