// Generator streams, seeds and the uniform deviate.
#include "random/generators.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelorvaine {

namespace {

constexpr std::int32_t kBlockJump1 = 1033780774;   // multiplier1^(2^30) mod modulus1
constexpr std::int32_t kBlockJump2 = 1494757890;   // multiplier2^(2^30) mod modulus2
constexpr std::int32_t kStreamJump1 = 2082007225;  // multiplier1^(2^50) mod modulus1
constexpr std::int32_t kStreamJump2 = 784306273;   // multiplier2^(2^50) mod modulus2
// Used when a number is drawn before any seeding, and as the starting values of phraseToSeeds.
constexpr std::int32_t kDefaultSeed1 = 1234567890;
constexpr std::int32_t kDefaultSeed2 = 123456789;

// The whole library state; entry 0 of the arrays is unused so that
// generator g lives at index g.
struct GeneratorState {
  // Each generator keeps three seed pairs: the start of its stream, the start of its present block
  // and its present state. Drawing moves only the last; INITGN copies downward from the other two.
  std::int32_t initialSeed1[kGeneratorCount + 1] = {};
  std::int32_t initialSeed2[kGeneratorCount + 1] = {};
  std::int32_t blockSeed1[kGeneratorCount + 1] = {};
  std::int32_t blockSeed2[kGeneratorCount + 1] = {};
  std::int32_t currentSeed1[kGeneratorCount + 1] = {};
  std::int32_t currentSeed2[kGeneratorCount + 1] = {};
  std::int32_t antitheticFlag[kGeneratorCount + 1] = {};
  std::int32_t currentGenerator = 1;
  std::int32_t initialised = 0;
  std::int32_t seedsSet = 0;
};

GeneratorState state;

[[noreturn]] void StopWith(const char* text) {
  std::fputs(text, stderr);
  std::exit(1);
}

void RequireInitialised(const char* text) {
  if (state.initialised == 0) StopWith(text);
}

// (multiplier * s) mod modulus by Schrage's method: every intermediate value
// stays within 32-bit signed arithmetic.
std::int32_t SchrageStep(std::int32_t s, std::int32_t multiplier, std::int32_t quotient,
                         std::int32_t remainder, std::int32_t modulus) {
  // Needs modulus = multiplier * quotient + remainder. For s = 53668 in the first generator, k is
  // 1 and the result -12211, which plus modulus1 gives 2147471352, exactly 40014 * 53668.
  const std::int32_t k = s / quotient;
  s = multiplier * (s - k * quotient) - k * remainder;
  return s < 0 ? s + modulus : s;
}

}  // namespace

// The constants themselves are compile-time values; what this call sets is
// the flag that the library has been initialised.
void initGeneratorConstants() {
  // Clears antithetic flags only; seeds and the current generator stay as they are.
  for (std::int32_t g = 1; g <= kGeneratorCount; ++g) state.antitheticFlag[g] = 0;
  state.initialised = 1;
}

void resetGeneratorState() { state = GeneratorState{}; }

void initializedFlag(std::int32_t mode, std::int32_t* value) {
  if (mode == 0)
    *value = state.initialised;
  else
    state.initialised = *value;
}

// Any nonzero mode sets the flag to 1 without reading *value, unlike initializedFlag, which stores
// what it is given.
void seedsSetFlag(std::int32_t mode, std::int32_t* value) {
  if (mode == 0)
    *value = state.seedsSet;
  else
    state.seedsSet = 1;
}

std::int32_t nextRawInteger() {
  // Lazy start: a first draw without set-up initialises the flags and then seeds all generators
  // with the defaults. setAllSeeds restores the current generator, so g below is still the
  // selected one.
  if (state.initialised == 0) initGeneratorConstants();
  if (state.seedsSet == 0) setAllSeeds(kDefaultSeed1, kDefaultSeed2);
  const std::int32_t g = state.currentGenerator;
  // 53668, 12211 and 52774, 3791: quotient and remainder of each modulus by
  // its multiplier.
  const std::int32_t s1 = SchrageStep(state.currentSeed1[g], multiplier1, 53668, 12211, modulus1);
  const std::int32_t s2 = SchrageStep(state.currentSeed2[g], multiplier2, 52774, 3791, modulus2);
  state.currentSeed1[g] = s1;
  state.currentSeed2[g] = s2;
  // Combines the two sequences and wraps into 1 .. modulus1 - 1: s1 = 5 and s2 = 8 give -3, which
  // becomes 2147483559.
  std::int32_t z = s1 - s2;
  if (z < 1) z += modulus1 - 1;
  // Mirrors the value within the same range, so the uniform becomes about 1 - u.
  if (state.antitheticFlag[g] != 0) z = modulus1 - z;
  return z;
}

float uniformDeviate() {
  // The factor is about 1 / modulus1. The product is formed in double and rounded to single once.
  return static_cast<float>(static_cast<double>(nextRawInteger()) * 4.656613057E-10);
}

void setAllSeeds(std::int32_t seed1, std::int32_t seed2) {
  // INITGN and nextRawInteger work on the current generator, so the loop below selects each one in
  // turn and the caller's choice is put back at the end.
  state.seedsSet = 1;
  const std::int32_t remembered = state.currentGenerator;
  if (state.initialised == 0) initGeneratorConstants();
  state.initialSeed1[1] = seed1;
  state.initialSeed2[1] = seed2;
  state.currentGenerator = 1;
  INITGN(-1);
  for (std::int32_t g = 2; g <= kGeneratorCount; ++g) {
    // Each start is derived from the one before, so the order must be ascending. mltmod also stops
    // the program here if a seed is not between 1 and its modulus less 1.
    state.initialSeed1[g] = mltmod(kStreamJump1, state.initialSeed1[g - 1], modulus1);
    state.initialSeed2[g] = mltmod(kStreamJump2, state.initialSeed2[g - 1], modulus2);
    state.currentGenerator = g;
    INITGN(-1);
  }
  state.currentGenerator = remembered;
}

void INITGN(std::int32_t isdtyp) {
  RequireInitialised(" INITGN called before random number generator  initialized -- abort!\n");
  const std::int32_t g = state.currentGenerator;
  if (isdtyp == -1) {
    state.blockSeed1[g] = state.initialSeed1[g];
    state.blockSeed2[g] = state.initialSeed2[g];
  } else if (isdtyp == 1) {
    // The jump starts from the block start, not the present state, so the next block is the same
    // however many numbers were drawn.
    state.blockSeed1[g] = mltmod(kBlockJump1, state.blockSeed1[g], modulus1);
    state.blockSeed2[g] = mltmod(kBlockJump2, state.blockSeed2[g], modulus2);
  } else if (isdtyp != 0) {
    StopWith("isdtyp not in range in INITGN\n");
  }
  // Common to the three modes; for 0 it is the whole effect.
  state.currentSeed1[g] = state.blockSeed1[g];
  state.currentSeed2[g] = state.blockSeed2[g];
}

void SETSD(std::int32_t seed1, std::int32_t seed2) {
  RequireInitialised(" SETSD called before random number generator  initialized -- abort!\n");
  state.initialSeed1[state.currentGenerator] = seed1;
  state.initialSeed2[state.currentGenerator] = seed2;
  // Copies the new start to the block and present seeds, so earlier progress in the stream is
  // dropped.
  INITGN(-1);
}

void GETSD(std::int32_t* seed1, std::int32_t* seed2) {
  RequireInitialised(" GETSD called before random number generator  initialized -- abort!\n");
  *seed1 = state.currentSeed1[state.currentGenerator];
  *seed2 = state.currentSeed2[state.currentGenerator];
}

void ADVNST(std::int32_t k) {
  RequireInitialised(" ADVNST called before random generator initialized - ABORT");
  std::int32_t b1 = multiplier1, b2 = multiplier2;
  // Each squaring doubles the exponent: k = 3 gives the multiplier to the power 8, hence 8 steps.
  // With k = 0 the plain multiplier advances one step.
  for (std::int32_t step = 0; step < k; ++step) {
    b1 = mltmod(b1, b1, modulus1);
    b2 = mltmod(b2, b2, modulus2);
  }
  const std::int32_t g = state.currentGenerator;
  // The jump is applied to the present state, and SETSD then makes the result the stream and block
  // start as well.
  SETSD(mltmod(b1, state.currentSeed1[g], modulus1), mltmod(b2, state.currentSeed2[g], modulus2));
}

// Affects the current generator only; any nonzero flag turns mirroring on.
void SETANT(std::int32_t flag) {
  RequireInitialised(" SETANT called before random number generator  initialized -- abort!\n");
  state.antitheticFlag[state.currentGenerator] = flag;
}

void GSCGN(std::int32_t mode, std::int32_t* g) {
  if (mode == 0) {
    *g = state.currentGenerator;
    return;
  }
  if (*g < 1 || *g > kGeneratorCount) StopWith(" Generator number out of range in GSCGN");
  state.currentGenerator = *g;
}

std::int32_t mltmod(std::int32_t a, std::int32_t s, std::int32_t m) {
  // Seeds of 0 are refused too: a multiplicative generator would stay at 0 for good.
  if (!(0 < a && a < m && 0 < s && s < m)) {
    std::fputs(" a, m, s out of order in mltmod - ABORT!", stderr);
    std::fprintf(stderr, " a = %12ld s = %12ld m = %12ld\n", static_cast<long>(a),
                 static_cast<long>(s), static_cast<long>(m));
    std::fputs(" mltmod requires: 0 < a < m; 0 < s < m", stderr);
    std::exit(1);
  }
  // Both factors are below 2^31, so the product fits in 64 bits exactly.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(a) * s % m);
}

void phraseToSeeds(const char* phrase, std::int32_t* seed1, std::int32_t* seed2) {
  static const char kTable[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
      "!@#$%^&*()_+[];:'\\\"<>?,./";
  static_assert(sizeof(kTable) - 1 == 87, "phrase table has 87 characters");
  static const std::int32_t kShift[5] = {1, 64, 4096, 262144, 16777216};
  constexpr std::int32_t kTwo30 = 1073741824;
  *seed1 = kDefaultSeed1;
  *seed2 = kDefaultSeed2;
  const std::int32_t length = trimmedLength(phrase);
  for (std::int32_t i = 0; i < length; ++i) {
    const char* at = std::strchr(kTable, phrase[i]);
    // Table positions are folded to 0 .. 63. Position 0 and characters outside the table both end
    // up as 63, so c is 1 .. 63.
    std::int32_t c = at != nullptr ? static_cast<std::int32_t>(at - kTable) % 64 : 0;
    if (c == 0) c = 63;
    std::int32_t v[5];
    for (int j = 0; j < 5; ++j) {
      // Five values going down from c - 1 and wrapping within 1 .. 63: c = 3 gives 2, 1, 63, 62,
      // 61.
      v[j] = c - (j + 1);
      if (v[j] < 1) v[j] += 63;
    }
    // Adds the values as base-64 digits, in opposite orders for the two seeds. Reducing after each
    // addition keeps the sum in 32 bits: the largest term, 63 * 2^24, plus a value below 2^30 is
    // under 2^31.
    for (int j = 0; j < 5; ++j) {
      *seed1 = (*seed1 + kShift[j] * v[j]) % kTwo30;
      *seed2 = (*seed2 + kShift[j] * v[4 - j]) % kTwo30;
    }
  }
}

std::int32_t trimmedLength(const char* text) {
  std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

void stopWithMessage(const char* message) {
  if (message != nullptr) {
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
  }
  std::exit(1);
}

}  // namespace pelorvaine
