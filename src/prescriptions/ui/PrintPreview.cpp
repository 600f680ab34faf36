// The print preview of the prescriptions tab.
#include "PrintPreview.h"

#include "PrintOutput.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace praxo::prescriptions::ui {

// If the painter cannot begin, nothing is painted and nothing is reported. A new page is started
// only between pages, so N pages give N sheets.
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

// The preview's printer is set to the command's sheet first, so the dialog shows that paper. The
// dialog calls back into paintPages whenever it needs the pages painted again.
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
    // The texts to hide are the dialog's own translated ones, so they match whatever language Qt
    // uses. If no toolbar is found, nothing is hidden and no "Imprimer" is added.
    if (auto *toolbar = m_dialog->findChild<QToolBar *>()) {
        for (QAction *action : toolbar->actions())
            if (replaced.contains(action->text()))
                action->setVisible(false);
        const QIcon icon = QIcon::fromTheme(QStringLiteral("document-print"),
                                            m_dialog->style()->standardIcon(QStyle::SP_DialogOkButton));
        // First in the bar, where a narrow window never folds it away.
        QAction *first = toolbar->actions().value(0);
        // This action only accepts the dialog, which makes exec() return true; the caller then
        // runs the real print command.
        auto *print = new QAction(icon, QStringLiteral("Imprimer"), toolbar);
        toolbar->insertAction(first, print);
        toolbar->insertSeparator(first);
        print->setObjectName(QStringLiteral("imprimerDepuisApercu"));
        print->setToolTip(QStringLiteral("Fermer l'aperçu et imprimer"));
        if (auto *button = qobject_cast<QToolButton *>(toolbar->widgetForAction(print)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QObject::connect(print, &QAction::triggered, m_dialog.get(), &QDialog::accept);
    }

    // Tall enough to read a whole page.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // The height is 90% of the available height, capped at 1000, and the width is 90% of the
        // page height but at least 800, within 90% of the available width. On a 1920 × 1040 area,
        // the height is min(936, 1000) = 936 and the width is min(1728, max(842, 800)) = 842.
        const QRect room = screen->availableGeometry();
        const int height = std::min(room.height() * 9 / 10, 1000);
        m_dialog->resize(std::min(room.width() * 9 / 10, std::max(height * 9 / 10, 800)), height);
    }
}

PrintPreview::~PrintPreview() = default;

// The zero-delay timer fires once the dialog's own event loop runs, so the notice appears in front
// of the shown window. Using the dialog as context drops the notice if the dialog is destroyed
// first.
bool PrintPreview::exec()
{
    if (m_openingNotice)
        QTimer::singleShot(0, m_dialog.get(), m_openingNotice);
    return m_dialog->exec() == QDialog::Accepted;
}

} // namespace praxo::prescriptions::ui
