#include "FontObfuscation.h"

#include <cctype>
#include <cstdint>

namespace fontobfuscation {

const char* const IdpfAlgorithm = "http://www.idpf.org/2008/embedding";
const char* const AdobeAlgorithm = "http://ns.adobe.com/pdf/enc#RC";

bool IsFontObfuscation(const std::string& algorithm)
{
    return algorithm == IdpfAlgorithm || algorithm == AdobeAlgorithm;
}

std::string Sha1(const std::string& data)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string msg = data;
    // Padding is 0x80, then zeros up to 56 mod 64, then the message length in bits as 8 big-endian
    // bytes; a 3-byte input fills exactly one 64-byte block.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    msg += '\x80';
    while (msg.size() % 64 != 56)
        msg += '\0';
    for (int i = 7; i >= 0; --i)
        msg += static_cast<char>((bits >> (8 * i)) & 0xFF);
    // Called only with n of 1, 5 or 30, so neither shift reaches 32.
    auto rotl = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
    for (size_t block = 0; block < msg.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<uint32_t>(static_cast<unsigned char>(msg[block + 4 * i])) << 24
                   | static_cast<uint32_t>(static_cast<unsigned char>(msg[block + 4 * i + 1])) << 16
                   | static_cast<uint32_t>(static_cast<unsigned char>(msg[block + 4 * i + 2])) << 8
                   | static_cast<uint32_t>(static_cast<unsigned char>(msg[block + 4 * i + 3]));
        for (int i = 16; i < 80; ++i)
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
            else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
            else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
            else { f = b ^ c ^ d; k = 0xCA62C1D6; }
            const uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d; d = c; c = rotl(b, 30); b = a; a = t;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
    }
    std::string digest;
    for (uint32_t v : h)
        for (int i = 3; i >= 0; --i)
            digest += static_cast<char>((v >> (8 * i)) & 0xFF);
    return digest;
}

bool Deobfuscate(std::string& font, const std::string& algorithm, const std::string& identifier)
{
    std::string key;
    size_t length;
    // Whitespace is removed from the identifier before hashing; the key is the 20-byte digest.
    if (algorithm == IdpfAlgorithm) {
        std::string id;
        for (char c : identifier)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                id += c;
        key = Sha1(id);
        length = 1040;
    } else if (algorithm == AdobeAlgorithm) {
        std::string hex;
        // Only the part after the last ':' (as in "urn:uuid:…") is used, keeping hex digits so the
        // UUID's hyphens fall away; exactly 32 digits make the 16 key bytes.
        for (char c : identifier.substr(identifier.rfind(':') == std::string::npos ? 0 : identifier.rfind(':') + 1))
            if (isxdigit(static_cast<unsigned char>(c)))
                hex += c;
        if (hex.size() != 32)
            return false;
        for (size_t i = 0; i < 32; i += 2)
            key += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        length = 1024;
    } else {
        return false;
    }
    for (size_t i = 0; i < font.size() && i < length; ++i)
        font[i] = static_cast<char>(font[i] ^ key[i % key.size()]);
    return true;
}

} // namespace fontobfuscation
