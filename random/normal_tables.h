// Interval tables of the FL normal generator, written by scripts/normal_tables.py
// from their definitions (see there); do not edit by hand. Each array is
// 0-based: entry i - 1 holds the table value numbered i.
#ifndef PELORVAINE_RANDOM_NORMAL_TABLES_H
#define PELORVAINE_RANDOM_NORMAL_TABLES_H

namespace pelorvaine::normal_tables {

// d[1..31]: quantile steps of the halved tails.
constexpr float kTailStep[31] = {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2636843f,
    0.2425085f, 0.2255674f, 0.2116342f, 0.1999243f, 0.1899108f, 0.1812252f,
    0.1736014f, 0.1668419f, 0.1607967f, 0.1553497f, 0.1504094f, 0.1459026f,
    0.14177f, 0.1379632f, 0.1344418f, 0.1311722f, 0.128126f, 0.1252791f,
    0.1226109f, 0.1201036f, 0.1177417f, 0.1155119f, 0.1134023f, 0.1114027f,
    0.1095039f};

// t[1..31]: (a[i]^2 - a[i-1]^2) / 2.
constexpr float kDirectBound[31] = {
    0.0007673828f, 0.00230687f, 0.003860618f, 0.005438454f, 0.007050699f, 0.008708396f,
    0.01042357f, 0.01220953f, 0.01408125f, 0.01605579f, 0.0181529f, 0.02039573f,
    0.02281177f, 0.02543407f, 0.02830296f, 0.03146822f, 0.03499233f, 0.03895483f,
    0.04345878f, 0.04864035f, 0.05468334f, 0.06184222f, 0.07047983f, 0.08113195f,
    0.09462444f, 0.1123001f, 0.136498f, 0.1716886f, 0.2276241f, 0.330498f,
    0.5847031f};

// h[1..31]: (a[i] - a[i-1]) / (1 - t[i]).
constexpr float kDirectStretch[31] = {
    0.03920617f, 0.03932705f, 0.03950999f, 0.03975703f, 0.04007093f, 0.04045533f,
    0.04091481f, 0.04145507f, 0.04208311f, 0.04280748f, 0.04363863f, 0.04458932f,
    0.04567523f, 0.04691571f, 0.04833487f, 0.04996298f, 0.05183859f, 0.05401138f,
    0.05654656f, 0.0595313f, 0.06308489f, 0.06737503f, 0.07264544f, 0.07926471f,
    0.08781922f, 0.09930398f, 0.1155599f, 0.1404344f, 0.1836142f, 0.2790016f,
    0.7010474f};

}  // namespace pelorvaine::normal_tables

#endif
