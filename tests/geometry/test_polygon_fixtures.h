// Polygon outlines shared by the polyline and polygon tests, and a typed
// test list so that every behaviour is checked on both forms.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "KWGeoPolygon2D.h"

namespace poly_test
{
using Outline = std::vector<KWGeoPoint2D>;

inline const Outline kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Concave: the notch runs from (10, 10) to (20, 10) down to y = 30.
inline const Outline kUShape = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
inline const Outline kArrowHead = {{0, 0}, {10, 5}, {0, 10}, {3, 5}};
inline const Outline kBowTie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
// Every other point of a regular five-pointed star: all turns one sign.
inline const Outline kPentagram = {{0, -10}, {6, 8}, {-10, -3}, {10, -3}, {-6, 8}};
inline const Outline kCollinearSide = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
inline const Outline kOnALine = {{0, 0}, {5, 5}, {10, 10}};
inline const Outline kTwoPoints = {{1, 1}, {4, 5}};
inline const Outline kAllEqual = {{3, 3}, {3, 3}, {3, 3}};

// The square from vertex ulStart, clockwise on screen or reversed.
inline Outline SquareFrom(std::size_t ulStart, bool bReversed)
{
    Outline outline;
    for (std::size_t ul = 0; ul < kSquare.size(); ++ul)
    {
        const std::size_t ulStep = bReversed ? kSquare.size() - ul : ul;
        outline.push_back(kSquare[(ulStart + ulStep) % kSquare.size()]);
    }
    return outline;
}

// A polyline, or a polygon built vertex by vertex as the level loaders do
// (the default "convex, on a line" caches stay stored).
template <typename TChain>
TChain Added(const Outline& outline)
{
    TChain chain;
    for (const KWGeoPoint2D& p : outline)
        chain.AddLast(p);
    return chain;
}

// Built from a polyline: unclassified.
template <typename TPolygon>
TPolygon FromPolyLine(const Outline& outline)
{
    return TPolygon(Added<KWGeoPolyLine2DList>(outline));
}

template <typename TChain>
Outline PointsOf(const TChain& chain)
{
    Outline outline;
    for (uint32_t ul = 0; ul < chain.Size(); ++ul)
        outline.push_back(chain.Get(ul));
    return outline;
}

// Twice the signed area (positive for clockwise on screen).
template <typename TChain>
double TwiceArea(const TChain& chain)
{
    double d = 0.0;
    const uint32_t ulCount = chain.Size();
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& a = chain.Get(ul);
        const KWGeoPoint2D& b = chain.Get((ul + 1) % ulCount);
        d += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return d;
}

using PolygonForms = ::testing::Types<KWGeoPolygon2DList, KWGeoPolygon2DArray>;
using PolyLineForms = ::testing::Types<KWGeoPolyLine2DList, KWGeoPolyLine2DArray>;
} // namespace poly_test

// Readable failures; found by argument-dependent lookup.
inline void PrintTo(const KWGeoPoint2D& p, std::ostream* pStream) { *pStream << "(" << p.x << ", " << p.y << ")"; }
