// The photo a simulated reader's camera takes of an event, as the reader hands
// it to the server: a JPEG picture of a figure before a background in the
// reader's own colour, with the event's time and the reader's number written
// along its foot. Most readers take landscape pictures, those with an upright
// face camera portrait ones; the Vimra hands over its raw picture sideways
// (turned a quarter to the left), which the console turns upright.

#include <algorithm>
#include <array>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

using Pixel = std::array<uint8_t, 3>;

// Cells of a 3 x 5 font, one row a line, the high bit the left cell.
using Glyph = std::array<uint8_t, 5>;
constexpr std::array<Glyph, 10> kDigits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};
constexpr Glyph kDash = {0, 0, 7, 0, 0};
constexpr Glyph kColon = {0, 2, 0, 2, 0};
constexpr Glyph kBlank = {0, 0, 0, 0, 0};
constexpr int kScale = 2; // each font cell is a 2 x 2 block

class Canvas {
public:
    Canvas(int width, int height, Pixel fill) : m_width(width), m_height(height), m_pixels(width * height, fill) {}
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Put(int x, int y, Pixel colour)
    {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height)
            m_pixels[static_cast<size_t>(y * m_width + x)] = colour;
    }
    Pixel At(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_width + x)]; }
    void Ellipse(int cx, int cy, int rx, int ry, Pixel colour)
    {
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = static_cast<double>(x - cx) / rx, dy = static_cast<double>(y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    Put(x, y, colour);
            }
    }
    void Band(int top, int bottom, Pixel colour)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < m_width; ++x)
                Put(x, y, colour);
    }
    // Digits, "-" and ":" (anything else a blank) in white from (left, top).
    void Text(const std::string& text, int left, int top)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const Glyph& glyph = c >= '0' && c <= '9' ? kDigits[static_cast<size_t>(c - '0')]
                                 : c == '-'           ? kDash
                                 : c == ':'           ? kColon
                                                      : kBlank;
            for (int row = 0; row < 5; ++row)
                for (int column = 0; column < 3; ++column)
                    if (glyph[static_cast<size_t>(row)] & (4 >> column))
                        for (int y = 0; y < kScale; ++y)
                            for (int x = 0; x < kScale; ++x)
                                Put(left + (static_cast<int>(i) * 4 + column) * kScale + x, top + row * kScale + y,
                                    {255, 255, 255});
        }
    }
    static int TextWidth(const std::string& text) { return static_cast<int>(text.size()) * 4 * kScale - kScale; }
    // The picture turned a quarter to the left (counter-clockwise).
    Canvas TurnedLeft() const
    {
        Canvas turned(m_height, m_width, {0, 0, 0});
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                turned.Put(y, m_width - 1 - x, At(x, y));
        return turned;
    }
    const std::vector<Pixel>& Pixels() const { return m_pixels; }

private:
    int m_width, m_height;
    std::vector<Pixel> m_pixels;
};

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void FailJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

std::string EncodeJpeg(const Canvas& canvas)
{
    jpeg_compress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = FailJpeg;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::string bytes;
    if (setjmp(failure.jump) == 0) {
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(canvas.Width());
        info.image_height = static_cast<JDIMENSION>(canvas.Height());
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 85, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<uint8_t> row(static_cast<size_t>(canvas.Width()) * 3);
        while (info.next_scanline < info.image_height) {
            const int y = static_cast<int>(info.next_scanline);
            for (int x = 0; x < canvas.Width(); ++x) {
                const Pixel& p = canvas.Pixels()[static_cast<size_t>(y * canvas.Width() + x)];
                std::copy(p.begin(), p.end(), row.begin() + x * 3);
            }
            JSAMPROW rows[] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        bytes.assign(reinterpret_cast<const char*>(buffer), size);
    }
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// Photos on their way from the readers to the server.
struct PendingPhoto {
    int64_t logIndex;
    std::chrono::steady_clock::time_point due;
    std::string bytes;
};
std::mutex g_photoMutex;
int g_photoDelayMs = 0;
std::vector<PendingPhoto> g_pendingPhotos;

void StorePhoto(SQLite::Database& db, int64_t logIndex, const std::string& photo)
{
    // An entry deleted meanwhile takes no photo.
    SQLite::Statement put(db, "INSERT OR REPLACE INTO event_log_image(log_index, image)"
                              " SELECT ?, ? WHERE EXISTS (SELECT 1 FROM event_log WHERE log_index = ?)");
    put.bind(1, logIndex);
    put.bind(2, photo.data(), static_cast<int>(photo.size()));
    put.bind(3, logIndex);
    put.exec();
}

} // namespace

EventPhotoShape PhotoShapeOfModel(uint32_t model)
{
    switch (model) {
    case 10: return {272, 208, true};             // Vimra: its raw picture, sideways
    case 3: case 5: case 6: return {240, 320, false}; // Wenlo, Ulvan, Lunet: an upright face camera
    default: return {320, 240, false};
    }
}

std::string MakeEventPhoto(uint32_t deviceId, uint32_t model, int32_t time)
{
    const uint32_t number = deviceId & 0xFFFFFF;
    const EventPhotoShape shape = PhotoShapeOfModel(model);
    // Drawn upright, then turned when the reader hands it over sideways.
    const int width = shape.sideways ? shape.height : shape.width;
    const int height = shape.sideways ? shape.width : shape.height;
    // A colour of the reader's own, never too dark for the figure.
    Canvas canvas(width, height,
                  {static_cast<uint8_t>(120 + (number * 53) % 136), static_cast<uint8_t>(120 + (number * 97) % 136),
                   static_cast<uint8_t>(120 + (number * 31) % 136)});
    const Pixel figure = {60, 60, 70};
    canvas.Ellipse(width / 2, height * 80 / 100, width * 30 / 100, height * 22 / 100, figure);
    canvas.Ellipse(width / 2, height * 38 / 100, std::min(width, height) * 13 / 100, height * 15 / 100, figure);

    // The time (local wall-clock seconds as the reader's clock shows them) and
    // the reader's number on a dark band along the foot.
    char stamp[32] = "";
    const std::time_t seconds = time;
    std::tm broken{};
    if (time >= 0 && gmtime_r(&seconds, &broken))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &broken);
    const int line = 5 * kScale;
    const int band = 3 * line;
    canvas.Band(height - band, height, {20, 20, 20});
    canvas.Text(stamp, (width - Canvas::TextWidth(stamp)) / 2, height - band + line / 2);
    const std::string device = std::to_string(number);
    canvas.Text(device, (width - Canvas::TextWidth(device)) / 2, height - band + line / 2 + line + line / 2);
    return EncodeJpeg(shape.sideways ? canvas.TurnedLeft() : canvas);
}

void SetEventPhotoDelay(int milliseconds)
{
    std::lock_guard lock(g_photoMutex);
    g_photoDelayMs = milliseconds;
}

bool EventPhotoArrivesNow(int64_t logIndex, const std::string& photo)
{
    std::lock_guard lock(g_photoMutex);
    if (g_photoDelayMs > 0)
        g_pendingPhotos.push_back(
            {logIndex, std::chrono::steady_clock::now() + std::chrono::milliseconds(g_photoDelayMs), photo});
    return g_photoDelayMs == 0;
}

void DeliverDuePhotos()
{
    std::vector<PendingPhoto> due;
    {
        std::lock_guard lock(g_photoMutex);
        const auto now = std::chrono::steady_clock::now();
        auto late = std::stable_partition(g_pendingPhotos.begin(), g_pendingPhotos.end(),
                                          [&](const PendingPhoto& photo) { return photo.due > now; });
        due.assign(std::make_move_iterator(late), std::make_move_iterator(g_pendingPhotos.end()));
        g_pendingPhotos.erase(late, g_pendingPhotos.end());
    }
    if (due.empty())
        return;
    store::WithWriteTx([&](SQLite::Database& db) {
        for (const PendingPhoto& photo : due)
            StorePhoto(db, photo.logIndex, photo.bytes);
        return 0;
    });
}

void ResetEventPhotos()
{
    std::lock_guard lock(g_photoMutex);
    g_photoDelayMs = 0;
    g_pendingPhotos.clear();
}

} // namespace ostrel::sim
