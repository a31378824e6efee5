/*
 * Makes fixed-size keys from texts and fills buffers with random bytes from the kernel.
 */
#include "app/core/KeyText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/random.h>

void KeyFromText(std::string_view text, uint8_t key[32])
{
    // Clearing first supplies the padding; byte 31 stays zero even for a longer text.
    std::memset(key, 0, 32);
    std::memcpy(key, text.data(), std::min(text.size(), kMaxKeyTextLength));
}

bool FillRandomBytes(uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(data + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // getrandom may give fewer bytes than asked, so the loop goes on from there.
        done += static_cast<size_t>(got);
    }
    return true;
}
