#include "tests/support/TestEnvironment.h"

#include "Setting/DMAppSettings.h"
#include "Setting/FDConnectionSettings.h"
#include "Setting/VlDBSettings.h"
#include "system/DMSystem.h"
#include "system/InstallationData.h"

namespace {

// The product's start-up step that fills the user's folders, run as each isolated test begins the
// way the program runs it first; and its process-wide modules and records, released after every
// isolated test the way the program releases them at exit. Linked into every test program of the product (an object of its
// own, so that this registration is never left out of the link).
[[maybe_unused]] const bool kRegistered = [] {
    TestEnvironment::addSetUp([] { InstallationData::copyToUserFolders(); });
    TestEnvironment::addRelease([] {
        FreeDBSettings();
        FreeFDConnectionSettings();
        FreeSystemModule();
        FreeAppSettings();
    });
    return true;
}();

} // namespace
