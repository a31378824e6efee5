// The server's folder "SoundFile" beside its database file: the alarm sounds'
// wave files, copied to and from the console's local folders.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/core/FileReplace.h"
#include "app/records/RecordText.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/store/Store.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSoundFolder[] = "SoundFile";

// A name the server keeps inside its folder: no folder part, no way out.
bool IsBareFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
           && name.find('\\') == std::string_view::npos;
}

// Whether the text fills its field without a terminator.
template <size_t N>
bool Unterminated(const char (&field)[N])
{
    return RecordTextOf(field).size() == N;
}

} // namespace

OSTREL_EXPORT int FileTransferCommand(FileTransferInfo* pRequest)
{
    if (!pRequest || Unterminated(pRequest->szLocalPath) || Unterminated(pRequest->szServerFolder)
        || Unterminated(pRequest->szFileName))
        return ostrel::store::kInvalidParam;
    const std::string_view name = RecordTextOf(pRequest->szFileName);
    const std::string_view local = RecordTextOf(pRequest->szLocalPath);
    if (RecordTextOf(pRequest->szServerFolder) != kSoundFolder || !IsBareFileName(name) || local.empty()
        || pRequest->nDirection > 1)
        return ostrel::store::kInvalidParam;
    if (int injected = ostrel::sim::Intercept(__func__, 0))
        return injected;
    if (!ostrel::store::Store::IsOpen())
        return ostrel::store::kNotConnected;

    std::error_code error;
    const fs::path folder = fs::path(ostrel::store::Store::Path()).parent_path() / kSoundFolder;
    const fs::path serverFile = folder / std::string(name);
    const fs::path localFile{std::string(local)};
    const fs::path& from = pRequest->nDirection == 1 ? localFile : serverFile;
    const fs::path& to = pRequest->nDirection == 1 ? serverFile : localFile;
    if (!fs::is_regular_file(from, error))
        return ostrel::store::kNotFound;
    if (pRequest->nDirection == 1)
        fs::create_directories(folder, error);
    // Written to a fresh file beside the target first, so that a failed copy
    // leaves no half file and no link planted there is ever followed.
    if (!ReplaceFileWithCopy(to.string(), from.string()))
        return ostrel::store::kDbError;
    return 0;
}
