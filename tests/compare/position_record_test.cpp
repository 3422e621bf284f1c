// Tests of the position record's pool and helpers.
#include "compare/position_record.h"

#include <gtest/gtest.h>

using namespace pelorvaine;

TEST(PositionRecord, SingleRecordsComeFromThePool) {
  PositionRecord* a = new PositionRecord;
  PositionRecord* b = new PositionRecord;
  EXPECT_EQ(b, a + 1);  // consecutive slots of one block
  delete b;
  PositionRecord* c = new PositionRecord;
  EXPECT_EQ(c, b);  // the freed record is handed out again
  delete a;
  delete c;
}

TEST(PositionRecord, CalphaCount) {
  PositionRecord r[3];
  r[0].atomIndex = 1, r[1].atomIndex = 0, r[2].atomIndex = 1;
  EXPECT_EQ(CountCalphaRecords(r, 3), 2u);
}
