/*
 * Enters private network and mount namespaces once, and keeps why each could not be entered, for
 * tests to read.
 */
#include "GuiTestMain.h"

#include "PrivateNetwork.h"

namespace gui_testing {
namespace {

QString& networkWhy()
{
    // Until isolateProcess runs, this reason is non-empty, so a test skips rather than assume
    // isolation.
    static QString why = QStringLiteral("not entered yet");
    return why;
}

QString& mountsWhy()
{
    static QString why = QStringLiteral("not entered yet");
    return why;
}

} // namespace

void isolateProcess()
{
    // An empty result means the namespace was entered.
    networkWhy() = QString::fromStdString(testing_support::enterPrivateNetwork());
    mountsWhy() = QString::fromStdString(testing_support::enterPrivateMounts());
}

const QString& noPrivateNetwork()
{
    return networkWhy();
}

const QString& noPrivateMounts()
{
    return mountsWhy();
}

} // namespace gui_testing
