/*
 * Holds the registered scanner layer as a plain pointer, which must stay valid until another or
 * null replaces it, and maps the template-format setting.
 */
#include "shell/ScannerLayer.h"

namespace ostrel::shell {
namespace {
IScannerLayer* g_pScannerLayer = nullptr;
}

IScannerLayer* GetScannerLayer()
{
    return g_pScannerLayer;
}

void SetScannerLayer(IScannerLayer* layer)
{
    g_pScannerLayer = layer;
}

int TemplateFormatCode(int templateFormatSetting)
{
    switch (templateFormatSetting) {
    case 1:
        return 2002;
    case 2:
        return 2003;
    default:
        return 2001;
    }
}

} // namespace ostrel::shell
