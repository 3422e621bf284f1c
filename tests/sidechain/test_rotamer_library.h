// Small backbone-dependent rotamer libraries written by the tests: for each
// residue type a few rotamers at the usual staggered chi values, in the
// phi/psi cells the tests need.
#ifndef PELORVAINE_TESTS_SIDECHAIN_TEST_ROTAMER_LIBRARY_H
#define PELORVAINE_TESTS_SIDECHAIN_TEST_ROTAMER_LIBRARY_H

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pdb/chain.h"
#include "pdb/names.h"
#include "tests/sidechain/rotamer_fixtures.h"

namespace pelorvaine::testing {

// Number of chi angles of each of the 20 types.
inline int ChiCount(int type) {
  static const int counts[20] = {0, 1, 2, 3, 2, 0, 2, 2, 4, 2, 3, 2, 2, 3, 4, 1, 1, 1, 2, 2};
  return type >= 0 && type < 20 ? counts[type] : 0;
}

// The rotamers of a type as chi lists (degrees), most likely first: chi1
// every 30 degrees from the staggered ones, chi2 at the usual three (two
// for the rings), chi3 and chi4 trans.
inline std::vector<std::vector<double>> TestRotamers(int type) {
  std::vector<std::vector<double>> result;
  if (type == 12) return {{30.0, -35.0}, {-30.0, 40.0}};  // PRO
  const double chi1[12] = {-65, -177, 62, -95, -35, 150, 90, 30, -125, -155, 120, 0};
  bool aromatic = type == 4 || type == 6 || type == 18 || type == 19;
  const std::vector<double> chi2 =
      aromatic ? std::vector<double>{90.0, -85.0, 0.0} : std::vector<double>{180.0, 65.0, -65.0};
  int n = ChiCount(type);
  for (double c1 : chi1) {
    if (n == 1) {
      result.push_back({c1});
      continue;
    }
    for (double c2 : chi2) {
      std::vector<double> chis = {c1, c2};
      while (static_cast<int>(chis.size()) < n) chis.push_back(180.0);
      result.push_back(chis);
    }
  }
  return result;
}

// Library records of one type in one cell (grid angles in degrees).
inline void WriteCell(std::FILE* f, int type, int phi, int psi) {
  auto rotamers = TestRotamers(type);
  double total = 0.0;
  for (size_t k = 0; k < rotamers.size(); ++k) total += 1.0 / (k + 1);
  for (size_t k = 0; k < rotamers.size(); ++k) {
    double c[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < rotamers[k].size(); ++i) c[i] = rotamers[k][i];
    std::fputs(BbdepLine(kTypeNames[type], phi, psi, static_cast<int>(k + 1), 1,
                         (1.0 / (k + 1)) / total, c[0], c[1], c[2], c[3])
                   .c_str(),
               f);
  }
}

// Grid angle (degrees) of the 10-degree cell of a torsion (radians).
inline int GridAngle(double radians) {
  int cell = static_cast<int>((radians + 3.2288591161895095) * 5.729577951308232);
  if (cell > 35) cell = 0;
  return cell * 10 - 180;
}

// A library with the cells of every packable residue of the chain, as the
// packer sees them (undefined phi -60, psi 60 degrees).
inline void WriteChainLibrary(const std::string& path, Chain& chain) {
  chain.AssignResidues(true, true);
  chain.ComputeTorsions();
  std::set<std::pair<int, std::pair<int, int>>> cells;
  for (uint32_t i = 0; i < chain.residueCount; ++i) {
    const Residue& r = chain.residues[i];
    if (ChiCount(r.residueType) == 0) continue;
    double phi = std::fabs(r.phi) <= M_PI ? r.phi : -60.0 * M_PI / 180.0;
    double psi = std::fabs(r.psi) <= M_PI ? r.psi : 60.0 * M_PI / 180.0;
    cells.insert({r.residueType, {GridAngle(phi), GridAngle(psi)}});
  }
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (const auto& cell : cells) WriteCell(f, cell.first, cell.second.first, cell.second.second);
  std::fclose(f);
}

// A library of one type in every cell.
inline void WriteTypeLibrary(const std::string& path, int type) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (int phi = -180; phi < 180; phi += 10) {
    for (int psi = -180; psi < 180; psi += 10) WriteCell(f, type, phi, psi);
  }
  std::fclose(f);
}

}  // namespace pelorvaine::testing

#endif
