// The text of a memo field as the program shows it, from the bytes stored in the table's code page.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace praxo::paradox {

// A plain memo keeps every character but NUL (no engine stores it in text).
QString plainMemoText(QByteArrayView bytes, int codePage);
// A formatted memo keeps its plain text: an RTF text loses its markup; otherwise the text ends at the first
// NUL, after which formatting runs may follow.
QString formattedMemoText(QByteArrayView bytes, int codePage);
// The words of an RTF text without its markup, paragraphs ending with CR LF.
QString rtfToPlainText(QByteArrayView rtf, int codePage);

} // namespace praxo::paradox
