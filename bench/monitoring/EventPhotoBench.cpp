// What an event photo costs before the panel can draw it: refusing a PNG
// that claims 16000 x 16000 pixels (a header of a few bytes, and a 0.75 MB
// file whose compressed rows really hold them), decoding the same bytes as an
// unbounded wxImage load does (the way photos were read before their header
// was looked at), and decoding a real 640 x 480 photo.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "monitoring/EventPhotoPath.h"

namespace {

// Compares DecodeBoundedPhoto with a plain wxImage load on images generated in memory, so no
// sample files are needed. Each benchmark prepares its bytes and the image handlers before the
// timed loop, leaving only the decoding to be measured. PngBomb assembles its file from PutChunk
// and PutU32, while RealPhoto lets wxImage encode a JPEG. The two unbounded loads are fixed at one
// iteration.
std::string ClaimedHugePng()
{
    static const char kBytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x3e\x80"
                                 "\x00\x00\x3e\x80\x08\x02\x00\x00\x00\xce\x1c\x48\x89\x00\x00\x00\x00\x49\x45\x4e"
                                 "\x44\xae\x42\x60\x82";
    // The length is passed because the bytes contain zeros; the subtraction drops the terminator
    // the compiler adds to the literal.
    return std::string(kBytes, sizeof kBytes - 1);
}

// PNG stores integers with the highest byte first: 16000 is 0x3E80 and is appended as 00 00 3E 80.
void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The length field counts the data alone, while the checksum covers type and data but not the
// length. Empty data, as for IEND, gives length 0 and a checksum of the four type letters. The
// type must have at least four characters.
void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                            static_cast<uInt>(body.size()))));
}

// A PNG of 16000 x 16000 black pixels: its rows compress to about 0.75 MB.
std::string PngBomb()
{
    constexpr uint32_t kSide = 16000;
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    PutU32(header, kSide);
    PutU32(header, kSide);
    header += std::string("\x08\x02\0\0\0", 5);
    PutChunk(png, "IHDR", header);
    z_stream z{};
    // The stream was zero-initialised, which makes zlib use its default allocators.
    deflateInit(&z, Z_BEST_COMPRESSION);
    // One filter byte and three bytes per pixel make 48001 bytes. The same zero row is fed 16000
    // times, about 768 MB before compression, without ever holding it all in memory.
    std::vector<Bytef> row(1 + kSide * 3, 0);
    std::string data;
    std::vector<Bytef> out(1 << 16);
    for (uint32_t y = 0; y < kSide; ++y) {
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        // Only the last row, 15999, finishes the stream; without that the compressed data would
        // have no proper end.
        const int flush = y + 1 == kSide ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            data.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    PutChunk(png, "IDAT", data);
    PutChunk(png, "IEND", "");
    return png;
}

std::string RealPhoto()
{
    ostrel::monitoring::EnsurePhotoHandlers();
    wxImage image(640, 480);
    // Columns beyond 255 wrap in the narrowing cast, so x = 300 gives red 44.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y), 128);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_JPEG);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void RefuseClaimedHugePng(benchmark::State& state)
{
    const std::string bytes = ClaimedHugePng();
    ostrel::monitoring::EnsurePhotoHandlers();
    for (auto _ : state) {
        wxImage image;
        benchmark::DoNotOptimize(ostrel::monitoring::DecodeBoundedPhoto(bytes.data(), bytes.size(), image));
    }
}
BENCHMARK(RefuseClaimedHugePng)->Unit(benchmark::kMicrosecond);

void UnboundedLoadOfClaimedHugePng(benchmark::State& state)
{
    const std::string bytes = ClaimedHugePng();
    ostrel::monitoring::EnsurePhotoHandlers();
    // Silences the messages wxWidgets logs when a load fails.
    wxLogNull quiet;
    for (auto _ : state) {
        // Loading consumes the stream, so each pass needs a new one.
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxImage image;
        benchmark::DoNotOptimize(image.LoadFile(in, wxBITMAP_TYPE_ANY));
    }
}
BENCHMARK(UnboundedLoadOfClaimedHugePng)->Unit(benchmark::kMillisecond)->Iterations(1);

void RefusePngBomb(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count, and building the file is slow.
    static const std::string bytes = PngBomb();
    ostrel::monitoring::EnsurePhotoHandlers();
    for (auto _ : state) {
        wxImage image;
        benchmark::DoNotOptimize(ostrel::monitoring::DecodeBoundedPhoto(bytes.data(), bytes.size(), image));
    }
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024;
}
BENCHMARK(RefusePngBomb)->Unit(benchmark::kMicrosecond);

void UnboundedLoadOfPngBomb(benchmark::State& state)
{
    static const std::string bytes = PngBomb();
    ostrel::monitoring::EnsurePhotoHandlers();
    wxLogNull quiet;
    for (auto _ : state) {
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxImage image;
        benchmark::DoNotOptimize(image.LoadFile(in, wxBITMAP_TYPE_ANY));
        // Set inside the loop while the image still exists. A full decode gives 16000 * 3 * 16000
        // / 1048576, about 732 MB; a failed one gives 0.
        state.counters["decoded_mb"] = image.IsOk() ? image.GetWidth() * 3.0 * image.GetHeight() / (1 << 20) : 0;
    }
}
BENCHMARK(UnboundedLoadOfPngBomb)->Unit(benchmark::kMillisecond)->Iterations(1);

void DecodeRealPhoto(benchmark::State& state)
{
    // RealPhoto registers the image handlers itself, so no separate call is needed here.
    const std::string bytes = RealPhoto();
    for (auto _ : state) {
        wxImage image;
        benchmark::DoNotOptimize(ostrel::monitoring::DecodeBoundedPhoto(bytes.data(), bytes.size(), image));
    }
}
BENCHMARK(DecodeRealPhoto)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Keeps wxWidgets initialised until main returns, when its destructor shuts the library down.
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
