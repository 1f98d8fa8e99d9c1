// Line ends of text members: CR LF and a lone CR become the platform's LF.
#include "engine/src/EngineRun.h"

namespace vbuzip {

// Carries a carriage return across calls in pendingCR, so a CR LF split between two chunks still
// becomes one LF; a chunk can add one byte over n, so out needs n + 1 bytes.
size_t LineEnds::Convert(const char* in, size_t n, char* out)
{
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = in[i];
        if (pendingCR) {
            pendingCR = false;
            // The carried CR becomes LF here; a following LF is dropped, and any other byte is
            // still written after it.
            out[w++] = '\n';
            if (c == '\n')
                continue;
        }
        if (c == '\r')
            pendingCR = true;
        else
            out[w++] = c;
    }
    return w;
}

// Flushes a CR left at the very end of the data; call it once after the last Convert.
size_t LineEnds::Finish(char* out)
{
    if (!pendingCR)
        return 0;
    pendingCR = false;
    out[0] = '\n';
    return 1;
}

// An empty buffer counts as text; a zero byte or any other control code below 0x20 ends it as
// binary.
bool LooksLikeText(const char* data, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\b' ||
            c == 0x1B || c == 0x1A)
            continue;
        return false;
    }
    return true;
}

} // namespace vbuzip
