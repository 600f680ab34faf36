// Every reader of another program's files, given what is no regular file or is far too large: it refuses in
// French, naming the file, without hanging on a pipe or reading a device without end.
#include "druglib/BdpmImporter.h"
#include "druglib/BdpmReader.h"
#include "followup/ResultFile.h"
#include "paradox/ParadoxTable.h"
#include "platform/OutsideFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace praxo;

namespace {

// Reader picks which reader under test opens the odd thing. Kind picks what is put in place of a
// normal file.
enum class Reader { Results, Drugs, Paradox };
enum class Kind { Fifo, LinkToFifo, Folder, LinkToDevice, Oversize };

// Each reader's byte limit, used to make the Oversize file exactly one byte larger.
qint64 capOf(Reader reader)
{
    switch (reader) {
    case Reader::Results:
        return followup::MaxResultFileBytes;
    case Reader::Drugs:
        return druglib::kMaxBdpmFileBytes;
    case Reader::Paradox:
        return paradox::MaxTableFileBytes;
    }
    // Not reached for the three readers listed; it only gives the function a value on every path.
    return 0;
}

// Puts the odd thing at `path`; false when this system cannot make it.
bool make(Kind kind, const QString &path, qint64 cap, const QString &aside)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    // Pipes are made readable and writable by the owner only.
    case Kind::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    // The pipe is made at aside, outside the folder, and path only links to it. LinkToDevice links
    // path to /dev/zero, which never ends.
    case Kind::LinkToFifo:
        return ::mkfifo(QFile::encodeName(aside).constData(), 0600) == 0 &&
               ::symlink(QFile::encodeName(aside).constData(), name.constData()) == 0;
    case Kind::Folder:
        return QDir().mkdir(path);
    case Kind::LinkToDevice:
        return ::symlink("/dev/zero", name.constData()) == 0;
    case Kind::Oversize: {
        // Sparse: one byte past the cap costs no disk.
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.resize(cap + 1);
    }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(Kind)

class OutsideFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fifteen rows: the five kinds for each of the three readers.
    void oddFile_refusedByName_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("reason");
        const struct
        {
            const char *name;
            Reader reader;
        } readers[] = {
            {"résultats", Reader::Results}, {"médicaments", Reader::Drugs}, {"Paradox", Reader::Paradox}};
        for (const auto &r : readers) {
            // The results reader refuses a link as such. The other two follow it and name what
            // lies at its end: a pipe or a character device.
            const bool links = r.reader != Reader::Results; // the results reader never follows a link
            QTest::addRow("%s, tube nommé", r.name) << r.reader << Kind::Fifo << u"un tube nommé"_qs;
            QTest::addRow("%s, lien vers un tube", r.name)
                << r.reader << Kind::LinkToFifo << (links ? u"un tube nommé"_qs : u"lien symbolique"_qs);
            QTest::addRow("%s, dossier", r.name) << r.reader << Kind::Folder << u"un dossier"_qs;
            QTest::addRow("%s, lien vers /dev/zero", r.name)
                << r.reader << Kind::LinkToDevice
                << (links ? u"un périphérique (mode caractère)"_qs : u"lien symbolique"_qs);
            QTest::addRow("%s, trop gros", r.name) << r.reader << Kind::Oversize << u"au-delà des"_qs;
        }
    }

    void oddFile_refusedByName()
    {
        QFETCH(Reader, reader);
        QFETCH(Kind, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The odd thing goes into a subfolder, while the pipe a link points to lies beside that
        // subfolder in the temporary directory.
        const QString folder = dir.filePath(u"dossier"_qs);
        QDir().mkpath(folder);
        const QString aside = dir.filePath(u"ailleurs"_qs);
        QString error;
        switch (reader) {
        case Reader::Results: {
            const QString path = folder + u"/CR.hpr"_qs;
            QVERIFY(make(kind, path, capOf(reader), aside));
            // The refusal text is taken from fileRefusal of the result; the date passed is a fixed
            // one.
            error = followup::readResultFile(path, QDate(2025, 3, 20)).fileRefusal;
            break;
        }
        case Reader::Drugs: {
            // The agency's sample, its specialties file replaced by the odd thing.
            for (const QString &name : QDir(QStringLiteral(PRAXO_BDPM_SAMPLE_DIR)).entryList(QDir::Files))
                QVERIFY(QFile::copy(QStringLiteral(PRAXO_BDPM_SAMPLE_DIR "/") + name, folder + u'/' + name));
            // The whole sample is copied and only CIS_bdpm.txt is swapped for the odd thing, so
            // the failure can come only from that file.
            QVERIFY(QFile::remove(folder + u"/CIS_bdpm.txt"_qs));
            QVERIFY(make(kind, folder + u"/CIS_bdpm.txt"_qs, capOf(reader), aside));
            const QString target = dir.filePath(u"drugs.sqlite"_qs);
            const druglib::ImportReport report = druglib::importBdpm(folder, target);
            // The import must fail, leave no database at the target, and name the file in its
            // error.
            QVERIFY(!report.ok);
            QVERIFY(!QFile::exists(target));
            error = report.error;
            QVERIFY2(error.contains(u"CIS_bdpm.txt"_qs), qPrintable(error));
            break;
        }
        case Reader::Paradox: {
            const QString path = folder + u"/DONNEES.DB"_qs;
            QVERIFY(make(kind, path, capOf(reader), aside));
            paradox::ParadoxTable table;
            // open must refuse and fill error with the reason.
            QVERIFY(!table.open(path, &error));
            break;
        }
        }
        // Each reader's message must contain the expected French reason.
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void escapedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Printable characters pass unchanged. Line breaks, tabs, escape and the two format
        // characters of the last row come back as backslash escapes.
        QTest::newRow("ordinaire") << u"CR du 12/03 é.hpr"_qs << u"CR du 12/03 é.hpr"_qs;
        QTest::newRow("saut de ligne") << u"a\nClassés (1) :\r\n  b"_qs << u"a\\nClassés (1) :\\r\\n  b"_qs;
        QTest::newRow("tabulation, échappement") << u"a\tb\x1b[2J"_qs << u"a\\tb\\x1b[2J"_qs;
        // Hex digits in the escapes come out in lower case, so 202E is shown as 202e.
        QTest::newRow("séparateur de ligne, inversion") << u"a\u2028b\u202Ec"_qs << u"a\\u2028b\\u202ec"_qs;
    }

    void escapedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(platform::escapedName(name), shown);
    }
};

QTEST_GUILESS_MAIN(OutsideFilesTest)
#include "tst_outsidefiles.moc"
