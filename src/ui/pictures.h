// Pictures from files and objects, saving what an object shows, copying with raster operations
// and resizing.
#pragma once

#include "core/interp.h"
#include "core/tables.h"

#include <QIODevice>
#include <QImage>
#include <QString>
#include <cstdint>

namespace tavomi::ui {

// No picture side beyond this, and no decoded picture over 256 MB, is ever allocated.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr int kPictureAllocationMb = 256;

// A picture specification: file[,n[,大|小]] (commas inside double quotes belong to the name).
struct PictureSpec {
    Text file;
    int number = 0;
    Text size; // 大, 小 or empty
};
PictureSpec parsePictureSpec(TextView spec);

// Why a load failed, for the report.
enum class LoadFailure { None, Refused, Missing, Invalid, PngUnreadable, NotPng, Other };
struct LoadResult {
    QImage image;
    LoadFailure failure = LoadFailure::None;
    QString reason; // the reader's own words, for 502 and 999
};
// Loads without reporting (the tests read the failure).
LoadResult readPicture(const PictureSpec& spec);
// Loads and reports a failure the way the language does; a null image when it failed.
QImage loadPicture(Interp& in, TextView spec);
// An object that shows a picture gives its picture; anything else is loaded as a file.
QImage pictureSource(Interp& in, const Text& value, const Text& text);

// The icon of the given side from an .ico/.cur file's entries: the entry of that size, else the
// smallest larger one, else the largest, scaled smoothly. Null when the file has no entry.
QImage iconEntry(const QString& file, int side);
QImage iconEntry(QIODevice* device, int side);

// Writes an image as BMP (24-bit), PNG or JPEG by the file's extension, through a temporary
// file renamed over the target. `quality` 0 means 50. False when it could not be written.
bool savePicture(const QImage& image, const QString& file, int quality, bool progressive,
                 QString* why = nullptr);

// A raster operation of three operands: for every bit, the result is bit ((P<<2)|(S<<1)|D) of
// bits 16-23 of `rop` (P the pattern, S the source, D the destination).
uint32_t rop3(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination);
// Copies `source` (from sx,sy at sw×sh) onto `destination` at dx,dy stretched to dw×dh with the
// raster operation; the pattern is `brush`. Clipped to both images.
void ropCopy(QImage& destination, int dx, int dy, int dw, int dh, const QImage& source, int sx,
             int sy, int sw, int sh, uint32_t rop, QRgb brush);

void bindPicturesFamily(VocabularyBuilder& b);

} // namespace tavomi::ui
