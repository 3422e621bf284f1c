// Generator streams and seeds: reference values recomputed with plain 64-bit
// arithmetic, seeding and stream handling, and every stop of the random
// library with its text and status.
#include "random/generators.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "random/continuous.h"
#include "random/discrete.h"
#include "random/multivariate_normal.h"
#include "tests/random/moments.h"

namespace pelorvaine {
namespace {

// Every test starts from a fresh generator state and leaves one behind.
class Generators : public testing::FreshGenerators {};
// The stop cases need the fresh state as much as the value tests do: GETSD, SETSD, SETANT, INITGN
// and ADVNST are expected to stop here precisely because nothing has initialised the generators
// yet.
class RandomStops : public testing::FreshGenerators {};

// One step of a component generator, straight from its definition.
std::int64_t Step(std::int64_t s, std::int64_t a, std::int64_t m) { return a * s % m; }

// Two multiplicative generators step side by side and their difference is the raw integer. The
// first step gives 40014 * 1234567890 mod 2147483563 = 1435150771 and, for the second generator,
// 739987727; the difference is 695163044.
TEST_F(Generators, FirstDrawsWithoutSeedingFollowTheDefinition) {
  std::int64_t s1 = 1234567890, s2 = 123456789;
  for (std::int32_t expected : {695163044, 696626468, 1059541850}) {
    s1 = Step(s1, 40014, 2147483563);
    s2 = Step(s2, 40692, 2147483399);
    std::int64_t z = s1 - s2;
    // Both states are at least 1, so the difference can be zero or negative. Adding the first
    // modulus less one brings it back into 1 .. 2147483562, and a difference of 0 becomes
    // 2147483562.
    if (z < 1) z += 2147483562;
    EXPECT_EQ(z, expected);
    EXPECT_EQ(nextRawInteger(), expected);
  }
  // The second value came from a negative difference.
  setAllSeeds(1234567890, 123456789);
  // The same first raw integer, 695163044, divided by 2147483563. The seeds read back below are
  // the two states after a single step, which shows that a uniform costs exactly one raw integer.
  EXPECT_FLOAT_EQ(uniformDeviate(), 0.32371053f);
  std::int32_t a = 0, b = 0;
  GETSD(&a, &b);
  EXPECT_EQ(a, 1435150771);
  EXPECT_EQ(b, 739987727);
}

// Disturbs the seeds, the current generator, the antithetic switch and both flags before the
// reset, so that a piece of state the reset forgot would show up in one of the checks below.
TEST_F(Generators, ResetGivesTheStateOfAFreshProcess) {
  setAllSeeds(5, 6);
  std::int32_t g = 7, flag = -1;
  GSCGN(1, &g);
  SETANT(1);
  nextRawInteger();
  resetGeneratorState();
  // A first argument of 0 reads the current generator into g, while 1 selects the one g names. The
  // two flag functions are read with 0 in the same way.
  GSCGN(0, &g);
  EXPECT_EQ(g, 1);
  initializedFlag(0, &flag);
  EXPECT_EQ(flag, 0);
  seedsSetFlag(0, &flag);
  EXPECT_EQ(flag, 0);
  // Unseeded and not antithetic again: the first draw of the default seeds.
  EXPECT_EQ(nextRawInteger(), 695163044);
}

TEST_F(Generators, AntitheticMirrorsTheRawInteger) {
  // SETANT stops the program while the generators are uninitialised, so this call has to come
  // first. It needs no seeds: the draw below still starts from the default ones.
  initGeneratorConstants();
  SETANT(1);
  EXPECT_EQ(nextRawInteger(), 1452320519);
  EXPECT_EQ(2147483563 - 695163044, 1452320519);
  // Initialising the constants again switches every generator back to
  // plain values: the second default raw integer.
  initGeneratorConstants();
  // The value is the second of the default sequence, not the first, so initialising the constants
  // leaves the stream where the antithetic draw had moved it.
  EXPECT_EQ(nextRawInteger(), 696626468);
}

TEST_F(Generators, UniformEndPoints) {
  // The uniform is the raw integer over the first modulus, rounded to
  // single precision: from 2147483500 up that is exactly 1.0, just below it
  // the float below 1.0, and 1 gives 1 / 2147483563.
  struct Case {
    std::int32_t raw;
    float uniform;
  };
  // This is 1 - 2^-24, so rounding changes over at 1 - 2^-25, about 2.98e-8 below 1. The raw
  // integer 2147483500 is 63 short of the modulus, or 2.93e-8, and rounds up; one less is just
  // past halfway and rounds down.
  const float belowOne = std::nextafter(1.0f, 0.0f);
  for (const Case& c : {Case{2147483561, 1.0f}, Case{2147483500, 1.0f},
                        Case{2147483499, belowOne}, Case{1073741782, 0.5f},
                        Case{1, static_cast<float>(1.0 / 2147483563.0)}}) {
    SCOPED_TRACE(c.raw);
    // Needed although the seeds are replaced at once: MakeNextRawInteger goes through SETSD, which
    // stops when the generators are not initialised.
    setAllSeeds(1, 1);
    testing::MakeNextRawInteger(c.raw);
    // Compared exactly, because EXPECT_FLOAT_EQ accepts a difference of a few float steps and
    // would not tell 1.0 from its neighbour.
    EXPECT_EQ(uniformDeviate(), c.uniform);
  }
}

TEST_F(Generators, SeedsOfOneGeneratorLeaveTheOthers) {
  setAllSeeds(1234567890, 123456789);
  std::int32_t g = 5, a = 0, b = 0;
  GSCGN(1, &g);
  // Acts on the current generator, here 5, which is why the selection above must come before it.
  SETSD(1111, 2222);
  GETSD(&a, &b);
  EXPECT_EQ(a, 1111);
  EXPECT_EQ(b, 2222);
  // Generator 5 steps from its new seeds; generator 1 still from its own.
  const std::int64_t z = Step(1111, 40014, 2147483563) - Step(2222, 40692, 2147483399);
  // The steps give 44455554 and 90417624, so z is -45962070 and the expected draw is 2101521492,
  // again through the wrap for differences below 1.
  EXPECT_EQ(nextRawInteger(), z < 1 ? z + 2147483562 : z);
  g = 1;
  GSCGN(1, &g);
  GETSD(&a, &b);
  EXPECT_EQ(a, 1234567890);
  EXPECT_EQ(b, 123456789);
  EXPECT_EQ(nextRawInteger(), 695163044);
}

TEST_F(Generators, StreamsStartTwoToTheFiftyApart) {
  setAllSeeds(1234567890, 123456789);
  std::int32_t g = 2, a = 0, b = 0;
  // Generator 1 holds the seeds as given; the later generators get theirs by jumping ahead from
  // them, so selecting generator 2 and reading its seeds shows the size of one jump.
  GSCGN(1, &g);
  GETSD(&a, &b);
  EXPECT_EQ(a, 1270879355);
  EXPECT_EQ(b, 1392541422);
  // Generator 2's start is 2^50 steps on: 2082007225 = 40014^(2^50) mod m1.
  std::int64_t jump1 = 40014, jump2 = 40692;
  // Squaring doubles the exponent, so k squarings give multiplier^(2^k). The factors stay below
  // 2^31 and their product below 2^62, which fits in 64 bits.
  for (int k = 0; k < 50; ++k) {
    jump1 = jump1 * jump1 % 2147483563;
    jump2 = jump2 * jump2 % 2147483399;
  }
  EXPECT_EQ(jump1, 2082007225);
  EXPECT_EQ(jump2, 784306273);
  // Jumping ahead is one modular product of the jump multiplier and the seed. The zero seed case
  // in RandomStops meets the same multiplier, 2082007225, in the text that mltmod writes.
  EXPECT_EQ(jump1 * 1234567890 % 2147483563, 1270879355);
  EXPECT_EQ(jump2 * 123456789 % 2147483399, 1392541422);
}

TEST_F(Generators, SeedingKeepsTheCurrentGenerator) {
  setAllSeeds(1, 1);
  std::int32_t g = 5;
  GSCGN(1, &g);
  // Reseeding covers the other generators too, but must not move the selection back to 1, or later
  // draws would silently come from another stream.
  setAllSeeds(1234567890, 123456789);
  GSCGN(0, &g);
  EXPECT_EQ(g, 5);
  g = 1;
  GSCGN(1, &g);
  EXPECT_EQ(nextRawInteger(), 695163044);
  // 32 is the highest generator number accepted; 0 and 33, just outside the range, are among the
  // stop cases.
  g = 32;
  GSCGN(1, &g);
  GSCGN(0, &g);
  EXPECT_EQ(g, 32);
}

TEST_F(Generators, BlocksAndAdvances) {
  setAllSeeds(1234567890, 123456789);
  const std::int32_t first = nextRawInteger();
  const std::int32_t second = nextRawInteger();
  // INITGN(0) goes back to the start of the current block. No block has been passed since seeding,
  // so that is the seed itself and the first value comes again.
  INITGN(0);
  EXPECT_EQ(nextRawInteger(), first);
  INITGN(-1);
  // ADVNST(k) advances by 2^k steps, so 0 moves on by one and the next draw is the second value.
  ADVNST(0);  // one step
  EXPECT_EQ(nextRawInteger(), second);
  INITGN(-1);  // the advanced state is now the start
  EXPECT_EQ(nextRawInteger(), second);

  // The next block starts 2^30 steps past the block start: multiplier^(2^30)
  // by thirty squarings.
  std::int64_t jump1 = 40014, jump2 = 40692;
  for (int k = 0; k < 30; ++k) {
    jump1 = jump1 * jump1 % 2147483563;
    jump2 = jump2 * jump2 % 2147483399;
  }
  EXPECT_EQ(jump1, 1033780774);
  EXPECT_EQ(jump2, 1494757890);
  // Seeds again because ADVNST has moved the start; the expected states below are counted from the
  // original seeds.
  setAllSeeds(1234567890, 123456789);
  INITGN(1);
  std::int32_t a = 0, b = 0;
  GETSD(&a, &b);
  EXPECT_EQ(a, jump1 * 1234567890 % 2147483563);
  EXPECT_EQ(b, jump2 * 123456789 % 2147483399);
}

TEST_F(Generators, ModularProduct) {
  EXPECT_EQ(mltmod(40014, 1, 2147483563), 40014);
  // The largest arguments mltmod accepts, since both must lie strictly between 0 and m. The plain
  // product is close to 2^62, so this also checks that nothing overflows on the way.
  EXPECT_EQ(mltmod(2147483562, 2147483562, 2147483563), 1);  // (-1)^2
}

TEST_F(Generators, PhraseToSeeds) {
  std::int32_t a = 0, b = 0;
  phraseToSeeds("abc", &a, &b);
  EXPECT_EQ(a, 1030857168);
  EXPECT_EQ(b, 139422406);
  std::int32_t c = 0, d = 0;
  // Trailing blanks do not count, so a phrase padded to a fixed width gives the same seeds as the
  // bare one.
  phraseToSeeds("abc  ", &c, &d);
  EXPECT_EQ(c, a);
  EXPECT_EQ(d, b);
  // A phrase with nothing but blanks falls back to the default seeds, the same pair that an
  // unseeded first draw starts from.
  for (const char* blank : {"", "   "}) {
    phraseToSeeds(blank, &c, &d);
    EXPECT_EQ(c, 1234567890);
    EXPECT_EQ(d, 123456789);
  }
  // Different phrases can give the same seeds: a and ~ agree in both, so distinct phrases do not
  // guarantee distinct streams.
  phraseToSeeds("a", &a, &b);
  phraseToSeeds("~", &c, &d);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, d);
  phraseToSeeds("#", &c, &d);  // position 64 counts as 63, like a
  EXPECT_EQ(a, c);
}

// Blanks at the end are dropped, but an inner blank counts, and so does a tab at the end: a, b and
// the tab make 3.
TEST_F(Generators, TrimmedLength) {
  EXPECT_EQ(trimmedLength("ab c  "), 4);
  EXPECT_EQ(trimmedLength("ab\t"), 3);
  EXPECT_EQ(trimmedLength(""), 0);
  EXPECT_EQ(trimmedLength("   "), 0);
}

// Every stop of the library: what it writes to standard error, and status 1.
struct StopCase {
  const char* name;
  // Run inside a death test's child process, so whatever it changes before stopping is lost to the
  // cases after it.
  std::function<void()> call;
  // The whole of standard error, compared for equality; an empty text therefore demands that
  // nothing is written.
  std::string text;
};

TEST_F(RandomStops, EveryStopEndsWithStatusOneAndItsText) {
  // These arrays hold one probability fewer than the ncat passed with them, apart from the case
  // that tests ncat itself. Two entries go with ncat 3, and a sum of exactly 1 is refused like one
  // of 1.1.
  const float overOne[] = {1.2f};
  const float overSum[] = {0.6f, 0.5f};
  const float exactSum[] = {0.5f, 0.5f};
  const float negative[] = {-0.1f};
  std::int32_t counts[3];
  const std::vector<StopCase> cases = {
      {"stopWithMessage", [] { stopWithMessage("Some failure"); }, "Some failure\n"},
      {"stopWithMessage without text", [] { stopWithMessage(nullptr); }, ""},
      {"GSCGN 0",
       [] {
         std::int32_t g = 0;
         GSCGN(1, &g);
       },
       " Generator number out of range in GSCGN"},
      {"GSCGN 33",
       [] {
         std::int32_t g = 33;
         GSCGN(1, &g);
       },
       " Generator number out of range in GSCGN"},
      {"GETSD",
       [] {
         std::int32_t a, b;
         GETSD(&a, &b);
       },
       " GETSD called before random number generator  initialized -- abort!\n"},
      {"INITGN", [] { INITGN(-1); },
       " INITGN called before random number generator  initialized -- abort!\n"},
      {"INITGN 2",
       [] {
         // Without this, INITGN would stop with its uninitialised text before it looked at the
         // argument.
         initGeneratorConstants();
         INITGN(2);
       },
       "isdtyp not in range in INITGN\n"},
      {"SETSD", [] { SETSD(1, 1); },
       " SETSD called before random number generator  initialized -- abort!\n"},
      {"ADVNST", [] { ADVNST(3); }, " ADVNST called before random generator initialized - ABORT"},
      {"SETANT", [] { SETANT(1); },
       " SETANT called before random number generator  initialized -- abort!\n"},
      {"mltmod", [] { mltmod(5, 7, 5); },
       " a, m, s out of order in mltmod - ABORT! a =            5 s =            7 m =            "
       "5\n"
       " mltmod requires: 0 < a < m; 0 < s < m"},
      {"zero seed", [] { setAllSeeds(0, 1); },
       " a, m, s out of order in mltmod - ABORT! a =   2082007225 s =            0 m =   "
       "2147483563\n"
       " mltmod requires: 0 < a < m; 0 < s < m"},
      {"GENUNF", [] { GENUNF(2.0f, 1.0f); },
       "LOW > HIGH in GENUNF: LOW     2.000000E+00 HIGH:     1.000000E+00\nAbort"},
      {"GENCHI", [] { GENCHI(0.0f); }, "DF <= 0 in GENCHI - ABORTValue of DF:     0.000000E+00\n"},
      {"GENNCH", [] { GENNCH(1.0f, 0.0f); },
       "DF <= 1 or XNONC < 0 in GENNCH - ABORTValue of DF:     1.000000E+00 Value of XNONC"
       "    0.000000E+00\n"},
      {"GENF", [] { GENF(0.0f, 1.0f); },
       "Degrees of freedom nonpositive in GENF - abort!DFN value:     0.000000E+00DFD value: "
       "    1.000000E+00\n"},
      {"GENNF", [] { GENNF(2.0f, 0.0f, 1.0f); },
       "In GENNF - Either (1) Numerator DF <= 1.0 or(2) Denominator DF < 0.0 or (3) Noncentrality "
       "parameter < 0.0DFN value:     2.000000E+00DFD value:     0.000000E+00XNONC value: \n"
       "    1.000000E+00\n"},
      {"GENBET first call", [] { GENBET(-1.0f, -1.0f); },
       " AA or BB <= 0 in GENBET - Abort! AA:    -1.000000E+00 BB    -1.000000E+00\n"},
      {"GENBET zero",
       [] {
         // A valid call goes first, so the bad shapes reach a GENBET that has already run; the
         // case above covers bad shapes on the first call.
         GENBET(2.0f, 3.0f);
         GENBET(0.0f, 1.0f);
       },
       " AA or BB <= 0 in GENBET - Abort! AA:     0.000000E+00 BB     1.000000E+00\n"},
      {"standardGamma", [] { standardGamma(-1.0f); }, "Shape parameter < 0 in standardGamma\n"},
      {"ignuin order", [] { ignuin(6, 5); }, " low > high in ignuin - ABORT"},
      {"ignuin range", [] { ignuin(0, 2147483562); }, " high - low too large in ignuin - ABORT"},
      {"ignuin full range", [] { ignuin(INT32_MIN, INT32_MAX); },
       " high - low too large in ignuin - ABORT"},
      {"IGNNBN n", [] { IGNNBN(-1, 0.5f); }, "N < 0 in IGNNBN\n"},
      {"IGNNBN p 0", [] { IGNNBN(3, 0.0f); }, "P <= 0 in IGNNBN\n"},
      {"IGNNBN p 1", [] { IGNNBN(3, 1.0f); }, "P >= 1 in IGNNBN\n"},
      {"GENMUL n", [&] { GENMUL(-1, overSum, 3, counts); }, "N < 0 in GENMUL\n"},
      {"GENMUL ncat", [&] { GENMUL(5, overSum, 1, counts); }, "NCAT <= 1 in GENMUL\n"},
      {"GENMUL negative", [&] { GENMUL(5, negative, 2, counts); }, "Some P(i) < 0 in GENMUL\n"},
      {"GENMUL above 1", [&] { GENMUL(5, overOne, 2, counts); }, "Some P(i) > 1 in GENMUL\n"},
      {"GENMUL sum", [&] { GENMUL(5, overSum, 3, counts); }, "Sum of P(i) > 1 in GENMUL\n"},
      {"GENMUL sum of 1", [&] { GENMUL(5, exactSum, 3, counts); }, "Sum of P(i) > 1 in GENMUL\n"},
      {"SETGMN p",
       [] {
         float m[1] = {0}, c[1] = {1}, p[2];
         SETGMN(m, c, 0, p);
       },
       "P nonpositive in SETGMNValue of P:            0\n"},
      {"SETGMN covm",
       [] {
         // The determinant is 1 * 1 - 2 * 2 = -3, so the first minor passes and the second fails.
         float mean[2] = {0, 0}, covm[4] = {1, 2, 2, 1}, params[6];
         SETGMN(mean, covm, 2, params);
       },
       " COVM not positive definite in SETGMN"},
      {"SETGMN zero variance",
       [] {
         // A zero variance is only semidefinite, and the factorisation refuses it at the first
         // pivot.
         float mean[1] = {0}, covm[1] = {0}, params[3];
         SETGMN(mean, covm, 1, params);
       },
       " COVM not positive definite in SETGMN"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An explicit string matcher asks for equality. A plain string would be taken as a regular
    // expression, in which the parentheses and plus signs of these texts have a meaning of their
    // own.
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(1),
                ::testing::Matcher<const std::string&>(c.text));
  }
}

}  // namespace
}  // namespace pelorvaine
