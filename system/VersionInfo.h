#pragma once

#include "platform/VersionResource.h"

#include <QString>

#include <memory>

// The running program's version information; null when it has none.
[[nodiscard]] std::unique_ptr<VersionResource> ReadVersionInfo();

// A value of the US English / Western European string table ("040904E4"). Empty when the name is
// empty, the block is null, or the value is missing or empty.
[[nodiscard]] QString GetVersionValue(const VersionResource *block, const QString &name);

// "ProductName" of the running program, or "".
[[nodiscard]] QString GetProductName();
[[nodiscard]] QString GetProductName(const VersionResource *block);

// "ProductName" + " " + "ProductVersion"; "" when the program has no version information.
// The space is there whenever a block exists, even when both values are empty.
[[nodiscard]] QString GetProductTitle();
[[nodiscard]] QString GetProductTitle(const VersionResource *block);
