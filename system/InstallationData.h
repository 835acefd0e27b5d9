#pragma once

#include <QString>

// The read-only data that ships with the program in share/quillon beside its bin folder:
// files to be copied into the system's folders on first use, the default configuration values and
// the help pages.
namespace InstallationData {

// <program folder>/../share/quillon, without a trailing separator.
[[nodiscard]] QString shareFolder();

// Copies every file below shareFolder()/<shareSubFolder> to the same relative path below
// targetFolder, creating folders as needed. A file that is already there is never overwritten.
// Files that cannot be copied are logged and skipped; returns the number of files copied.
int copyMissing(const QString &shareSubFolder, const QString &targetFolder);

// The program's first start-up step, before anything reads the user's folders: copies what is
// missing of the installation's "appdata" into Folders::AppData() and of its "documents" into
// Folders::AppDocuments() (maintenance scripts, the settings schema, dataset files). Returns the
// number of files copied.
int copyToUserFolders();

// A value of the defaults file shareFolder()/"defaults.ini" ([group] key=value), or fallback when
// the file or the key is missing.
[[nodiscard]] QString defaultValue(const QString &group, const QString &key, const QString &fallback = {});

} // namespace InstallationData
