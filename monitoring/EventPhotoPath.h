#pragma once

// The files of the event photo in the console's temporary image folder: the
// monitoring pages, their photo panels and real-size windows all draw the
// current event photo from one file, so that they always show the same photo.

#include <cstddef>
#include <string>

class wxImage;

namespace ostrel::monitoring {

// <temporary image folder>/eventfd.jpg, the current event photo (the folder
// is made when missing). Empty when no folder could be made.
std::string GetEventPhotoPath();
// <temporary image folder>/eventfd_temp.jpg, a Vimra reader's raw image
// before its conversion.
std::string GetEventPhotoTempPath();

// Replaces the current event photo by the bytes; false (and no file) when it
// could not be written whole.
bool WriteEventPhoto(const void* data, size_t size);
// Deletes the current event photo when there is one.
void DeleteEventPhoto();

// Makes sure wxImage reads and writes JPEG and PNG.
void EnsurePhotoHandlers();

// Decodes a photo's bytes when they are within the limits a photo may have
// (app/core/ImageHeader.h: the file's size and the pixels its header
// states), as the kind of picture the header names. False, with nothing
// decoded, for bytes beyond the limits or that are no picture.
bool DecodeBoundedPhoto(const void* data, size_t size, wxImage& image);
// The same for a file: its size is looked at before anything is read.
bool LoadBoundedPhotoFile(const std::string& path, wxImage& image);

// Converts a Vimra reader's raw event image into the event photo: turned a
// quarter clockwise and drawn onto a white 208 x 272 canvas with bicubic
// interpolation, saved as JPEG. False when the raw image cannot be read, is
// beyond a photo's limits, or the photo cannot be written.
bool ConvertVimraEventPhoto(const void* data, size_t size);

} // namespace ostrel::monitoring
