#pragma once

// What the transfer of lift users to a lift's device works in: the lift's
// floors, the lift-user entries of those floors, the lift's device record and
// the users' data read from the server. One per main frame, for its whole
// life (the Lift mode's transfer reuses it lift after lift).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/records/LiftRecords.h"
#include "app/records/ObLinkedList.h"

// A zeroed heap block that knows its length; an allocation that fails leaves
// it empty.
class LiftDataBuffer {
public:
    LiftDataBuffer() = default;
    LiftDataBuffer(const LiftDataBuffer&) = delete;
    LiftDataBuffer& operator=(const LiftDataBuffer&) = delete;
    ~LiftDataBuffer() { Release(); }

    bool Allocate(size_t bytes)
    {
        Release();
        m_p = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
        m_size = m_p ? bytes : 0;
        return m_p != nullptr;
    }
    // Overwrites the bytes before freeing them (for deciphered data).
    void Wipe()
    {
        if (m_p)
            explicit_bzero(m_p, m_size);
        Release();
    }
    void Release()
    {
        std::free(m_p);
        m_p = nullptr;
        m_size = 0;
    }
    uint8_t* Data() const { return m_p; }
    size_t Size() const { return m_size; }
    // Whether `bytes` bytes fit at `offset`.
    bool Holds(size_t offset, size_t bytes) const { return m_p && offset <= m_size && bytes <= m_size - offset; }

private:
    uint8_t* m_p = nullptr;
    size_t m_size = 0;
};

struct LiftTransferWorkArea {
    CObLinkedList floors;     // LiftFloorInfo of the lift
    CObLinkedList liftUsers;  // LiftUserInfo entries of the lift's floors
    int nLiftUserCount = 0;
    LiftReaderInfo device{};  // the lift's device (104 bytes)

    // The users' data, one part per lift-user entry, in entry order.
    LiftDataBuffer headers;             // UserHeaderInfo, 1536 bytes each
    LiftDataBuffer templates;           // fingerprint templates as stored, 384 bytes each
    LiftDataBuffer decipheredTemplates; // their deciphered copy while template encryption is on
    LiftDataBuffer faces;               // UserFaceInfo records, 2284 bytes each
    LiftDataBuffer faceTemplates;       // the face data of one read (read but not sent)
    int bLoaded = 0;
};
