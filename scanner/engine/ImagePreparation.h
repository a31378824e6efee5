#pragma once

// The first stages of extraction: rescaling to the working resolution,
// equalising the finger area, cropping to the finger, smoothing, local
// contrast normalisation and blanking the background of the binary image.

#include "scanner/engine/ExtractionImages.h"
#include "scanner/engine/ExtractionWorkspace.h"

// Bilinear rescaling in 1/1024 fixed point of a packed image (width x height
// bytes) into the caller's rows of newWidth x newHeight; the caller chooses
// newWidth = width x targetUnit / sourceUnit (likewise the height).
void RescaleImage(const uint8_t* image, int width, int height, int sourceUnit, uint8_t** rows, int newWidth,
                  int newHeight, int targetUnit, ExtractionWorkspace* workspace = nullptr);

// Crops the image to the finger on blocks of blockSize pixels: width, height
// and rows may shrink, and originX, originY, cropWidth, cropHeight of the
// params are set. With cropMode 0 only the origin is set (to 0, 0). Returns 1.
int CropToFinger(ExtractionParams* params, int* width, int* height, uint8_t** rows, int blockSize = 8);

// Histogram equalisation of the finger area: the pixels of foreground 8 x 8
// blocks take their equalised value; rowsOut may be rowsIn.
void EqualizeForeground(const ExtractionParams* params, uint8_t* const* rowsIn, uint8_t** rowsOut, int width,
                        int height);
// One cell per 8 x 8 block (width / 8 across, height / 8 down): 1 foreground.
void DetectForegroundBlocks(const ExtractionParams* params, uint8_t* const* rows, uint8_t* mask, int width,
                            int height);
// Keeps the largest group of foreground blocks, grown by one block and filled
// out to its row and column spans.
void CleanBlockMask(uint8_t* mask, int across, int down);

// In place: every pixel becomes the integer mean of the clipped window
// (3 x 3 for BoxMean3, (2r+1) x (2r+1) for BoxMean).
void BoxMean3(int width, int height, uint8_t** rows, ExtractionWorkspace* workspace = nullptr);
void BoxMean(int width, int height, uint8_t** rows, int radius, ExtractionWorkspace* workspace = nullptr);

// Local contrast stretch of the grey image around its window mean; the result
// replaces the mean rows.
void NormalizeContrast(int width, int height, uint8_t* const* grey, uint8_t** mean, int radius,
                       ExtractionWorkspace* workspace = nullptr);

// Image pixel = 255 where the direction byte has its background bit set.
void MaskImage(int width, int height, uint8_t** image, uint8_t* const* directions);
