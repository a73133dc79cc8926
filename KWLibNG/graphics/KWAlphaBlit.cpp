/*
 * Mixes 15-bit and 16-bit pixels under an alpha surface, a constant weight or a key colour, at
 * equal size or stretched. The blit kernels are templates put together from a pixel layout, a
 * weight rule and a mix; a walk feeds them source, alpha and destination pixels and stores what
 * they answer. DirectWalk takes the bytes skipped after a row, StretchWalk takes whole pitches, so
 * the two families are not called alike. Macros stamp out the named members, and Find maps flag
 * bits to them through constant tables. No state is kept between calls.
 */
#include "KWAlphaBlit.h"

#include <cmath>
#include <cstring>
#include <type_traits>

// Every product below fits 16 bits (a channel of at most 0xFC times a weight
// of at most 256), so the arithmetic is written on 16-bit values: the
// compiler then mixes eight pixels per vector register.

namespace
{

// The 32-bit unsigned parameters keep the product out of signed int, where two promoted 16-bit
// values could overflow; the cast then cuts it to 16 bits. The largest channel product, 0xFC * 256
// = 64512, still fits.
inline uint16_t Mul(uint32_t ulA, uint32_t ulB) { return static_cast<uint16_t>(ulA * ulB); }
inline uint16_t Sum(uint32_t ulA, uint32_t ulB) { return static_cast<uint16_t>(ulA + ulB); }

// Steps a pixel pointer by bytes, not pixels, because skips are given in bytes. Byte takes over
// the const of T so that one template serves source and destination.
template <typename T>
inline T* Advance(T* p, uint32_t ulBytes)
{
    using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(p) + ulBytes);
}

// The two pixel layouts. Channels expand to 8 bits with zero low bits; the
// stretched mixing cuts each product to the field's own width instead.
struct Layout15
{
    // Green field 31 with red and blue 0. The stretched constant and keying kernels use this value
    // as their key without asking the caller.
    static constexpr uint16_t kDefaultKey = 0x03E0;
    static constexpr uint32_t kGreenMask = 0xF8;
    static constexpr uint32_t kGreenCut = 11;  // shift cutting an 8-bit product to the green field
    static constexpr uint32_t kGreenK = 32;    // green field to 8 bits in the span mixers
    static uint16_t R8(uint16_t p) { return static_cast<uint16_t>((p >> 7) & 0xF8); }
    static uint16_t G8(uint16_t p) { return static_cast<uint16_t>((p >> 2) & 0xF8); }
    static uint16_t B8(uint16_t p) { return static_cast<uint16_t>((p << 3) & 0xF8); }
    static uint16_t Pack8(uint16_t r, uint16_t g, uint16_t b)
    {
        // Masking before the shifts drops the low bits a mix leaves behind; without it the
        // remainder of red or green would spill into the next field.
        return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | ((b & 0xF8) >> 3));
    }
    static uint16_t RF(uint16_t p) { return static_cast<uint16_t>((p >> 10) & 0x1F); }
    static uint16_t GF(uint16_t p) { return static_cast<uint16_t>((p >> 5) & 0x1F); }
    static uint16_t BF(uint16_t p) { return static_cast<uint16_t>(p & 0x1F); }
    static constexpr uint16_t kGreenFieldMask = 0x1F;
    static uint16_t PackFields(uint16_t r, uint16_t g, uint16_t b)
    {
        return static_cast<uint16_t>(((r & 0x1F) << 10) | ((g & 0x1F) << 5) | (b & 0x1F));
    }
};

struct Layout16
{
    static constexpr uint16_t kDefaultKey = 0x07C0;
    static constexpr uint32_t kGreenMask = 0xFC;
    // Green has six bits here, hence the mask 0xFC, the shift of 10 (0xFC * 256 = 64512 becomes
    // 63) and the factor 64 (255 * 64 = 16320, shifted by 8, is 63).
    static constexpr uint32_t kGreenCut = 10;
    static constexpr uint32_t kGreenK = 64;
    static uint16_t R8(uint16_t p) { return static_cast<uint16_t>((p >> 8) & 0xF8); }
    static uint16_t G8(uint16_t p) { return static_cast<uint16_t>((p >> 3) & 0xFC); }
    static uint16_t B8(uint16_t p) { return static_cast<uint16_t>((p << 3) & 0xF8); }
    static uint16_t Pack8(uint16_t r, uint16_t g, uint16_t b)
    {
        return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
    }
    static uint16_t RF(uint16_t p) { return static_cast<uint16_t>(p >> 11); }
    static uint16_t GF(uint16_t p) { return static_cast<uint16_t>((p >> 5) & 0x3F); }
    static uint16_t BF(uint16_t p) { return static_cast<uint16_t>(p & 0x1F); }
    static constexpr uint16_t kGreenFieldMask = 0x3F;
    static uint16_t PackFields(uint16_t r, uint16_t g, uint16_t b)
    {
        return static_cast<uint16_t>(((r & 0x1F) << 11) | ((g & 0x3F) << 5) | (b & 0x1F));
    }
};

// ---- Weights from the alpha pixel ----
enum class Channel
{
    kRed,
    kGreen,
    kBlue
};

template <class L, Channel C>
inline uint16_t Expanded(uint16_t q)
{
    if constexpr (C == Channel::kRed)
        return L::R8(q);
    else if constexpr (C == Channel::kGreen)
        return L::G8(q);
    else
        return L::B8(q);
}

// The channel's 8-bit expansion.
template <class L, Channel C>
struct PlainWeight
{
    // The second argument is the cap, unused here but kept so that a kernel can call Get the same
    // way for each rule. The strongest alpha gives 248 of 256 (252 for 16-bit green), so a share
    // of the other side stays in the mix.
    static uint16_t Get(uint16_t q, uint16_t) { return Expanded<L, C>(q); }
};

// The stretching green routines weigh by the top five bits only.
template <class L, Channel C>
struct PlainStretchWeight
{
    static uint16_t Get(uint16_t q, uint16_t) { return static_cast<uint16_t>(Expanded<L, C>(q) & 0xF8); }
};

// The five top bits doubled: a channel value of 16 or more is fully opaque.
template <class L, Channel C>
struct DoubledWeight
{
    static uint16_t Get(uint16_t q, uint16_t)
    {
        // Field 15 gives 240 and field 16 gives 256, which is held at 255. The destination's
        // remaining share of 1 in 256 is then lost in the shift, since a channel is 0xFC at most.
        const uint16_t uw = static_cast<uint16_t>((Expanded<L, C>(q) >> 3) << 4);
        return uw < 255 ? uw : 255;
    }
};

template <class L, Channel C>
struct CappedWeight
{
    // The expansion is 0xFC at most, so a larger cap changes nothing and the weight stays within
    // the 256 that MixChannel allows. A cap of 0 leaves the destination's colour as it is.
    static uint16_t Get(uint16_t q, uint16_t uwCap)
    {
        const uint16_t uw = Expanded<L, C>(q);
        return uw < uwCap ? uw : uwCap;
    }
};

// ---- Mixing of one pixel ----
enum class Mix
{
    kNormal,    // the weight is the source's share
    kInverted,  // the weight is the destination's share
    kNoSource   // the destination darkened by the weight
};

// Returns one channel, in 8 bits with a shift of 8 or in field width with a larger one. For d 200,
// s 104, weight 64 and shift 8, kNormal gives 150 + 26 = 176, kInverted 50 + 78 = 128 and
// kNoSource 50.
template <Mix M, uint32_t kShift>
inline uint16_t MixChannel(uint16_t uwD, uint16_t uwS, uint16_t uwA)
{
    // The weight must not pass 256, or this difference wraps to a huge share. Weight 0 gives 256
    // here, so the other side passes unchanged.
    const uint16_t uwInv = static_cast<uint16_t>(256 - uwA);
    if constexpr (M == Mix::kNormal)
        return static_cast<uint16_t>((Mul(uwD, uwInv) >> kShift) + (Mul(uwS, uwA) >> kShift));
    else if constexpr (M == Mix::kInverted)
        return static_cast<uint16_t>((Mul(uwD, uwA) >> kShift) + (Mul(uwS, uwInv) >> kShift));
    else
        return static_cast<uint16_t>(Mul(uwD, uwA) >> kShift);
}

// Equal sizes: the two products of a channel are added in 8 bits.
template <class L, Mix M>
inline uint16_t MixDirect(uint16_t s, uint16_t d, uint16_t a)
{
    return L::Pack8(MixChannel<M, 8>(L::R8(d), L::R8(s), a), MixChannel<M, 8>(L::G8(d), L::G8(s), a),
                    MixChannel<M, 8>(L::B8(d), L::B8(s), a));
}

// Stretched: each product is cut to the field's width before the addition.
template <class L, Mix M>
inline uint16_t MixStretched(uint16_t s, uint16_t d, uint16_t a)
{
    // Cutting first can lose a step against MixDirect: for d 200, s 104 and weight 64, 38400 >> 11
    // is 18 and 6656 >> 11 is 3, so the field ends at 21, where MixDirect packs 176 to 22.
    return L::PackFields(MixChannel<M, 11>(L::R8(d), L::R8(s), a),
                         MixChannel<M, L::kGreenCut>(L::G8(d), L::G8(s), a),
                         MixChannel<M, 11>(L::B8(d), L::B8(s), a));
}

// ---- Equal-size row walk ----
// Pixel(s, q, d) answers the new destination pixel (d itself to leave it).
template <class Pixel>
inline void DirectWalk(const uint16_t* puwS, uint16_t* puwD, const uint16_t* puwQ, uint32_t ulW, uint32_t ulH,
                       uint32_t ulSSkip, uint32_t ulDSkip, uint32_t ulQSkip, const Pixel& pixel)
{
    // The skips are what follows a row's pixels, in bytes. They are added to the row's own length,
    // so passing a full pitch here would run past the rows.
    const uint32_t ulRow = ulW * 2;
    for (uint32_t y = 0; y < ulH; ++y)
    {
        for (uint32_t x = 0; x < ulW; ++x)
            puwD[x] = pixel(puwS[x], puwQ[x], puwD[x]);
        // The three surfaces may differ in pitch. Kernels without an alpha surface pass the source
        // twice along with its skip.
        puwS = Advance(puwS, ulRow + ulSSkip);
        puwD = Advance(puwD, ulRow + ulDSkip);
        puwQ = Advance(puwQ, ulRow + ulQSkip);
    }
}

template <class L, class W, Mix M, bool kKeyed>
inline bool AlphaDirect(uint16_t* puwS, uint16_t* puwD, uint16_t* puwQ, uint32_t ulW, uint32_t ulH, uint32_t ulSSkip,
                        uint32_t ulDSkip, uint32_t ulQSkip, uint16_t uwKey, uint16_t uwCap)
{
    DirectWalk(puwS, puwD, puwQ, ulW, ulH, ulSSkip, ulDSkip, ulQSkip, [uwKey, uwCap](uint16_t s, uint16_t q, uint16_t d) {
        // The mix is done for key pixels too and then discarded, so the choice is between two
        // finished values instead of a branch around the work. With no key the test is compiled
        // away and uwKey is ignored.
        const uint16_t uwOut = MixDirect<L, M>(s, d, W::Get(q, uwCap));
        if constexpr (kKeyed)
            return s == uwKey ? d : uwOut;
        else
            return uwOut;
    });
    return true;
}

// ---- The stretching walk ----
inline uint32_t FloorCount(float f, uint32_t ulLimit)
{
    // Written as a negated comparison so that not-a-number, which is not greater than 0, also
    // gives 0.
    if (!(f > 0.0f))
        return 0;
    f = std::floor(f);
    // The limit is tested before the cast, because converting a float too large for uint32_t is
    // undefined. 2.7 with limit 100 gives 2, and infinity gives 100.
    return f >= static_cast<float>(ulLimit) ? ulLimit : static_cast<uint32_t>(f);
}

// Nearest-neighbour walk over n x m source pixels: only the first source
// pixel and row landing on a destination pixel and row are drawn, repeats
// copy the last value and whole rows. Pixel(s, q, d, out) answers false for
// a source pixel that draws nothing (the key); with kKeyed a key last value
// is not repeated. Writes stay inside the W x H destination rectangle.
template <bool kKeyed, class Pixel>
inline void StretchWalk(const uint16_t* puwS, const uint16_t* puwQ, uint16_t* puwD, uint16_t uwKey, uint32_t ulW,
                        uint32_t ulH, uint32_t ulSPitch, uint32_t ulDPitch, float fSX, float fSY, const Pixel& pixel)
{
    // The counts come from the destination size: 5 columns at scale 2.5 take 2 source pixels. A
    // scale of 0 or less gives 0 and nothing is drawn.
    const uint32_t ulN = KWAlpha::StretchSourceCount(ulW, fSX);
    const uint32_t ulM = KWAlpha::StretchSourceCount(ulH, fSY);
    // Pitches are whole rows in bytes. An odd bit is dropped and the rest halved, because the
    // pointers step by 16-bit pixels.
    const size_t ulSStep = (ulSPitch & ~1u) / 2;
    const size_t ulDStep = (ulDPitch & ~1u) / 2;

    // Holds the fraction of a destination row covered so far. Carrying it on spreads uneven
    // scales: at 2.5 the source rows fill 2, 3, 2, 3 rows in turn.
    float fRY = 0.0f;
    uint32_t ulRow = 0;
    // A 64-bit -1 differs from any uint32_t row, so the first row is always drawn.
    int64_t slPreviousRow = -1;
    for (uint32_t r = 0; r < ulM && ulRow < ulH; ++r)
    {
        uint16_t* puwRow = puwD + ulRow * ulDStep;
        // When shrinking, several source rows fall on one destination row and the later ones are
        // passed over. Mixing them too would blend the same pixels again over the result of the
        // first.
        if (static_cast<int64_t>(ulRow) != slPreviousRow)
        {
            const uint16_t* puwSRow = puwS + r * ulSStep;
            // The alpha surface is stepped with the source's pitch, so both must share one layout
            // of rows.
            const uint16_t* puwQRow = puwQ + r * ulSStep;
            float fRX = 0.0f;
            uint32_t c = 0;
            int64_t slPreviousColumn = -1;
            uint16_t uwLast = 0;
            for (uint32_t n = 0; n < ulN && c < ulW; ++n)
            {
                if (static_cast<int64_t>(c) != slPreviousColumn)
                {
                    uint16_t uwOut;
                    // The callback sees the destination pixel before it is overwritten and sets
                    // uwOut only when it answers true. A false answer stores the key in uwLast as
                    // the mark for the repeat below.
                    if (pixel(puwSRow[n], puwQRow[n], puwRow[c], uwOut))
                    {
                        puwRow[c] = uwOut;
                        uwLast = uwOut;
                    }
                    else
                        uwLast = uwKey;
                    slPreviousColumn = c;
                }
                fRX += fSX;
                if (fRX >= 1.0f)
                {
                    // Extra columns this source pixel covers beyond its own. At scale 2.5 the
                    // first pixel leaves 1.5, one repeat, and a remainder of 0.5; the second
                    // reaches 3.0 and repeats twice, which makes five columns from two pixels.
                    const uint32_t ulK = FloorCount(fRX - 1.0f, ulW);
                    // Repeats take the finished value, not a new mix with the pixels beneath.
                    if (!(kKeyed && uwLast == uwKey))
                        for (uint32_t k = 1; k <= ulK && c + k < ulW; ++k)
                            puwRow[c + k] = uwLast;
                    // The position moves on even when the repeat was suppressed, so key pixels
                    // leave a gap of the right width.
                    c += ulK + 1;
                    fRX -= std::floor(fRX);
                }
            }
            slPreviousRow = ulRow;
        }
        fRY += fSY;
        if (fRY >= 1.0f)
        {
            const uint32_t ulK = FloorCount(fRY - 1.0f, ulH);
            // Copies the row just drawn in full width, pixels left untouched by the key included,
            // so the repeats need no second mix.
            for (uint32_t k = 1; k <= ulK && ulRow + k < ulH; ++k)
                std::memcpy(puwRow + k * ulDStep, puwRow, ulW * 2);
            ulRow += ulK + 1;
            fRY -= std::floor(fRY);
        }
    }
}

template <class L, class W, Mix M, bool kKeyed>
inline bool AlphaStretch(uint16_t* puwS, uint16_t* puwD, uint16_t* puwQ, uint16_t uwKey, uint32_t ulW, uint32_t ulH,
                         uint32_t ulSPitch, uint32_t ulDPitch, float fSX, float fSY, uint16_t uwCap)
{
    // The walk takes source, alpha, destination, while this kernel takes source, destination,
    // alpha; the pointers share a type, so a swap would compile.
    StretchWalk<kKeyed>(puwS, puwQ, puwD, uwKey, ulW, ulH, ulSPitch, ulDPitch, fSX, fSY,
                        [uwKey, uwCap](uint16_t s, uint16_t q, uint16_t d, uint16_t& uwOut) {
                            // Key pixels are turned away before the mix and leave uwOut unset. The
                            // unkeyed members pass 0 as the key, which this test ignores.
                            if (kKeyed && s == uwKey)
                                return false;
                            uwOut = MixStretched<L, M>(s, d, W::Get(q, uwCap));
                            return true;
                        });
    return true;
}

// ---- Constant alpha and keying kernels ----
template <class L, bool kKeyed>
inline bool ConstantDirect(uint16_t* puwS, uint16_t* puwD, uint32_t ulW, uint32_t ulH, uint32_t ulSSkip,
                           uint32_t ulDSkip, uint16_t uwWeight, uint16_t uwKey)
{
    // The source stands in for the alpha surface, and its value in that place is ignored. uwWeight
    // is the source's share and is not clamped here, so it must be 256 or less.
    DirectWalk(puwS, puwD, puwS, ulW, ulH, ulSSkip, ulDSkip, ulSSkip, [uwWeight, uwKey](uint16_t s, uint16_t, uint16_t d) {
        const uint16_t uwOut = MixDirect<L, Mix::kNormal>(s, d, uwWeight);
        // Equal pixels are left as they are, so no rounding loss creeps in.
        const bool bLeave = (kKeyed && s == uwKey) || s == d;
        // For example, field 31 on field 31 with weight 100 would give 151 + 96 = 247, which packs
        // to field 30.
        return bLeave ? d : uwOut;
    });
    return true;
}

template <class L>
inline bool ConstantStretch(uint16_t* puwS, uint16_t* puwD, uint16_t uwWeight, uint32_t ulW, uint32_t ulH,
                            uint32_t ulSPitch, uint32_t ulDPitch, float fSX, float fSY)
{
    // The key is fixed to the layout's default, so this kernel has no opaque form. Equal pixels
    // get no special case here, unlike in ConstantDirect.
    StretchWalk<true>(puwS, puwS, puwD, L::kDefaultKey, ulW, ulH, ulSPitch, ulDPitch, fSX, fSY,
                      [uwWeight](uint16_t s, uint16_t, uint16_t d, uint16_t& uwOut) {
                          if (s == L::kDefaultKey)
                              return false;
                          uwOut = MixStretched<L, Mix::kNormal>(s, d, uwWeight);
                          return true;
                      });
    return true;
}

// Stretched keying darkens under the key colour instead of tinting.
template <class L>
inline bool KeyingStretch(uint16_t* puwS, uint16_t* puwD, uint32_t ulW, uint32_t ulH, uint32_t ulSPitch,
                          uint32_t ulDPitch, float fSX, float fSY, uint16_t uwKeyColor, uint16_t uwWeight)
{
    StretchWalk<true>(puwS, puwS, puwD, L::kDefaultKey, ulW, ulH, ulSPitch, ulDPitch, fSX, fSY,
                      [uwKeyColor, uwWeight](uint16_t s, uint16_t, uint16_t d, uint16_t& uwOut) {
                          // Tested first, so a default-key pixel draws nothing even when
                          // uwKeyColor has the same value.
                          if (s == L::kDefaultKey)
                              return false;
                          // The weight is the share the destination keeps: 256 leaves it as it is,
                          // 0 gives black, and 128 takes field 31 to 15. Pixels of any other
                          // colour are copied without mixing.
                          uwOut = s == uwKeyColor ? MixStretched<L, Mix::kNoSource>(s, d, uwWeight) : s;
                          return true;
                      });
    return true;
}

// Source pixels of the key colour become a blend of that colour and the destination. The weight is
// the key's share here, the opposite of the keying kernels that stretch or take a tint.
template <class L, bool kTransparent>
inline void KeyingDirect(uint16_t* puwS, uint16_t* puwD, uint32_t ulW, uint32_t ulH, uint32_t ulSSkip,
                         uint32_t ulDSkip, uint16_t uwWeight, uint16_t uwKey, uint16_t uwTransparent)
{
    // The key's share of each raw field, once per call.
    const uint16_t uwInv = static_cast<uint16_t>(256 - uwWeight);
    const uint16_t uwKR = Mul(L::RF(uwKey), uwWeight);
    const uint16_t uwKG = Mul(L::GF(uwKey), uwWeight);
    const uint16_t uwKB = Mul(L::BF(uwKey), uwWeight);
    DirectWalk(puwS, puwD, puwS, ulW, ulH, ulSSkip & ~1u, ulDSkip & ~1u, ulSSkip & ~1u,
               [=](uint16_t s, uint16_t, uint16_t d) {
                   // One shift after the sum loses less than a shift for each product: 31 on 31
                   // with weight 64 gives 5952 + 1984 = 7936, shifted back to 31.
                   const uint16_t uwTint = L::PackFields(static_cast<uint16_t>(Sum(Mul(L::RF(d), uwInv), uwKR) >> 8),
                                                         static_cast<uint16_t>(Sum(Mul(L::GF(d), uwInv), uwKG) >> 8),
                                                         static_cast<uint16_t>(Sum(Mul(L::BF(d), uwInv), uwKB) >> 8));
                   if (s == uwKey)
                       return uwTint;
                   // The key was tested before this, so it wins when both colours are the same
                   // value.
                   if (kTransparent && s == uwTransparent)
                       return d;
                   return s;
               });
}

template <class L>
inline bool ColoredKeying(uint16_t* puwS, uint16_t* puwD, uint32_t ulW, uint32_t ulH, uint32_t ulSSkip,
                          uint32_t ulDSkip, uint16_t uwWeight, uint16_t uwKey, uint16_t uwTint)
{
    // The tint's share, once per call, cut to the expansion's bits.
    const uint16_t uwInv = static_cast<uint16_t>(256 - uwWeight);
    // Here the tint gets what the weight leaves. With weight 192 a red field of 31 brings 248 * 64
    // >> 8 = 62, cut to 56.
    const uint16_t uwTR = (Mul(L::R8(uwTint), uwInv) >> 8) & 0xF8;
    const uint16_t uwTG = (Mul(L::G8(uwTint), uwInv) >> 8) & L::kGreenMask;
    const uint16_t uwTB = (Mul(L::B8(uwTint), uwInv) >> 8) & 0xF8;
    DirectWalk(puwS, puwD, puwS, ulW, ulH, ulSSkip, ulDSkip, ulSSkip, [=](uint16_t s, uint16_t, uint16_t d) {
        const uint16_t uwOut = L::Pack8(static_cast<uint16_t>((Mul(L::R8(d), uwWeight) >> 8) + uwTR),
                                        static_cast<uint16_t>((Mul(L::G8(d), uwWeight) >> 8) + uwTG),
                                        static_cast<uint16_t>((Mul(L::B8(d), uwWeight) >> 8) + uwTB));
        // The key colour is looked at first, so a key equal to the default key is tinted and not
        // left out.
        if (s == uwKey)
            return uwOut;
        return s == L::kDefaultKey ? d : s;
    });
    return true;
}

// ---- Span mixers ----
template <class L>
inline uint16_t SpanPixel(uint16_t f, uint32_t ulColor, uint32_t ulWeight)
{
    const uint32_t ulR = (ulColor >> 16) & 0xFF;
    const uint32_t ulG = (ulColor >> 8) & 0xFF;
    const uint32_t ulB = ulColor & 0xFF;
    // The weight acts on the pixel alone, so the colour must come already scaled to its own share.
    // Weight 128 with colour value 127 on field 31 gives 3968 + 4064 = 8032, field 31. A total
    // past the field's range is not clamped: PackFields masks it and the value wraps round.
    return L::PackFields(static_cast<uint16_t>(Sum(Mul(L::RF(f), ulWeight), Mul(ulR, 32)) >> 8),
                         static_cast<uint16_t>(Sum(Mul(L::GF(f), ulWeight), Mul(ulG, L::kGreenK)) >> 8),
                         static_cast<uint16_t>(Sum(Mul(L::BF(f), ulWeight), Mul(ulB, 32)) >> 8));
}

template <class L>
inline void SpanSame(uint16_t* puwS, uint16_t* puwD, uint32_t, uint32_t ulCount, uint32_t ulColor, uint32_t ulWeight)
{
    for (uint32_t i = 0; i < ulCount; ++i)
        puwD[i] = SpanPixel<L>(puwS[i], ulColor, ulWeight);
}

template <class L>
inline void SpanDouble(uint16_t* puwS, uint16_t* puwD, uint32_t ulPitch, uint32_t ulCount, uint32_t ulColor,
                       uint32_t ulWeight)
{
    // The second row lies one destination pitch below, given in bytes. Both rows must have room
    // for 2 * ulCount pixels.
    uint16_t* puwNext = puwD + (ulPitch & ~1u) / 2;
    for (uint32_t i = 0; i < ulCount; ++i)
    {
        const uint16_t uw = SpanPixel<L>(puwS[i], ulColor, ulWeight);
        puwD[2 * i] = puwD[2 * i + 1] = uw;
        puwNext[2 * i] = puwNext[2 * i + 1] = uw;
    }
}

template <class L>
inline void SpanHalf(uint16_t* puwS, uint16_t* puwD, uint32_t, uint32_t ulCount, uint32_t ulColor, uint32_t ulWeight)
{
    // ulCount counts source pixels, and every second one is used. A count of 5 writes 2 pixels,
    // from source 0 and 2.
    for (uint32_t i = 0; i < ulCount / 2; ++i)
        puwD[i] = SpanPixel<L>(puwS[2 * i], ulColor, ulWeight);
}

// The sums come in already multiplied, in field units times 256, and are added as they are; sums
// of 0 and weight 256 give the pixel's fields back.
template <class L>
inline uint16_t DoAlpha(uint16_t uwRedSum, uint16_t uwGreenSum, uint16_t uwBlueSum, uint16_t uwPixel, uint16_t uwWeight)
{
    return L::PackFields(static_cast<uint16_t>((L::RF(uwPixel) * uint32_t{uwWeight} + uwRedSum) >> 8),
                         static_cast<uint16_t>((L::GF(uwPixel) * uint32_t{uwWeight} + uwGreenSum) >> 8),
                         static_cast<uint16_t>((L::BF(uwPixel) * uint32_t{uwWeight} + uwBlueSum) >> 8));
}

using L15 = Layout15;
using L16 = Layout16;
constexpr Channel kR = Channel::kRed;
constexpr Channel kG = Channel::kGreen;
constexpr Channel kB = Channel::kBlue;

}  // namespace

namespace KWAlpha
{

// Depth 15 picks Layout15 and any other value Layout16. The clamp guards the subtraction from 256
// in MixChannel; from 256 up the result has the new colour's fields, and at 0 the old one's.
uint16_t BlendPixel(int16_t swDepth, uint16_t uwColor, uint16_t uwOld, uint32_t ulWeight)
{
    const uint16_t uwWeight = static_cast<uint16_t>(ulWeight < 256 ? ulWeight : 256);
    return swDepth == 15 ? MixDirect<L15, Mix::kNormal>(uwColor, uwOld, uwWeight)
                         : MixDirect<L16, Mix::kNormal>(uwColor, uwOld, uwWeight);
}

uint32_t StretchSourceCount(uint32_t ulExtent, float fScale)
{
    // Refuses zero, negative and not-a-number scales before the division. An extent of 100 at
    // scale 3 gives 33.
    if (!(fScale > 0.0f))
        return 0;
    // Counts are 16-bit, as every surface size.
    return FloorCount(static_cast<float>(ulExtent) / fScale, 0xFFFF);
}

// The direct members: name, layout, weight rule, mixing, key use.
#define KW_ALPHA_DIRECT(NAME, L, WEIGHT, C, MIX)                                                                     \
    bool NAME(uint16_t* s, uint16_t* d, uint16_t* q, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds, uint32_t qs) \
    {                                                                                                              \
        return AlphaDirect<L, WEIGHT<L, C>, MIX, false>(s, d, q, w, h, ss, ds, qs, 0, 0);                               \
    }
// The key arrives as the last argument. The final 0 is the cap, which the uncapped weight rules
// ignore.
#define KW_ALPHA_DIRECT_KEYED(NAME, L, WEIGHT, C, MIX)                                                          \
    bool NAME(uint16_t* s, uint16_t* d, uint16_t* q, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds, uint32_t qs, \
              uint16_t key)                                                                                   \
    {                                                                                                         \
        return AlphaDirect<L, WEIGHT<L, C>, MIX, true>(s, d, q, w, h, ss, ds, qs, key, 0);                         \
    }
#define KW_ALPHA_CLIPPED(NAME, L, C)                                                                         \
    bool NAME(uint16_t* s, uint16_t* d, uint16_t* q, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds, uint32_t qs, \
              uint16_t cap)                                                                                   \
    {                                                                                                         \
        return AlphaDirect<L, CappedWeight<L, C>, Mix::kNormal, false>(s, d, q, w, h, ss, ds, qs, 0, cap);   \
    }
// Key comes before cap. Both are uint16_t, so a swapped call compiles and draws wrongly.
#define KW_ALPHA_CLIPPED_KEYED(NAME, L, C)                                                                   \
    bool NAME(uint16_t* s, uint16_t* d, uint16_t* q, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds, uint32_t qs, \
              uint16_t key, uint16_t cap)                                                                     \
    {                                                                                                         \
        return AlphaDirect<L, CappedWeight<L, C>, Mix::kNormal, true>(s, d, q, w, h, ss, ds, qs, key, cap);  \
    }
// sp and dp are full pitches here, where the direct members take skips.
#define KW_ALPHA_STRETCH(NAME, L, WEIGHT, C, MIX)                                                                      \
    bool NAME(uint16_t* s, uint16_t* d, uint16_t* q, uint32_t w, uint32_t h, uint32_t sp, uint32_t dp, float fx,    \
              float fy)                                                                                              \
    {                                                                                                                \
        return AlphaStretch<L, WEIGHT<L, C>, MIX, false>(s, d, q, 0, w, h, sp, dp, fx, fy, 0);                           \
    }
// The key moves to fourth place, ahead of the sizes, so the keyed stretching signature is not the
// keyed direct one with scales added.
#define KW_ALPHA_STRETCH_KEYED(NAME, L, WEIGHT, C, MIX)                                                               \
    bool NAME(uint16_t* s, uint16_t* d, uint16_t* q, uint16_t key, uint32_t w, uint32_t h, uint32_t sp, uint32_t dp, \
              float fx, float fy)                                                                                   \
    {                                                                                                               \
        return AlphaStretch<L, WEIGHT<L, C>, MIX, true>(s, d, q, key, w, h, sp, dp, fx, fy, 0);                         \
    }

// The weight rule differs by channel. Uncapped keyed red and green members double the weight while
// keyed blue ones use it plain, so an alpha of 16 out of 31 weighs 255 in one and 128 in the
// other. The layout argument and the number in the name must agree, as nothing here checks them.
KW_ALPHA_DIRECT(BlitRedAlpha15, L15, PlainWeight, kR, Mix::kNormal)
KW_ALPHA_DIRECT(BlitRedAlpha16, L16, PlainWeight, kR, Mix::kNormal)
KW_ALPHA_DIRECT(BlitGreenAlpha15, L15, PlainWeight, kG, Mix::kNormal)
KW_ALPHA_DIRECT(BlitGreenAlpha16, L16, PlainWeight, kG, Mix::kNormal)
KW_ALPHA_DIRECT(BlitBlueAlpha15, L15, PlainWeight, kB, Mix::kNormal)
KW_ALPHA_DIRECT(BlitBlueAlpha16, L16, PlainWeight, kB, Mix::kNormal)
KW_ALPHA_DIRECT_KEYED(BlitRedAlphaTransparent15, L15, DoubledWeight, kR, Mix::kNormal)
KW_ALPHA_DIRECT_KEYED(BlitRedAlphaTransparent16, L16, DoubledWeight, kR, Mix::kNormal)
KW_ALPHA_DIRECT_KEYED(BlitGreenAlphaTransparent15, L15, DoubledWeight, kG, Mix::kNormal)
KW_ALPHA_DIRECT_KEYED(BlitGreenAlphaTransparent16, L16, DoubledWeight, kG, Mix::kNormal)
KW_ALPHA_DIRECT_KEYED(BlitBlueAlphaTransparent15, L15, PlainWeight, kB, Mix::kNormal)
KW_ALPHA_DIRECT_KEYED(BlitBlueAlphaTransparent16, L16, PlainWeight, kB, Mix::kNormal)
KW_ALPHA_DIRECT_KEYED(BlitBlueAlphaInvTransparent15, L15, PlainWeight, kB, Mix::kInverted)
KW_ALPHA_DIRECT_KEYED(BlitBlueAlphaInvTransparent16, L16, PlainWeight, kB, Mix::kInverted)
KW_ALPHA_DIRECT_KEYED(BlitBlueAlphaTransparentNoSource15, L15, PlainWeight, kB, Mix::kNoSource)
KW_ALPHA_DIRECT_KEYED(BlitBlueAlphaTransparentNoSource16, L16, PlainWeight, kB, Mix::kNoSource)

KW_ALPHA_CLIPPED(BlitClippedRedAlpha15, L15, kR)
KW_ALPHA_CLIPPED(BlitClippedRedAlpha16, L16, kR)
KW_ALPHA_CLIPPED(BlitClippedGreenAlpha15, L15, kG)
KW_ALPHA_CLIPPED(BlitClippedGreenAlpha16, L16, kG)
KW_ALPHA_CLIPPED(BlitClippedBlueAlpha15, L15, kB)
KW_ALPHA_CLIPPED(BlitClippedBlueAlpha16, L16, kB)
KW_ALPHA_CLIPPED_KEYED(BlitClippedRedAlphaTransparent15, L15, kR)
KW_ALPHA_CLIPPED_KEYED(BlitClippedRedAlphaTransparent16, L16, kR)
KW_ALPHA_CLIPPED_KEYED(BlitClippedGreenAlphaTransparent15, L15, kG)
KW_ALPHA_CLIPPED_KEYED(BlitClippedGreenAlphaTransparent16, L16, kG)
KW_ALPHA_CLIPPED_KEYED(BlitClippedBlueAlphaTransparent15, L15, kB)
KW_ALPHA_CLIPPED_KEYED(BlitClippedBlueAlphaTransparent16, L16, kB)

KW_ALPHA_STRETCH(BlitRedAlphaStretching15, L15, PlainWeight, kR, Mix::kNormal)
KW_ALPHA_STRETCH(BlitRedAlphaStretching16, L16, PlainWeight, kR, Mix::kNormal)
KW_ALPHA_STRETCH(BlitGreenAlphaStretching15, L15, PlainStretchWeight, kG, Mix::kNormal)
KW_ALPHA_STRETCH(BlitGreenAlphaStretching16, L16, PlainStretchWeight, kG, Mix::kNormal)
KW_ALPHA_STRETCH(BlitBlueAlphaStretching15, L15, PlainWeight, kB, Mix::kNormal)
KW_ALPHA_STRETCH(BlitBlueAlphaStretching16, L16, PlainWeight, kB, Mix::kNormal)
KW_ALPHA_STRETCH_KEYED(BlitRedAlphaTransparentStretching15, L15, DoubledWeight, kR, Mix::kNormal)
KW_ALPHA_STRETCH_KEYED(BlitRedAlphaTransparentStretching16, L16, DoubledWeight, kR, Mix::kNormal)
KW_ALPHA_STRETCH_KEYED(BlitGreenAlphaTransparentStretching15, L15, DoubledWeight, kG, Mix::kNormal)
KW_ALPHA_STRETCH_KEYED(BlitGreenAlphaTransparentStretching16, L16, DoubledWeight, kG, Mix::kNormal)
KW_ALPHA_STRETCH_KEYED(BlitBlueAlphaTransparentStretching15, L15, PlainWeight, kB, Mix::kNormal)
KW_ALPHA_STRETCH_KEYED(BlitBlueAlphaTransparentStretching16, L16, PlainWeight, kB, Mix::kNormal)
KW_ALPHA_STRETCH_KEYED(BlitBlueAlphaInvTransparentStretching15, L15, PlainWeight, kB, Mix::kInverted)
KW_ALPHA_STRETCH_KEYED(BlitBlueAlphaInvTransparentStretching16, L16, PlainWeight, kB, Mix::kInverted)
KW_ALPHA_STRETCH_KEYED(BlitBlueAlphaTransparentNoSourceStretching15, L15, PlainWeight, kB, Mix::kNoSource)
KW_ALPHA_STRETCH_KEYED(BlitBlueAlphaTransparentNoSourceStretching16, L16, PlainWeight, kB, Mix::kNoSource)

#undef KW_ALPHA_DIRECT
#undef KW_ALPHA_DIRECT_KEYED
#undef KW_ALPHA_CLIPPED
#undef KW_ALPHA_CLIPPED_KEYED
#undef KW_ALPHA_STRETCH
#undef KW_ALPHA_STRETCH_KEYED

bool BlitClippedAlphaStretching15(uint16_t* s, uint16_t* d, uint16_t* q, uint32_t w, uint32_t h, uint32_t sp,
                                  uint32_t dp, float fx, float fy, uint16_t uwCap)
{
    // Weighs by the blue channel under the cap and takes the default key itself, so the caller has
    // no key to give.
    return AlphaStretch<L15, CappedWeight<L15, kB>, Mix::kNormal, true>(s, d, q, L15::kDefaultKey, w, h, sp, dp, fx,
                                                                        fy, uwCap);
}

bool BlitClippedAlphaStretching16(uint16_t* s, uint16_t* d, uint16_t* q, uint32_t w, uint32_t h, uint32_t sp,
                                  uint32_t dp, float fx, float fy, uint16_t uwCap)
{
    return AlphaStretch<L16, CappedWeight<L16, kB>, Mix::kNormal, true>(s, d, q, L16::kDefaultKey, w, h, sp, dp, fx,
                                                                        fy, uwCap);
}

bool BlitAlphaStretching15(uint16_t* s, uint16_t* d, uint16_t* q, uint32_t w, uint32_t h, uint32_t sp, uint32_t dp,
                           float fx, float fy)
{
    return AlphaStretch<L15, PlainWeight<L15, kB>, Mix::kNormal, true>(s, d, q, L15::kDefaultKey, w, h, sp, dp, fx,
                                                                       fy, 0);
}

bool BlitAlphaConstantDirect15(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds,
                               uint16_t uwWeight)
{
    // The template argument switches the key test off, so the 0 is not a key and black pixels are
    // drawn.
    return ConstantDirect<L15, false>(s, d, w, h, ss, ds, uwWeight, 0);
}

bool BlitAlphaConstantDirect16(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds,
                               uint16_t uwWeight)
{
    return ConstantDirect<L16, false>(s, d, w, h, ss, ds, uwWeight, 0);
}

bool BlitAlphaConstantDirectTransparent15(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds,
                                          uint16_t uwWeight, uint16_t uwKey)
{
    return ConstantDirect<L15, true>(s, d, w, h, ss, ds, uwWeight, uwKey);
}

bool BlitAlphaConstantDirectTransparent16(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds,
                                          uint16_t uwWeight, uint16_t uwKey)
{
    return ConstantDirect<L16, true>(s, d, w, h, ss, ds, uwWeight, uwKey);
}

bool BlitAlphaConstantStretching15(uint16_t* s, uint16_t* d, uint16_t uwWeight, uint32_t w, uint32_t h, uint32_t sp,
                                   uint32_t dp, float fx, float fy)
{
    // Default-key pixels are left out, although the name and arguments do not show it.
    return ConstantStretch<L15>(s, d, uwWeight, w, h, sp, dp, fx, fy);
}

bool BlitAlphaConstantStretching16(uint16_t* s, uint16_t* d, uint16_t uwWeight, uint32_t w, uint32_t h, uint32_t sp,
                                   uint32_t dp, float fx, float fy)
{
    return ConstantStretch<L16>(s, d, uwWeight, w, h, sp, dp, fx, fy);
}

bool BlitAlphaKeyingStretching15(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t sp, uint32_t dp, float fx,
                                 float fy, uint16_t uwKeyColor, uint16_t uwWeight)
{
    // uwWeight is the share the destination keeps under the key colour, so a higher value darkens
    // less. AsmBlitAlphaKeying15 reads its weight the other way.
    return KeyingStretch<L15>(s, d, w, h, sp, dp, fx, fy, uwKeyColor, uwWeight);
}

bool BlitAlphaKeyingStretching16(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t sp, uint32_t dp, float fx,
                                 float fy, uint16_t uwKeyColor, uint16_t uwWeight)
{
    return KeyingStretch<L16>(s, d, w, h, sp, dp, fx, fy, uwKeyColor, uwWeight);
}

// The Transparent forms behave as the plain ones: default-key pixels are
// always left out by the stretched keying.
bool BlitAlphaKeyingStretchingTransparent15(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t sp,
                                            uint32_t dp, float fx, float fy, uint16_t uwKeyColor, uint16_t uwWeight)
{
    return KeyingStretch<L15>(s, d, w, h, sp, dp, fx, fy, uwKeyColor, uwWeight);
}

bool BlitAlphaKeyingStretchingTransparent16(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t sp,
                                            uint32_t dp, float fx, float fy, uint16_t uwKeyColor, uint16_t uwWeight)
{
    return KeyingStretch<L16>(s, d, w, h, sp, dp, fx, fy, uwKeyColor, uwWeight);
}

bool BlitColoredAlphaKeying15(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds,
                              uint16_t uwWeight, uint16_t uwKeyColor, uint16_t uwTint)
{
    // uwKeyColor selects the source pixels and uwTint is what they turn into, mixed with the
    // destination; uwWeight is again the destination's share.
    return ColoredKeying<L15>(s, d, w, h, ss, ds, uwWeight, uwKeyColor, uwTint);
}

bool BlitColoredAlphaKeying16(uint16_t* s, uint16_t* d, uint32_t w, uint32_t h, uint32_t ss, uint32_t ds,
                              uint16_t uwWeight, uint16_t uwKeyColor, uint16_t uwTint)
{
    return ColoredKeying<L16>(s, d, w, h, ss, ds, uwWeight, uwKeyColor, uwTint);
}

// ---- Dispatch tables ----
namespace
{

// Each helper fills one slot of the cell and leaves the other four null. Which slot is set tells
// the signature, so a routine must go through the helper of its own type.
constexpr Cell D(DirectRoutine p) { return Cell{p, nullptr, nullptr, nullptr, nullptr}; }
constexpr Cell DK(DirectKeyedRoutine p) { return Cell{nullptr, p, nullptr, nullptr, nullptr}; }
constexpr Cell S(StretchRoutine p) { return Cell{nullptr, nullptr, p, nullptr, nullptr}; }
constexpr Cell SK(StretchKeyedRoutine p) { return Cell{nullptr, nullptr, nullptr, p, nullptr}; }
constexpr Cell F(const char* psz) { return Cell{nullptr, nullptr, nullptr, nullptr, psz}; }

// The four cells of a row stand in the order Find computes: 15-bit direct, 15-bit stretched,
// 16-bit direct, 16-bit stretched. The row values leave out the depth bits and 0x8000, since Find
// strips them before comparing.
const Route kAlphaRoutes[] = {
    {0x0100,
     {F("Calling BlitRedAlpha15"), S(BlitRedAlphaStretching15), D(BlitRedAlpha16), S(BlitRedAlphaStretching16)}},
    {0x0101,
     {DK(BlitRedAlphaTransparent15), SK(BlitRedAlphaTransparentStretching15), DK(BlitRedAlphaTransparent16),
      SK(BlitRedAlphaTransparentStretching16)}},
    {0x0200,
     {F("BlitGreenAlpha15"), F("BlitGreenAlphaStretching15"), D(BlitGreenAlpha16), S(BlitGreenAlphaStretching16)}},
    {0x0201,
     {DK(BlitGreenAlphaTransparent15), SK(BlitGreenAlphaTransparentStretching15), DK(BlitGreenAlphaTransparent16),
      SK(BlitGreenAlphaTransparentStretching16)}},
    {0x0400,
     {F("BlitBlueAlpha15"), F("BlitBlueAlphaStretching15"), F("BlitBlueAlpha16"), F("BlitBlueAlphaStretching16")}},
    {0x0401,
     {DK(BlitBlueAlphaTransparent15), SK(BlitBlueAlphaTransparentStretching15), DK(BlitBlueAlphaTransparent16),
      SK(BlitBlueAlphaTransparentStretching16)}},
    {0x1101,
     {F("BlitRedAlphaInvTransparent15"), F("BlitRedAlphaInvTransparentStretching15"),
      F("BlitRedAlphaInvTransparent16"), F("BlitRedAlphaInvTransparentStretching16")}},
    {0x1201,
     {F("BlitGreenAlphaInvTransparent15"), F("BlitGreenAlphaInvTransparentStretching15"),
      F("BlitGreenAlphaInvTransparent16"), F("BlitGreenAlphaInvTransparentStretching16")}},
    {0x1401,
     {DK(BlitBlueAlphaInvTransparent15), SK(BlitBlueAlphaInvTransparentStretching15),
      DK(BlitBlueAlphaInvTransparent16), SK(BlitBlueAlphaInvTransparentStretching16)}},
    {0x2401,
     {DK(BlitBlueAlphaTransparentNoSource15), SK(BlitBlueAlphaTransparentNoSourceStretching15),
      DK(BlitBlueAlphaTransparentNoSource16), SK(BlitBlueAlphaTransparentNoSourceStretching16)}},
};

// The clipped entry point has only fatal entries, whatever the sizes.
const Route kClippedRoutes[] = {
    {0x0100,
     {F("BlitClippedRedAlpha15"), F("BlitClippedRedAlpha15"), F("BlitClippedRedAlpha16"),
      F("BlitClippedRedAlpha16")}},
    {0x0101,
     {F("BlitClippedRedAlphaTransparent15"), F("BlitClippedRedAlphaTransparent15"),
      F("BlitClippedRedAlphaTransparent16"), F("BlitClippedRedAlphaTransparent16")}},
    {0x0200,
     {F("BlitClippedGreenAlpha15"), F("BlitClippedGreenAlpha15"), F("BlitClippedGreenAlpha16"),
      F("BlitClippedGreenAlpha16")}},
    {0x0201,
     {F("BlitClippedGreenAlphaTransparent15"), F("BlitClippedGreenAlphaTransparent15"),
      F("BlitClippedGreenAlphaTransparent16"), F("BlitClippedGreenAlphaTransparent16")}},
    {0x0400,
     {F("BlitClippedBlueAlpha15"), F("BlitClippedBlueAlpha15"), F("BlitClippedBlueAlpha16"),
      F("BlitClippedBlueAlpha16")}},
    {0x0401,
     {F("BlitClippedBlueAlphaTransparent15"), F("BlitClippedBlueAlphaTransparent15"),
      F("BlitClippedBlueAlphaTransparent16"), F("BlitClippedBlueAlphaTransparent16")}},
};

// Turns flags into a cell. 0x28401 has depth 0x20000 and 0x8000 set, which gives column 3; the
// rest is 0x0401, so the main table yields BlitBlueAlphaTransparentStretching16.
template <size_t N>
const Cell* Find(const Route (&routes)[N], uint32_t ulFlags)
{
    const uint32_t ulDepth = ulFlags & 0x30000;
    // Exactly one depth bit must be set; none or both have no column.
    if (ulDepth != 0x10000 && ulDepth != 0x20000)
        return nullptr;
    // What is left must equal a row value in full, so one unknown bit is enough to find nothing.
    const uint32_t ulBits = ulFlags & ~(0x30000u | 0x8000u);
    const uint32_t ulColumn = (ulDepth == 0x20000 ? 2 : 0) + ((ulFlags & 0x8000) ? 1 : 0);
    for (const Route& route : routes)
        if (route.ulBits == ulBits)
            return &route.cells[ulColumn];
    return nullptr;
}

}  // namespace

// Null means that no row or depth fits. A cell with a name is a different answer and not null, so
// callers have to tell the two apart. The pointer leads into a constant table and stays valid.
const Cell* FindAlphaCell(uint32_t ulFlags) { return Find(kAlphaRoutes, ulFlags); }
const Cell* FindClippedAlphaCell(uint32_t ulFlags) { return Find(kClippedRoutes, ulFlags); }

}  // namespace KWAlpha

uint16_t do_alpha15(uint16_t uwRedSum, uint16_t uwGreenSum, uint16_t uwBlueSum, uint16_t uwPixel, uint16_t uwWeight)
{
    return DoAlpha<L15>(uwRedSum, uwGreenSum, uwBlueSum, uwPixel, uwWeight);
}

uint16_t do_alpha16(uint16_t uwRedSum, uint16_t uwGreenSum, uint16_t uwBlueSum, uint16_t uwPixel, uint16_t uwWeight)
{
    // The green sum is on the 0 to 63 scale here, so sums prepared for do_alpha15 do not fit.
    return DoAlpha<L16>(uwRedSum, uwGreenSum, uwBlueSum, uwPixel, uwWeight);
}

void AsmBlitAlphaKeying15(uint16_t* s, uint16_t* d, uint16_t w, uint16_t h, uint32_t ss, uint32_t ds,
                          uint16_t uwWeight, uint16_t uwKeyColor)
{
    KeyingDirect<L15, false>(s, d, w, h, ss, ds, uwWeight, uwKeyColor, 0);
}

void AsmBlitAlphaKeying16(uint16_t* s, uint16_t* d, uint16_t w, uint16_t h, uint32_t ss, uint32_t ds,
                          uint16_t uwWeight, uint16_t uwKeyColor)
{
    KeyingDirect<L16, false>(s, d, w, h, ss, ds, uwWeight, uwKeyColor, 0);
}

void AsmBlitAlphaKeying15Transparent(uint16_t* s, uint16_t* d, uint16_t w, uint16_t h, uint32_t ss, uint32_t ds,
                                     uint16_t uwWeight, uint16_t uwKeyColor, uint16_t uwTransparent)
{
    // Key colour first, transparent colour second; pixels of the second leave the destination as
    // it is.
    KeyingDirect<L15, true>(s, d, w, h, ss, ds, uwWeight, uwKeyColor, uwTransparent);
}

void AsmBlitAlphaKeying16Transparent(uint16_t* s, uint16_t* d, uint16_t w, uint16_t h, uint32_t ss, uint32_t ds,
                                     uint16_t uwWeight, uint16_t uwKeyColor, uint16_t uwTransparent)
{
    KeyingDirect<L16, true>(s, d, w, h, ss, ds, uwWeight, uwKeyColor, uwTransparent);
}

// p is passed on but not used, n counts pixels, c is the prescaled colour and a the share kept of
// s.
void AsmMMXDrawAlphaConstantHorizontalLine15(uint16_t* s, uint16_t* d, uint32_t p, uint32_t n, uint32_t c, uint32_t a)
{
    SpanSame<L15>(s, d, p, n, c, a);
}

void AsmMMXDrawAlphaConstantHorizontalLine16(uint16_t* s, uint16_t* d, uint32_t p, uint32_t n, uint32_t c, uint32_t a)
{
    SpanSame<L16>(s, d, p, n, c, a);
}

void AsmMMXDrawAlphaConstantHorizontalLine15_200(uint16_t* s, uint16_t* d, uint32_t p, uint32_t n, uint32_t c,
                                                 uint32_t a)
{
    // Here p matters: it is the destination's pitch in bytes and leads to the second row written.
    SpanDouble<L15>(s, d, p, n, c, a);
}

void AsmMMXDrawAlphaConstantHorizontalLine16_200(uint16_t* s, uint16_t* d, uint32_t p, uint32_t n, uint32_t c,
                                                 uint32_t a)
{
    SpanDouble<L16>(s, d, p, n, c, a);
}

void AsmMMXDrawAlphaConstantHorizontalLine15_050(uint16_t* s, uint16_t* d, uint32_t p, uint32_t n, uint32_t c,
                                                 uint32_t a)
{
    // n counts source pixels, so n / 2 pixels are written; p is ignored.
    SpanHalf<L15>(s, d, p, n, c, a);
}

void AsmMMXDrawAlphaConstantHorizontalLine16_050(uint16_t* s, uint16_t* d, uint32_t p, uint32_t n, uint32_t c,
                                                 uint32_t a)
{
    SpanHalf<L16>(s, d, p, n, c, a);
}
