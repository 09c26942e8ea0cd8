// The editing core with rules of a test's own: what the core asks the
// rules, and which keys count as editing the text (the untouched-price
// rule of the price fields rests on that).
#include "vrnlib/forms/field_editor_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/form_test_kit.h"
#include "vrnlib/forms/edit_field.h"

namespace vrn {
namespace {

// Vowels go in, "x" is ignored, "!" goes in and ends the edit, anything
// else is refused; the first `refusals` attempts to leave are turned down.
struct VowelField {
  std::vector<int32_t> offered_at;
  std::string offered;
  int refusals = 0;
  int leave_attempts = 0;
  bool touched = false;
};

constexpr uint16_t kEnterOnly[] = {13};

FieldRules vowel_rules(VowelField& v) {
  FieldRules rules;
  rules.context = &v;
  rules.ending_characters = kEnterOnly;
  rules.offer_key = [](void* context, FieldEditor& e, bool, uint16_t* code, uint16_t*) {
    auto& v = *static_cast<VowelField*>(context);
    v.offered_at.push_back(e.position);
    v.offered.push_back(static_cast<char>(*code));
    if (*code == 'x') return TypedKey{KeyVerdict::ignored, false};
    if (*code == '!') return TypedKey{KeyVerdict::accepted_ends_edit, false};
    const bool vowel = std::string("aeiou").find(static_cast<char>(*code)) != std::string::npos;
    return TypedKey{vowel ? KeyVerdict::accepted : KeyVerdict::refused, false};
  };
  rules.may_leave = [](void* context, FieldEditor&, bool, uint16_t, bool leave, bool) {
    auto& v = *static_cast<VowelField*>(context);
    return leave && ++v.leave_attempts > v.refusals;
  };
  rules.finish = [](void* context, FieldEditor& e) {
    static_cast<VowelField*>(context)->touched = e.touched;
    std::memcpy(e.field->value_text, e.buffer, static_cast<size_t>(e.text_length) + 1);
  };
  return rules;
}

struct VowelRun {
  VowelField v;
  std::string value;
  uint16_t key = 0;
  int beeps = 0;
};

VowelRun run_vowels(const char* initial, const char* script, int refusals = 0) {
  form_test::start_form_test();
  FieldDef f = form_test::field_def_of({.length = 8, .initial = initial});
  allocate_field_buffers(&f, 1);
  std::strcpy(f.initial_value, initial);
  form_test::push_keys(script);
  VowelRun r;
  r.v.refusals = refusals;
  FieldEditor e;
  open_field_edit(e, &f);
  run_field_edit(e, vowel_rules(r.v), &r.key);
  r.value = f.value_text;
  r.beeps = host::beep_count(500);
  free_field_buffers(&f, 1);
  return r;
}

TEST(FieldEditorCore, AsksTheRulesAboutPrintableKeysOnly) {
  // Esc is no ending key of these rules; control codes, codes above 127
  // and extended keys never reach offer_key.
  const VowelRun r = run_vowels("", "axb\x01\xC8<Esc><F3>e<Enter>i!", 1);
  EXPECT_EQ(r.v.offered, "axbei!");
  EXPECT_EQ(r.v.offered_at, (std::vector<int32_t>{0, 1, 1, 1, 2, 3}));
  EXPECT_EQ(r.beeps, 1);             // the refused "b"; the ignored "x" is silent
  EXPECT_EQ(r.v.leave_attempts, 2);  // Enter turned down, then "!" let go
  EXPECT_EQ(r.value, "aei!");
  EXPECT_EQ(r.key, '!');
}

TEST(FieldEditorCore, WhichKeysCountAsEditing) {
  const struct {
    const char* script;
    bool touched;
  } cases[] = {
      {"<Right><Left><Home><End><Ins><Ins><CtrlLeft><CtrlRight><F1><Enter>", false},
      {"<BS><Enter>", false},         // nothing before the cursor
      {"<End><CtrlK><Enter>", false},  // nothing after it
      {"b<Enter>", false},            // refused
      {"x<Enter>", false},            // ignored
      {"<End><Del><Enter>", true},    // Del counts even where nothing is deleted
      {"<End><BS><Enter>", true},
      {"<CtrlK><Enter>", true},
      {"<CtrlD><Enter>", true},
      {"<End>a<Enter>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(run_vowels("ab", c.script).v.touched, c.touched);
  }
}

}  // namespace
}  // namespace vrn
