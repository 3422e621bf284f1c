// Thirty-two numbered streams of L'Ecuyer's combined multiplicative
// congruential generator (L'Ecuyer 1988), split into streams and blocks as
// L'Ecuyer and Cote (1991) describe; seeds, the uniform deviate every other
// deviate rests on, and the library's stop routine.
#ifndef PELORVAINE_RANDOM_GENERATORS_H
#define PELORVAINE_RANDOM_GENERATORS_H

#include <cstdint>

namespace pelorvaine {

constexpr std::int32_t modulus1 = 2147483563;
constexpr std::int32_t modulus2 = 2147483399;
constexpr std::int32_t multiplier1 = 40014;
constexpr std::int32_t multiplier2 = 40692;
constexpr std::int32_t kGeneratorCount = 32;

// One step of the current generator: 1 .. modulus1 - 1.
std::int32_t nextRawInteger();
// In (0, 1]: raw integers from 2147483500 upward give exactly 1.0.
float uniformDeviate();

// Generator 1 starts at (seed1, seed2), every later one 2^50 steps on; all
// are reset to their starts and the current generator is kept.
void setAllSeeds(std::int32_t seed1, std::int32_t seed2);
// The current generator's start, and a reset to it.
void SETSD(std::int32_t seed1, std::int32_t seed2);
// The current generator's present state (not its start).
void GETSD(std::int32_t* seed1, std::int32_t* seed2);
// -1: back to the stream start, 0: to the block start, 1: to the next block.
void INITGN(std::int32_t isdtyp);
// Advances the current generator by 2^k steps and makes that its start.
void ADVNST(std::int32_t k);
void SETANT(std::int32_t flag);
// mode 0 reads the current generator number into *g; otherwise *g (1..32)
// becomes current.
void GSCGN(std::int32_t mode, std::int32_t* g);
void initializedFlag(std::int32_t mode, std::int32_t* value);
void seedsSetFlag(std::int32_t mode, std::int32_t* value);
void initGeneratorConstants();
// Back to the state of a fresh process: constants not initialised, no seeds
// set, every seed 0, no antithetic generator, generator 1 current. For tests
// that run many cases in one process.
void resetGeneratorState();

// (a * s) mod m, exactly; stops unless 0 < a < m and 0 < s < m.
std::int32_t mltmod(std::int32_t a, std::int32_t s, std::int32_t m);
// Two seeds from a text; an empty or blank text leaves the defaults.
void phraseToSeeds(const char* phrase, std::int32_t* seed1, std::int32_t* seed2);
// Length without trailing spaces (only code 32 counts as blank).
std::int32_t trimmedLength(const char* text);
// Writes the message (when given) and a line end to standard error, then
// ends the process with status 1: every stop of the library is a failure.
[[noreturn]] void stopWithMessage(const char* message);

}  // namespace pelorvaine

#endif
