// What one administrator login costs the server: the PBKDF2 digest of the
// typed password at the iteration count new stores give passwords.

#include <benchmark/benchmark.h>

#include "app/core/Pbkdf2.h"

namespace {

void PasswordDigest(benchmark::State& state)
{
    const char password[] = "an operator's password";
    const unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t digest[32];
    for (auto _ : state) {
        Pbkdf2HmacSha256(password, sizeof password - 1, salt, sizeof salt, static_cast<uint32_t>(state.range(0)),
                         digest, sizeof digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(PasswordDigest)->Arg(600000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
