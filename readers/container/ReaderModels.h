#pragma once

// The reader models that have a container page, as one table: the model code,
// the main frame's page, the container's class name and dialog, its
// generation, the picker's filter kind for Apply to Others, and its tabs in
// order. Every container is the one framework class driven by its row.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel::readers {

// The kinds of tab page, one page class per kind.
enum ReaderPageKind {
    kKindOPMode,
    kKindFP,
    kKindFace,       // face matching (Vimra)
    kKindCamera,
    kKindNetwork,
    kKindInterphone,
    kKindInput,
    kKindOutput,
    kKindDisplay,
    kKindTA,
    kKindWiegand,
    kReaderPageKindCount,
};

enum ReaderGeneration {
    kGenerationA,    // the whole-device record, read in one piece
    kGenerationB,    // one section per page
    kGenerationHost, // the RF reader, reached through its host
};

struct ReaderModelInfo {
    uint32_t model;       // DeviceModel
    int framePage;        // ostrel::shell::FramePage
    const char* className;
    const char* classPrefix; // of its page classes: C<prefix>ReaderInfo<kind>
    const char* displayName; // the model's name in texts
    int dialogId;
    ReaderGeneration generation;
    int filterKind;       // the Apply to Others picker's; 0: the model has no Apply to Others
    std::span<const ReaderPageKind> tabs;
};

// Every model with a container, in the order of the model codes.
std::span<const ReaderModelInfo> ReaderModelTable();
// The row of a model, or null for a model without a container (8, 9, others).
const ReaderModelInfo* FindReaderModel(uint32_t model);

// The tab caption's string id of a page kind.
int CaptionIdOfKind(ReaderPageKind kind);
// The page class of a kind in a model, as "CLNTReaderInfoFace".
std::string PageClassName(const ReaderModelInfo& model, ReaderPageKind kind);

// The second generation: the order in which Apply writes a model's pages, and
// the order of "Apply All Page" (every page but the Camera page).
std::vector<ReaderPageKind> ApplyOrder(const ReaderModelInfo& model);
std::vector<ReaderPageKind> ApplyAllOrder(const ReaderModelInfo& model);

} // namespace ostrel::readers
