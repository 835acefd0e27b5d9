#pragma once

#include <QString>

class QIcon;
class QWidget;

// What the operating system says about itself: the distribution's name and version from its
// os-release file and the kernel from uname().
struct OperatingSystemInfo
{
    QString name;          // NAME of os-release, "" when missing
    QString prettyName;    // PRETTY_NAME, or NAME + " " + VERSION when that is missing
    QString kernelName;    // uname sysname, for example "Linux"
    QString kernelRelease; // uname release
    QString machine;       // uname machine, for example "x86_64"

    // Reads osReleaseFile, or /etc/os-release falling back to /usr/lib/os-release when it is
    // empty. A file that cannot be read leaves the name fields empty; the kernel fields are always
    // filled.
    [[nodiscard]] static OperatingSystemInfo read(const QString &osReleaseFile = {});

    // "About " + the name of the system (the kernel's name when the distribution has none).
    [[nodiscard]] QString caption() const;
    // The distribution line (when known) and the kernel line, separated by a line break.
    [[nodiscard]] QString text() const;
};

// The operating system's about information in an information box with the given icon (the
// box's own information icon when it is null). Modal; returns when the user closes it.
void ShowOperatingSystemAbout(QWidget *parent, const QIcon &icon, const QString &osReleaseFile = {});
