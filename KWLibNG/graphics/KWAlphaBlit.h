// The pixel routines behind the draw manager's mixing blits: per-channel
// alpha, constant alpha, alpha keying and the span mixers of the translucent
// polygon. Each routine serves one channel, depth, key use, weight rule and
// size mode, so that no per-pixel loop tests a flag; the dispatchers pick one
// routine per call from the tables at the end of this file.
//
// Pointers address 16-bit pixels of the screen's layout; skips are bytes from
// the end of one row's pixels to the start of the next (pitch - 2 x width),
// pitches are bytes per row. The routines trust their arguments: the draw
// manager clamps every rectangle to its surfaces before calling them.
#pragma once

#include <cstdint>

namespace KWAlpha
{

using DirectRoutine = bool (*)(uint16_t* puwSource, uint16_t* puwDestination, uint16_t* puwAlpha, uint32_t ulWidth,
                               uint32_t ulHeight, uint32_t ulSourceSkip, uint32_t ulDestinationSkip,
                               uint32_t ulAlphaSkip);
using DirectKeyedRoutine = bool (*)(uint16_t* puwSource, uint16_t* puwDestination, uint16_t* puwAlpha,
                                    uint32_t ulWidth, uint32_t ulHeight, uint32_t ulSourceSkip,
                                    uint32_t ulDestinationSkip, uint32_t ulAlphaSkip, uint16_t uwKey);
using StretchRoutine = bool (*)(uint16_t* puwSource, uint16_t* puwDestination, uint16_t* puwAlpha,
                                uint32_t ulDestinationWidth, uint32_t ulDestinationHeight, uint32_t ulSourcePitch,
                                uint32_t ulDestinationPitch, float fScaleX, float fScaleY);
using StretchKeyedRoutine = bool (*)(uint16_t* puwSource, uint16_t* puwDestination, uint16_t* puwAlpha,
                                     uint16_t uwKey, uint32_t ulDestinationWidth, uint32_t ulDestinationHeight,
                                     uint32_t ulSourcePitch, uint32_t ulDestinationPitch, float fScaleX,
                                     float fScaleY);

// ---- Per-channel alpha, equal sizes ----
bool BlitRedAlpha15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
bool BlitRedAlpha16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
bool BlitGreenAlpha15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
bool BlitGreenAlpha16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
bool BlitBlueAlpha15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
bool BlitBlueAlpha16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
bool BlitRedAlphaTransparent15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                               uint16_t);
bool BlitRedAlphaTransparent16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                               uint16_t);
bool BlitGreenAlphaTransparent15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint16_t);
bool BlitGreenAlphaTransparent16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                 uint16_t);
bool BlitBlueAlphaTransparent15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                uint16_t);
bool BlitBlueAlphaTransparent16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                uint16_t);
bool BlitBlueAlphaInvTransparent15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t, uint16_t);
bool BlitBlueAlphaInvTransparent16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t, uint16_t);
bool BlitBlueAlphaTransparentNoSource15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                        uint32_t, uint16_t);
bool BlitBlueAlphaTransparentNoSource16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                        uint32_t, uint16_t);

// Weight capped by a last argument; the keyed ones take the key before it.
bool BlitClippedRedAlpha15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                           uint16_t uwCap);
bool BlitClippedRedAlpha16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                           uint16_t uwCap);
bool BlitClippedGreenAlpha15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint16_t uwCap);
bool BlitClippedGreenAlpha16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                             uint16_t uwCap);
bool BlitClippedBlueAlpha15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                            uint16_t uwCap);
bool BlitClippedBlueAlpha16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                            uint16_t uwCap);
bool BlitClippedRedAlphaTransparent15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                      uint32_t, uint16_t uwKey, uint16_t uwCap);
bool BlitClippedRedAlphaTransparent16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                      uint32_t, uint16_t uwKey, uint16_t uwCap);
bool BlitClippedGreenAlphaTransparent15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                        uint32_t, uint16_t uwKey, uint16_t uwCap);
bool BlitClippedGreenAlphaTransparent16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                        uint32_t, uint16_t uwKey, uint16_t uwCap);
bool BlitClippedBlueAlphaTransparent15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                       uint32_t, uint16_t uwKey, uint16_t uwCap);
bool BlitClippedBlueAlphaTransparent16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                       uint32_t, uint16_t uwKey, uint16_t uwCap);

// ---- Per-channel alpha, stretched (the alpha surface steps with the source pitch) ----
bool BlitRedAlphaStretching15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float, float);
bool BlitRedAlphaStretching16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float, float);
bool BlitGreenAlphaStretching15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float,
                                float);
bool BlitGreenAlphaStretching16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float,
                                float);
bool BlitBlueAlphaStretching15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float,
                               float);
bool BlitBlueAlphaStretching16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float,
                               float);
bool BlitRedAlphaTransparentStretching15(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t, uint32_t,
                                         uint32_t, float, float);
bool BlitRedAlphaTransparentStretching16(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t, uint32_t,
                                         uint32_t, float, float);
bool BlitGreenAlphaTransparentStretching15(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t, uint32_t,
                                           uint32_t, float, float);
bool BlitGreenAlphaTransparentStretching16(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t, uint32_t,
                                           uint32_t, float, float);
bool BlitBlueAlphaTransparentStretching15(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t, uint32_t,
                                          uint32_t, float, float);
bool BlitBlueAlphaTransparentStretching16(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t, uint32_t,
                                          uint32_t, float, float);
bool BlitBlueAlphaInvTransparentStretching15(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t,
                                             uint32_t, uint32_t, float, float);
bool BlitBlueAlphaInvTransparentStretching16(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t,
                                             uint32_t, uint32_t, float, float);
bool BlitBlueAlphaTransparentNoSourceStretching15(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t,
                                                  uint32_t, uint32_t, float, float);
bool BlitBlueAlphaTransparentNoSourceStretching16(uint16_t*, uint16_t*, uint16_t*, uint16_t, uint32_t, uint32_t,
                                                  uint32_t, uint32_t, float, float);
// Keyed on the default key of the depth; the clipped ones cap the blue weight.
bool BlitClippedAlphaStretching15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float,
                                  float, uint16_t uwCap);
bool BlitClippedAlphaStretching16(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float,
                                  float, uint16_t uwCap);
bool BlitAlphaStretching15(uint16_t*, uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, float, float);

// ---- Constant alpha and alpha keying ----
// Equal sizes: source pixels equal to the destination pixel are left alone;
// the Transparent forms also skip the key.
bool BlitAlphaConstantDirect15(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulWidth, uint32_t ulHeight,
                               uint32_t ulSourceSkip, uint32_t ulDestinationSkip, uint16_t uwWeight);
bool BlitAlphaConstantDirect16(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulWidth, uint32_t ulHeight,
                               uint32_t ulSourceSkip, uint32_t ulDestinationSkip, uint16_t uwWeight);
bool BlitAlphaConstantDirectTransparent15(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulWidth,
                                          uint32_t ulHeight, uint32_t ulSourceSkip, uint32_t ulDestinationSkip,
                                          uint16_t uwWeight, uint16_t uwKey);
bool BlitAlphaConstantDirectTransparent16(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulWidth,
                                          uint32_t ulHeight, uint32_t ulSourceSkip, uint32_t ulDestinationSkip,
                                          uint16_t uwWeight, uint16_t uwKey);
bool BlitAlphaConstantStretching15(uint16_t* puwSource, uint16_t* puwDestination, uint16_t uwWeight,
                                   uint32_t ulDestinationWidth, uint32_t ulDestinationHeight, uint32_t ulSourcePitch,
                                   uint32_t ulDestinationPitch, float fScaleX, float fScaleY);
bool BlitAlphaConstantStretching16(uint16_t* puwSource, uint16_t* puwDestination, uint16_t uwWeight,
                                   uint32_t ulDestinationWidth, uint32_t ulDestinationHeight, uint32_t ulSourcePitch,
                                   uint32_t ulDestinationPitch, float fScaleX, float fScaleY);
bool BlitAlphaKeyingStretching15(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulDestinationWidth,
                                 uint32_t ulDestinationHeight, uint32_t ulSourcePitch, uint32_t ulDestinationPitch,
                                 float fScaleX, float fScaleY, uint16_t uwKeyColor, uint16_t uwWeight);
bool BlitAlphaKeyingStretching16(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulDestinationWidth,
                                 uint32_t ulDestinationHeight, uint32_t ulSourcePitch, uint32_t ulDestinationPitch,
                                 float fScaleX, float fScaleY, uint16_t uwKeyColor, uint16_t uwWeight);
bool BlitAlphaKeyingStretchingTransparent15(uint16_t* puwSource, uint16_t* puwDestination,
                                            uint32_t ulDestinationWidth, uint32_t ulDestinationHeight,
                                            uint32_t ulSourcePitch, uint32_t ulDestinationPitch, float fScaleX,
                                            float fScaleY, uint16_t uwKeyColor, uint16_t uwWeight);
bool BlitAlphaKeyingStretchingTransparent16(uint16_t* puwSource, uint16_t* puwDestination,
                                            uint32_t ulDestinationWidth, uint32_t ulDestinationHeight,
                                            uint32_t ulSourcePitch, uint32_t ulDestinationPitch, float fScaleX,
                                            float fScaleY, uint16_t uwKeyColor, uint16_t uwWeight);
// Key pixels tint the destination with a colour; default-key pixels are left.
bool BlitColoredAlphaKeying15(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulWidth, uint32_t ulHeight,
                              uint32_t ulSourceSkip, uint32_t ulDestinationSkip, uint16_t uwWeight,
                              uint16_t uwKeyColor, uint16_t uwTint);
bool BlitColoredAlphaKeying16(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulWidth, uint32_t ulHeight,
                              uint32_t ulSourceSkip, uint32_t ulDestinationSkip, uint16_t uwWeight,
                              uint16_t uwKeyColor, uint16_t uwTint);

// One colour blended over one pixel at a weight of 0 (old pixel) to 256
// (the colour), on the 8-bit expansions: the mixing of the primitives.
uint16_t BlendPixel(int16_t swDepth, uint16_t uwColor, uint16_t uwOld, uint32_t ulWeight);

// The number of source columns (rows) that the stretching walk reads for a
// destination extent and a scale: floor(extent / scale), 0 for a scale that
// is not positive.
uint32_t StretchSourceCount(uint32_t ulExtent, float fScale);

// ---- Dispatch ----
// One cell of a dispatch table: the routine of one depth and size mode, or
// the message of a fatal report when the combination has no routine.
struct Cell
{
    DirectRoutine pDirect = nullptr;
    DirectKeyedRoutine pDirectKeyed = nullptr;
    StretchRoutine pStretch = nullptr;
    StretchKeyedRoutine pStretchKeyed = nullptr;
    const char* pszFatal = nullptr;
};

// A flag combination (without depth and stretching bits) and its cells in
// the order 15-bit equal, 15-bit stretched, 16-bit equal, 16-bit stretched.
struct Route
{
    uint32_t ulBits;
    Cell cells[4];
};

// The cell for a whole flag word (bits 0x8 and 0x10 already cleared), or
// null when the combination has no routine ("Incompatible flag in the blit").
const Cell* FindAlphaCell(uint32_t ulFlags);
const Cell* FindClippedAlphaCell(uint32_t ulFlags);

}  // namespace KWAlpha

// ---- Free functions of the engine ----
// One pixel mixed into running sums kept in 8.8 fixed point.
uint16_t do_alpha15(uint16_t uwRedSum, uint16_t uwGreenSum, uint16_t uwBlueSum, uint16_t uwPixel, uint16_t uwWeight);
uint16_t do_alpha16(uint16_t uwRedSum, uint16_t uwGreenSum, uint16_t uwBlueSum, uint16_t uwPixel, uint16_t uwWeight);

// Copies the source, turning key-colour pixels into a tint of the key over
// the destination; the Transparent forms also leave pixels of a transparent
// colour out.
void AsmBlitAlphaKeying15(uint16_t* puwSource, uint16_t* puwDestination, uint16_t uwWidth, uint16_t uwHeight,
                          uint32_t ulSourceSkip, uint32_t ulDestinationSkip, uint16_t uwWeight, uint16_t uwKeyColor);
void AsmBlitAlphaKeying16(uint16_t* puwSource, uint16_t* puwDestination, uint16_t uwWidth, uint16_t uwHeight,
                          uint32_t ulSourceSkip, uint32_t ulDestinationSkip, uint16_t uwWeight, uint16_t uwKeyColor);
void AsmBlitAlphaKeying15Transparent(uint16_t* puwSource, uint16_t* puwDestination, uint16_t uwWidth,
                                     uint16_t uwHeight, uint32_t ulSourceSkip, uint32_t ulDestinationSkip,
                                     uint16_t uwWeight, uint16_t uwKeyColor, uint16_t uwTransparent);
void AsmBlitAlphaKeying16Transparent(uint16_t* puwSource, uint16_t* puwDestination, uint16_t uwWidth,
                                     uint16_t uwHeight, uint32_t ulSourceSkip, uint32_t ulDestinationSkip,
                                     uint16_t uwWeight, uint16_t uwKeyColor, uint16_t uwTransparent);

// One run of source pixels mixed with a premultiplied colour (0xRRGGBB) at
// the given weight, written at the same size, doubled (_200: 2 x 2 blocks,
// the second row one destination pitch further) or halved (_050: count / 2
// pixels from the even source pixels).
using KWSpanMixer = void (*)(uint16_t* puwSource, uint16_t* puwDestination, uint32_t ulDestinationPitch,
                             uint32_t ulCount, uint32_t ulColor, uint32_t ulWeight);
void AsmMMXDrawAlphaConstantHorizontalLine15(uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
void AsmMMXDrawAlphaConstantHorizontalLine16(uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
void AsmMMXDrawAlphaConstantHorizontalLine15_200(uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
void AsmMMXDrawAlphaConstantHorizontalLine16_200(uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
void AsmMMXDrawAlphaConstantHorizontalLine15_050(uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
void AsmMMXDrawAlphaConstantHorizontalLine16_050(uint16_t*, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t);
