// The standard file and font dialogs behind seams, so that forms can be driven without a modal dialog.
#pragma once

#include "prescriptions/Templates.h"

#include <QFont>
#include <optional>

class QWidget;

namespace praxo::prescriptions::ui {

// The main window's single file dialog: any file name, no overwrite question of its own.
class DialogFileChooser final : public FileChooser
{
public:
    explicit DialogFileChooser(QWidget *parent = nullptr) : m_parent(parent) {}
    std::optional<QString> chooseFile(const QString &title, const QString &folder) override;

private:
    QWidget *m_parent;
};

class FontPicker
{
public:
    virtual ~FontPicker() = default;
    // nullopt when the dialog was cancelled.
    virtual std::optional<QFont> pickFont(const QFont &initial, QWidget *parent) = 0;
};

class DialogFontPicker final : public FontPicker
{
public:
    std::optional<QFont> pickFont(const QFont &initial, QWidget *parent) override;
};

} // namespace praxo::prescriptions::ui
