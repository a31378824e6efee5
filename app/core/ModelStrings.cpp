/*
 * Classifies a reader by single letters or short marks in its model string and builds the
 * displayed name from those tests. FormatModelName asks them in a fixed order, since one string
 * can pass several.
 */
#include "app/core/ModelStrings.h"

#include "app/records/DeviceListItem.h"

namespace {

std::string_view FromHyphen(std::string_view model)
{
    // The hyphen itself stays in the part: "AB-M" gives "-M". The prefix tests of IsProxCardModel
    // can therefore match only a string without a hyphen.
    size_t hyphen = model.find('-');
    return hyphen == std::string_view::npos ? model : model.substr(hyphen);
}

bool HoldsAny(std::string_view text, std::string_view letters)
{
    return text.find_first_of(letters) != std::string_view::npos;
}

} // namespace

bool IsMifareModel(std::string_view model)
{
    return model != "YWTM" && HoldsAny(FromHyphen(model), "MNmn");
}

bool IsProxCardModel(std::string_view model)
{
    std::string_view part = FromHyphen(model);
    return part.starts_with("WKE") || part.starts_with("WELKOE") || part.starts_with("ORVX") || HoldsAny(part, "Rr");
}

bool HasProxLetter(std::string_view model)
{
    return HoldsAny(FromHyphen(model), "Rr");
}

bool IsHIDProxModel(std::string_view model)
{
    return HoldsAny(model, "Hh");
}

bool IsIClassModel(std::string_view model)
{
    return HoldsAny(model, "Ii");
}

bool IsSlimCardReaderModel(std::string_view model)
{
    return model.find("YWTM") != std::string_view::npos;
}

std::string FormatModelName(std::string_view model, uint32_t nModel)
{
    if (nModel == MODEL_ORVEX) {
        // The first match wins: "AB-MH" passes both the Mifare and the HID test and gives
        // "NKR-ZQORVMF-WQ". A string that passes none is shown as "PR".
        const char* kind = IsMifareModel(model)   ? "MF"
                           : IsHIDProxModel(model) ? "HP"
                           : HasProxLetter(model)  ? "PR"
                           : IsIClassModel(model)  ? "IC"
                                                   : "PR";
        return std::string("NKR-ZQORV") + kind + "-WQ";
    }
    if (nModel == MODEL_SELKA)
        return std::string("NKR-ZQS") + (HasProxLetter(model) ? "R" : "N") + "-WQ";
    return std::string(model);
}
