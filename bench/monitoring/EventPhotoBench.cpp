// What an event photo costs before the panel can draw it: refusing a PNG of
// a few bytes that claims 16000 x 16000 pixels, decoding the same bytes as an
// unbounded wxImage load does (the way photos were read before their header
// was looked at), and decoding a real 640 x 480 photo.

#include <benchmark/benchmark.h>

#include <string>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "monitoring/EventPhotoPath.h"

namespace {

std::string ClaimedHugePng()
{
    static const char kBytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x3e\x80"
                                 "\x00\x00\x3e\x80\x08\x02\x00\x00\x00\xce\x1c\x48\x89\x00\x00\x00\x00\x49\x45\x4e"
                                 "\x44\xae\x42\x60\x82";
    return std::string(kBytes, sizeof kBytes - 1);
}

std::string RealPhoto()
{
    ostrel::monitoring::EnsurePhotoHandlers();
    wxImage image(640, 480);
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
    wxLogNull quiet;
    for (auto _ : state) {
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxImage image;
        benchmark::DoNotOptimize(image.LoadFile(in, wxBITMAP_TYPE_ANY));
    }
}
BENCHMARK(UnboundedLoadOfClaimedHugePng)->Unit(benchmark::kMillisecond)->Iterations(1);

void DecodeRealPhoto(benchmark::State& state)
{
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
    wxInitializer wx;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
