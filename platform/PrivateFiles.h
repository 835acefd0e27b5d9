#pragma once

#include <QFileDevice>
#include <QString>

// The program's own files hold the user's SQL history, settings and log: only their owner may read
// them. Folders the program creates are 0700, those files 0600.
namespace PrivateFiles {

inline constexpr QFileDevice::Permissions kFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the folder and every missing folder above it, each 0700; folders that exist keep their
// mode. True when the folder exists afterwards.
bool makePath(const QString &path);
// Creates one folder (0700) in an existing parent; true when it exists afterwards.
bool makeFolder(const QString &path);
// Makes an existing file 0600. A failure is logged, not raised: the file itself is fine.
void restrict(const QString &path);

} // namespace PrivateFiles
