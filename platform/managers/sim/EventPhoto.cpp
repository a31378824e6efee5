// The photo a simulated reader's camera takes of an event: a coloured square
// (the colour follows the reader) with the reader's number written on it in
// large digits, encoded as a PNG file (stored deflate blocks, no compression
// needed for so small a picture).

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/managers/sim/Sim.h"

namespace ostrel::sim {
namespace {

constexpr int kSide = 96;
constexpr int kDigitScale = 4; // each font cell is a 4 x 4 block
constexpr int kDigitWidth = 3, kDigitHeight = 5;

// Digits of a 3 x 5 font, one row a line, the high bit the left cell.
constexpr std::array<std::array<uint8_t, kDigitHeight>, 10> kDigits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    PutU32(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string StoredZlib(const std::vector<uint8_t>& raw)
{
    std::string out("\x78\x01", 2);
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(~length & 0xFF));
        out.push_back(static_cast<char>((~length >> 8) & 0xFF));
        out.append(reinterpret_cast<const char*>(raw.data()) + at, length);
        at += length;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutU32(out, (b << 16) | a);
    return out;
}

} // namespace

std::string MakeEventPhoto(uint32_t deviceId)
{
    const uint32_t number = deviceId & 0xFFFFFF;
    // A colour of the reader's own, never too dark for the black digits.
    const uint8_t colour[3] = {static_cast<uint8_t>(120 + (number * 53) % 136),
                               static_cast<uint8_t>(120 + (number * 97) % 136),
                               static_cast<uint8_t>(120 + (number * 31) % 136)};
    std::vector<std::array<uint8_t, 3>> pixels(kSide * kSide, {colour[0], colour[1], colour[2]});

    // The number, centred, at most as many digits as fit.
    std::string digits = std::to_string(number);
    const int cell = (kDigitWidth + 1) * kDigitScale;
    const size_t fit = static_cast<size_t>((kSide - 8) / cell);
    if (digits.size() > fit)
        digits = digits.substr(digits.size() - fit);
    const int width = static_cast<int>(digits.size()) * cell - kDigitScale;
    const int left = (kSide - width) / 2;
    const int top = (kSide - kDigitHeight * kDigitScale) / 2;
    for (size_t d = 0; d < digits.size(); ++d) {
        const auto& glyph = kDigits[static_cast<size_t>(digits[d] - '0')];
        for (int row = 0; row < kDigitHeight; ++row)
            for (int column = 0; column < kDigitWidth; ++column) {
                if (!(glyph[row] & (4 >> column)))
                    continue;
                const int x0 = left + static_cast<int>(d) * cell + column * kDigitScale;
                const int y0 = top + row * kDigitScale;
                for (int y = y0; y < y0 + kDigitScale; ++y)
                    for (int x = x0; x < x0 + kDigitScale; ++x)
                        pixels[static_cast<size_t>(y * kSide + x)] = {0, 0, 0};
            }
    }

    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(kSide * (kSide * 3 + 1)));
    for (int y = 0; y < kSide; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < kSide; ++x)
            raw.insert(raw.end(), pixels[static_cast<size_t>(y * kSide + x)].begin(),
                       pixels[static_cast<size_t>(y * kSide + x)].end());
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, kSide);
    PutU32(header, kSide);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", std::string());
    return png;
}

} // namespace ostrel::sim
