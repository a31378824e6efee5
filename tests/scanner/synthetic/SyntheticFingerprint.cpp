/*
 * Grows a master finger pattern from a seed and renders impressions of it, each with its own
 * ground truth. MakeMaster draws an orientation model, sorts each pixel into an orientation and a
 * period bin, and filters sparse seeds with the matching kernels until ridges stand. FindMinutiae
 * then thins that pattern and reads the minutiae off it. Render samples the master under a Capture
 * and sends minutiae and singular points through the same geometry as the pixels, so truth and
 * image stay together. Numbers come from Random in a fixed order of draws, so adding, removing or
 * moving a draw changes everything drawn after it.
 */
#include "tests/scanner/synthetic/SyntheticFingerprint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace synthfp {

namespace {

constexpr double kPi = std::numbers::pi;
// The bins share half a turn, because a ridge looks the same after 180 degrees: 180 / 48 gives
// steps of 3.75 degrees.
constexpr int kOrientationBins = 48;
constexpr int kPeriodBins = 3;
// Pixels from one ridge to the next, indexed by the period bin chosen in MakeMaster.
constexpr double kPeriods[kPeriodBins] = {8.4, 9.0, 9.7};
constexpr int kReach = 7;
constexpr int kSide = 2 * kReach + 1;
constexpr int kGrowthPasses = 14;
// A 400 x 460 master has 184000 pixels and so gets 80 seeds.
constexpr size_t kSeedArea = 2300; // pixels per seed

// Deterministic numbers from a seed, the same on every platform.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    // The engine gives 32 bits, so dividing by 2^32 yields 0 up to but not including 1. The
    // standard fixes the output of mt19937 but not that of the library's distributions, hence the
    // scaling by hand.
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (engine_() / 4294967296.0); }
    // Box-Muller transform with mean 0 and deviation 1. Each call uses two engine draws and
    // discards the sine partner, so the number of draws per call stays constant.
    double Normal()
    {
        // Uniform can return exactly 0, whose logarithm is infinite; the floor keeps the result
        // finite.
        const double u1 = std::max(1e-12, Uniform(0, 1));
        const double u2 = Uniform(0, 1);
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
    }

private:
    std::mt19937 engine_;
};

// A smooth random field: a sum of a few long waves, about -1..1.
class SmoothField {
public:
    SmoothField(Random& random, double wavelength)
    {
        // Three draws per wave, twelve per field: direction, wave number and phase. Building a
        // field therefore advances the shared generator by a fixed amount.
        for (auto& w : waves_) {
            const double a = random.Uniform(0, 2 * kPi);
            const double k = 2 * kPi / (wavelength * random.Uniform(0.7, 1.3));
            w = {k * std::cos(a), k * std::sin(a), random.Uniform(0, 2 * kPi)};
        }
    }
    double At(double x, double y) const
    {
        double v = 0;
        for (const auto& w : waves_)
            v += std::sin(w.kx * x + w.ky * y + w.phase);
        // Four sines could add up to 4, so the halved sum is bounded by 2; the phases seldom align
        // that far, and the root mean square is about 0.7.
        return v / 2;
    }

private:
    struct Wave {
        double kx, ky, phase;
    };
    Wave waves_[4];
};

// Even Gabor kernels by ridge orientation and period.
struct KernelBank {
    float k[kOrientationBins][kPeriodBins][kSide * kSide];
    // Each kernel is a Gaussian envelope times a cosine across the ridge. It is computed in two
    // rounds, because the correction in the second needs the totals of the first.
    KernelBank()
    {
        const double sigmaAcross = 3.0, sigmaAlong = 4.0;
        for (int o = 0; o < kOrientationBins; ++o) {
            const double t = o * kPi / kOrientationBins;
            const double ax = std::cos(t), ay = std::sin(t); // along the ridge
            for (int p = 0; p < kPeriodBins; ++p) {
                float* kernel = k[o][p];
                double sum = 0, envelope = 0;
                for (int dy = -kReach; dy <= kReach; ++dy) {
                    for (int dx = -kReach; dx <= kReach; ++dx) {
                        const double along = dx * ax + dy * ay;
                        // Signed distance from the ridge line through the kernel's centre. The
                        // cosine runs over this value, so weights are positive on the ridge and
                        // negative half a period beside it.
                        const double across = -dx * ay + dy * ax;
                        const double e = std::exp(-along * along / (2 * sigmaAlong * sigmaAlong) -
                                                  across * across / (2 * sigmaAcross * sigmaAcross));
                        // Row by row with the centre at dx = dy = 0, which is index 7 * 15 + 7 =
                        // 112. The growth loop in MakeMaster relies on this layout.
                        kernel[(dy + kReach) * kSide + dx + kReach] =
                            static_cast<float>(e * std::cos(2 * kPi * across / kPeriods[p]));
                        sum += e * std::cos(2 * kPi * across / kPeriods[p]);
                        envelope += e;
                    }
                }
                // No response to a flat area.
                for (int dy = -kReach; dy <= kReach; ++dy) {
                    for (int dx = -kReach; dx <= kReach; ++dx) {
                        const double along = dx * ax + dy * ay;
                        const double across = -dx * ay + dy * ax;
                        const double e = std::exp(-along * along / (2 * sigmaAlong * sigmaAlong) -
                                                  across * across / (2 * sigmaAcross * sigmaAcross));
                        // The corrections add up to sum * envelope / envelope = sum, so the
                        // weights total zero. Spreading them by the envelope keeps the kernel's
                        // rim smooth.
                        kernel[(dy + kReach) * kSide + dx + kReach] -= static_cast<float>(e * sum / envelope);
                    }
                }
            }
        }
    }
};

const KernelBank& Kernels()
{
    // Built on the first call and shared, read-only, by later ones.
    static const KernelBank bank;
    return bank;
}

// Ridge orientation (radians, 0 along x, growing towards +y) of the model.
struct OrientationModel {
    std::vector<SingularPoint> points;
    bool arch = false;
    double archX = 0, archY = 0, archWidth = 80;
    // Tilt of the whole pattern in radians, added in both branches of At.
    double base = 0;

    // The result is not reduced to a range; MakeMaster folds it into half a turn.
    double At(double x, double y) const
    {
        if (arch) {
            const double u = (x - archX) / archWidth;
            // Flattens the arch towards the bottom of the image: 1.1 down to archY, 0.55 at archY
            // + 130, and 0.165 from archY + 221 on.
            const double height = 1.1 * std::clamp((archY + 260 - y) / 260.0, 0.15, 1.0);
            // The angle is the slope of a Gaussian bump, so it equals base at archX and is
            // mirrored on either side. The steepest place is u = 0.71, where 1.1 * 0.858 = 0.94
            // gives about 43 degrees.
            return base + std::atan(-height * 2 * u * std::exp(-u * u));
        }
        double t = base;
        // Each point adds half its polar angle, so a circle round a core turns the orientation by
        // +180 degrees and one round a delta by -180. The jump of atan2 by a full turn becomes
        // half a turn, which is the same ridge direction.
        for (const auto& p : points)
            t += 0.5 * p.kind * std::atan2(y - p.y, x - p.x);
        return t;
    }
};

int AngleOf(double fromX, double fromY, double toX, double toY)
{
    // Direction from "from" to "to", y up, counter-clockwise, 0..359.
    double a = std::atan2(-(toY - fromY), toX - fromX) * 180 / kPi;
    int d = static_cast<int>(std::lround(a));
    // The remainder keeps its sign in C++, so -90 has to be lifted to 270; the second remainder
    // brings 360 back to 0.
    return ((d % 360) + 360) % 360;
}

// Thinning of a binary image (1 ridge) to one-pixel lines, two sub-passes
// per iteration.
void Thin(std::vector<uint8_t>& img, int w, int h)
{
    // Pixels beyond the border read as background, so ridges touching the edge are thinned like
    // others.
    auto at = [&](int x, int y) -> int { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : img[y * w + x]; };
    std::vector<int> remove;
    for (bool changed = true; changed;) {
        changed = false;
        for (int sub = 0; sub < 2; ++sub) {
            remove.clear();
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (!img[y * w + x])
                        continue;
                    // Neighbours clockwise from the top. The order matters: the transition count
                    // and the tests on p[0], p[2], p[4] and p[6] (top, right, bottom, left) depend
                    // on it.
                    const int p[8] = {at(x, y - 1), at(x + 1, y - 1), at(x + 1, y), at(x + 1, y + 1),
                                      at(x, y + 1), at(x - 1, y + 1), at(x - 1, y), at(x - 1, y - 1)};
                    // b counts the ridge neighbours and a the changes from 0 to 1 around the ring,
                    // that is, the separate runs of ridge.
                    int b = 0, a = 0;
                    for (int i = 0; i < 8; ++i) {
                        b += p[i];
                        a += p[i] == 0 && p[(i + 1) % 8] == 1;
                    }
                    // Fewer than two neighbours is a line end or a lone pixel, more than six is
                    // the inside of a ridge, and a run count other than one marks a pixel whose
                    // removal could break a line.
                    if (b < 2 || b > 6 || a != 1)
                        continue;
                    // The first sub-pass peels from the right, the bottom and the top left corner,
                    // the second from the opposite sides. Peeling all sides at once could erase a
                    // line two pixels wide.
                    if (sub == 0 && ((p[0] && p[2] && p[4]) || (p[2] && p[4] && p[6])))
                        continue;
                    if (sub == 1 && ((p[0] && p[2] && p[6]) || (p[0] && p[4] && p[6])))
                        continue;
                    remove.push_back(y * w + x);
                }
            }
            // Pixels are cleared only after the scan, so each decision in a sub-pass sees the same
            // image whatever the scan order.
            for (int i : remove)
                img[i] = 0;
            changed = changed || !remove.empty();
        }
    }
}

// Steps to the eight neighbours, clockwise from the top with y growing downwards, the same order
// as in Thin. Branch numbers in FindMinutiae are indices into these tables.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Follows the skeleton from (x, y) leaving through neighbour `first` for up
// to `steps` pixels; returns where it got to.
void Follow(const std::vector<uint8_t>& skel, int w, int h, int x, int y, int first, int steps, int& ex, int& ey)
{
    int px = x, py = y;
    int cx = x + kDx[first], cy = y + kDy[first];
    // Starts at 1 because the step through `first` is already taken; the end point is therefore at
    // least one pixel from the start, even when the line stops there.
    for (int s = 1; s < steps; ++s) {
        int nx = -1, ny = -1;
        for (int i = 0; i < 8; ++i) {
            const int qx = cx + kDx[i], qy = cy + kDy[i];
            if (qx < 0 || qy < 0 || qx >= w || qy >= h || !skel[qy * w + qx])
                continue;
            if ((qx == px && qy == py) || (qx == x && qy == y))
                continue;
            // Neighbours touching the previous pixel are skipped as well. Coming from (0,0) to
            // (1,0), the walk may go on to (2,-1), (2,0) or (2,1), but not to (1,1).
            if (std::abs(qx - px) <= 1 && std::abs(qy - py) <= 1)
                continue; // a step back round a corner
            nx = qx;
            ny = qy;
            break;
        }
        if (nx < 0)
            break;
        px = cx;
        py = cy;
        cx = nx;
        cy = ny;
    }
    ex = cx;
    ey = cy;
}

// Needs width, height, ridge and finger of the master already filled in.
std::vector<Minutia> FindMinutiae(const Master& m)
{
    const int w = m.width, h = m.height;
    std::vector<uint8_t> skel(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < skel.size(); ++i)
        skel[i] = m.ridge[i] > 0;
    Thin(skel, w, h);

    std::vector<Minutia> found;
    // The margin lets the eight neighbours be read without range checks.
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            if (!skel[y * w + x] || !m.finger[y * w + x])
                continue;
            int n[8], transitions = 0;
            for (int i = 0; i < 8; ++i)
                n[i] = skel[(y + kDy[i]) * w + x + kDx[i]];
            // Runs of ridge around the pixel: one means a line ends here, two that it passes
            // through, three that it forks.
            for (int i = 0; i < 8; ++i)
                transitions += n[i] == 0 && n[(i + 1) % 8] == 1;
            if (transitions != 1 && transitions != 3)
                continue;
            // The branches leave through the first neighbour of every run.
            int branches[3], count = 0;
            for (int i = 0; i < 8 && count < 3; ++i)
                if (n[i] && !n[(i + 7) % 8])
                    branches[count++] = i;
            if (transitions == 1) {
                int ex, ey;
                Follow(skel, w, h, x, y, branches[0], 10, ex, ey);
                // The angle runs from the point reached back to the minutia, so it points out past
                // the ridge's end.
                found.push_back({double(x), double(y), AngleOf(ex, ey, x, y), 0});
                continue;
            }
            if (count < 3)
                continue;
            int dir[3];
            for (int b = 0; b < 3; ++b) {
                int ex, ey;
                Follow(skel, w, h, x, y, branches[b], 10, ex, ey);
                dir[b] = AngleOf(ex, ey, x, y);
            }
            auto diff = [](int a, int b) {
                const int d = std::abs(a - b) % 360;
                return d > 180 ? 360 - d : d;
            };
            // Finds the two branches closest in direction. With directions 10, 200 and 30 the
            // differences are 170, 170 and 20, so the first and third are taken and the fork gets
            // angle 20.
            int p = 0, q = 1;
            if (diff(dir[1], dir[2]) < diff(dir[p], dir[q])) {
                p = 1;
                q = 2;
            }
            if (diff(dir[0], dir[2]) < diff(dir[p], dir[q])) {
                p = 0;
                q = 2;
            }
            // Averaged as vectors, because plain numbers fail across zero: 350 and 20 must give 5,
            // not 185.
            const double a = dir[p] * kPi / 180, b = dir[q] * kPi / 180;
            const int mean = static_cast<int>(std::lround(std::atan2(std::sin(a) + std::sin(b),
                                                                     std::cos(a) + std::cos(b)) * 180 / kPi));
            found.push_back({double(x), double(y), ((mean % 360) + 360) % 360, 1});
        }
    }
    // Pairs closer than 8 pixels are skeleton artefacts (short bridges and
    // spurs), not minutiae of the pattern.
    std::vector<bool> drop(found.size(), false);
    // Both of a pair are marked and removed only afterwards, so a chain goes as a whole: with A-B
    // and B-C 6 pixels apart, all three are dropped even if A and C are 12 apart.
    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = i + 1; j < found.size(); ++j)
            if (std::hypot(found[i].x - found[j].x, found[i].y - found[j].y) < 8)
                drop[i] = drop[j] = true;
    std::vector<Minutia> kept;
    for (size_t i = 0; i < found.size(); ++i)
        if (!drop[i])
            kept.push_back(found[i]);
    return kept;
}

// 1 inside an ellipse centred in the master, 0 from its outline outwards. For 400 x 460 the half
// axes are 168 and 202.4, and the ramp begins at r = 1 - 6 / 168 = 0.964.
double FingerWeight(const Master& m, double x, double y)
{
    const double a = m.width * 0.42, b = m.height * 0.44;
    const double dx = (x - m.width / 2.0) / a, dy = (y - m.height / 2.0) / b;
    const double r = std::sqrt(dx * dx + dy * dy);
    // About six pixels of soft edge.
    return std::clamp((1 - r) * std::min(a, b) / 6, 0.0, 1.0);
}

} // namespace

Pattern PatternForSeed(uint32_t seed)
{
    // Multiplies modulo 2^32 and keeps the top byte, so that successive seeds scatter: seed 1
    // gives 158, a right loop, and seed 2 gives 60, a left loop. Of the 256 values each loop has
    // 90, the whorl 60 and the arch 16.
    const uint32_t v = (seed * 2654435761u) >> 24; // 0..255
    if (v < 90)
        return Pattern::LeftLoop;
    if (v < 180)
        return Pattern::RightLoop;
    if (v < 240)
        return Pattern::Whorl;
    return Pattern::Arch;
}

Master MakeMaster(uint32_t seed, Pattern pattern, int width, int height)
{
    // Each generator in MakeMaster, RandomCapture and Render is seeded by a different formula, so
    // one seed used for all three does not simply repeat the same numbers.
    Random random(seed * 7919u + 17u);
    Master m;
    m.width = width;
    m.height = height;
    m.pattern = pattern;

    OrientationModel model;
    const double cx = width / 2.0 + random.Uniform(-20, 20);
    const double cy = height * 0.42 + random.Uniform(-20, 20);
    model.base = random.Uniform(-0.15, 0.15);
    switch (pattern) {
    case Pattern::LeftLoop:
    case Pattern::RightLoop: {
        const double side = pattern == Pattern::LeftLoop ? 1 : -1;
        model.points.push_back({cx, cy, 1});
        // Braces evaluate their elements from left to right, which fixes the order of the two
        // draws; arguments of an ordinary call have no such order. Core and delta cancel, so the
        // orientation makes no net turn far from them.
        model.points.push_back({cx + side * random.Uniform(70, 110), cy + random.Uniform(100, 140), -1});
        break;
    }
    case Pattern::Whorl: {
        const double tilt = random.Uniform(-12, 12);
        // Two cores 28 pixels apart in height, balanced by two deltas below them.
        model.points.push_back({cx - tilt, cy - 14, 1});
        model.points.push_back({cx + tilt, cy + 14, 1});
        model.points.push_back({cx - random.Uniform(100, 130), cy + random.Uniform(110, 150), -1});
        model.points.push_back({cx + random.Uniform(100, 130), cy + random.Uniform(110, 150), -1});
        break;
    }
    case Pattern::Arch:
        // An arch has no singular points, so the master's list stays empty.
        model.arch = true;
        model.archX = cx;
        model.archY = cy;
        model.archWidth = random.Uniform(70, 100);
        break;
    }
    m.singular = model.points;
    m.centreX = cx;
    m.centreY = cy + 30;

    // Orientation and period bins of every pixel.
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<uint8_t> bin(n), period(n);
    SmoothField periodField(random, 300);
    m.finger.assign(n, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            double t = std::fmod(model.At(x, y), kPi);
            if (t < 0)
                t += kPi;
            // Rounding can give 48, which is orientation 0 again: t = 3.12 gives 47.67, rounds to
            // 48 and wraps to bin 0.
            bin[i] = static_cast<uint8_t>(static_cast<int>(std::lround(t / kPi * kOrientationBins)) % kOrientationBins);
            const double p = periodField.At(x, y);
            period[i] = static_cast<uint8_t>(p < -0.4 ? 0 : p > 0.4 ? 2 : 1);
            // Uses m.width and m.height, set above. The threshold lies about halfway along the
            // soft edge.
            m.finger[i] = FingerWeight(m, x, y) > 0.5;
        }
    }

    // Grow ridges from noise.
    std::vector<float> a(n, 0.0f), b(n);
    // Ridges grow from scattered seeds; where two grown patches meet out of
    // step, ridges end or fork.
    const int seeds = static_cast<int>(n / kSeedArea);
    // A master with fewer pixels than kSeedArea gets no seed, stays flat and has no minutiae.
    for (int s = 0; s < seeds; ++s) {
        const int x = static_cast<int>(random.Uniform(0, width - 1)), y = static_cast<int>(random.Uniform(0, height - 1));
        a[static_cast<size_t>(y) * width + x] = random.Uniform(0, 1) < 0.5 ? -1.0f : 1.0f;
    }
    const KernelBank& bank = Kernels();
    // One pass carries a seed's influence at most 7 pixels along each axis, so 14 passes reach at
    // most 98.
    for (int pass = 0; pass < kGrowthPasses; ++pass) {
        double energy = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                const float* k = bank.k[bin[i]][period[i]];
                float sum = 0;
                // Away from the border the whole kernel fits, so rows are read directly; near it,
                // coordinates are clamped and the edge pixels repeated.
                if (x >= kReach && y >= kReach && x < width - kReach && y < height - kReach) {
                    for (int dy = -kReach; dy <= kReach; ++dy) {
                        const float* row = a.data() + (y + dy) * width + x - kReach;
                        const float* kr = k + (dy + kReach) * kSide;
                        for (int dx = 0; dx < kSide; ++dx)
                            sum += kr[dx] * row[dx];
                    }
                } else {
                    for (int dy = -kReach; dy <= kReach; ++dy)
                        for (int dx = -kReach; dx <= kReach; ++dx) {
                            const int xx = std::clamp(x + dx, 0, width - 1), yy = std::clamp(y + dy, 0, height - 1);
                            sum += k[(dy + kReach) * kSide + dx + kReach] * a[static_cast<size_t>(yy) * width + xx];
                        }
                }
                // Goes to b because neighbours still to be filtered need the old values of a.
                b[i] = sum;
                energy += double(sum) * sum;
            }
        }
        // Rescaling by the overall strength keeps passes from growing or fading without limit; the
        // small addend avoids a division by zero on a flat image.
        const double rms = std::sqrt(energy / n) + 1e-9;
        const bool last = pass == kGrowthPasses - 1;
        for (size_t i = 0; i < n; ++i) {
            const double v = b[i] / rms;
            // Far from the seeds the values are tiny: keep them out of the
            // denormal range.
            a[i] = std::abs(v) < 1e-12 ? 0.0f
                                       : static_cast<float>(last ? std::tanh(1.5 * v) : std::clamp(2 * v, -1.0, 1.0));
        }
    }
    // FindMinutiae reads m.ridge, so the move must come first.
    m.ridge = std::move(a);
    m.minutiae = FindMinutiae(m);
    return m;
}

// Every setting takes one draw even when its limit is 0, so changing a limit scales that setting
// and leaves the others for the same seed alone.
Capture RandomCapture(uint32_t seed, int width, int height, double maxRotation, double maxShift, double maxDistortion)
{
    Random random(seed * 104729u + 3u);
    Capture c;
    c.width = width;
    c.height = height;
    c.rotation = random.Uniform(-maxRotation, maxRotation);
    c.shiftX = random.Uniform(-maxShift, maxShift);
    c.shiftY = random.Uniform(-maxShift, maxShift);
    c.noise = random.Uniform(4, 12);
    c.contrast = random.Uniform(0.7, 1.1);
    c.distortion = random.Uniform(0, maxDistortion);
    c.seed = seed;
    return c;
}

Impression Render(const Master& m, const Capture& c)
{
    Impression out;
    out.width = c.width;
    out.height = c.height;
    out.pixels.resize(static_cast<size_t>(c.width) * c.height);
    Random random(c.seed * 2246822519u + 11u);
    // The fields are built in this order from one generator, before any pixel noise is drawn.
    SmoothField pressure(random, 180);
    SmoothField dryness(random, 120);
    SmoothField bendX(random, 160), bendY(random, 160);
    // The bend is a function of the impression position, not the master position; that is why
    // `land` has to solve for it.
    auto displace = [&](double u, double v, double& du, double& dv) {
        du = c.distortion * bendX.At(u, v);
        dv = c.distortion * bendY.At(u, v);
    };

    const double t = c.rotation * kPi / 180;
    const double ct = std::cos(t), st = std::sin(t);
    const double ox = c.width / 2.0 + c.shiftX, oy = c.height / 2.0 + c.shiftY;
    // Impression pixel -> master position.
    auto toMaster = [&](double u, double v, double& x, double& y) {
        const double du = u - ox, dv = v - oy;
        x = ct * du + st * dv + m.centreX;
        y = -st * du + ct * dv + m.centreY;
    };
    // Exact inverse of toMaster; the two must be changed together.
    auto toImpression = [&](double x, double y, double& u, double& v) {
        const double dx = x - m.centreX, dy = y - m.centreY;
        u = ct * dx - st * dy + ox;
        v = st * dx + ct * dy + oy;
    };
    auto ridgeAt = [&](double x, double y) {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        // Interpolation also reads the pixel to the right and the row below, so both must exist.
        // Elsewhere the answer is valley.
        if (x0 < 0 || y0 < 0 || x0 + 1 >= m.width || y0 + 1 >= m.height)
            return -1.0;
        const double fx = x - x0, fy = y - y0;
        const float* r = m.ridge.data() + static_cast<size_t>(y0) * m.width + x0;
        return (r[0] * (1 - fx) + r[1] * fx) * (1 - fy) + (r[m.width] * (1 - fx) + r[m.width + 1] * fx) * fy;
    };

    for (int v = 0; v < c.height; ++v) {
        for (int u = 0; u < c.width; ++u) {
            double x, y, du, dv;
            displace(u, v, du, dv);
            toMaster(u + du, v + dv, x, y);
            const double inside = FingerWeight(m, x, y);
            const double press = 0.85 + 0.2 * pressure.At(u, v);
            // Dryness shifts the level at which ridge turns to valley, making ridges locally
            // thicker or thinner, and tanh sharpens the flank.
            const double ridge = std::tanh(2.5 * (ridgeAt(x, y) + 0.25 * dryness.At(u, v)));
            // With contrast 1 and a neutral pressure of 0.85, a full ridge gets 135 - 80.75, about
            // 54, and a full valley about 216.
            const double finger = 135 - 95 * c.contrast * press * ridge;
            double g = inside * finger + (1 - inside) * 232 + c.noise * random.Normal();
            out.pixels[static_cast<size_t>(v) * c.width + u] = static_cast<uint8_t>(std::clamp(std::lround(g), 0L, 255L));
        }
    }

    // Where a master position lands: the displacement is smooth and small,
    // so a few fixed-point steps find it.
    auto land = [&](double x, double y, double& u, double& v) {
        double u0, v0;
        toImpression(x, y, u0, v0);
        u = u0;
        v = v0;
        // Solves u + du(u, v) = u0, and likewise for v, by putting the last estimate back in. With
        // distortion 0 the first step is already exact.
        for (int i = 0; i < 8; ++i) {
            double du, dv;
            displace(u, v, du, dv);
            u = u0 - du;
            v = v0 - dv;
        }
    };
    // Turning clockwise on screen lowers a counter-clockwise angle: 10 degrees under a rotation of
    // 15 becomes 355. The local bend is not added to the angle.
    const int turn = static_cast<int>(std::lround(c.rotation));
    for (const auto& mi : m.minutiae) {
        double u, v;
        land(mi.x, mi.y, u, v);
        // Keeps minutiae at least 8 pixels from the frame and out of the finger's soft edge, where
        // the ridges fade.
        if (u < 8 || v < 8 || u > c.width - 9 || v > c.height - 9 || FingerWeight(m, mi.x, mi.y) < 1)
            continue;
        out.minutiae.push_back({u, v, ((mi.angle - turn) % 360 + 360) % 360, mi.type});
    }
    for (const auto& s : m.singular) {
        double u, v;
        land(s.x, s.y, u, v);
        // Singular points only have to lie in the frame; neither the margin nor the finger's edge
        // applies to them.
        if (u >= 0 && v >= 0 && u < c.width && v < c.height)
            out.singular.push_back({u, v, s.kind});
    }
    return out;
}

} // namespace synthfp
