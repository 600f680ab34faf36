// The correspondents of the HPRIM editor and their file "hprim.ini", four lines per correspondent.
#pragma once

#include <QList>
#include <QString>

namespace praxo::messaging {

struct Correspondent
{
    QString nom;
    QString adresse;
    QString specialite;
    QString email;
    bool operator==(const Correspondent &) const = default;
};

// The list as the editor shows it, sorted by name, kept in step with its file.
class CorrespondentBook
{
public:
    explicit CorrespondentBook(QString filePath);
    // "hprim.ini" in the practice folder.
    static QString defaultFile();

    // Reads the file when it exists; a missing or empty file gives an empty list. Returns a French
    // message when the file cannot be read or ends with an incomplete group (whose lines are
    // ignored), empty otherwise.
    QString load();
    // Rewrites the whole file from the list, in the list's order. Returns a French message on failure;
    // the file is then left as it was.
    QString save() const;

    const QList<Correspondent> &rows() const { return m_rows; }
    // Inserts in name order, after any row of the same name; returns the row's index.
    qsizetype add(const Correspondent &row);
    void remove(qsizetype index);

    // The file's text for these rows: four lines each, CR LF line ends.
    static QByteArray fileContent(const QList<Correspondent> &rows);

private:
    QString m_file;
    QList<Correspondent> m_rows;
};

} // namespace praxo::messaging
