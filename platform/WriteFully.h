#pragma once

#include <QByteArrayView>

class QIODevice;

// Writes all of data to the device. A file's write stops short, without an error, when the disk
// fills up part way; the write of the rest then fails with the system's reason. False when a
// write fails: the device's errorString() says why ("No space left on device").
[[nodiscard]] bool WriteFully(QIODevice &device, QByteArrayView data);
