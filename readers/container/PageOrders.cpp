// The order in which the second generation's Apply writes its pages: every
// model writes its pages in one common order, the network last; "Apply All
// Page" leaves out the Camera page, whose settings go to another reader only
// from its own tab.

#include <algorithm>

#include "readers/container/ReaderModels.h"

namespace ostrel::readers {
namespace {

constexpr ReaderPageKind kWriteOrder[] = {kKindOPMode, kKindFP,      kKindFace,    kKindCamera, kKindInterphone,
                                          kKindInput,  kKindOutput,  kKindWiegand, kKindDisplay, kKindTA,
                                          kKindNetwork};

std::vector<ReaderPageKind> Ordered(const ReaderModelInfo& model, bool withCamera)
{
    std::vector<ReaderPageKind> order;
    if (model.generation != kGenerationB)
        return order;
    for (ReaderPageKind kind : kWriteOrder)
        if ((withCamera || kind != kKindCamera) &&
            std::find(model.tabs.begin(), model.tabs.end(), kind) != model.tabs.end())
            order.push_back(kind);
    return order;
}

} // namespace

std::vector<ReaderPageKind> ApplyOrder(const ReaderModelInfo& model)
{
    return Ordered(model, true);
}

std::vector<ReaderPageKind> ApplyAllOrder(const ReaderModelInfo& model)
{
    return Ordered(model, false);
}

} // namespace ostrel::readers
