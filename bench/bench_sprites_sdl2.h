// SDL 2's RLE blitter as the reference of the frame decoders; the SDL 2
// headers stay inside bench_sprites_sdl2.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SdlRleReference
{
public:
    // One colour-keyed, RLE-accelerated 5-6-5 surface per picture, and one
    // destination of the same size. False (with the reason) when SDL 2
    // cannot be had.
    bool Create(const std::vector<std::vector<uint16_t>>& pictures, int width, int height, uint16_t uwKey,
                std::string& strError);
    void Destroy();
    // Blits picture i onto the destination.
    bool Blit(size_t i);
    // A larger destination (a playfield) and blits at a place on it.
    bool SetPlayfield(int width, int height);
    bool BlitAt(size_t i, int x, int y);
    // Every picture blended at this alpha (0-255) besides its colour key.
    bool SetAlphaMod(uint8_t ubAlpha);
    // Fills the destination with one colour; reads it back.
    void FillDestination(uint16_t uw);
    std::vector<uint16_t> ReadDestination() const;

private:
    struct Impl;
    Impl* mpImpl = nullptr;
};
