#include "app/desktop/CReportDialog.h"

#include "app/desktop/CBrowser.h"
#include "app/desktop/CReportControls.h"
#include "report/ReportFormat.h"
#include "ui_ReportDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace app {

namespace {

// A caption with a close box and a maximise box.
constexpr Qt::WindowFlags kFrame = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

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

CReportDialog::CReportDialog(QWidget* owner, std::string helpPages)
    : QDialog(owner, kFrame), ui_(std::make_unique<Ui::ReportDialog>())
{
    ui_->setupUi(this);
    // Back and Forward at the left of the button row, the summary above the view, which keeps what
    // the window gains.
    controls_ = new CReportControls(*ui_->browser, *this);
    ui_->buttonRow->insertWidget(0, &controls_->back());
    ui_->buttonRow->insertWidget(1, &controls_->forward());
    ui_->layout->insertWidget(0, &controls_->summary());
    ui_->layout->setStretchFactor(ui_->browser, 1);
    connect(ui_->close, &QPushButton::clicked, this, &QDialog::accept);
    addViewerKeys();
    // The focus starts on the first tab stop, Close, as the layout orders them.
    ui_->close->setFocus(Qt::OtherFocusReason);
    ui_->browser->setHelpPages(std::move(helpPages));
    ui_->browser->start();
}

void CReportDialog::loadReport(std::string bytes)
{
    if (parentWidget() != nullptr)
        placeAtOwnerClientArea(*parentWidget());
    ui_->browser->Navigate(reportPath(), std::move(bytes));
}

CReportDialog::~CReportDialog() = default;

void CReportDialog::showSummary(const std::string& line, const std::vector<std::string>& notes)
{
    controls_->showSummary(line, notes);
}

CBrowser& CReportDialog::browser() const
{
    return *ui_->browser;
}

// Window shortcuts, so that they work wherever the focus is, the page included: the view passes on
// the keys it does not use, but Esc it keeps. The mouse's back and forward buttons the view handles
// itself.
void CReportDialog::addViewerKeys()
{
    QWebEngineView& view = ui_->browser->view();
    const auto add = [this](const QKeySequence& keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::Key_Escape), [this] { reject(); });
    add(QKeySequence(Qt::ALT | Qt::Key_Left), [&view] { view.back(); });
    add(QKeySequence(Qt::Key_Backspace), [&view] { view.back(); });
    add(QKeySequence(Qt::ALT | Qt::Key_Right), [&view] { view.forward(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { find(); });
    add(QKeySequence(Qt::Key_F3), [this] { findAgain(false); });
    add(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { findAgain(true); });
}

// Enter that the page did not use comes up to the window: it is the page's, and closes nothing.
void CReportDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && ui_->browser->isAncestorOf(QApplication::focusWidget())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Qt's print dialog, which offers "Print to File (PDF)" beside the printers. The view prints in the
// background; the printer is kept until it is done.
void CReportDialog::print()
{
    if (printer_)
        return; // still printing
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer_ = std::move(printer);
    QWebEngineView& view = ui_->browser->view();
    connect(
        &view, &QWebEngineView::printFinished, this, [this](bool) { printer_.reset(); }, Qt::SingleShotConnection);
    view.print(printer_.get());
}

void CReportDialog::save()
{
    const QString suggested = QDir::home().filePath(
        QString::fromLatin1(report::kReportFileName.data(), qsizetype(report::kReportFileName.size())));
    const QString target = QFileDialog::getSaveFileName(this, QStringLiteral("Save a Copy of the Report"), suggested,
                                                        QStringLiteral("Web pages (*.html *.htm);;All files (*)"));
    if (target.isEmpty())
        return;
    if (const QString problem = saveCopy(target); !problem.isEmpty())
        QMessageBox::warning(this, windowTitle(), problem);
}

QString CReportDialog::saveCopy(const QString& target) const
{
    // What the window shows, not what the path may hold by now.
    const std::string& bytes = ui_->browser->documentBytes();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !out.commit())
        return QStringLiteral("The copy could not be saved as %1: %2").arg(target, out.errorString());
    return {};
}

void CReportDialog::find()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find what:"),
                                               QLineEdit::Normal, found_, &ok);
    if (!ok)
        return;
    found_ = text;
    findAgain(false);
}

// Marks every match and moves to the next (or the previous) one; an empty text clears the marks.
void CReportDialog::findAgain(bool backward)
{
    if (found_.isEmpty()) {
        ui_->browser->view().findText(QString());
        return;
    }
    ui_->browser->view().findText(found_, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
                                  [](const QWebEngineFindTextResult& result) {
                                      if (result.numberOfMatches() == 0)
                                          QApplication::beep();
                                  });
}

// The window's frame goes to the top-left corner of the owner's client area, and is moved back onto
// the screen as far as needed for the whole window (its Close button above all) to be seen there.
void CReportDialog::placeAtOwnerClientArea(const QWidget& owner)
{
    QPoint position = owner.mapToGlobal(QPoint(0, 0));
    // Both windows have the same kind of frame; ours is not known until it is shown.
    const QRect ownerFrame = owner.frameGeometry();
    const QRect ownerClient = owner.geometry();
    const QSize frameSize =
        size() + QSize(ownerFrame.width() - ownerClient.width(), ownerFrame.height() - ownerClient.height());
    if (const QScreen* screen = owner.screen()) {
        const QRect area = screen->availableGeometry();
        position.setX(std::max(area.left(), std::min(position.x(), area.left() + area.width() - frameSize.width())));
        position.setY(std::max(area.top(), std::min(position.y(), area.top() + area.height() - frameSize.height())));
    }
    move(position);
}

} // namespace app
