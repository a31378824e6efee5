#pragma once

// What the transfers to readers read of a user besides its basic data: its
// fingerprint templates, Tarvo face records and Vimra faces, put into the
// open store as the server would hold them.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/managers/store/Store.h"

namespace ostrel::test {

// A 384-byte template whose bytes follow from the seed.
inline std::string TemplateBytes(int seed)
{
    std::string bytes(384, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((seed * 31 + static_cast<int>(i) * 7) & 0xFF);
    return bytes;
}

// One template of a finger (template 0 or 1).
inline void SeedFingerTemplate(uint32_t user, int position, int finger, int templateNo, const std::string& bytes,
                               int deviceFinger = 0)
{
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement put(db, "INSERT INTO user_fingerprint(user_index, position, finger, template_no, template,"
                                  " checksum, device_finger) VALUES (?, ?, ?, ?, ?, 0, ?)");
        put.bind(1, static_cast<int64_t>(user));
        put.bind(2, position);
        put.bind(3, finger);
        put.bind(4, templateNo);
        put.bind(5, bytes.data(), static_cast<int>(bytes.size()));
        put.bind(6, deviceFinger);
        return put.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0);
}

// Two fingers of two templates each.
inline void SeedTwoFingers(uint32_t user)
{
    SeedFingerTemplate(user, 0, 1, 0, TemplateBytes(static_cast<int>(user) * 4 + 0));
    SeedFingerTemplate(user, 1, 1, 1, TemplateBytes(static_cast<int>(user) * 4 + 1));
    SeedFingerTemplate(user, 2, 6, 0, TemplateBytes(static_cast<int>(user) * 4 + 2));
    SeedFingerTemplate(user, 3, 6, 1, TemplateBytes(static_cast<int>(user) * 4 + 3));
}

inline void SeedTarvoFace(uint32_t user, int face, char fill, int value)
{
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement put(db, "INSERT INTO user_face(user_index, face_no, record, face_value) VALUES (?, ?, ?, ?)");
        const std::string record(2284, fill);
        put.bind(1, static_cast<int64_t>(user));
        put.bind(2, face);
        put.bind(3, record.data(), static_cast<int>(record.size()));
        put.bind(4, value);
        return put.exec() == 1 ? 0 : -1;
    });
    ASSERT_EQ(rc, 0);
}

// Vimra faces 1..faces of a user, each with `templates` templates of
// `templateLength` bytes and, when `stillCutLength` is above 0, a still-cut image.
inline void SeedVimraFaces(uint32_t user, int faces, int templates = 1, int templateLength = 16,
                           int stillCutLength = 0)
{
    int rc = store::WithDb([&](SQLite::Database& db) {
        SQLite::Statement put(db, "INSERT INTO user_face_template(user_index, face_no, template_no, template, value)"
                                  " VALUES (?, ?, ?, ?, ?)");
        SQLite::Statement image(db, "INSERT INTO user_face_stillcut(user_index, face_no, image) VALUES (?, ?, ?)");
        for (int face = 1; face <= faces; ++face) {
            for (int t = 1; t <= templates; ++t) {
                const std::string bytes(static_cast<size_t>(templateLength), static_cast<char>('a' + face + t));
                put.reset();
                put.bind(1, static_cast<int64_t>(user));
                put.bind(2, face);
                put.bind(3, t);
                put.bind(4, bytes.data(), static_cast<int>(bytes.size()));
                put.bind(5, t);
                put.exec();
            }
            if (stillCutLength > 0) {
                const std::string bytes(static_cast<size_t>(stillCutLength), static_cast<char>('A' + face));
                image.reset();
                image.bind(1, static_cast<int64_t>(user));
                image.bind(2, face);
                image.bind(3, bytes.data(), static_cast<int>(bytes.size()));
                image.exec();
            }
        }
        return 0;
    });
    ASSERT_EQ(rc, 0);
}

} // namespace ostrel::test
