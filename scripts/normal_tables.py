#!/usr/bin/python3
# Derives the interval tables of Ahrens and Dieter's normal generator FL
# (1973, 32 intervals) from their definitions and writes random/normal_tables.h.
#
# Method: with Q the upper tail of the standard normal and a[i] = Q^-1(1/2 - i/64)
# (the quantile of 1/2 + i/64, i = 0..31):
#   t[i] = (a[i]^2 - a[i-1]^2) / 2            i = 1..31 (exponent drop across interval i)
#   h[i] = (a[i] - a[i-1]) / (1 - t[i])       i = 1..31 (stretch of the direct part)
#   d[i] = Q^-1(2^-(i+1)) - Q^-1(2^-i)        i = 6..31 (tail steps; d[1..5] = 0)
# Quantiles come from Newton's method on math.erfc, which keeps full relative
# precision deep in the tail. The script stops unless the derivation
# reproduces every value the generator's description gives (the 32 quantiles
# a, and the first and last entries of d, t and h) to within two units of
# their seventh significant digit (the published values are rounded to about
# seven digits: a[3] is printed 0.11777 where the quantile is 0.11776988).
import math
import sys


def upper_tail(x):
    return 0.5 * math.erfc(x / math.sqrt(2.0))


def upper_quantile(q):
    x = 0.0 if q >= 0.5 else math.sqrt(-2.0 * math.log(q))
    for _ in range(100):
        step = (upper_tail(x) - q) / (math.exp(-0.5 * x * x) / math.sqrt(2.0 * math.pi))
        x += step
        if abs(step) < 1e-15 * max(1.0, abs(x)):
            break
    return x


GIVEN_A = [0.0, 0.03917609, 0.07841241, 0.11777, 0.1573107, 0.1970991, 0.2372021, 0.2776904,
           0.3186394, 0.36013, 0.4022501, 0.4450965, 0.4887764, 0.5334097, 0.5791322, 0.626099,
           0.6744898, 0.7245144, 0.7764218, 0.8305109, 0.8871466, 0.9467818, 1.00999, 1.077516,
           1.150349, 1.229859, 1.318011, 1.417797, 1.534121, 1.67594, 1.862732, 2.153875]
GIVEN = {('d', 6): 0.2636843, ('d', 31): 0.1095039, ('t', 1): 0.0007673828,
         ('t', 31): 0.5847031, ('h', 1): 0.03920617, ('h', 31): 0.7010474}


def agrees(derived, given):
    # About seven significant digits: within two units of the seventh.
    if given == 0.0:
        return derived == 0.0
    unit = 10.0 ** (math.floor(math.log10(abs(given))) - 6)
    return abs(derived - given) <= 2.0 * unit


def main():
    a = [upper_quantile(0.5 - i / 64.0) for i in range(32)]
    t = {i: (a[i] ** 2 - a[i - 1] ** 2) / 2.0 for i in range(1, 32)}
    h = {i: (a[i] - a[i - 1]) / (1.0 - t[i]) for i in range(1, 32)}
    d = {i: 0.0 for i in range(1, 6)}
    d.update({i: upper_quantile(2.0 ** -(i + 1)) - upper_quantile(2.0 ** -i) for i in range(6, 32)})
    tables = {'d': d, 't': t, 'h': h}
    failures = [f'a[{i}] = {a[i]:.9g}, given {g}' for i, g in enumerate(GIVEN_A) if not agrees(a[i], g)]
    failures += [f'{n}[{i}] = {tables[n][i]:.9g}, given {g}' for (n, i), g in GIVEN.items()
                 if not agrees(tables[n][i], g)]
    if failures:
        sys.exit('derivation does not reproduce the given values:\n' + '\n'.join(failures))

    def literal(v):
        text = f'{v:.7g}'
        return (text if '.' in text or 'e' in text else text + '.0') + 'f'

    def row(name, values, comment):
        body = ',\n'.join('    ' + ', '.join(literal(v) for v in values[k:k + 6])
                          for k in range(0, len(values), 6))
        return f'// {comment}\nconstexpr float {name}[{len(values)}] = {{\n{body}}};\n'

    out = ['// Interval tables of the FL normal generator, written by scripts/normal_tables.py',
           '// from their definitions (see there); do not edit by hand. Each array is',
           '// 0-based: entry i - 1 holds the table value numbered i.',
           '#ifndef PELORVAINE_RANDOM_NORMAL_TABLES_H',
           '#define PELORVAINE_RANDOM_NORMAL_TABLES_H',
           '',
           'namespace pelorvaine::normal_tables {',
           '',
           row('kTailStep', [d[i] for i in range(1, 32)], 'd[1..31]: quantile steps of the halved tails.'),
           row('kDirectBound', [t[i] for i in range(1, 32)], 't[1..31]: (a[i]^2 - a[i-1]^2) / 2.'),
           row('kDirectStretch', [h[i] for i in range(1, 32)], 'h[1..31]: (a[i] - a[i-1]) / (1 - t[i]).'),
           '}  // namespace pelorvaine::normal_tables',
           '',
           '#endif']
    with open(sys.argv[1] if len(sys.argv) > 1 else 'random/normal_tables.h', 'w') as f:
        f.write('\n'.join(out) + '\n')


main()
