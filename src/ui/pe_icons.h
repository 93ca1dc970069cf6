// Icons inside Windows program files (.exe, .dll, .cpl): the resource section of a PE file is
// read with every offset and size checked against the file, and icon group n is put back
// together as the bytes of an .ico file.
#pragma once

#include <QByteArray>

namespace tavomi::ui {

// The .ico bytes of the n-th icon group (0-based, in resource order); empty when the data is not
// a PE file, has no such group, or any part of it lies outside the data.
QByteArray peIconGroup(const QByteArray& file, int n);

} // namespace tavomi::ui
