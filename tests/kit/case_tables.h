// Value-parameterised tests over a table of cases, each case naming itself
// in words in a `name` field:
//
//   struct TakenNameCase { const char* name; ... };
//   const TakenNameCase kTakenNames[] = {{"defined link", ...}, ...};
//   using TakenName = testkit::WithCases<ProfRelayLifecycle, TakenNameCase>;
//   TEST_P(TakenName, IsSkippedWithAProblemBox) { const TakenNameCase& c = GetParam(); ... }
//   INSTANTIATE_TEST_SUITE_P(ProfRelay, TakenName, ::testing::ValuesIn(kTakenNames),
//                            testkit::NameOfCase());
//
// Each case runs in a fixture of its own. A file that prints its cases by
// name says `using testkit::PrintTo;` in the namespace of its case types.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testkit {

template <class Fixture, class Case>
class WithCases : public Fixture, public ::testing::WithParamInterface<Case> {};

// The text in camel case, with every character that is no letter or digit
// dropped: "defined link, file saved into" gives "DefinedLinkFileSavedInto".
std::string CaseName(const std::string& text);

// The test name of each case: CaseName of its name.
struct NameOfCase {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.name);
  }
};

// A case, in a failure's message, is its name.
template <class Case>
  requires requires(const Case& c, std::ostream* out) { *out << c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace testkit
