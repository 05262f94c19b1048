#include "state/StrictUtf8.h"

namespace kelvra
{
namespace
{
// The well-formed multi-byte sequences, after the standard's own table: a range of lead bytes,
// how many continuation bytes follow, and the range the first of those must lie in. The others
// lie in 80..BF. The narrower first ranges are what keep out the overlong forms (E0, F0), the
// surrogates (ED) and the code points above U+10FFFF (F4). The lead bytes missing here are never
// valid: 80..BF stand only behind a lead, C0 and C1 begin only overlong forms of ASCII, and
// F5..FF only code points above U+10FFFF or nothing at all.
struct Sequence
{
    unsigned char firstLead;
    unsigned char lastLead;
    std::size_t continuationBytes;
    unsigned char secondLow;
    unsigned char secondHigh;
};

constexpr Sequence kSequences[] = {
    { 0xC2, 0xDF, 1, 0x80, 0xBF }, { 0xE0, 0xE0, 2, 0xA0, 0xBF }, { 0xE1, 0xEC, 2, 0x80, 0xBF },
    { 0xED, 0xED, 2, 0x80, 0x9F }, { 0xEE, 0xEF, 2, 0x80, 0xBF }, { 0xF0, 0xF0, 3, 0x90, 0xBF },
    { 0xF1, 0xF3, 3, 0x80, 0xBF }, { 0xF4, 0xF4, 3, 0x80, 0x8F },
};

constexpr unsigned char kFirstNonAscii = 0x80;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationBits = 0x80;

const Sequence* sequenceFor (unsigned char lead) noexcept
{
    for (const auto& sequence : kSequences)
        if (lead >= sequence.firstLead && lead <= sequence.lastLead)
            return &sequence;
    return nullptr;
}
} // namespace

bool isStrictUtf8 (const char* bytes, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* const end = p + size;
    while (p < end)
    {
        const auto lead = *p++;
        if (lead < kFirstNonAscii)
            continue;

        const auto* sequence = sequenceFor (lead);
        if (sequence == nullptr || static_cast<std::size_t> (end - p) < sequence->continuationBytes)
            return false;
        if (p[0] < sequence->secondLow || p[0] > sequence->secondHigh)
            return false;
        for (std::size_t i = 1; i < sequence->continuationBytes; ++i)
            if ((p[i] & kContinuationMask) != kContinuationBits)
                return false;
        p += sequence->continuationBytes;
    }
    return true;
}
} // namespace kelvra
