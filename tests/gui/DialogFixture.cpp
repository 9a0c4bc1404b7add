/*
 * Reads the dialog's check boxes in the order of kBoxes, and gives each case the scripted tests
 * afresh and a working folder of its own.
 */
#include "DialogFixture.h"

#include "Controls.h"
#include "ScriptedCatalog.h"

#include <QCheckBox>

namespace gui_testing {

std::vector<bool> checkStates(const QWidget& dialog)
{
    std::vector<bool> states;
    for (int id : kBoxes)
        states.push_back(control<QCheckBox>(dialog, id)->isChecked());
    return states;
}

void DialogFixture::startCase()
{
    resetScript();
    catalog_ = scriptedCatalog();
    dir_.emplace();
    workingDirectory_.emplace(dir_->path());
}

void DialogFixture::endCase()
{
    // Leave the working folder before deleting it.
    workingDirectory_.reset();
    dir_.reset();
}

} // namespace gui_testing
