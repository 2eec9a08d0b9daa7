// Token parsing, scoring and the choice of the best document format, without
// any host: the pure parts of the format matching.
#include "services/format_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using format_matching::ChooseFormat;
using format_matching::CountOccurrences;
using format_matching::FormatChoice;
using format_matching::ListContains;
using format_matching::NameComparison;
using format_matching::ScoreName;

constexpr char kBuiltInTokens[] = "$Ascii,Text,Txt";

std::string Tokens(const char* text) {
  std::string out;
  std::string_view rest = text;
  format_matching::Token token;
  while (format_matching::NextToken(rest, token)) {
    out += '[';
    out += token.text;
    out += '|';
    out += std::to_string(token.weight);
    out += ']';
  }
  return out;
}

std::string Lowered(const char* text) {
  char copy[format_matching::kMatchTextSize];
  format_matching::LoweredCopy(text, copy, kSingleByteCodePage);
  return copy;
}

// Scores one name the way ChooseFormat does: both sides lower-cased and cut.
int Score(const char* name, const char* tokens) {
  return ScoreName(Lowered(name), Lowered(tokens), kSingleByteCodePage);
}

TEST(FormatTokens, SplitOnRunsOfSeparatorsWithPrefixWeights) {
  static const struct {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"word 6", "[word|1][6|1]"},
      {"Word, !rtf", "[Word|1][rtf|-1]"},
      {"$Ascii,Text,Txt", "[Ascii|2][Text|1][Txt|1]"},
      {" ,;a;; ,b, ", "[a|1][b|1]"},
      {"", ""},
      {" ;, ", ""},
      // Tabs and other blanks are not separators.
      {"a\tb", "[a\tb|1]"},
      // '!' first, then '$' on what is left.
      {"!$x", "[x|2]"},
      {"$!x", "[!x|2]"},
      {"!!x", "[!x|-1]"},
      {"$$x", "[$x|2]"},
      // A prefix alone leaves an empty token.
      {"! $ !$", "[|-1][|2][|2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tokens(c.text), c.tokens);
  }
}

TEST(FormatTokens, LowerCasingFoldsOnlyAsciiLetters) {
  static const struct {
    const char* text;
    const char* lowered;
  } cases[] = {
      {"ASCII Text (*.TXT)", "ascii text (*.txt)"},
      {"@[`{Zz", "@[`{zz"},
      {"\xC4\xD6\xDC", "\xC4\xD6\xDC"},  // Latin-1 capitals stay
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lowered);
    EXPECT_EQ(Lowered(c.text), c.lowered);
  }
}

TEST(FormatScore, WeightTimesOverlappingOccurrences) {
  static const struct {
    const char* name;
    const char* tokens;
    int score;
  } cases[] = {
      {"Rich Text Format", kBuiltInTokens, 1},
      {"ASCII Text", kBuiltInTokens, 3},
      {"Text (*.txt)", kBuiltInTokens, 2},
      {"RTF Word", "Word, !rtf", 0},
      {"Word Document", "Word, !rtf", 1},
      {"Word 6.0", "word 6", 2},
      {"aaa", "aa", 2},
      {"aaaa", "$aa", 6},
      {"text text", "!text", -2},
      {"x", "!$x", 2},
      {"x", "$!x", 0},
      {"a !x", "$!x", 2},
      {"Case", "CASE", 1},
      {"\xC4pfel", "\xE4pfel", 0},  // no folding outside A-Z
      {"anything", "", 0},
      {"", "a", 0},
      // Lone prefixes add nothing; the other tokens still count.
      {"abc", "! $ !$ b", 1},
      {"", "!", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.tokens);
    EXPECT_EQ(Score(c.name, c.tokens), c.score);
  }
}

TEST(FormatScore, CountsOverlappingPlaces) {
  static const struct {
    const char* text;
    const char* needle;
    size_t count;
    const LeadBytes* lead = &kSingleByteCodePage;
  } cases[] = {
      {"aaa", "aa", 2}, {"aaaa", "a", 4}, {"abab", "aba", 1}, {"abc", "", 0},
      {"", "", 0},      {"ab", "abc", 0}, {"xyxyx", "xyx", 2},
      // In 932 the "rtf" after 0x83 begins with a trail byte (the character
      // 0x83 0x72): it is no place of "rtf"; the one after the blank is.
      {"\x83rtf rtf", "rtf", 1, &kCodePage932},
      {"\x83rtf rtf", "rtf", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
    EXPECT_EQ(CountOccurrences(c.text, c.needle, *c.lead), c.count);
  }
}

TEST(FormatScore, NeverLowerCasesATrailByte) {
  // 0x83 0x41 and 0x83 0x61 are two characters of 932.
  char copy[format_matching::kMatchTextSize];
  format_matching::LoweredCopy("\x83\x41 RTF", copy, kCodePage932);
  EXPECT_STREQ(copy, "\x83\x41 rtf");
  format_matching::LoweredCopy("\x83\x41 RTF", copy, kSingleByteCodePage);
  EXPECT_STREQ(copy, "\x83\x61 rtf");
  // A cut never leaves half a character.
  std::string name(format_matching::kMaxMatchedLength - 1, 'a');
  name += "\x83\x41";
  format_matching::LoweredCopy(name.c_str(), copy, kCodePage932);
  EXPECT_EQ(std::string(copy), std::string(format_matching::kMaxMatchedLength - 1, 'a'));
}

TEST(FormatScore, OnlyTheFirst255CharactersAreMatched) {
  // 'z' at 0-based places 254 and 255 of a name; only the first is looked at.
  std::string name(254, 'a');
  name += "zz";
  EXPECT_EQ(Score(name.c_str(), "z"), 1);
  EXPECT_EQ(Score(name.c_str(), "azz"), 0);
  EXPECT_EQ(Score(name.c_str(), "az"), 1);

  // Tokens past the 255th character of the token text are not used.
  // Cut after 255 characters, "aaaa" becomes "aa": 1 for "zz", 3 for "aa".
  std::string tokens(250, ',');
  tokens += "zz,aaaa";
  EXPECT_EQ(Score("aaaa zz", tokens.c_str()), 4);
}

std::string Describe(const FormatChoice& choice) {
  return std::to_string(choice.index) + ":" + std::to_string(choice.score);
}

TEST(ChoosingAFormat, FirstFormatWithTheHighestPositiveScore) {
  const char* const builtInCase[] = {"Rich Text Format", "ASCII Text", "Text (*.txt)", nullptr};
  const char* const word[] = {"RTF Word", "Word Document", nullptr};
  const char* const ties[] = {"Plain text", "Other", "Text only", nullptr};
  const char* const laterBetter[] = {"Text", "Other", "Text text", nullptr};
  const char* const negative[] = {"RTF", "Rich RTF", nullptr};
  const char* const empty[] = {nullptr};
  std::string longName = std::string(300, 'q') + "text";
  const char* const longNames[] = {longName.c_str(), "text", nullptr};
  static const struct {
    const char* label;
    const char* const* formats;
    const char* tokens;
    const char* choice;  // index:score
  } cases[] = {
      {"built-in tokens", builtInCase, kBuiltInTokens, "1:3"},
      {"own tokens with a negative one", word, "Word, !rtf", "1:1"},
      {"built-in tokens on the word formats", word, kBuiltInTokens, "0:0"},
      {"tie keeps the earlier", ties, "text", "0:1"},
      {"a later higher score wins", laterBetter, "text", "2:2"},
      {"all below zero", negative, "!rtf", "0:0"},
      {"no token matches", word, "pdf", "0:0"},
      {"empty list", empty, kBuiltInTokens, "0:0"},
      {"null list", nullptr, kBuiltInTokens, "0:0"},
      {"empty tokens", builtInCase, "", "0:0"},
      {"null tokens", builtInCase, nullptr, "0:0"},
      {"lone prefixes only", builtInCase, "! $", "0:0"},
      {"tokens in upper case", word, "WORD, !RTF", "1:1"},
      {"a long name matched on its start", longNames, "text", "1:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Describe(ChooseFormat(c.formats, c.tokens, kSingleByteCodePage)), c.choice);
  }
}

TEST(FormatList, ListContainsComparesWholeNamesWithCase) {
  const char* const list[] = {"ASCII Text", "", "Rich Text Format", nullptr};
  const char* const empty[] = {nullptr};
  static const struct {
    const char* text;
    const char* const* list;
    int found;
  } cases[] = {
      {"ASCII Text", list, 1},
      {"Rich Text Format", list, 1},
      {"", list, 1},
      {"ascii text", list, 0},
      {"ASCII Tex", list, 0},
      {"ASCII Text ", list, 0},
      {"ASCII Text", empty, 0},
      {nullptr, list, 0},
      {"ASCII Text", nullptr, 0},
  };
  for (NameComparison comparison : {NameComparison::kBytes, NameComparison::kSystem}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text ? c.text : "(null)") +
                   (comparison == NameComparison::kBytes ? " bytes" : " system"));
      EXPECT_EQ(ListContains(c.text, c.list, comparison), c.found);
    }
  }
  // Byte for byte is the default.
  EXPECT_EQ(ListContains("ascii text", list), 0);
}

}  // namespace
