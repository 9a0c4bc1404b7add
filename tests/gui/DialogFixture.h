// What every test of the selection dialog starts from: platform services on a registry store of the
// test's own (no file: an empty registry, until a case writes one), the scripted tests afresh, and
// a fresh working folder, where the report goes. A test class derives from it (after QObject) and
// calls startCase() in its init() and endCase() in its cleanup().
#pragma once

#include "app/runner/TestCatalog.h"
#include "platform/Services.h"

#include "PlatformDoubles.h"
#include "TempDir.h"

#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

namespace gui_testing {

// The selection dialog's controls, by id (resources/ui/SondrikDlg.ui).
constexpr int kRunTests = 1001, kExit = 1002, kNetworkSettings = 1003, kHub = 1004, kFirewall = 1005, kApps = 1006,
              kSelectAll = 1009, kSelectNone = 1010;
// Its check boxes, in the order of the tests.
inline const std::vector<int> kBoxes = {kNetworkSettings, kHub, kFirewall, kApps};

// Whether each of the dialog's check boxes is checked, in the order of kBoxes.
std::vector<bool> checkStates(const QWidget& dialog);

class DialogFixture {
protected:
    void startCase();
    void endCase();

    testing_support::TempDir storeDir_;
    std::filesystem::path store_ = storeDir_ / "registry.reg";
    testing_support::TestServices platform_{store_};
    const platform::Services& services_ = platform_.services();
    std::optional<testing_support::TempDir> dir_; // the working folder of the case
    std::optional<testing_support::ScopedWorkingDirectory> workingDirectory_;
    std::vector<app::TestKind> catalog_; // the scripted tests, in run order
};

} // namespace gui_testing
