#include "engine/core/text.h"

#include <algorithm>

namespace standin::text {

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < s.size()) {
      cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
      n = 2;
    } else if ((c >> 4) == 0xE && i + 2 < s.size()) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      n = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < s.size()) {
      cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
      n = 4;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t cp : chars) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

size_t length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string substring(std::string_view s, size_t start, size_t count) {
  auto chars = decode(s);
  if (start >= chars.size()) return {};
  return encode(std::u32string_view(chars).substr(start, count));
}

namespace {

char32_t foldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;                  // Latin-1
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c % 2 == 0 && c != 0x138) return c + 1;
  if (c >= 0x391 && c <= 0x3A9) return c + 32;                                 // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                                 // Cyrillic
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;                               // full-width Latin
  return c;
}

char32_t upperCase(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c % 2 == 1) return c - 1;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
  return c;
}

std::u32string folded(std::string_view s) {
  auto chars = decode(s);
  for (auto& c : chars) c = foldCase(c);
  return chars;
}

bool caseSensitiveCollation = false;

// A character as the collation compares it.
char32_t collated(char32_t c) { return caseSensitiveCollation ? c : foldCase(c); }

std::u32string collated(std::string_view s) {
  auto chars = decode(s);
  for (auto& c : chars) c = collated(c);
  return chars;
}

std::u32string_view trimRight(std::u32string_view s) {
  while (!s.empty() && s.back() == U' ') s.remove_suffix(1);
  return s;
}

}  // namespace

void setCaseSensitive(bool caseSensitive) { caseSensitiveCollation = caseSensitive; }

int compare(std::string_view left, std::string_view right) {
  auto fa = collated(left), fb = collated(right);
  auto va = trimRight(fa), vb = trimRight(fb);
  int c = va.compare(vb);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool equal(std::string_view left, std::string_view right) { return compare(left, right) == 0; }

std::string upper(std::string_view s) {
  auto chars = decode(s);
  for (auto& c : chars) c = upperCase(c);
  return encode(chars);
}

std::string lower(std::string_view s) {
  auto chars = folded(s);
  return encode(chars);
}

namespace {

bool likeFrom(const std::u32string& v, size_t vi, const std::u32string& p, size_t pi, char32_t escape) {
  while (pi < p.size()) {
    char32_t pc = p[pi];
    if (escape && pc == escape && pi + 1 < p.size()) {
      if (vi >= v.size() || v[vi] != p[pi + 1]) return false;
      vi++;
      pi += 2;
      continue;
    }
    if (pc == U'%') {
      while (pi < p.size() && p[pi] == U'%') pi++;
      if (pi == p.size()) return true;
      for (size_t k = vi; k <= v.size(); k++)
        if (likeFrom(v, k, p, pi, escape)) return true;
      return false;
    }
    if (vi >= v.size()) return false;
    if (pc == U'_') {
      vi++;
      pi++;
      continue;
    }
    if (pc == U'[') {
      size_t close = p.find(U']', pi + 1);
      if (close != std::u32string::npos) {
        size_t k = pi + 1;
        bool negate = k < close && p[k] == U'^';
        if (negate) k++;
        bool match = false;
        for (; k < close; k++) {
          if (k + 2 < close && p[k + 1] == U'-') {
            if (v[vi] >= p[k] && v[vi] <= p[k + 2]) match = true;
            k += 2;
          } else if (p[k] == v[vi]) {
            match = true;
          }
        }
        if (match == negate) return false;
        vi++;
        pi = close + 1;
        continue;
      }
    }
    if (pc != v[vi]) return false;
    vi++;
    pi++;
  }
  return vi == v.size();
}

}  // namespace

bool like(std::string_view value, std::string_view pattern, char32_t escape) {
  auto v = collated(value);
  auto p = collated(pattern);
  // Trailing blanks of the value do not count, as for equality.
  while (!v.empty() && v.back() == U' ' && (p.empty() || p.back() != U' ')) v.pop_back();
  return likeFrom(v, 0, p, 0, collated(escape));
}

namespace {

bool inCodePage936(char32_t c) {
  return c < 0x80 || (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E);
}

}  // namespace

std::optional<unsigned char> codePage1252Byte(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<unsigned char>(character);
  // The characters of the bytes 0x80 to 0x9F; 0 where the byte holds none.
  static constexpr char32_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  const auto* hit = std::find(std::begin(high), std::end(high), character);
  if (hit == std::end(high)) return std::nullopt;
  return static_cast<unsigned char>(0x80 + (hit - std::begin(high)));
}

std::string toCodePage(std::string_view utf8, int codePage) {
  auto chars = decode(utf8);
  for (auto& c : chars) {
    bool kept = codePage == 936 ? inCodePage936(c) : codePage == 65001 ? true : codePage1252Byte(c).has_value();
    if (!kept) c = U'?';
  }
  return encode(chars);
}

std::string replaceAll(std::string_view value, std::string_view from, std::string_view to) {
  auto v = decode(value);
  auto f = collated(from);
  if (f.empty()) return std::string(value);
  auto t = decode(to);
  std::u32string out;
  for (size_t i = 0; i < v.size();) {
    bool match = i + f.size() <= v.size();
    for (size_t k = 0; match && k < f.size(); k++) match = collated(v[i + k]) == f[k];
    if (match) {
      out += t;
      i += f.size();
    } else {
      out.push_back(v[i++]);
    }
  }
  return encode(out);
}

}  // namespace standin::text
