/*
 * Holds what needs the full CandidateList type, which the workspace header only declares: the
 * workspace's constructor and destructor, and the count of heap bytes it holds.
 */
#include "scanner/engine/ExtractionWorkspace.h"

#include "scanner/engine/ExtractionImages.h"

ExtractionWorkspace::ExtractionWorkspace() = default;
// The unique_ptr can delete only a complete CandidateList, so this must stay below the include of
// ExtractionImages.h.
ExtractionWorkspace::~ExtractionWorkspace() = default;

size_t ExtractionWorkspace::Bytes() const
{
    size_t bytes = candidates ? sizeof(CandidateList) : 0;
    // A buffer added to the workspace must be added here too, or the total comes out short.
    for (size_t part : {input.Bytes(), rescaleRows.Bytes(), source.Bytes(), meanImage.Bytes(), directionImage.Bytes(),
                        blockMaps.Bytes(), windowColumns.Bytes(), windowPrefix.Bytes(), windowRow.Bytes(),
                        windowColumnsB.Bytes(), windowPrefixB.Bytes(), windowRowB.Bytes(), windowReciprocals.Bytes(),
                        meanPlanes.Bytes(), binarizationMeans.Bytes(), differenceRing.Bytes(), differenceColumns.Bytes(),
                        differenceSums.Bytes(), differencePrefix.Bytes(), scaledSums.Bytes(), windowOrientation.Bytes(),
                        windowUnreliability.Bytes(), windowOrientationRows.Bytes(), smoothSource.Bytes(),
                        smoothFramed.Bytes(), smoothInside.Bytes(), smoothRun.Bytes(), planeA.Bytes(), planeB.Bytes(),
                        nearPoints.Bytes(), thinningSpans.Bytes(), thinningRows.Bytes(), thinningDeletions.Bytes()})
        bytes += part;
    return bytes;
}
