// Where the brains' debug drawings go: texts to the titbits' renderer in
// screen coordinates, boxes and lines to the engine draw manager's screen.
// Tests put a recorder in its place to read what was drawn.
#pragma once

#include <cstdint>
#include <string>

#include "KWGeoBoundingBox2D.h"
#include "KWGeoPoint2D.h"

class KWDrawManager;

class RZAIDisplayOutput
{
public:
    virtual ~RZAIDisplayOutput() = default;
    // Mode 1 lays out the log's lines, 2 the screen remarks'.
    virtual void RenderText(const std::wstring& strText, const KWGeoBoundingBox2D& box, uint32_t ulMode);
    virtual void DrawBoundingBox(KWDrawManager& drawManager, const KWGeoBoundingBox2D& box, uint16_t uwColor);
    virtual void Fill(KWDrawManager& drawManager, const KWGeoBoundingBox2D& box, uint16_t uwColor);
    virtual void DrawLine(KWDrawManager& drawManager, const KWGeoPoint2D& a, const KWGeoPoint2D& b,
                          uint16_t uwColor);

    static RZAIDisplayOutput& Get() { return mpOutput != nullptr ? *mpOutput : mDefault; }
    // Null puts the screen back.
    static RZAIDisplayOutput* mpOutput;

private:
    static RZAIDisplayOutput mDefault;
};
