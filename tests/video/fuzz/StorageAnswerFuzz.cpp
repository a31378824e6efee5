// Fuzz target: any bytes as a recorder's answer to each storage operation.
// The client keeps its promises whatever comes: at most fifty recordings,
// names beside every token.

#include <cstdint>

#include "tests/video/fuzz/StorageAnswerDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ostrel::test::StorageAnswerResult result = ostrel::test::RunStorageAnswer(data, size);
    if (result.recordings.size() > CStorageServiceClient::kTakeRecordings)
        __builtin_trap();
    if (result.tokens.size() != result.names.size())
        __builtin_trap();
    return 0;
}
