// The marked clipboard text.
#include "SecretClipboard.h"

#include <QClipboard>
#include <QMimeData>

namespace praxo::platform {
namespace {

const QString kHint = QStringLiteral("x-kde-passwordManagerHint");

} // namespace

void setSecretText(QClipboard &clipboard, const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(kHint, QByteArrayLiteral("secret"));
    clipboard.setMimeData(data); // the clipboard owns it from here
}

bool holdsSecretText(const QClipboard &clipboard)
{
    const QMimeData *data = clipboard.mimeData();
    return data && data->data(kHint) == "secret";
}

} // namespace praxo::platform
