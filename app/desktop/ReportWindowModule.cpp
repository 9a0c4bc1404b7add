#include "app/desktop/ReportWindowModule.h"

#include "common/Utf8Path.h"
#include "platform/ProgramFile.h"

#include <QLibrary>
#include <QtGlobal>

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace app {

namespace {

// The name the module gives its maker under (ReportWindowEntry.cpp).
constexpr const char* kEntry = "sondrik_make_report_window";

// The web engine, loaded after the application object and drawing without OpenGL on purpose, says
// on standard error that it would rather not be: nothing for the user. Every other message goes on.
constexpr std::array kExpectedComplaints = {
    std::string_view("Qt WebEngine seems to be initialized from a plugin"),
    std::string_view("No suitable graphics backend found"),
};

QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void dropExpectedComplaints(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray text = message.toUtf8();
    for (const std::string_view complaint : kExpectedComplaints)
        if (std::string_view(text.constData(), std::size_t(text.size())).starts_with(complaint))
            return;
    if (previousHandler() != nullptr)
        previousHandler()(type, context, message);
}

std::unique_ptr<ReportWindowModule>& processModule()
{
    static std::unique_ptr<ReportWindowModule> module;
    return module;
}

} // namespace

std::string ReportWindowModule::installedPathFor(const std::string& programPath)
{
    // SONDRIK_REPORT_MODULE_FROM_BINDIR: "../lib/<triplet>/sondrik/modules/sondrik-report-window.so" or the
    // like, worked out by the build from the install folders; the build tree has the same layout.
    const std::filesystem::path folder = common::pathFromUtf8(programPath).parent_path();
    return common::utf8Of((folder / SONDRIK_REPORT_MODULE_FROM_BINDIR).lexically_normal());
}

std::string ReportWindowModule::installedPath()
{
    const std::optional<std::string> program = platform::runningProgramFile();
    return program ? installedPathFor(*program) : std::string(SONDRIK_REPORT_MODULE_INSTALLED);
}

ReportWindowModule& ReportWindowModule::instance()
{
    std::unique_ptr<ReportWindowModule>& module = processModule();
    if (!module)
        module = std::make_unique<ReportWindowModule>(installedPath());
    return *module;
}

void ReportWindowModule::use(MakeReportWindow make)
{
    processModule() = std::make_unique<ReportWindowModule>(make);
}

ReportWindowModule::ReportWindowModule(std::string path) : path_(std::move(path))
{}

ReportWindowModule::ReportWindowModule(MakeReportWindow maker) : make_(maker)
{}

bool ReportWindowModule::load()
{
    if (make_ != nullptr)
        return true;
    static const bool filtering = [] {
        previousHandler() = qInstallMessageHandler(dropExpectedComplaints);
        return true;
    }();
    (void)filtering;
    // The module stays loaded for the life of the process: the web engine cannot be unloaded.
    QLibrary library(QString::fromStdString(path_));
    make_ = reinterpret_cast<MakeReportWindow>(library.resolve(kEntry));
    if (make_ == nullptr)
        error_ = library.errorString();
    return make_ != nullptr;
}

std::unique_ptr<ReportWindow> ReportWindowModule::make(QWidget* owner, const std::string& helpPages)
{
    if (!load())
        return nullptr;
    return std::unique_ptr<ReportWindow>(make_(owner, helpPages));
}

} // namespace app
