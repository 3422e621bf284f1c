// Tests of the ChainStats record and its term table.
#include "pdb/chain_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace pelorvaine {
namespace {

TEST(ChainStats, FreshRecordIsAllZero) {
  unsigned char zero[sizeof(ChainStats)];
  std::memset(zero, 0, sizeof zero);
  ChainStats stats;
  EXPECT_EQ(std::memcmp(&stats, zero, sizeof stats), 0);
}

// Each term has its own field and its own bit; the bits that are never set
// belong to no term.
TEST(ChainStats, TermTableHasDistinctFieldsAndBits) {
  std::set<std::string> names;
  std::set<uint32_t> firstBits, secondBits;
  ChainStats probe;
  for (const ChainStatsTerm& term : kChainStatsTerms) {
    EXPECT_TRUE(names.insert(term.name).second) << term.name;
    if (term.mask == StatsMask::kFirst) {
      EXPECT_TRUE(firstBits.insert(term.bit).second) << term.name;
    } else if (term.mask == StatsMask::kSecond) {
      EXPECT_TRUE(secondBits.insert(term.bit).second) << term.name;
    }
    probe.*term.value += 1.0;
  }
  EXPECT_EQ(names.count("Energy"), 0u);
  EXPECT_EQ(secondBits.count(kEnergySecondMaskBit), 0u);
  for (uint32_t unused : {0x40u, 0x80u, 0x20000000u}) EXPECT_EQ(firstBits.count(unused), 0u);
  EXPECT_EQ(firstBits.size() + secondBits.size(), kChainStatsTerms.size() - 1);  // Age has none
  // Every term field is hit exactly once: 43 fields plus Energy make the 44 doubles.
  EXPECT_EQ(probe.Energy, 0.0);
  for (const ChainStatsTerm& term : kChainStatsTerms)
    EXPECT_EQ(probe.*term.value, 1.0) << term.name;
}

TEST(ChainStats, PresenceFollowsTheMasksNotTheValues) {
  ChainStats stats;
  stats.RoG = 12.5;  // stored without its bit: not present
  stats.RMS = 1.0;
  stats.firstMask = 0x4000 | 0x2000;  // RMS and TM
  stats.secondMask = 0x400;           // LJ
  auto present = [&stats](const char* name) {
    for (const ChainStatsTerm& term : kChainStatsTerms) {
      if (std::strcmp(term.name, name) == 0) return TermPresent(stats, term);
    }
    ADD_FAILURE() << name;
    return false;
  };
  EXPECT_FALSE(present("RoG"));
  EXPECT_TRUE(present("RMS"));
  EXPECT_TRUE(present("TM"));  // zero value, bit set
  EXPECT_TRUE(present("LJ"));
  EXPECT_FALSE(present("CE2"));  // second-mask 0x800, not the first mask's MS bit
  EXPECT_FALSE(present("Age"));
  stats.Age = 3.0;
  EXPECT_TRUE(present("Age"));
}

}  // namespace
}  // namespace pelorvaine
