// The display write of the readers configured one page at a time: the
// settings record, and the resource file, pictures and sounds it names by
// path. The library opens each path itself (never trusting the caller's
// checks), refuses a file it cannot read or one larger than the reader takes,
// and only then writes: the reader keeps, per slot, the file's name, size and
// a digest of its bytes. A kind of file not passed is left as the reader has it.
// The Selka takes the same call with a resource file alone.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/records/SectionRecords.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace {

namespace sim = ostrel::sim;
using ostrel::store::kInvalidParam;

constexpr std::initializer_list<uint32_t> kResourceModels = {MODEL_KAVIO, MODEL_LUNET, MODEL_TARVO, MODEL_VIMRA,
                                                             MODEL_ULVAN, MODEL_SELKA};

// The path of a slot; false when the slot is not terminated inside its 256 bytes.
bool SlotPath(const char (&slot)[256], std::string& path)
{
    const void* end = std::memchr(slot, '\0', sizeof slot);
    if (!end)
        return false;
    path.assign(slot, static_cast<const char*>(end));
    return true;
}

// One held line for the file at `path`; false when it cannot be read whole
// or is larger than the reader takes.
bool HeldLine(long slot, const std::string& path, std::string& line)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxDisplayFileSize;
    uint64_t digest = 1469598103934665603ull; // FNV-1a
    long long size = 0;
    char buffer[8192];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        size += n;
        if (size > kMaxDisplayFileSize) {
            ok = false;
            break;
        }
        for (ssize_t i = 0; i < n; ++i)
            digest = (digest ^ static_cast<uint8_t>(buffer[i])) * 1099511628211ull;
    }
    ::close(fd);
    if (!ok)
        return false;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char tail[64];
    std::snprintf(tail, sizeof tail, "\t%lld\t%016" PRIx64 "\n", size, digest);
    line = std::to_string(slot) + "\t" + name + tail;
    return true;
}

// The held lines of every non-empty slot; false at the first file refused.
template <size_t N>
bool HeldLines(const char (&slots)[N][256], std::string& lines)
{
    for (size_t i = 0; i < N; ++i) {
        std::string path, line;
        if (!SlotPath(slots[i], path))
            return false;
        if (path.empty())
            continue;
        if (!HeldLine(static_cast<long>(i), path, line))
            return false;
        lines += line;
    }
    return true;
}

} // namespace

OSTREL_EXPORT int UpdateResourceConfigToDevice(DeviceListItem* pDevice, ResourceConfig* pConfig, void* pResourceFile,
                                               void* pImages, void* pSounds)
{
    if (!pDevice)
        return kInvalidParam;
    if (int result = sim::BeginReaderCall(__func__, pDevice->nDeviceID, kResourceModels))
        return result;
    // The Selka takes a resource file alone: it keeps no settings record,
    // pictures or sounds.
    const bool selka = sim::ReaderModel(pDevice->nDeviceID) == MODEL_SELKA;
    if (selka && (pConfig || pImages || pSounds))
        return sim::kNoSuchSection;
    if (selka ? !pResourceFile : !pConfig)
        return kInvalidParam;

    std::string resourceFile, images, sounds;
    if (auto* record = static_cast<ResourceFileRecord*>(pResourceFile)) {
        std::string path;
        if (!SlotPath(record->szPath, path))
            return kInvalidParam;
        if (path.empty())
            resourceFile = std::to_string(record->nKind) + "\t\t0\t\n"; // the kind alone
        else if (!HeldLine(record->nKind, path, resourceFile))
            return kInvalidParam;
    }
    if (auto* record = static_cast<DisplayImageRecord*>(pImages); record && !HeldLines(record->szPath, images))
        return kInvalidParam;
    if (auto* record = static_cast<DisplaySoundRecord*>(pSounds); record && !HeldLines(record->szPath, sounds))
        return kInvalidParam;

    const uint32_t id = pDevice->nDeviceID;
    return ostrel::store::WithWriteTx([&](SQLite::Database&) {
        int result = pConfig ? sim::WriteSection(id, sim::kSectionResource, pConfig, sizeof *pConfig) : 0;
        if (result >= 0 && pResourceFile)
            result = sim::WriteSection(id, sim::kSectionResourceFile, resourceFile);
        if (result >= 0 && pImages)
            result = sim::WriteSection(id, sim::kSectionDisplayImages, images);
        if (result >= 0 && pSounds)
            result = sim::WriteSection(id, sim::kSectionDisplaySounds, sounds);
        return result;
    });
}
