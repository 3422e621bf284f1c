// Small shared utilities: the last component of a path, and a uniform random
// number service over the C library generator with a caller-held seed word.
#ifndef PELORVAINE_SUPPORT_UTILITY_H
#define PELORVAINE_SUPPORT_UTILITY_H

namespace pelorvaine {

// The text after the last '/' of path (a pointer into it), or path itself.
const char* BaseName(const char* path);

// The seed word is 0 or negative while the generator still has to be seeded
// with its negation, and the last raw draw once it has been.

// *seed of 0 first becomes the calendar time in seconds; a positive *seed is
// then negated and written back; *state takes the result (0 or negative).
void SetRandomSeed(long* state, long* seed);
// SetRandomSeed on a copy of seed; returns the copy as stored.
long SetRandomSeedValue(long* state, long seed);
// Seeds from the clock: SetRandomSeedValue (state, 0).
long SeedFromClock(long* state);
// A uniform value in [0, 1] (single precision, widened): seeds the C library
// generator first when the state asks for it.
double UniformRandom(long* state);

}  // namespace pelorvaine

#endif
