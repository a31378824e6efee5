/*
 * Turns a device's model, connection type and status code into the string ids and image indexes
 * that the console displays. The three functions are independent lookups without shared state; a
 * new model needs a case in both model switches, or it falls to their defaults, 0 for the text and
 * 10 for the image.
 */
#include "app/core/DeviceModels.h"

#include "app/records/DeviceListItem.h"

int GetDeviceTypeTextID(uint32_t nModel)
{
    switch (nModel) {
    case MODEL_KAVIO: return 10150;
    case MODEL_ORVEX: return 10151;
    case MODEL_SELKA: return 10152;
    case MODEL_WENLO: return 11676;
    case MODEL_TARVO: return 11696;
    case MODEL_ULVAN: return 11771;
    case MODEL_LUNET: return 11824;
    case MODEL_YARROW: return 14303;
    case MODEL_VIMRA: return 14312;
    case MODEL_RUNDO: return 14340;
    case MODEL_RF_READER: return 11601;
    default: return 0;
    }
}

int GetConnTypeTextID(uint32_t nConnType)
{
    switch (nConnType) {
    case CONN_ETHERNET: return 10879;
    case CONN_WLAN: return 10880;
    case CONN_RS485: return 10881;
    case CONN_VIRTUAL_USB: return 10884;
    case CONN_RS232: return 10883;
    case CONN_USB: return 10882;
    default: return 0;
    }
}

int GetDeviceImageIndex(uint32_t nModel, int32_t nStatus)
{
    int base;
    switch (nModel) {
    case MODEL_KAVIO: base = 10; break;
    case MODEL_ORVEX: base = 14; break;
    case MODEL_SELKA: base = 18; break;
    case MODEL_WENLO: base = 28; break;
    case MODEL_TARVO: base = 33; break;
    case MODEL_ULVAN: base = 37; break;
    case MODEL_LUNET: base = 42; break;
    case MODEL_YARROW: base = 46; break;
    case MODEL_VIMRA: base = 50; break;
    case MODEL_RUNDO: base = 66; break;
    // Returns at once, so the status never shifts this image.
    case MODEL_RF_READER: return 26;
    default: return 10;
    }
    if (nStatus >= 0)
        return base;
    if (nStatus == DEVICE_STATUS_LOCKED)
        return base + 2;
    if (nStatus == DEVICE_STATUS_DISABLED)
        return base + 3;
    // Every other negative status counts as not connected; a disconnected Selka gives 18 + 1 = 19,
    // a locked one 20.
    return base + 1;
}
