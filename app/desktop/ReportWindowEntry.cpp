// The report window module's one entry: the program finds it by name (ReportWindowModule).
#include "app/desktop/ReportWindowEntry.h"
#include "app/desktop/CBrowser.h"
#include "app/desktop/CReportDialog.h"

#include <QQuickWindow>

extern "C" Q_DECL_EXPORT app::ReportWindow* sondrik_make_report_window(QWidget* owner, const std::string& helpPages)
{
    // The scheme of the window's pages must be known to the web engine before its first object is
    // made; the module is loaded after the application object, so this is the earliest time.
    static const bool registered = [] {
        app::CBrowser::registerScheme();
        // The view composes its pages in software: a report needs no graphics card, and OpenGL would
        // load Mesa (and its LLVM) and compile shaders before the first report is drawn.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    (void)registered;
    return new app::CReportDialog(owner, helpPages);
}
