// Test helpers: position-record arrays built from points, as the extraction
// would make them from a chain of C-alpha atoms numbered 1, 2, 3, ...
#ifndef PELORVAINE_TESTS_COMPARE_RECORD_FIXTURES_H
#define PELORVAINE_TESTS_COMPARE_RECORD_FIXTURES_H

#include <vector>

#include "compare/engine_context.h"
#include "tests/compare/reference_fit.h"

namespace pelorvaine {
namespace testing {

// Installs the calling thread's options as changed by change(options).
template <typename Change>
void ChangeOptions(Change&& change) {
  MaxSubOptions options = EngineOptions();
  change(options);
  SetMaxSubOptions(options);
}

// ((resSeq * 256) + iCode) * 256 + atomIndex.
inline std::int32_t KeyOf(int resSeq, char iCode, int atomIndex) {
  return ((resSeq * 256) + static_cast<signed char>(iCode)) * 256 + atomIndex;
}

// "ALA" packed big-endian with its terminating NUL.
constexpr std::uint32_t kAlanineCode = ('A' << 24) | ('L' << 16) | ('A' << 8);

inline PositionArray RecordsFromPoints(const std::vector<Point>& points, int firstResSeq = 1) {
  PositionArray a;
  a.count = static_cast<unsigned>(points.size());
  a.records.reset(new PositionRecord[points.empty() ? 1 : points.size()]);
  for (unsigned i = 0; i < a.count; ++i) {
    PositionRecord& r = a.records[i];
    r.x = points[i][0], r.y = points[i][1], r.z = points[i][2];
    r.resSeq = firstResSeq + static_cast<int>(i);
    r.iCode = ' ';
    r.index = r.sourceIndex = r.residueIndex = static_cast<std::int32_t>(i);
    r.atomIndex = 1;
    r.residueNameCode = kAlanineCode;
    r.key = KeyOf(r.resSeq, r.iCode, 1);
    r.oneLetter = 'A';
  }
  EnsureWorkCapacity(a.count);
  return a;
}

inline std::vector<Point> PointsOf(const PositionArray& a) {
  std::vector<Point> out;
  for (unsigned i = 0; i < a.count; ++i) out.push_back({a.records[i].x, a.records[i].y, a.records[i].z});
  return out;
}

}  // namespace testing
}  // namespace pelorvaine

#endif
