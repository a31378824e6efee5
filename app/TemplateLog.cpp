/*
 * Stamps an entry with local time and hands it to Vigil; null text goes as length 0, and overlong
 * text is shortened only through the length passed.
 */
#include "app/TemplateLog.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "app/core/ManagerHub.h"
#include "app/core/TimeConv.h"
#include "app/records/ops/VigilOps.h"

int WriteTPLLog(const char* szText, int nOrigin)
{
    const char* text = szText ? szText : "";
    const int length = static_cast<int>(std::min<size_t>(std::strlen(text), kTPLLogTextBytes));
    const int32_t now = UtcToLocalTime(static_cast<int32_t>(std::time(nullptr)));
    OSTREL_CALL(Vigil, UpdateTPLLogList, now, nOrigin, length, text);
    return 1;
}
