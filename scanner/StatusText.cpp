/*
 * Looks a status code up by linear search, first match winning; the caller's buffer must hold the
 * longest text.
 */
#include "scanner/StatusText.h"

#include <cstring>

int WriteStatusText(const StatusText* table, size_t count, int status, char* text)
{
    if (!text)
        return -112;
    for (size_t i = 0; i < count; ++i) {
        if (table[i].code == status) {
            strcpy(text, table[i].text);
            return 0;
        }
    }
    strcpy(text, "Undefined status");
    return -1;
}
