// PixelRecolourer: the colour cache, the byte tables and the per-pixel recolour of a block.
// The encode table is built by searching, for each output byte, the first float linear value
// that the exact encoding (LinearToSrgb, scale, round) turns into that byte; a value is then
// encoded by its bucket's first byte and at most one step up, which is exact because a bucket
// (1/4096 of the linear range) never spans a whole output level (the steepest part of the
// curve, its linear foot, is 0.8 levels per bucket). Each bucket's byte and the place of its
// step are packed in one 32-bit entry, so that eight values are encoded with one gather: every
// bucket but the first lies within one binade, where floats order as their bit patterns do and
// differ by less than 2^23 of them, so the step is kept as a distance in bit patterns from the
// bucket's start.
#include "document/PixelRecolourer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QM_RECOLOUR_AVX2 1
#endif

namespace Quillmere {
namespace {

constexpr int kBuckets = 4096; // a power of two: value × kBuckets is exact in float
// Larger than any distance within a bucket (at most 2^23 − 1 bit patterns, in [1, 2) / 4096).
constexpr std::uint32_t kNoStep = 0xFFFFFFu;

// The bit pattern of bucket i's first value, i / kBuckets (exact).
inline std::uint32_t BucketStartBits(int bucket) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(bucket) *
                                        (1.0f / static_cast<float>(kBuckets)));
}

std::uint32_t ExactByte(float c) {
    const float s = LinearToSrgb(std::clamp(c, 0.0f, 1.0f));
    return static_cast<std::uint32_t>(std::clamp(255.0f * s, 0.0f, 255.0f) + 0.5f);
}

} // namespace

struct EncodeTable {
    // first[k]: the smallest float in [0, 1] that encodes to byte k or more (k = 1..255);
    // first[256] is +infinity so the step up never passes 255.
    std::array<float, 257> first{};
    std::uint32_t zeroByte = 0; // the byte of 0 and below
    // Bucket i ≥ 1: the byte of i / kBuckets in the low 8 bits; above them, how many float bit
    // patterns past i / kBuckets the byte steps up (kNoStep when it does not within the bucket).
    std::array<std::uint32_t, kBuckets + 1> packed{};
    // Where the first bucket's byte steps up (it spans many binades: compared as a float).
    float firstBucketStep = 0.0f;
};

struct ByteTables {
    std::array<float, 256> linear{};   // SrgbToLinear(v / 255)
    std::array<float, 256> negative{}; // SrgbToLinear(1 - v / 255): the sRGB negative
};

namespace {

const EncodeTable& Encoding() {
    static const EncodeTable table = [] {
        EncodeTable t;
        const std::uint32_t zero = std::bit_cast<std::uint32_t>(0.0f);
        const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
        for (std::uint32_t k = 1; k <= 255; ++k) {
            // Non-negative floats order as their bit patterns do: bisect on the patterns.
            std::uint32_t lo = zero, hi = one; // ExactByte(lo) < k <= ExactByte(hi)
            while (hi - lo > 1) {
                const std::uint32_t mid = lo + (hi - lo) / 2;
                if (ExactByte(std::bit_cast<float>(mid)) >= k)
                    hi = mid;
                else
                    lo = mid;
            }
            t.first[k] = std::bit_cast<float>(hi);
        }
        t.first[0] = 0.0f;
        t.first[256] = std::numeric_limits<float>::infinity();
        for (int i = 0; i <= kBuckets; ++i) {
            const std::uint32_t start =
                ExactByte(static_cast<float>(i) / static_cast<float>(kBuckets));
            const float next = t.first[start + 1u]; // above i / kBuckets
            const std::uint64_t distance =
                next == std::numeric_limits<float>::infinity()
                    ? kNoStep
                    : std::bit_cast<std::uint32_t>(next) - BucketStartBits(i);
            t.packed[i] =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(distance, kNoStep)) << 8 | start;
            if (i == 0) {
                t.zeroByte = start;
                t.firstBucketStep = next;
            }
        }
        return t;
    }();
    return table;
}

const ByteTables& Bytes() {
    static const ByteTables tables = [] {
        ByteTables t;
        for (int v = 0; v < 256; ++v) {
            const float c = static_cast<float>(v) / 255.0f;
            t.linear[v] = SrgbToLinear(c);
            t.negative[v] = SrgbToLinear(1.0f - c);
        }
        return t;
    }();
    return tables;
}

inline std::uint32_t Encode(const EncodeTable& t, float c) {
    if (!(c > 0.0f)) return t.zeroByte;
    if (c >= 1.0f) return 255;
    const int bucket = static_cast<int>(c * static_cast<float>(kBuckets));
    const std::uint32_t entry = t.packed[bucket];
    const bool up = bucket == 0
                        ? c >= t.firstBucketStep
                        : std::bit_cast<std::uint32_t>(c) - BucketStartBits(bucket) >= entry >> 8;
    return (entry & 0xFFu) + (up ? 1u : 0u);
}

#ifdef QM_RECOLOUR_AVX2
// Eight opaque pixels at once: the same operations, in the same order, as ModeOutput and
// Encode, so every lane ends exactly as the one-pixel path would (vector adds, multiplies,
// divides and square roots round as the scalar ones do). Only AVX2 is enabled, not FMA nor
// AVX-512 (which brings FMA): a fused multiply-add would round differently.
// Clamping by max then min equals std::clamp for every value but -0 (kept by std::clamp, made
// +0 here), which both encode alike.
struct Vec {
    __m256 r, g, b;
};

[[gnu::target("avx2")]] inline __m256 Clamp01x8(__m256 v) {
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}
[[gnu::target("avx2")]] inline __m256 Lerp8(__m256 x, __m256 y, __m256 t) {
    return _mm256_add_ps(x, _mm256_mul_ps(_mm256_sub_ps(y, x), t));
}
[[gnu::target("avx2")]] inline __m256 Lerp8(float x, float y, __m256 t) {
    return Lerp8(_mm256_set1_ps(x), _mm256_set1_ps(y), t);
}
[[gnu::target("avx2")]] inline __m256 Luminance8(const Vec& c) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.7152f), c.g),
                                       _mm256_mul_ps(_mm256_set1_ps(0.2126f), c.r)),
                         _mm256_mul_ps(_mm256_set1_ps(0.0722f), c.b));
}
[[gnu::target("avx2")]] inline Vec Lerp8(const LinearRgb& x, const LinearRgb& y, __m256 t) {
    return {Lerp8(x.r, y.r, t), Lerp8(x.g, y.g, t), Lerp8(x.b, y.b, t)};
}
[[gnu::target("avx2")]] inline Vec PassThrough8(const Vec& target, const Vec& towards, __m256 e,
                                                float factor) {
    const __m256 f = _mm256_mul_ps(
        Clamp01x8(_mm256_mul_ps(_mm256_sub_ps(e, _mm256_set1_ps(0.05f)), _mm256_set1_ps(3.0f))),
        _mm256_set1_ps(factor));
    return {Lerp8(target.r, towards.r, f), Lerp8(target.g, towards.g, f),
            Lerp8(target.b, towards.b, f)};
}

[[gnu::target("avx2")]] inline __m256i Encode8(const EncodeTable& t, __m256 c) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 inside =
        _mm256_and_ps(_mm256_cmp_ps(c, zero, _CMP_GT_OQ), _mm256_cmp_ps(c, one, _CMP_LT_OQ));
    // Lanes outside (0, 1) look up bucket 0 and are replaced below.
    const __m256i bucket = _mm256_and_si256(
        _mm256_cvttps_epi32(_mm256_mul_ps(c, _mm256_set1_ps(static_cast<float>(kBuckets)))),
        _mm256_castps_si256(inside));
    const __m256i entry =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.packed.data()), bucket, 4);
    // The distance past the bucket's start, in bit patterns, against the step's (both below
    // 2^24, so the signed compare is right); the first bucket compares the float itself.
    const __m256i start = _mm256_castps_si256(
        _mm256_mul_ps(_mm256_cvtepi32_ps(bucket), _mm256_set1_ps(1.0f / kBuckets)));
    const __m256i distance = _mm256_sub_epi32(_mm256_castps_si256(c), start);
    const __m256i stepAt = _mm256_srli_epi32(entry, 8);
    const __m256i upInside =
        _mm256_cmpgt_epi32(distance, _mm256_sub_epi32(stepAt, _mm256_set1_epi32(1)));
    const __m256i upFirst =
        _mm256_castps_si256(_mm256_cmp_ps(c, _mm256_set1_ps(t.firstBucketStep), _CMP_GE_OQ));
    const __m256i up =
        _mm256_blendv_epi8(upInside, upFirst, _mm256_cmpeq_epi32(bucket, _mm256_setzero_si256()));
    const __m256i k = _mm256_sub_epi32(_mm256_and_si256(entry, _mm256_set1_epi32(0xFF)), up);
    const __m256i low = _mm256_set1_epi32(static_cast<int>(t.zeroByte)),
                  high = _mm256_set1_epi32(255);
    const __m256i above = _mm256_castps_si256(_mm256_cmp_ps(c, one, _CMP_GE_OQ));
    const __m256i outside = _mm256_blendv_epi8(low, high, above);
    return _mm256_blendv_epi8(outside, k, _mm256_castps_si256(inside));
}

[[gnu::target("avx2")]] inline __m256i RecolourEight(__m256i p, const ModeRamp& ramp,
                                                     const ByteTables& bytes,
                                                     const EncodeTable& encoding) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i ri = _mm256_and_si256(_mm256_srli_epi32(p, 16), byte);
    const __m256i gi = _mm256_and_si256(_mm256_srli_epi32(p, 8), byte);
    const __m256i bi = _mm256_and_si256(p, byte);
    const Vec src{_mm256_i32gather_ps(bytes.linear.data(), ri, 4),
                  _mm256_i32gather_ps(bytes.linear.data(), gi, 4),
                  _mm256_i32gather_ps(bytes.linear.data(), bi, 4)};
    const __m256 y = Luminance8(src);
    const __m256 dg = _mm256_sub_ps(src.g, y), dr = _mm256_sub_ps(src.r, y),
                 db = _mm256_sub_ps(src.b, y);
    const __m256 e = _mm256_sqrt_ps(_mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(dg, dg), _mm256_mul_ps(dr, dr)), _mm256_mul_ps(db, db)));
    Vec o{};
    switch (ramp.mode) {
    case ReadingMode::SmartInvert: {
        using ModeMath::kSmartBridgeSpan, ModeMath::kSmartDarkSpan, ModeMath::kSmartDarkStart,
            ModeMath::kSmartLightEnd;
        const __m256 tDark = Clamp01x8(_mm256_div_ps(
            _mm256_sub_ps(y, _mm256_set1_ps(kSmartDarkStart)), _mm256_set1_ps(kSmartDarkSpan)));
        const __m256 tBridge = _mm256_div_ps(_mm256_sub_ps(y, _mm256_set1_ps(kSmartLightEnd)),
                                             _mm256_set1_ps(kSmartBridgeSpan));
        const __m256 tLight = Clamp01x8(_mm256_div_ps(y, _mm256_set1_ps(kSmartLightEnd)));
        const __m256 dark = _mm256_cmp_ps(y, _mm256_set1_ps(kSmartDarkStart), _CMP_GT_OQ);
        const __m256 bridge = _mm256_cmp_ps(y, _mm256_set1_ps(kSmartLightEnd), _CMP_GT_OQ);
        const __m256 rgLower =
            _mm256_blendv_ps(Lerp8(ramp.siLightFrom, ramp.siLightTo, tLight),
                             Lerp8(ramp.siLightTo, ramp.siDarkFrom, tBridge), bridge);
        const __m256 bLower =
            _mm256_blendv_ps(Lerp8(ramp.siLightFromB, ramp.siLightToB, tLight),
                             Lerp8(ramp.siLightToB, ramp.siDarkFromB, tBridge), bridge);
        const __m256 rg =
            _mm256_blendv_ps(rgLower, Lerp8(ramp.siDarkFrom, ramp.siDarkTo, tDark), dark);
        const __m256 b =
            _mm256_blendv_ps(bLower, Lerp8(ramp.siDarkFromB, ramp.siDarkToB, tDark), dark);
        o = PassThrough8({rg, rg, b}, src, e, 0.85f);
        break;
    }
    case ReadingMode::Sepia: {
        const LinearRgb& paper = ramp.sepiaPaper;
        const Vec tinted{_mm256_mul_ps(_mm256_set1_ps(paper.r), src.r),
                         _mm256_mul_ps(_mm256_set1_ps(paper.g), src.g),
                         _mm256_mul_ps(_mm256_set1_ps(paper.b), src.b)};
        o = PassThrough8(Lerp8(ramp.sepiaDark, paper, Clamp01x8(y)), tinted, e, 1.0f);
        break;
    }
    default:
        if (ramp.darkPage) {
            const Vec negative{_mm256_i32gather_ps(bytes.negative.data(), ri, 4),
                               _mm256_i32gather_ps(bytes.negative.data(), gi, 4),
                               _mm256_i32gather_ps(bytes.negative.data(), bi, 4)};
            o = PassThrough8(Lerp8(ramp.page, ramp.ink, Clamp01x8(Luminance8(negative))), src, e,
                             0.85f);
        } else {
            o = PassThrough8(Lerp8(ramp.ink, ramp.page, Clamp01x8(y)), src, e, 0.85f);
        }
    }
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_set1_epi32(static_cast<int>(0xFF000000u)),
                        _mm256_slli_epi32(Encode8(encoding, o.r), 16)),
        _mm256_or_si256(_mm256_slli_epi32(Encode8(encoding, o.g), 8), Encode8(encoding, o.b)));
}

[[gnu::target("avx2")]] void RecolourEight(const std::uint32_t* in, std::uint32_t* out,
                                           const ModeRamp& ramp, const ByteTables& bytes,
                                           const EncodeTable& encoding) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), RecolourEight(p, ramp, bytes, encoding));
}

// Whole groups of eight opaque pixels from the start of `pixels`, without the cache; stops at
// the first group holding a translucent pixel. Returns how many pixels it recoloured.
[[gnu::target("avx2")]] int RecolourOpaqueRun(std::uint8_t* pixels, int count, const ModeRamp& ramp,
                                              const ByteTables& bytes,
                                              const EncodeTable& encoding) {
    const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + static_cast<std::ptrdiff_t>(x) * 4);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(p, alphaBits), alphaBits);
        if (_mm256_movemask_epi8(opaque) != -1) break;
        _mm256_storeu_si256(at, RecolourEight(p, ramp, bytes, encoding));
    }
    return x;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

} // namespace

std::uint8_t EncodeLinearToByte(float c) {
    return static_cast<std::uint8_t>(Encode(Encoding(), c));
}

PixelRecolourer::PixelRecolourer(const ReadingModeInfo* info, ReadingMode mode)
    : mode(mode), active(info != nullptr && mode != ReadingMode::Original), bytes(&Bytes()),
      encoding(&Encoding()) {
    if (active) ramp = MakeModeRamp(*info, mode);
#ifdef QM_RECOLOUR_AVX2
    if (active && mode != ReadingMode::FullInvert && HasAvx2()) lanes = 8;
#endif
}

std::uint32_t PixelRecolourer::Recolour(std::uint32_t p) const {
    const std::uint32_t alpha = p >> 24;
    if (alpha == 255) {
        if (mode == ReadingMode::FullInvert) return p ^ 0x00FFFFFFu; // 255 − v per channel
        const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const LinearRgb src{bytes->linear[r], bytes->linear[g], bytes->linear[b]};
        const LinearRgb negative{bytes->negative[r], bytes->negative[g], bytes->negative[b]};
        const LinearRgb out = ModeOutput(src, negative, ramp);
        return 0xFF000000u | (Encode(*encoding, out.r) << 16) | (Encode(*encoding, out.g) << 8) |
               Encode(*encoding, out.b);
    }
    // Translucent pixels (rare: rendered tiles are opaque) take the single-colour transform.
    const float a = static_cast<float>(alpha) / 255.0f;
    const float k = a > 0.0f ? 1.0f / a : 0.0f;
    const ColorF4 src{static_cast<float>((p >> 16) & 0xFF) / 255.0f * k,
                      static_cast<float>((p >> 8) & 0xFF) / 255.0f * k,
                      static_cast<float>(p & 0xFF) / 255.0f * k, a};
    const ColorF4 out = TransformByRamp(src, ramp);
    auto pack = [a](float c) {
        return static_cast<std::uint32_t>(std::clamp(a * 255.0f * c, 0.0f, 255.0f) + 0.5f);
    };
    return (alpha << 24) | (pack(out.r) << 16) | (pack(out.g) << 8) | pack(out.b);
}

void PixelRecolourer::Run(std::uint8_t* pixels, int count) {
    if (!active || !pixels) return;
    // The first pixels of a run go through the colour cache; if nearly all of them were new
    // colours (a photograph), the rest of the run skips the cache and is computed eight at a
    // time straight from the pixels.
    constexpr int kProbe = 64;
    const int probe = std::min(count, kProbe);
    [[maybe_unused]] const int misses = RunCached(pixels, probe);
    int x = probe;
#ifdef QM_RECOLOUR_AVX2
    while (lanes == 8 && misses > kProbe * 3 / 4 && count - x >= 8) {
        x += RecolourOpaqueRun(pixels + static_cast<std::ptrdiff_t>(x) * 4, count - x, ramp, *bytes,
                               *encoding);
        // A group with a translucent pixel goes through the cache, then the run goes on.
        const int rest = std::min(8, count - x);
        RunCached(pixels + static_cast<std::ptrdiff_t>(x) * 4, rest);
        x += rest;
    }
#endif
    RunCached(pixels + static_cast<std::ptrdiff_t>(x) * 4, count - x);
}

int PixelRecolourer::RunCached(std::uint8_t* pixels, int count) {
    // Opaque colours the cache does not know wait in a batch of eight, computed together;
    // anything else is done at once.
    std::array<std::uint32_t, 8> batch{};
    std::array<int, 8> where{};
    int waiting = 0, misses = 0;
    auto remember = [this](std::uint32_t p, std::uint32_t q) {
        const std::uint32_t slot = (p ^ (p >> 8) ^ (p >> 16)) & (kSlots - 1);
        keys[slot] = p;
        values[slot] = q;
    };
    for (int x = 0; x < count; ++x) {
        std::uint8_t* at = pixels + static_cast<std::ptrdiff_t>(x) * 4;
        std::uint32_t p;
        std::memcpy(&p, at, 4);
        const std::uint32_t slot = (p ^ (p >> 8) ^ (p >> 16)) & (kSlots - 1);
        if (keys[slot] == p) {
            std::memcpy(at, &values[slot], 4);
            continue;
        }
        ++misses;
        if (lanes > 0 && (p >> 24) == 255) {
            batch[waiting] = p;
            where[waiting] = x;
            if (++waiting < lanes) continue;
#ifdef QM_RECOLOUR_AVX2
            std::array<std::uint32_t, 8> done{};
            RecolourEight(batch.data(), done.data(), ramp, *bytes, *encoding);
            for (int i = 0; i < lanes; ++i) {
                remember(batch[i], done[i]);
                std::memcpy(pixels + static_cast<std::ptrdiff_t>(where[i]) * 4, &done[i], 4);
            }
#endif
            waiting = 0;
            continue;
        }
        const std::uint32_t q = Recolour(p);
        remember(p, q);
        std::memcpy(at, &q, 4);
    }
    for (int i = 0; i < waiting; ++i) {
        const std::uint32_t q = Recolour(batch[i]);
        remember(batch[i], q);
        std::memcpy(pixels + static_cast<std::ptrdiff_t>(where[i]) * 4, &q, 4);
    }
    return misses;
}

void PixelRecolourer::RunBlock(std::uint8_t* pixels, int width, int height, int stride) {
    if (!active || !pixels) return;
    for (int row = 0; row < height; ++row)
        Run(pixels + static_cast<std::ptrdiff_t>(row) * stride, width);
}

} // namespace Quillmere
