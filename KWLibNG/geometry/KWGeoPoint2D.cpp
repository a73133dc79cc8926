/*
 * Rotates a point by turning the vector from the centre to it, and passes its coordinates through
 * a file one field at a time, logging a failed transfer.
 */
#include "KWGeoPoint2D.h"

#include "KWError.h"
#include "KWFile.h"
#include "KWGeoSerialize.h"

bool KWGeoSerializeField(KWFile& file, void* pField, int32_t slSize)
{
    // An answer of 0 is success; the error text is fetched only for other answers.
    if (file.Serialize(pField, slSize) == 0)
        return true;
    KWError(false, __FILE__, __LINE__, "Serialize failed reason is %s", file.TranslateLastError().c_str());
    return false;
}

void KWGeoPoint2D::Rotate(const KWGeoPoint2D& centre, float fAngle)
{
    KWGeoVector2D v = *this - centre;
    v.Rotate(fAngle, 1.0f);
    *this = centre + v;
}

KWGeoPoint2D KWGeoPoint2D::GetRotated(const KWGeoPoint2D& centre, float fAngle) const
{
    KWGeoPoint2D p(*this);
    p.Rotate(centre, fAngle);
    return p;
}

// A point whose x was read and whose y failed keeps the new x.
bool KWGeoPoint2D::Serialize(KWFile& file)
{
    return KWGeoSerializeField(file, &x, 4) && KWGeoSerializeField(file, &y, 4);
}
