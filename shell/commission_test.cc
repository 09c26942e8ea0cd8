// The commission schedules in "COMMIS": a schedule stored, changed and
// deleted through the keyed engine, the list passing the keyed checker
// after every change, and the bytes the form does not edit (reserved
// fields, junk behind a field's NUL) written back as they were read.
#include "shell/commission_schedules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/headless.h"
#include "shell/commission_screen.h"
#include "tests/support/frame_test_support.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/keyed/keyed_file.h"

namespace vrn::shell {
namespace {

class Commission : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    std::strcpy(settings.profit_manager_data_path, "");
    ASSERT_EQ(open_commission_list(), 0);
  }
  void TearDown() override {
    close_commission_list();
    FrameTest::TearDown();
  }
  static void expect_sound(uint32_t keys) {
    KeyedCheck check;
    EXPECT_TRUE(check_keyed_pair("COMMIS", 128, &check)) << check.message;
    EXPECT_EQ(check.keys[0], keys);
  }
  static std::string listed() {
    std::string text;
    for (const ScheduleEntry& e : list_schedules())
      text += e.code + ":" + e.description + ":" + std::to_string(e.lines) + " ";
    return text;
  }
  Schedule none_, first_, second_, read_;
};

TEST_F(Commission, StoreChangeAndDeleteASchedule) {
  std::strcpy(first_.code, "AB1");
  first_.lines[0].exists = true;
  set_schedule_field(&first_.lines[0], schedule_field::description, "Discount");
  set_schedule_field(&first_.lines[0], schedule_field::up_to, "5000");
  set_schedule_field(&first_.lines[0], schedule_field::fixed, "4.95");
  first_.lines[1].exists = true;
  set_schedule_field(&first_.lines[1], schedule_field::percent, "1.25");
  ASSERT_TRUE(store_schedule_changes(none_, first_));
  expect_sound(2);
  EXPECT_EQ(listed(), "AB1:Discount:2 ");

  // A reserved byte and junk behind a NUL, as another program may leave
  // them, stay through a change of another field.
  auto data = test_support::file_bytes("COMMIS.DAT");
  const size_t line00 = 128;  // record 2: a new schedule's line 00 goes last
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(&data[line00]), 5), "AB100");
  data[line00 + 49] = 'R';
  data[line00 + 100] = 0x5A;
  data[line00 + 9 + 20] = 'J';  // behind the description's NUL
  test_support::write_bytes("COMMIS.DAT", data);
  read_schedule("AB1", &read_);
  second_ = read_;
  set_schedule_field(&second_.lines[0], schedule_field::minimum, "30");
  second_.lines[1].exists = false;  // line 01 emptied
  ASSERT_TRUE(store_schedule_changes(read_, second_));
  expect_sound(1);
  data = test_support::file_bytes("COMMIS.DAT");
  EXPECT_EQ(data[line00 + 49], 'R');
  EXPECT_EQ(data[line00 + 100], 0x5A);
  EXPECT_EQ(data[line00 + 29], 'J');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[line00 + 57]), 2), "30");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[line00 + 53]), 4), "4.95");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[line00 + 64]), 4), "5000");

  ASSERT_TRUE(delete_schedule("AB1"));
  expect_sound(0);
  EXPECT_EQ(listed(), "");
}

// A schedule goes into the file whole or not at all: the lines it adds
// are counted against the record numbers left before any is stored.  The
// record limit is lowered for the test.
TEST_F(Commission, ScheduleThatDoesNotFitWhollyIsNotStored) {
  std::strcpy(first_.code, "AB1");
  for (int n : {0, 1}) first_.lines[n].exists = true;
  set_schedule_field(&first_.lines[0], schedule_field::description, "Discount");
  set_record_limit(1);
  EXPECT_FALSE(schedule_changes_fit(none_, first_));
  set_record_limit(2);
  EXPECT_TRUE(schedule_changes_fit(none_, first_));
  ASSERT_TRUE(store_schedule_changes(none_, first_));
  read_schedule("AB1", &read_);
  second_ = read_;
  set_schedule_field(&second_.lines[1], schedule_field::percent, "1.25");
  EXPECT_TRUE(schedule_changes_fit(read_, second_)) << "a change adds no line";
  second_.lines[2].exists = true;
  EXPECT_FALSE(schedule_changes_fit(read_, second_));
  set_record_limit(kMaxRecordNumber);
  expect_sound(2);
}

// Values another program stored outside what the form would let a user
// type (a negative charge) are written back as they were when the user
// only moves through their fields and stores the schedule.
TEST_F(Commission, ValuesMovedThroughKeepTheirBytes) {
  std::strcpy(first_.code, "NEG");
  first_.lines[0].exists = true;
  set_schedule_field(&first_.lines[0], schedule_field::description, "Rebates");
  set_schedule_field(&first_.lines[0], schedule_field::fixed, "-5");
  set_schedule_field(&first_.lines[0], schedule_field::percent, "-1.5");
  ASSERT_TRUE(store_schedule_changes(none_, first_));
  close_commission_list();

  // Enter on the schedule; Enter through the description, "100" into the
  // line's first field, Enter through the two charges; Ctrl-End stores,
  // Esc back.
  for (const char c : std::string("\r\r100\r\r\r")) {
    host::push_pause();
    host::push_char(static_cast<uint8_t>(c));
  }
  host::push_pause();
  host::push_extended(117);
  host::push_pause();
  host::push_char(27);
  run_commission_screen();
  ASSERT_EQ(open_commission_list(), 0);
  expect_sound(1);
  read_schedule("NEG", &read_);
  EXPECT_EQ(std::string(read_.lines[0].fields[schedule_field::up_to]), "100");
  EXPECT_EQ(std::string(read_.lines[0].fields[schedule_field::fixed]), "-5");
  EXPECT_EQ(std::string(read_.lines[0].fields[schedule_field::percent]), "-1.5");
}

}  // namespace
}  // namespace vrn::shell
