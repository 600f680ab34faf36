// The print preview of the prescriptions tab.
#include "PrintPreview.h"

#include "PrintOutput.h"

#include <QAction>
#include <QCoreApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

namespace praxo::prescriptions {

void paintPages(QPrinter &printer, const QList<Page> &pages)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        paintFittedPage(painter, printer, pages.at(i));
    }
    painter.end();
}

PrintPreview::PrintPreview(QList<Page> pages, const Sheet &sheet, const QString &title, QWidget *parent)
    : m_pages(std::move(pages)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setUpForSheet(*m_printer, sheet);
    m_dialog = std::make_unique<QPrintPreviewDialog>(m_printer.get(), parent);
    m_dialog->setObjectName(QStringLiteral("apercuAvantImpression"));
    m_dialog->setWindowTitle(title);
    QObject::connect(m_dialog.get(), &QPrintPreviewDialog::paintRequested, m_dialog.get(),
                     [this](QPrinter *printer) { paintPages(*printer, m_pages); });

    // What the window shows is what the command prints: the sheet and its orientation are the printer's,
    // and printing goes through the command.
    const QStringList replaced{
        QCoreApplication::translate("QPrintPreviewDialog", "Print"),
        QCoreApplication::translate("QPrintPreviewDialog", "Page setup"),
        QCoreApplication::translate("QPrintPreviewDialog", "Portrait"),
        QCoreApplication::translate("QPrintPreviewDialog", "Landscape"),
    };
    if (auto *toolbar = m_dialog->findChild<QToolBar *>()) {
        for (QAction *action : toolbar->actions())
            if (replaced.contains(action->text()))
                action->setVisible(false);
        auto *print = toolbar->addAction(m_dialog->style()->standardIcon(QStyle::SP_DialogOkButton),
                                         QStringLiteral("Imprimer"));
        print->setObjectName(QStringLiteral("imprimerDepuisApercu"));
        print->setToolTip(QStringLiteral("Fermer l'aperçu et imprimer"));
        QObject::connect(print, &QAction::triggered, m_dialog.get(), &QDialog::accept);
    }
}

PrintPreview::~PrintPreview() = default;

bool PrintPreview::exec()
{
    return m_dialog->exec() == QDialog::Accepted;
}

} // namespace praxo::prescriptions
