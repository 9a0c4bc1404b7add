#include "app/desktop/CReportDialog.h"

#include "app/desktop/CBrowser.h"
#include "report/ReportFormat.h"
#include "ui_ReportDialog.h"

#include <QScreen>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// A caption with a close box and nothing else: the window keeps its size.
constexpr Qt::WindowFlags kFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The working directory at this moment, with the report's name: the file the run has just written
// under its relative name.
std::string reportPath()
{
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    if (error)
        return std::string(report::kReportFileName); // the directory is gone; the view shows it is missing
    return (directory / report::kReportFileName).string();
}

} // namespace

CReportDialog::CReportDialog(QWidget* owner) : QDialog(owner, kFrame), ui_(std::make_unique<Ui::ReportDialog>())
{
    ui_->setupUi(this);
    connect(ui_->close, &QPushButton::clicked, this, &QDialog::accept);
    if (owner != nullptr)
        placeAtOwnerClientArea(*owner);
    ui_->browser->Navigate(reportPath());
}

CReportDialog::~CReportDialog() = default;

CBrowser& CReportDialog::browser() const
{
    return *ui_->browser;
}

// The window's frame goes to the top-left corner of the owner's client area, and is moved back onto
// the screen as far as needed for the whole window (its Close button above all) to be seen there.
void CReportDialog::placeAtOwnerClientArea(const QWidget& owner)
{
    QPoint position = owner.mapToGlobal(QPoint(0, 0));
    // Both windows have the same kind of frame; ours is not known until it is shown.
    const QRect ownerFrame = owner.frameGeometry();
    const QRect ownerClient = owner.geometry();
    const QSize frameSize = size() + QSize(ownerFrame.width() - ownerClient.width(),
                                           ownerFrame.height() - ownerClient.height());
    if (const QScreen* screen = owner.screen()) {
        const QRect area = screen->availableGeometry();
        position.setX(std::max(area.left(), std::min(position.x(), area.left() + area.width() - frameSize.width())));
        position.setY(std::max(area.top(), std::min(position.y(), area.top() + area.height() - frameSize.height())));
    }
    move(position);
}
