// Tests of the position record's pool and helpers.
#include "compare/position_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace pelorvaine;

// Whatever earlier tests left in the pool: records freed in reverse order
// come back in the order they were first handed out, and a fresh block
// hands out its 1024 records one after the other.
TEST(PositionRecord, SingleRecordsComeFromThePool) {
  constexpr std::size_t kBlock = 1024;
  std::vector<PositionRecord*> records;
  for (std::size_t i = 0; i < 2 * kBlock; ++i) records.push_back(new PositionRecord);
  std::size_t run = 1, longest = 1;
  for (std::size_t i = 1; i < records.size(); ++i) {
    run = records[i] == records[i - 1] + 1 ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  EXPECT_EQ(longest, kBlock);
  PositionRecord* last = records.back();
  delete last;
  PositionRecord* again = new PositionRecord;
  EXPECT_EQ(again, last);  // the freed record is handed out again
  records.back() = again;
  for (std::size_t i = records.size(); i-- > 0;) delete records[i];
}

TEST(PositionRecord, CalphaCount) {
  PositionRecord r[3];
  r[0].atomIndex = 1, r[1].atomIndex = 0, r[2].atomIndex = 1;
  EXPECT_EQ(CountCalphaRecords(r, 3), 2u);
}
