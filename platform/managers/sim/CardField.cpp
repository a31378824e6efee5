/*
 * Keeps the card on a reader's field as a row of sim_reader_card looked up by device id, so the
 * functions share state through the database alone. Presenting, taking and peeking work on that
 * row whatever its technology, while the field operations first match the card's technology
 * against the reader's model text and answer kNoCardPresented on a mismatch. Changing a card means
 * loading the row, altering the copy and storing it whole, with the load and the store inside one
 * write transaction.
 */
#include "platform/managers/sim/CardField.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/core/ModelStrings.h"
#include "app/records/MifareLayout.h"
#include "app/records/ops/FleetOps.h"
#include "platform/managers/sim/Sim.h"
#include "platform/managers/sim/SmartCardReader.h"
#include "platform/managers/store/Store.h"

namespace ostrel::sim {
namespace {

// The proximity technologies, EM4100 and HIDProx, have a number but no templates, so a template
// read treats them as no card even at a reader that can read them.
bool IsTemplateCard(CardTechnology technology)
{
    return technology == CardTechnology::Mifare || technology == CardTechnology::IClass;
}

// Whether the reader's model text names the card's technology; a reader that
// is not on the network reads nothing.
bool ReaderReads(SQLite::Database& db, uint32_t deviceId, CardTechnology technology)
{
    SQLite::Statement query(db, "SELECT model_text FROM device WHERE device_id = ?");
    query.bind(1, static_cast<int64_t>(deviceId));
    if (!query.executeStep())
        return false;
    const std::string model = query.getColumn(0).getString();
    switch (technology) {
    case CardTechnology::Mifare: return IsMifareModel(model) || model == "YWTM";
    case CardTechnology::IClass: return IsIClassModel(model) || model == "YWTM";
    case CardTechnology::EM4100: return IsProxCardModel(model);
    case CardTechnology::HIDProx: return IsHIDProxModel(model);
    }
    // Reached when the stored kind matches no enumerator, since LoadCard casts the column without
    // checking it; no reader reads such a card.
    return false;
}

bool LoadCard(SQLite::Database& db, uint32_t deviceId, PresentedCard& card)
{
    SQLite::Statement query(db, "SELECT kind, card_value, custom_value, header, template_size, templates"
                                " FROM sim_reader_card WHERE device_id = ?");
    query.bind(1, static_cast<int64_t>(deviceId));
    if (!query.executeStep())
        return false;
    card.technology = static_cast<CardTechnology>(query.getColumn(0).getInt());
    // Numbers travel as 64-bit integers because SQLite integers are signed: 4000000000 is stored
    // as itself and narrows back to the same uint32_t.
    card.cardValue = static_cast<uint32_t>(query.getColumn(1).getInt64());
    card.customValue = static_cast<uint32_t>(query.getColumn(2).getInt64());
    // Copies the blob out, because its memory belongs to the statement. SQLite gives a null
    // pointer for a zero-length blob as well as for NULL, so both come back as an empty vector.
    auto bytesOf = [&](int column) {
        const SQLite::Column value = query.getColumn(column);
        const auto* data = static_cast<const uint8_t*>(value.getBlob());
        return value.isNull() || !data ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + value.getBytes());
    };
    card.header = bytesOf(3);
    card.templateSize = query.getColumn(4).getInt();
    card.templates = bytesOf(5);
    return true;
}

// Replaces every column of the row, so a caller that changes part of a card must pass one filled
// by LoadCard or the remaining values are lost.
void StoreCard(SQLite::Database& db, uint32_t deviceId, const PresentedCard& card)
{
    SQLite::Statement insert(db, "INSERT OR REPLACE INTO sim_reader_card(device_id, kind, card_value, custom_value,"
                                 " header, template_size, templates) VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, static_cast<int64_t>(deviceId));
    insert.bind(2, static_cast<int>(card.technology));
    insert.bind(3, static_cast<int64_t>(card.cardValue));
    insert.bind(4, static_cast<int64_t>(card.customValue));
    if (card.header.empty())
        insert.bind(5);
    else
        insert.bind(5, card.header.data(), static_cast<int>(card.header.size()));
    insert.bind(6, card.templateSize);
    insert.bind(7, card.templates.data(), static_cast<int>(card.templates.size()));
    insert.exec();
}

// The card on the field when the reader can read it.
bool ReadableCard(SQLite::Database& db, uint32_t deviceId, PresentedCard& card)
{
    return LoadCard(db, deviceId, card) && ReaderReads(db, deviceId, card.technology);
}

} // namespace

int PresentCard(uint32_t deviceId, const PresentedCard& card)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        // Only the reader's existence is checked, not whether it can read this technology; an
        // unreadable card is still laid down, and PeekCard and TakeCard find it.
        if (ReaderModel(deviceId) < 0)
            return kReaderNotFound;
        StoreCard(db, deviceId, card);
        return 0;
    });
}

bool TakeCard(uint32_t deviceId, PresentedCard* card)
{
    // The callback answers 0 for a card taken and 1 for none, and the comparison at the end turns
    // that into the bool. Without a card the caller's object stays untouched; a null pointer
    // discards the card taken.
    return store::WithWriteTx([&](SQLite::Database& db) {
               PresentedCard taken;
               if (!LoadCard(db, deviceId, taken))
                   return 1;
               SQLite::Statement remove(db, "DELETE FROM sim_reader_card WHERE device_id = ?");
               remove.bind(1, static_cast<int64_t>(deviceId));
               remove.exec();
               if (card)
                   *card = std::move(taken);
               return 0;
           }) == 0;
}

bool PeekCard(uint32_t deviceId, PresentedCard* card)
{
    // Here 1 means found and 0 means none, the reverse of TakeCard, so keep the callback's values
    // and the final comparison in step.
    return store::WithDb([&](SQLite::Database& db) {
               PresentedCard found;
               if (!LoadCard(db, deviceId, found))
                   return 0;
               if (card)
                   *card = std::move(found);
               return 1;
           }) == 1;
}

int ReadFieldCardNumber(uint32_t deviceId, uint32_t* cardValue, uint32_t* customValue)
{
    return store::WithDb([&](SQLite::Database& db) {
        PresentedCard card;
        if (!ReadableCard(db, deviceId, card))
            return kNoCardPresented;
        *cardValue = card.cardValue;
        *customValue = card.customValue;
        return 0;
    });
}

int ReadFieldTemplateCard(uint32_t deviceId, SmartCardHeader* header, uint8_t* templates, int capacity, int* length)
{
    return store::WithDb([&](SQLite::Database& db) {
        PresentedCard card;
        if (!ReadableCard(db, deviceId, card) || !IsTemplateCard(card.technology))
            return kNoCardPresented;
        // The copy below fills the whole struct, so the stored header must have exactly its size;
        // a blank card, with no header bytes, stops here.
        if (card.header.size() != sizeof(SmartCardHeader))
            return store::kNotFound;
        // All or nothing: 768 stored bytes against a capacity of 500 fail before the header,
        // templates or length are written.
        if (static_cast<int>(card.templates.size()) > capacity)
            return store::kInvalidParam;
        std::memcpy(header, card.header.data(), sizeof *header);
        // WriteFieldTemplateCard stores zeros for both numbers, so the real ones are filled in
        // from the card's own columns after the copy, which would otherwise overwrite them.
        header->nSerial = card.cardValue;
        header->nSecondNumber = card.technology == CardTechnology::IClass ? card.customValue : 0;
        std::copy(card.templates.begin(), card.templates.end(), templates);
        *length = static_cast<int>(card.templates.size());
        return 0;
    });
}

int WriteFieldTemplateCard(uint32_t deviceId, CardTechnology technology, const SmartCardHeader& header,
                           const uint8_t* templates, int length, int templateSize)
{
    MifareConfig config{};
    // Comes first, so a configuration that cannot be read returns its own code before the
    // arguments or the card are examined.
    if (int rc = ReadCardConfig(deviceId, false, &config))
        return rc;
    const MifareLayout& layout = config.layout;
    const int count = header.byTemplateCount;
    // The three sizes must agree exactly: with a count of 2 and a layout template size of 384,
    // only a length of 768 passes. A count of 0 needs length 0, and then templates may be null.
    if (count > layout.nTemplateCount || templateSize != layout.nTemplateSize || length != count * templateSize ||
        (length > 0 && !templates))
        return store::kInvalidParam;
    return store::WithWriteTx([&](SQLite::Database& db) {
        PresentedCard card;
        if (!ReadableCard(db, deviceId, card) || card.technology != technology)
            return kNoCardPresented;
        SmartCardHeader written = header;
        // The card's own numbers are not the writer's to set.
        written.nSerial = 0;
        written.nSecondNumber = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&written);
        card.header.assign(bytes, bytes + sizeof written);
        card.templateSize = templateSize;
        card.templates.assign(templates, templates + length);
        // The loaded card's technology and numbers go back unchanged; only the header, template
        // size and templates are new.
        StoreCard(db, deviceId, card);
        return 0;
    });
}

int FormatFieldTemplateCard(uint32_t deviceId, CardTechnology technology)
{
    return store::WithWriteTx([&](SQLite::Database& db) {
        PresentedCard card;
        if (!ReadableCard(db, deviceId, card) || card.technology != technology)
            return kNoCardPresented;
        // An empty header is what marks a card as blank, so a later template read gives
        // store::kNotFound, while the card stays on the field and its number can still be read.
        card.header.clear();
        card.templateSize = 0;
        card.templates.clear();
        StoreCard(db, deviceId, card);
        return 0;
    });
}

} // namespace ostrel::sim
