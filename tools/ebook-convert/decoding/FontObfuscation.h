// The two ways EPUB books obfuscate their embedded fonts (not DRM: the key is the book's own
// identifier): IDPF's (the first 1040 bytes XORed with the SHA-1 of the unique identifier) and
// Adobe's (the first 1024 bytes XORed with the 16 bytes of the identifier's UUID).
#pragma once

#include <string>

namespace fontobfuscation {

extern const char* const IdpfAlgorithm;  // "http://www.idpf.org/2008/embedding"
extern const char* const AdobeAlgorithm; // "http://ns.adobe.com/pdf/enc#RC"

// True for an algorithm that only obfuscates fonts.
bool IsFontObfuscation(const std::string& algorithm);

// The font with its obfuscation undone (the same operation obfuscates), given the package's
// unique identifier; false when the identifier gives no key (Adobe: no UUID in it).
bool Deobfuscate(std::string& font, const std::string& algorithm, const std::string& identifier);

// The SHA-1 digest (20 bytes) of `data`.
std::string Sha1(const std::string& data);

} // namespace fontobfuscation
