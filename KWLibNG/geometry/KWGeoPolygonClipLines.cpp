// Cutting a line, half line, segment or polyline by a polygon, which may be
// concave: the places where the boundary meets the line are sorted along
// it and paired up, with care for vertices and edges lying on the line.
#include <cfloat>
#include <vector>

#include "KWGeoPolygon2D.h"

namespace
{
// One place where the boundary meets the line.
struct Crossing
{
    KWGeoPoint2D mPoint;
    float mfPosition; // (point - A) . D along the line
    // The vertex begins or ends a run of boundary lying on the line.
    bool mbOnLine;
    // For a run's end: the boundary beside the run is on the positive side.
    bool mbSide;
};

int SignOf(float f) { return f > 0.0f ? 1 : (f < 0.0f ? -1 : 0); }

// Before the first entry that is not smaller, so equal positions go first.
std::size_t InsertSorted(std::vector<Crossing>& crossings, const Crossing& c)
{
    std::size_t ul = 0;
    while (ul < crossings.size() && crossings[ul].mfPosition < c.mfPosition)
        ++ul;
    crossings.insert(crossings.begin() + static_cast<std::ptrdiff_t>(ul), c);
    return ul;
}

// Sides and positions of the vertices as the line sees them.
class LineFrame
{
public:
    explicit LineFrame(const KWGeoLine2D& l)
        : mA(l.GetFirstPoint()), mD(l.GetSecondPoint() - l.GetFirstPoint()), mN(mD.GetNormal(true, 1.0f))
    {
    }
    float Side(const KWGeoPoint2D& v) const { return (v - mA) * mN; }
    float Position(const KWGeoPoint2D& v) const { return (v - mA) * mD; }
    float Length2() const { return mD * mD; }

private:
    KWGeoPoint2D mA;
    KWGeoVector2D mD;
    KWGeoVector2D mN;
};

// The entries that vertex p adds, given the sides of its neighbours q and c.
void AddVertexEntries(std::vector<Crossing>& crossings, const LineFrame& frame, const KWGeoPoint2D& p,
                      const KWGeoPoint2D& c, float fSideP, float fSideC, int slSignQ)
{
    const int slSignP = SignOf(fSideP);
    const int slSignC = SignOf(fSideC);
    if (slSignP != 0)
    {
        if (slSignC == 0 || slSignC == slSignP)
            return;
        // The edge p -> c crosses the line.
        const float fR = static_cast<float>(static_cast<double>(fSideP) / static_cast<double>(fSideP - fSideC));
        const KWGeoPoint2D x(p.x + (c.x - p.x) * fR, p.y + (c.y - p.y) * fR);
        InsertSorted(crossings, {x, frame.Position(x), false, true});
        return;
    }
    const float fPosition = frame.Position(p);
    if (slSignQ == 0)
    {
        // Inside a run on the line, or the run ends here.
        if (slSignC != 0)
            InsertSorted(crossings, {p, fPosition, true, slSignC > 0});
        return;
    }
    if (slSignC == 0)
    {
        // A run on the line starts here.
        InsertSorted(crossings, {p, fPosition, true, slSignQ > 0});
        return;
    }
    const std::size_t ulAt = InsertSorted(crossings, {p, fPosition, false, true});
    // Both neighbours on one side: the boundary touches the line at p.
    if (slSignQ == slSignC)
        crossings.insert(crossings.begin() + static_cast<std::ptrdiff_t>(ulAt) + 1, {p, fPosition, false, true});
}

template <typename TPolygon>
std::vector<Crossing> CollectCrossings(const TPolygon& polygon, const LineFrame& frame)
{
    std::vector<Crossing> crossings;
    const uint32_t ulCount = polygon.Size();
    // p runs through vertex n - 1, 0, 1, ..., n - 2 with q before it and c after it.
    KWGeoPoint2D p = polygon.Get(ulCount - 1);
    float fSideQ = frame.Side(polygon.Get(ulCount - 2));
    float fSideP = frame.Side(p);
    for (uint32_t ul = 0; ul < ulCount; ++ul)
    {
        const KWGeoPoint2D& c = polygon.Get(ul);
        const float fSideC = frame.Side(c);
        AddVertexEntries(crossings, frame, p, c, fSideP, fSideC, SignOf(fSideQ));
        fSideQ = fSideP;
        fSideP = fSideC;
        p = c;
    }
    return crossings;
}

// A run along the line that the boundary leaves on the other side is a
// single crossing: one of its two ends goes.
void MergeRuns(std::vector<Crossing>& crossings)
{
    std::size_t ul = 0;
    while (ul + 1 < crossings.size())
    {
        if (!crossings[ul].mbOnLine)
        {
            ++ul;
        }
        else if (crossings[ul].mbSide != crossings[ul + 1].mbSide)
        {
            crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(ul % 2 == 1 ? ul : ul + 1));
            crossings[ul].mbOnLine = false;
            ++ul;
        }
        else
        {
            ul += 2;
        }
    }
}

// Two inside parts that meet at one point, or across a run on the line, join.
void JoinParts(std::vector<Crossing>& crossings)
{
    std::size_t ul = 2;
    while (ul < crossings.size())
    {
        const Crossing& before = crossings[ul - 1];
        const Crossing& after = crossings[ul];
        if (before.mPoint == after.mPoint || (before.mbOnLine && after.mbOnLine))
            crossings.erase(crossings.begin() + static_cast<std::ptrdiff_t>(ul) - 1,
                            crossings.begin() + static_cast<std::ptrdiff_t>(ul) + 1);
        else
            ul += 2;
    }
}
} // namespace

template <typename TSelf, typename TPolyLine>
KWList<KWGeoSegment2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::ClipSegmentOrWhatever(const KWGeoLine2D& l, bool bFromStart,
                                                                                  bool bToEnd) const
{
    KWList<KWGeoSegment2D> result;
    if (this->Size() < 2)
        return result;
    const LineFrame frame(l);
    const float fLowest = bFromStart ? 0.0f : -FLT_MAX;
    const float fHighest = bToEnd ? frame.Length2() : FLT_MAX;

    std::vector<Crossing> crossings = CollectCrossings(*this, frame);
    MergeRuns(crossings);
    JoinParts(crossings);

    // Inside and outside alternate from entry to entry, starting outside.
    // A self-crossing or numerically inconsistent boundary can leave an odd
    // count: the entry without a partner is dropped.
    for (std::size_t ul = 0; ul + 1 < crossings.size(); ul += 2)
    {
        KWGeoPoint2D start = crossings[ul].mPoint;
        float fStart = crossings[ul].mfPosition;
        if (fStart < fLowest)
        {
            start = l.GetFirstPoint();
            fStart = fLowest;
        }
        KWGeoPoint2D end = crossings[ul + 1].mPoint;
        float fEnd = crossings[ul + 1].mfPosition;
        if (fEnd > fHighest)
        {
            end = l.GetSecondPoint();
            fEnd = fHighest;
        }
        if (!(fEnd < fStart))
            result.InsertLast(KWGeoSegment2D(start, end));
    }
    return result;
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoSegment2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::Clip(const KWGeoLine2D& l) const
{
    if (!KWGeoBoundingBox2D(*this).IsIntersecting(l))
        return KWList<KWGeoSegment2D>();
    return ClipSegmentOrWhatever(l, false, false);
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoSegment2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::Clip(const KWGeoHalfLine2D& h) const
{
    if (!KWGeoBoundingBox2D(*this).IsIntersecting(h))
        return KWList<KWGeoSegment2D>();
    return ClipSegmentOrWhatever(h, true, false);
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoSegment2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::Clip(const KWGeoSegment2D& s) const
{
    if (!KWGeoBoundingBox2D(*this).IsIntersecting(s))
        return KWList<KWGeoSegment2D>();
    return ClipSegmentOrWhatever(s, true, true);
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoIntersection2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::operator^(const KWGeoLine2D& l) const
{
    return ConvertToIntersectionList(Clip(l));
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoIntersection2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::operator^(const KWGeoHalfLine2D& h) const
{
    return ConvertToIntersectionList(Clip(h));
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoIntersection2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::operator^(const KWGeoSegment2D& s) const
{
    return ConvertToIntersectionList(Clip(s));
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoIntersection2D>
KWGeoPolygon2DCut<TSelf, TPolyLine>::ConvertToIntersectionList(const KWList<KWGeoSegment2D>& segments)
{
    KWList<KWGeoIntersection2D> result;
    const int32_t slCount = segments.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        const KWGeoSegment2D& s = segments.Get(sl);
        if (s.GetFirstPoint() == s.GetSecondPoint())
            result.InsertLast(KWGeoIntersection2D(s.GetFirstPoint()));
        else
            result.InsertLast(KWGeoIntersection2D(s));
    }
    return result;
}

template <typename TSelf, typename TPolyLine>
KWListAutoDelete<KWGeoPolyLine2DList*>* KWGeoPolygon2DCut<TSelf, TPolyLine>::MyClip(const KWGeoPolyLine2DList& p,
                                                                                    KWList<uint32_t>& ulIndexes) const
{
    auto* pResult = new KWListAutoDelete<KWGeoPolyLine2DList*>;
    const uint32_t ulCount = p.Size();
    if (ulCount == 0 || KWGeoBoundingBox2D(*this).IsTriviallyRejected(p))
        return pResult;
    if (ulCount == 1)
    {
        if (this->IsInside(p.Get(0)))
            pResult->InsertLast(new KWGeoPolyLine2DList(p.Get(0)));
        return pResult;
    }

    KWGeoPolyLine2DList* pOpen = nullptr;
    KWGeoPoint2D previousEnd;
    for (uint32_t ulSegment = 0; ulSegment + 1 < ulCount; ++ulSegment)
    {
        const KWList<KWGeoSegment2D> parts = Clip(p.GetSegment(ulSegment));
        const int32_t slParts = parts.Size();
        for (int32_t sl = 0; sl < slParts; ++sl)
        {
            const KWGeoSegment2D& part = parts.Get(sl);
            const KWGeoPoint2D& s = part.GetFirstPoint();
            const KWGeoPoint2D& e = part.GetSecondPoint();
            if (pOpen == nullptr)
            {
                pOpen = new KWGeoPolyLine2DList(s);
            }
            else if (!(sl == 0 && s == previousEnd))
            {
                // Not a run going on inside across the polyline's point: a new piece.
                pResult->InsertLast(pOpen);
                pOpen = new KWGeoPolyLine2DList(s);
            }
            if (pOpen->Size() == 2 && pOpen->Get(0) == pOpen->Get(1))
            {
                pOpen->DeleteLast();
                if (ulIndexes.Size() != 0)
                    ulIndexes.DeleteLast();
            }
            if (e != s)
            {
                pOpen->AddLast(e);
                ulIndexes.InsertLast(ulSegment);
            }
            previousEnd = e;
        }
    }
    if (pOpen != nullptr)
        pResult->InsertLast(pOpen);
    return pResult;
}

template <typename TSelf, typename TPolyLine>
KWListAutoDelete<KWGeoPolyLine2DList*>* KWGeoPolygon2DCut<TSelf, TPolyLine>::Clip(const KWGeoPolyLine2DList& p) const
{
    KWList<uint32_t> ulScratch;
    return MyClip(p, ulScratch);
}

template <typename TSelf, typename TPolyLine>
KWListAutoDelete<KWGeoPolyLine2DList*>* KWGeoPolygon2DCut<TSelf, TPolyLine>::Clip(const KWGeoPolyLine2DArray& p) const
{
    return Clip(KWGeoPolyLine2DList(p));
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoIntersection2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::operator^(const KWGeoPolyLine2DList& p) const
{
    KWList<uint32_t> ulIndexes;
    const KWListAutoDelete<KWGeoPolyLine2DList*>* pPolyLines = MyClip(p, ulIndexes);
    KWList<KWGeoIntersection2D> result = ConvertToIntersectionList(*pPolyLines, ulIndexes);
    delete pPolyLines;
    return result;
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoIntersection2D> KWGeoPolygon2DCut<TSelf, TPolyLine>::operator^(const KWGeoPolyLine2DArray& p) const
{
    return *this ^ KWGeoPolyLine2DList(p);
}

template <typename TSelf, typename TPolyLine>
KWList<KWGeoIntersection2D>
KWGeoPolygon2DCut<TSelf, TPolyLine>::ConvertToIntersectionList(const KWListAutoDelete<KWGeoPolyLine2DList*>& polylines,
                                                               const KWList<uint32_t>& ulIndexes)
{
    KWList<KWGeoIntersection2D> result;
    const uint16_t uwFirstIndex = ulIndexes.Size() != 0 ? static_cast<uint16_t>(ulIndexes.GetFirst()) : 0;
    const int32_t slCount = polylines.Size();
    for (int32_t sl = 0; sl < slCount; ++sl)
    {
        const KWGeoPolyLine2DList& p = *polylines.Get(sl);
        KWGeoIntersection2D r;
        if (p.Size() == 1 || (p.Size() == 2 && p.Get(0) == p.Get(1)))
            r.SetPoint(p.Get(0));
        else if (p.Size() == 2)
            r.SetSegment(p.GetSegment(0));
        else if (p.Size() > 2)
            r.SetPolyLine(p);
        r.SetFirstIndex(uwFirstIndex);
        result.InsertLast(r);
    }
    return result;
}

template class KWGeoPolygon2DCut<KWGeoPolygon2DList, KWGeoPolyLine2DList>;
template class KWGeoPolygon2DCut<KWGeoPolygon2DArray, KWGeoPolyLine2DArray>;
