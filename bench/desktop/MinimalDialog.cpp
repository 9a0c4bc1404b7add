// The baseline of the desktop program's launch: a Qt Widgets dialog of the selection dialog's layout
// (the same Designer file) and nothing else, built like the program.
#include "ui_SondrikDlg.h"

#include <QApplication>
#include <QDialog>
#include <QFont>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program's font for the layout's "MS Shell Dlg", so that the same texts are drawn.
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"),
                               {QStringLiteral("Tahoma"), QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QDialog dialog;
    Ui::SondrikDlg layout;
    layout.setupUi(&dialog);
    return dialog.exec();
}
