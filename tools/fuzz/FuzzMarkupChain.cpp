// libFuzzer target: arbitrary bytes as a chapter through every markup pass and the layout (see
// MarkupChain.h). A refusal with a reason is fine; a crash, a sanitizer report, a hang or a
// blow-up of memory is a fault.
#include "MarkupChain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reason;
    if (!markupchain::Run(data, size, reason) && reason.empty())
        __builtin_trap(); // every refusal comes with a reason
    return 0;
}
