/*
 * Writes the remaining rest again until none is left; a write of 0 bytes fails rather than looping
 * forever.
 */
#include "platform/WriteFully.h"

#include <QIODevice>

bool WriteFully(QIODevice &device, QByteArrayView data)
{
    while (!data.isEmpty()) {
        const qint64 written = device.write(data.data(), data.size());
        if (written <= 0)
            return false;
        data = data.sliced(written);
    }
    return true;
}
