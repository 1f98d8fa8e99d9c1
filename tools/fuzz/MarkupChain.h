// The whole chain a chapter goes through in the converter: its bytes as one chapter of a book,
// every markup pass, and the layout into a PDF written to /dev/null. Shared by the libFuzzer
// target (FuzzMarkupChain.cpp) and the plain driver (MarkupChainMain.cpp) that the tests run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace markupchain {

// Runs the chain over `size` bytes of chapter markup. False, with the layout's reason, when the
// layout refused the chapter (which is an answer, not a fault); a fault crashes or hangs.
bool Run(const uint8_t* data, size_t size, std::string& reason);

} // namespace markupchain
