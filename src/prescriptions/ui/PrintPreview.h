// "Aperçu avant impression": the pages of a print command in the standard preview window, on the sheet
// they would be printed on.
#pragma once

#include "prescriptions/PageFit.h"
#include "prescriptions/PrintLayout.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace praxo::prescriptions::ui {

// Paints the pages one after the other on the printer, each fitted as a print job would be.
void paintPages(QPrinter &printer, const QList<Page> &pages);

// The preview window of the pages. Its own printing and page-setup commands are replaced by one
// "Imprimer" that closes the window with acceptance, so that the print command itself (with its
// archive and checks) does the printing.
class PrintPreview
{
public:
    PrintPreview(QList<Page> pages, const Sheet &sheet, const QString &title, QWidget *parent = nullptr);
    ~PrintPreview();

    // Modal; true when the doctor chose "Imprimer" in the window.
    bool exec();
    // Runs once the window shows, in front of it (what would fall off the sheet).
    void setOpeningNotice(std::function<void()> notice) { m_openingNotice = std::move(notice); }
    QPrintPreviewDialog &dialog() { return *m_dialog; }

private:
    QList<Page> m_pages;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPrintPreviewDialog> m_dialog;
    std::function<void()> m_openingNotice;
};

} // namespace praxo::prescriptions::ui
