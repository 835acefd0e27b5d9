#pragma once

#include <QByteArray>
#include <QString>

// Writes text to the file at path, replacing what it held and creating the folders on the way.
// A file that cannot be opened fails the test (fatally for this call only).
void WriteFile(const QString &path, const QByteArray &text);
