// Vertex-level helpers of the polygon operations (not installed with the
// public headers): the crossing walk of point containment, which answers
// every position query of a level, and small shared steps.
#pragma once

#include <cstdint>
#include <vector>

#include "KWGeoVector2D.h"

namespace kwgeo
{
// The vertices in order, for algorithms that revisit them out of order.
template <typename TChain>
std::vector<KWGeoPoint2D> CopyVertices(const TChain& chain)
{
    const uint32_t ulCount = chain.Size();
    std::vector<KWGeoPoint2D> vertices;
    vertices.reserve(ulCount);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
        vertices.push_back(chain.Get(ul));
    return vertices;
}

inline KWGeoPoint2D Midpoint(const KWGeoPoint2D& a, const KWGeoPoint2D& b)
{
    return KWGeoPoint2D((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

// The sign of the first non-zero turn, in the sense of the species
// classification (positive bends clockwise on screen); 0 when the vertices
// lie on one line. Every turn of a convex polygon has this sign.
template <typename TChain>
int FirstTurnSign(const TChain& chain)
{
    const uint32_t ulCount = chain.Size();
    KWGeoPoint2D current = chain.Get(0);
    KWGeoVector2D incoming = current - chain.Get(ulCount - 1);
    for (uint32_t ul = 1; ul <= ulCount; ++ul)
    {
        const KWGeoPoint2D& next = chain.Get(ul == ulCount ? 0 : ul);
        const KWGeoVector2D outgoing = next - current;
        const float fTurn = incoming.Det(outgoing, 1.0f);
        if (fTurn > 0.0f)
            return 1;
        if (fTurn < 0.0f)
            return -1;
        incoming = outgoing;
        current = next;
    }
    return 0;
}

// Crossing walk: a ray from p towards growing x, vertices on the line y = p.y
// counted on the side of smaller y. Every point of an edge and every vertex
// answers true. bConvex stops at the second crossing, which a convex
// polygon cannot have for an inside point; the boundary tests of each edge
// still come first.
template <typename TChain>
bool ContainsPoint(const TChain& chain, const KWGeoPoint2D& p, bool bConvex)
{
    const uint32_t ulCount = chain.Size();
    if (ulCount == 0)
        return false;
    const float px = p.x;
    const float py = p.y;
    const KWGeoPoint2D& last = chain.Get(ulCount - 1);
    if (last == p)
        return true;
    enum Side
    {
        kAbove,
        kBelow,
        kOn,
    };
    float qx = last.x;
    float qy = last.y;
    Side eSide = qy < py ? kAbove : (qy > py ? kBelow : kOn);
    bool bInside = false;
    bool bCrossedOnce = false;
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& c = chain.Get(ul);
        const float cx = c.x;
        const float cy = c.y;
        bool bCrossing = false;
        if ((eSide == kAbove && cy > py) || (eSide == kBelow && cy < py))
        {
            // The edge passes from one side to the other.
            const bool bQRight = qx >= px;
            const bool bCRight = cx >= px;
            if (bQRight && bCRight)
            {
                if (qx == px && cx == px)
                    return true;
                bCrossing = true;
            }
            else if (bQRight != bCRight)
            {
                const float fAlong = (py - qy) * (cx - qx);
                const float fAcross = (px - qx) * (cy - qy);
                if (fAlong == fAcross)
                    return true;
                bCrossing = eSide == kAbove ? fAlong >= fAcross : fAcross >= fAlong;
            }
            eSide = eSide == kAbove ? kBelow : kAbove;
        }
        else if (eSide == kOn)
        {
            if (cy > py)
            {
                bCrossing = qx >= px;
                eSide = kBelow;
            }
            else if (cy < py)
            {
                eSide = kAbove;
            }
            else if ((qx <= px && px <= cx) || (cx <= px && px <= qx))
            {
                return true; // along an edge lying on the line
            }
        }
        else if (!(cy < py) && !(cy > py))
        {
            // From above or below onto the line.
            if (cx == px)
                return true;
            bCrossing = eSide == kBelow && cx >= px;
            eSide = kOn;
        }
        if (bCrossing)
        {
            if (bConvex && bCrossedOnce)
                return false;
            bCrossedOnce = true;
            bInside = !bInside;
        }
        qx = cx;
        qy = cy;
    }
    return bInside;
}
} // namespace kwgeo
