// ChainStats: the scores and energy terms a chain or structure may carry,
// each with a presence bit in one of two masks.
#ifndef PELORVAINE_PDB_CHAIN_STATS_H
#define PELORVAINE_PDB_CHAIN_STATS_H

#include <array>
#include <cstdint>

namespace pelorvaine {

// Plain record; storing a term never touches the masks (only the compressed
// chain file reader and the chain copy assign them). Everything starts at 0.
struct ChainStats {
  uint32_t firstMask = 0;
  uint32_t secondMask = 0;
  double RoG = 0.0;
  double CO = 0.0;
  double PP = 0.0;
  double SP = 0.0;
  double SE = 0.0;
  double TR = 0.0;
  double Energy = 0.0;
  double RoGE = 0.0;
  double CE = 0.0;
  double MS = 0.0;
  double TE = 0.0;
  double TM = 0.0;
  double RMS = 0.0;
  double PPP = 0.0;
  double SPP = 0.0;
  double HG = 0.0;
  double HGE = 0.0;
  double HGS = 0.0;
  double HGL = 0.0;
  double HD = 0.0;
  double HDE = 0.0;
  double HDS = 0.0;
  double HDL = 0.0;
  double HO = 0.0;
  double HOE = 0.0;
  double HOS = 0.0;
  double HOL = 0.0;
  double PPH = 0.0;
  double HYD = 0.0;
  double HH = 0.0;
  double HE = 0.0;
  double EE = 0.0;
  double SSP = 0.0;
  double PPL = 0.0;
  double LCE = 0.0;
  double VDW = 0.0;
  double RE = 0.0;
  double PPF = 0.0;
  double SPF = 0.0;
  double LJ = 0.0;
  double CE2 = 0.0;
  double ACE = 0.0;
  void* opaque = nullptr;  // carried along by copies; nothing reads it
  double SSm = 0.0;
  double Age = 0.0;
};

// Which mask holds a term's presence bit. Age has none: it is shown when it
// is not zero.
enum class StatsMask : uint8_t { kNone, kFirst, kSecond };

struct ChainStatsTerm {
  const char* name;
  double ChainStats::*value;
  StatsMask mask;
  uint32_t bit;
};

// Presence of a term in a record: its mask bit, or for Age a non-zero value.
bool TermPresent(const ChainStats& stats, const ChainStatsTerm& term);

// The terms in the order the chain block prints them. Energy is not among
// them: it is printed apart, in the iteration lines.
inline constexpr std::array<ChainStatsTerm, 43> kChainStatsTerms = {{
    {"Age", &ChainStats::Age, StatsMask::kNone, 0},
    {"PP", &ChainStats::PP, StatsMask::kFirst, 0x2},
    {"SP", &ChainStats::SP, StatsMask::kFirst, 0x4},
    {"RoG", &ChainStats::RoG, StatsMask::kFirst, 0x1},
    {"RoGE", &ChainStats::RoGE, StatsMask::kFirst, 0x200},
    {"SE", &ChainStats::SE, StatsMask::kFirst, 0x10},
    {"HG", &ChainStats::HG, StatsMask::kFirst, 0x20000},
    {"HGE", &ChainStats::HGE, StatsMask::kFirst, 0x40000},
    {"HGS", &ChainStats::HGS, StatsMask::kFirst, 0x80000},
    {"HGL", &ChainStats::HGL, StatsMask::kFirst, 0x100000},
    {"HD", &ChainStats::HD, StatsMask::kFirst, 0x200000},
    {"HDE", &ChainStats::HDE, StatsMask::kFirst, 0x400000},
    {"HDS", &ChainStats::HDS, StatsMask::kFirst, 0x800000},
    {"HDL", &ChainStats::HDL, StatsMask::kFirst, 0x1000000},
    {"HO", &ChainStats::HO, StatsMask::kFirst, 0x2000000},
    {"HOE", &ChainStats::HOE, StatsMask::kFirst, 0x4000000},
    {"HOS", &ChainStats::HOS, StatsMask::kFirst, 0x8000000},
    {"HOL", &ChainStats::HOL, StatsMask::kFirst, 0x10000000},
    {"CO", &ChainStats::CO, StatsMask::kFirst, 0x8},
    {"TR", &ChainStats::TR, StatsMask::kFirst, 0x100},
    {"SSm", &ChainStats::SSm, StatsMask::kFirst, 0x20},
    {"CE", &ChainStats::CE, StatsMask::kFirst, 0x400},
    {"CE2", &ChainStats::CE2, StatsMask::kSecond, 0x800},
    {"MS", &ChainStats::MS, StatsMask::kFirst, 0x800},
    {"TE", &ChainStats::TE, StatsMask::kFirst, 0x1000},
    {"TM", &ChainStats::TM, StatsMask::kFirst, 0x2000},
    {"RMS", &ChainStats::RMS, StatsMask::kFirst, 0x4000},
    {"PPP", &ChainStats::PPP, StatsMask::kFirst, 0x8000},
    {"PPH", &ChainStats::PPH, StatsMask::kFirst, 0x40000000},
    {"PPL", &ChainStats::PPL, StatsMask::kSecond, 0x10},
    {"SPP", &ChainStats::SPP, StatsMask::kFirst, 0x10000},
    {"HYD", &ChainStats::HYD, StatsMask::kFirst, 0x80000000},
    {"HH", &ChainStats::HH, StatsMask::kSecond, 0x1},
    {"HE", &ChainStats::HE, StatsMask::kSecond, 0x2},
    {"EE", &ChainStats::EE, StatsMask::kSecond, 0x4},
    {"SSP", &ChainStats::SSP, StatsMask::kSecond, 0x8},
    {"LCE", &ChainStats::LCE, StatsMask::kSecond, 0x20},
    {"VDW", &ChainStats::VDW, StatsMask::kSecond, 0x40},
    {"RE", &ChainStats::RE, StatsMask::kSecond, 0x80},
    {"PPF", &ChainStats::PPF, StatsMask::kSecond, 0x100},
    {"SPF", &ChainStats::SPF, StatsMask::kSecond, 0x200},
    {"LJ", &ChainStats::LJ, StatsMask::kSecond, 0x400},
    {"ACE", &ChainStats::ACE, StatsMask::kSecond, 0x1000},
}};

// Presence bit of Energy (second mask).
constexpr uint32_t kEnergySecondMaskBit = 0x20000;

}  // namespace pelorvaine

#endif
