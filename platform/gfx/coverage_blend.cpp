#include "platform/gfx/coverage_blend.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gfx {
namespace {

// Two channels side by side in 16-bit lanes, blended at once. x / 255 for
// x below 65535 is (x + 1 + (x >> 8)) >> 8, and no lane comes near that.
uint32_t MixTwoChannels(uint32_t under, uint32_t over, uint32_t alpha) {
  const uint32_t x = under * (255 - alpha) + over * alpha + 0x007F007F;
  return ((x + 0x00010001 + ((x >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

Color MixPixel(Color under, Color over, uint32_t alpha) {
  constexpr uint32_t kEven = 0x00FF00FF;
  return MixTwoChannels(under & kEven, over & kEven, alpha) |
         MixTwoChannels((under >> 8) & kEven, (over >> 8) & kEven, alpha) << 8;
}

}  // namespace

void BlendByCoverage(Color* pixels, const uint8_t* coverage, int count, Color over) {
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i bias = _mm_set1_epi16(127);
  const __m128i one = _mm_set1_epi16(1);
  const __m128i overLanes = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(over)), zero);
  // Two pixels' channels in 16-bit lanes, each pixel with its own alpha.
  auto mix = [&](__m128i under, __m128i alpha) {
    const __m128i x =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(under, _mm_sub_epi16(full, alpha)),
                                    _mm_mullo_epi16(overLanes, alpha)),
                      bias);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
  };
  for (; i + 4 <= count; i += 4) {
    uint32_t four = 0;
    std::memcpy(&four, coverage + i, sizeof four);
    if (four == 0) continue;  // the gaps between and around strokes
    __m128i alpha = _mm_cvtsi32_si128(static_cast<int>(four));
    alpha = _mm_unpacklo_epi8(alpha, alpha);
    alpha = _mm_unpacklo_epi16(alpha, alpha);  // each pixel's alpha in its four bytes
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    const __m128i low = mix(_mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi8(alpha, zero));
    const __m128i high = mix(_mm_unpackhi_epi8(under, zero), _mm_unpackhi_epi8(alpha, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) {
    if (coverage[i]) pixels[i] = MixPixel(pixels[i], over, coverage[i]);
  }
}

}  // namespace gfx
